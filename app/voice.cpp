/*
 * Speaks texts one after another with a Qt speech engine living on its own thread, or hands them
 * to OnDire when that is set. The first text starts the thread; the engine made there is passed
 * back to demarre(), and from then on each Ready state releases the next text of the queue.
 * demarre() and etat() run on this object's thread, where the queue and flags are kept, and say()
 * is posted to the engine's.
 */
#include "app/voice.h"

#include <QMetaObject>
#include <QTextToSpeech>

namespace vorn {
namespace {

// Qt 6.4's flite engine cannot stream an utterance longer than its audio
// buffer (it stops with "Audio streaming error."): speech-dispatcher goes first.
QStringList engines_in_order() {
  QStringList engines = QTextToSpeech::availableEngines();
  if (engines.removeAll(QStringLiteral("speechd")) > 0) engines.prepend(QStringLiteral("speechd"));
  return engines;
}

}  // namespace

AnnoncesVocales::AnnoncesVocales(QObject* parent) : QObject(parent) { moteurs = engines_in_order; }

// Deletes tts_fil_ rather than tts_, which stays null until demarre() has run. The call blocks, so
// this object must not be destroyed on the engine's thread.
AnnoncesVocales::~AnnoncesVocales() {
  if (!fil_.isRunning()) return;
  // The engine is deleted on its own thread, once it has started (the
  // thread's queue runs in order).
  QMetaObject::invokeMethod(
      contexte_, [this] {
        delete tts_fil_;
        delete contexte_;
      },
      Qt::BlockingQueuedConnection);
  fil_.quit();
  fil_.wait();
}

// The engines are looked up once and the answer is kept. True can come before the engine has
// started; a failure in demarre() later turns it to false.
bool AnnoncesVocales::disponible() {
  if (OnDire) return true;
  if (essaye_) return ok_;
  essaye_ = true;
  const QStringList engines = moteurs ? moteurs() : QStringList();
  if (engines.isEmpty()) {
    note_ = "annonces vocales coupées: aucun moteur de synthèse vocale installé "
            "(speech-dispatcher avec qt6-speech-speechd-plugin et espeak-ng)";
    return false;
  }
  ok_ = true;
  fil_.setObjectName(QStringLiteral("voix"));
  fil_.start();
  const QString name = engines.front();
  contexte_ = new QObject;
  contexte_->moveToThread(&fil_);
  QMetaObject::invokeMethod(contexte_, [this, name] {
    auto* tts = new QTextToSpeech(name);
    if (tts->state() != QTextToSpeech::Error) tts->setLocale(QLocale(QLocale::French, QLocale::France));
    tts_fil_ = tts;
    QMetaObject::invokeMethod(this, [this, tts, name] { demarre(tts, name); }, Qt::QueuedConnection);
  });
  return true;
}

void AnnoncesVocales::demarre(QTextToSpeech* tts, const QString& name) {
  tts_ = tts;
  if (tts->state() == QTextToSpeech::Error) {
    ok_ = false;
    file_.clear();
    note_ = "annonces vocales coupées: le moteur " + name.toStdString() + " ne démarre pas";
    if (OnNote) OnNote(note_);
    return;
  }
  moteur_ = name;
  connect(tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) { etat(int(s)); });
  suivant();
}

void AnnoncesVocales::etat(int state) {
  switch (QTextToSpeech::State(state)) {
    // Speaking counts only while a text is awaited. An Error clears parle_, so the Ready after it
    // moves the queue on without calling OnDit.
    case QTextToSpeech::Speaking: parle_ = attend_; break;
    case QTextToSpeech::Ready: {
      const bool spoken = parle_;
      parle_ = attend_ = false;
      if (spoken && OnDit) OnDit(en_cours_);
      suivant();
      break;
    }
    case QTextToSpeech::Error: parle_ = false; break;  // Ready follows
    case QTextToSpeech::Paused: break;
  }
}

void AnnoncesVocales::dire(const std::string& texte) {
  if (coupee_ || !disponible()) return;
  if (OnDire) {
    ++dits_;
    OnDire(texte);
    return;
  }
  file_.push_back(texte);
  while (file_.size() > kFileMax) file_.pop_front();
  suivant();
}

void AnnoncesVocales::suivant() {
  if (file_.empty() || tts_ == nullptr || !ok_ || attend_) return;
  en_cours_ = std::move(file_.front());
  file_.pop_front();
  // Set before the call is posted, so a dire() made before Speaking arrives waits its turn.
  attend_ = true;
  ++dits_;
  QMetaObject::invokeMethod(tts_, [t = tts_, text = QString::fromStdString(en_cours_)] { t->say(text); });
}

}  // namespace vorn
