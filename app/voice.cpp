#include "app/voice.h"

#include <QMetaObject>
#include <QTextToSpeech>
#include <QThread>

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

// The engine's side, on its own thread: it makes the engine, tells the
// window (a queued signal, cut when the window's side is gone) and deletes it.
class AnnoncesVocales::Moteur : public QObject {
  Q_OBJECT
 public:
  QTextToSpeech* tts = nullptr;
 Q_SIGNALS:
  void pret(QTextToSpeech* tts, const QString& name);
};

AnnoncesVocales::AnnoncesVocales(QObject* parent) : QObject(parent) { moteurs = engines_in_order; }

AnnoncesVocales::~AnnoncesVocales() {
  if (fil_ == nullptr) return;
  // The engine is deleted on its own thread, once it has started (the
  // thread's queue runs in order). A speech server that never answers holds
  // that thread in the engine's start: the window does not wait for it
  // beyond a few seconds, and leaves the thread to the process's end.
  QMetaObject::invokeMethod(cote_moteur_, [m = cote_moteur_] {
    delete m->tts;
    delete m;
  });
  fil_->quit();
  if (fil_->wait(3000)) delete fil_;
}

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
  fil_ = new QThread;
  fil_->setObjectName(QStringLiteral("voix"));
  cote_moteur_ = new Moteur;
  cote_moteur_->moveToThread(fil_);
  connect(cote_moteur_, &Moteur::pret, this, &AnnoncesVocales::demarre, Qt::QueuedConnection);
  fil_->start();
  const QString name = engines.front();
  QMetaObject::invokeMethod(cote_moteur_, [m = cote_moteur_, name] {
    auto* tts = new QTextToSpeech(name);
    if (tts->state() != QTextToSpeech::Error) tts->setLocale(QLocale(QLocale::French, QLocale::France));
    m->tts = tts;
    Q_EMIT m->pret(tts, name);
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
  attend_ = true;
  ++dits_;
  QMetaObject::invokeMethod(tts_, [t = tts_, text = QString::fromStdString(en_cours_)] { t->say(text); });
}

}  // namespace vorn

#include "voice.moc"
