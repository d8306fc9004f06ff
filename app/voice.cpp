/*
 * Speaks texts one at a time through an engine looked up and created on the first request. dire()
 * queues a text, and suivant() hands over the front one when the engine is Ready, called either by
 * dire() or by the stateChanged signal. With OnDire set, dire() goes round both queue and engine.
 */
#include "app/voice.h"

#include <QTextToSpeech>

namespace vorn {

AnnoncesVocales::AnnoncesVocales(QObject* parent) : QObject(parent) {
  moteurs = [] { return QTextToSpeech::availableEngines(); };
}

AnnoncesVocales::~AnnoncesVocales() = default;

bool AnnoncesVocales::disponible() {
  if (OnDire) return true;
  if (essaye_) return ok_;
  // Set before the search, so a failure is remembered too: later calls return ok_, still false,
  // and note_ keeps its reason.
  essaye_ = true;
  const QStringList engines = moteurs ? moteurs() : QStringList();
  if (engines.isEmpty()) {
    note_ = "annonces vocales coupées: aucun moteur de synthèse vocale installé "
            "(qt6-speech-flite-plugin ou qt6-speech-speechd-plugin)";
    return false;
  }
  tts_ = new QTextToSpeech(engines.front(), this);
  if (tts_->state() == QTextToSpeech::Error) {
    note_ = "annonces vocales coupées: le moteur " + engines.front().toStdString() + " ne démarre pas";
    return false;
  }
  tts_->setLocale(QLocale(QLocale::French, QLocale::France));
  connect(tts_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
    if (s == QTextToSpeech::Ready) suivant();
  });
  ok_ = true;
  return true;
}

void AnnoncesVocales::dire(const std::string& texte) {
  if (coupee_ || !disponible()) return;
  if (OnDire) {
    ++dits_;
    OnDire(texte);
    return;
  }
  // Three texts may wait; a fourth pushes out the front one.
  file_.push_back(texte);
  while (file_.size() > kFileMax) file_.pop_front();
  // An idle engine sends no new Ready signal, so the queue has to be started here.
  if (tts_->state() == QTextToSpeech::Ready) suivant();
}

void AnnoncesVocales::suivant() {
  if (file_.empty() || tts_ == nullptr) return;
  const std::string t = std::move(file_.front());
  file_.pop_front();
  ++dits_;
  tts_->say(QString::fromStdString(t));
}

}  // namespace vorn
