/*
 * Builds a short tone as a WAV in memory, writes it to a temporary folder and plays it on request.
 * Each request is counted first; the first one that needs the real output then runs the set-up,
 * and later ones reuse its outcome, success or failure. Failures pass through one place, which
 * keeps the text for note() and tells it.
 */
#include "app/alarm_sound.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace vorn {
namespace {

void put16(QByteArray& b, int v) {
  b.append(char(v & 0xFF));
  b.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& b, quint32 v) {
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

QByteArray SonAlarme::wav_bip(int hz, int ms, int rate) {
  const int n = rate * ms / 1000;
  QByteArray b;
  b.append("RIFF");
  // 36 is the rest of the header after this field: 4 for WAVE, 24 for the format chunk, 8 for the
  // data heading. With the defaults n is 8820, giving 17676.
  put32(b, quint32(36 + n * 2));
  b.append("WAVEfmt ");
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, 1);  // mono
  put32(b, quint32(rate));
  put32(b, quint32(rate * 2));
  put16(b, 2);
  put16(b, 16);
  b.append("data");
  put32(b, quint32(n * 2));
  const int fade = rate / 100;  // 10 ms: no click at either end
  for (int i = 0; i < n; ++i) {
    double a = 0.5;
    // At the default rate the fade lasts 220 samples, so sample 110 has amplitude 0.25.
    if (i < fade) a *= double(i) / fade;
    if (n - i < fade) a *= double(n - i) / fade;
    put16(b, int(std::lround(a * 32767.0 * std::sin(2 * std::numbers::pi * hz * i / rate))));
  }
  return b;
}

SonAlarme::SonAlarme() {
  sortie_presente = [] { return !QMediaDevices::audioOutputs().isEmpty(); };
}

SonAlarme::~SonAlarme() = default;

void SonAlarme::signaler(std::string note) {
  note_ = std::move(note);
  if (OnNote) OnNote(note_);
  else std::fprintf(stderr, "vorn-station: %s\n", note_.c_str());
}

bool SonAlarme::preparer() {
  // A failed first try is final too: an output plugged in later is not looked for.
  if (essaye_) return pret_;
  essaye_ = true;
  if (!sortie_presente || !sortie_presente()) {
    signaler("son: aucune sortie audio, les alarmes restent muettes");
    return false;
  }
  dossier_ = std::make_unique<QTemporaryDir>();
  QFile file(dossier_->filePath(QStringLiteral("alarme.wav")));
  if (!dossier_->isValid() || !file.open(QIODevice::WriteOnly) || file.write(wav_bip()) < 0) {
    signaler("son: le fichier du bip ne peut pas être écrit, les alarmes restent muettes");
    return false;
  }
  // Closing flushes the data, so the effect finds the whole WAV under that name.
  file.close();
  effet_ = std::make_unique<QSoundEffect>();
  effet_->setSource(QUrl::fromLocalFile(file.fileName()));
  effet_->setVolume(1.0);
  pret_ = true;
  return true;
}

bool SonAlarme::jouer() {
  ++joues_;
  if (OnSon) {
    OnSon();
    return true;
  }
  if (!preparer()) return false;
  if (effet_->status() == QSoundEffect::Error) {
    // Told once: the effect stays in error until the program ends.
    if (note_.empty()) signaler("son: la sortie audio refuse le bip, les alarmes restent muettes");
    return false;
  }
  effet_->play();  // returns at once; the sound plays on its own thread
  return true;
}

}  // namespace vorn
