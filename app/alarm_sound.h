#pragma once
// The alarm sound: a short beep, generated at start (a WAV in a temporary
// file), played through Qt Multimedia. A machine without a sound output (a
// server, the test machines) plays nothing: that is told once on standard
// error, and the station goes on.
#include <QByteArray>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

class QSoundEffect;

namespace vorn {

class SonAlarme {
 public:
  SonAlarme();
  ~SonAlarme();
  SonAlarme(const SonAlarme&) = delete;
  SonAlarme& operator=(const SonAlarme&) = delete;

  // Plays the beep once; false when it cannot be heard (no output, no file).
  // Never blocks and never raises.
  bool jouer();
  // Plays so far (heard or not).
  int joues() const { return joues_; }
  // What stands in the way of the sound ("" when it plays).
  const std::string& note() const { return note_; }

  // Tests: hears the sound in place of the speakers.
  std::function<void()> OnSon;
  // Whether the machine has a sound output (tests make it false).
  std::function<bool()> sortie_presente;
  // Where the "once" message goes (standard error unless set).
  std::function<void(const std::string&)> OnNote;

  // A 16-bit mono PCM WAV of `ms` milliseconds of a `hz` tone (fade in and out).
  static QByteArray wav_bip(int hz = 880, int ms = 400, int rate = 22050);

 private:
  bool preparer();
  void signaler(std::string note);
  int joues_ = 0;
  bool pret_ = false;
  bool essaye_ = false;
  std::string note_;
  std::unique_ptr<QTemporaryDir> dossier_;
  std::unique_ptr<QSoundEffect> effet_;
};

}  // namespace vorn
