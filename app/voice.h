#pragma once
// Voice read-outs through Qt TextToSpeech, where a speech engine is
// installed; otherwise off, with a note that says why. Saying something never
// waits: a text is handed to the engine, and while it speaks the next texts
// wait in a short queue (the oldest give way: an old altitude is worth less
// than a new one).
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QTextToSpeech;

namespace vorn {

class AnnoncesVocales : public QObject {
  Q_OBJECT

 public:
  explicit AnnoncesVocales(QObject* parent = nullptr);
  ~AnnoncesVocales() override;

  // Looks for an engine (once; later calls return the first answer).
  bool disponible();
  // "" when the voice works; otherwise why it is off (UTF-8).
  const std::string& note() const { return note_; }
  // Says `texte` (UTF-8) when the voice works; otherwise nothing.
  void dire(const std::string& texte);
  // Off by the settings: nothing is said, whatever is installed.
  void couper() { coupee_ = true; }
  bool coupee() const { return coupee_; }
  // Texts handed to the engine (or to OnDire) so far.
  int dits() const { return dits_; }

  // Tests: hear the texts in place of the engine.
  std::function<void(const std::string&)> OnDire;
  // The engines found (tests make it empty); default: Qt's list.
  std::function<QStringList()> moteurs;

  static constexpr std::size_t kFileMax = 3;

 private:
  void suivant();
  bool coupee_ = false;
  bool essaye_ = false;
  bool ok_ = false;
  std::string note_;
  int dits_ = 0;
  std::deque<std::string> file_;
  QTextToSpeech* tts_ = nullptr;
};

}  // namespace vorn
