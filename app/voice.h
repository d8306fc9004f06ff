#pragma once
// Voice read-outs through Qt TextToSpeech, where a speech engine is
// installed; otherwise off, with a note that says why. Saying something never
// waits: a text is handed to the engine, and while it speaks the next texts
// wait in a short queue (the oldest give way: an old altitude is worth less
// than a new one).
//
// The engine is made on a thread of its own at the first call to disponible():
// speech-dispatcher's engine lists every voice of espeak-ng when it starts,
// which takes seconds, and the window must not wait for it. Texts said
// meanwhile wait in the queue.
#include <QObject>
#include <QThread>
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

  // Looks for an engine (once; later calls return the first answer). True
  // while the engine starts: a failure to start comes later, through OnNote.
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
  // The engine's name once it has started ("" before, or without one).
  const QString& moteur() const { return moteur_; }

  // Tests: hear the texts in place of the engine.
  std::function<void(const std::string&)> OnDire;
  // The engines found (tests make it empty); default: Qt's list, speech-dispatcher first.
  std::function<QStringList()> moteurs;
  // The engine could not start after all: why (UTF-8), for the page's note.
  std::function<void(const std::string&)> OnNote;
  // A text the engine spoke to its end (its state went Speaking, then Ready).
  std::function<void(const std::string&)> OnDit;

  static constexpr std::size_t kFileMax = 3;

 private:
  void demarre(QTextToSpeech* tts, const QString& name);  // on the window's thread
  void etat(int state);
  void suivant();
  bool coupee_ = false;
  bool essaye_ = false;
  bool ok_ = false;
  std::string note_;
  int dits_ = 0;
  std::deque<std::string> file_;
  QThread fil_;                  // the engine's thread
  QObject* contexte_ = nullptr;     // lives on fil_: where the engine is made and deleted
  QTextToSpeech* tts_fil_ = nullptr;  // the engine, as fil_ knows it
  QTextToSpeech* tts_ = nullptr;      // the engine, on the window's side once it has started
  QString moteur_;
  std::string en_cours_;  // the text the engine speaks
  bool parle_ = false;    // the engine said it speaks en_cours_
  bool attend_ = false;   // en_cours_ is handed to the engine, not yet done
};

}  // namespace vorn
