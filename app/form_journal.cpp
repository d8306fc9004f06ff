// The window's side of the journal: each completed line is appended, and
// status panel 3 tells the journal's name and what befell it (a file created
// again, a journal replaced, a failure with the lines waiting in memory, the
// lines lost). A failure never stops the receive path.
#include "app/TForm1.h"
#include "text/ansi.h"
#include "platform/vcl/widgets/dialogs.h"

#include <QTimer>

namespace vorn {
namespace {

constexpr int kJournalRetryMs = 1000;

}  // namespace

void TForm1::journaliser(std::string_view heure, std::string_view ligne) {
  const Journal::Outcome outcome = journal.append(heure, ligne);
  if (outcome == Journal::Outcome::Written || outcome == Journal::Outcome::NoJournal) return;
  suite_journal(outcome);
}

// Lines waiting in memory are also written when no line arrives: a quiet
// link must not keep them from the disk. The merged journal follows the same
// retry: a line only another station heard may be the last for a while.
void TForm1::reprendre_journal() {
  if (Journal* j = reseau_->journal_fusionne()) j->flush();
  suite_journal(journal.flush());
}

bool TForm1::journal_fusionne_en_attente() const {
  const Journal* j = reseau_->journal_fusionne();
  return j && (j->failing() || j->waiting_lines() > 0);
}

void TForm1::suite_journal_fusionne() {
  if (journal_fusionne_en_attente() && (reprise_journal_ == nullptr || !reprise_journal_->isActive()))
    suite_journal(Journal::Outcome::Written);
}

void TForm1::suite_journal(Journal::Outcome outcome) {
  if (outcome == Journal::Outcome::NoJournal && !journal_fusionne_en_attente()) return;
  if (outcome != Journal::Outcome::Written && outcome != Journal::Outcome::NoJournal) {
    // A journal replaced by something else goes on under a new name.
    etat.nom_fichier_TLM = journal.name();
    afficher_etat_journal();
  }
  if (outcome == Journal::Outcome::FailureStarted) {
    // Told once when the failure starts, after this receive event, so that
    // the event still handles the rest of its block.
    std::string text = vcl::ansi(u8"Le journal ne peut plus être écrit: ") + journal.last_error() +
                       vcl::ansi(u8". Le décodage continue; les lignes reçues sont gardées en mémoire et "
                                 u8"écrites dès que le journal peut l'être de nouveau.");
    QTimer::singleShot(0, this, [text] { vcl::MessageDlg(text, vcl::MsgDlgType::Error); });
  }
  const bool waiting = journal.failing() || journal.waiting_lines() > 0 || journal_fusionne_en_attente();
  if (waiting && reprise_journal_ == nullptr) {
    reprise_journal_ = new QTimer(this);
    reprise_journal_->setInterval(kJournalRetryMs);
    QObject::connect(reprise_journal_, &QTimer::timeout, this, [this] { reprendre_journal(); });
  }
  if (reprise_journal_ == nullptr) return;
  if (waiting && !reprise_journal_->isActive())
    reprise_journal_->start();
  else if (!waiting)
    reprise_journal_->stop();
}

void TForm1::afficher_etat_journal() {
  std::string text = vcl::ansi(u8" fichier d'enregistrement: ") + journal.name();
  if (!journal.replaced_name().empty())
    text += vcl::ansi(u8" - suite de ") + journal.replaced_name() + vcl::ansi(u8", remplacé par un autre fichier");
  if (journal.recreated()) text += vcl::ansi(u8" - recréé après sa disparition");
  if (journal.failing())
    text += vcl::ansi(u8" - ÉCHEC d'écriture, ") + std::to_string(journal.waiting_lines()) +
            vcl::ansi(u8" ligne(s) en attente");
  if (journal.lost_lines() > 0)
    text += (journal.failing() ? ", " : " - ") + std::to_string(journal.lost_lines()) +
            vcl::ansi(u8" ligne(s) perdue(s)");
  StatusBar->SetText(3, text);
}

}  // namespace vorn
