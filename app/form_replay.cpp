// The replay of a recorded journal (or any text file of lines) through the
// classifier and the decoders. The replay works in slices and gives the event
// loop a turn between them, so that the window stays alive during a long
// file: its progress shows in status panel 4 and Escape cancels it.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <filesystem>

#include "app/TForm1.h"
#include "platform/comport/comm_port_driver.h"
#include "text/ansi.h"
#include "text/text_file.h"
#include "platform/vcl/widgets/dialogs.h"

namespace vorn {
namespace {

constexpr int kPanneauRejoue = 4;  // after the four panels of the link and the journal

const char8_t* const kQuestionPortOuvert =
    u8"Le port série est ouvert: rejouer un fichier efface les affichages en cours. Continuer ?";

std::uintmax_t taille_fichier(const std::string& nom) {
  std::error_code ec;
  const std::uintmax_t n = std::filesystem::file_size(nom, ec);
  return ec ? 0 : n;
}

}  // namespace

// From the reset to the end of the replay (also when the dialog is cancelled
// or the file fails): the replay owns trame, the flags, the memo and Label1.
class TForm1::RejoueEnCours {
 public:
  explicit RejoueEnCours(TForm1& f) : form_(&f) { f.debut_rejoue(); }
  ~RejoueEnCours() {
    if (form_) form_->fin_rejoue();  // nothing when the window went away meanwhile
  }
  RejoueEnCours(const RejoueEnCours&) = delete;
  RejoueEnCours& operator=(const RejoueEnCours&) = delete;

 private:
  QPointer<TForm1> form_;
};

void TForm1::start_click() {
  if (rejoue_en_cours_) return;  // "Rejoue" is disabled meanwhile: no replay inside another
  if (CommPortDriver->Connected() && !vcl::QuestionYesNo(vcl::ansi(kQuestionPortOuvert))) return;
  Label1->SetCaption("nb ligne:");
  RAZ_courbes();
  core.replay_started();
  reseau_->rejoue();
  RejoueEnCours rejoue(*this);
  if (!OpenDialog1->Execute(this)) return;
  StatusBar->SetText(3, "rejoue fichier :" + OpenDialog1->FileName);
  vcl::TextReader file(OpenDialog1->FileName, vcl::kJournalRules);  // a byte 26 is a byte of its line
  rejouer_lignes(file, taille_fichier(OpenDialog1->FileName));
}

void TForm1::rejouer_lignes(vcl::TextReader& file, std::uintmax_t taille) {
  const QPointer<TForm1> fenetre(this);
  progression_rejoue_.fichier(taille);
  auto debut_tranche = horloge_rejoue();
  while (!file.seek_eof()) {
    if (Memo_RX->Count() > 100) Memo_RX->Clear();
    Label1->SetCaption("nb ligne Memo RX:" + std::to_string(Memo_RX->Count()));
    file.read_line(etat.trame);
    Memo_RX->Add(etat.trame);
    memo_montre_ligne_ = false;  // the memo's last row is a replayed line, not the link's
    progression_rejoue_.ligne(etat.trame.size());
    // Classified, decoded and shown; the flags are cleared after.
    core.trame_replayed();
    reseau_->ligne_rejouee(etat.trame);
    // Slices of 40 ms of work, each followed by one pass over the pending
    // events (not a time budget: a timer due at every pass would use all of
    // it), let the window repaint and answer within a tenth of a second while
    // the replay keeps its speed.
    if (horloge_rejoue() - debut_tranche >= tranche_rejoue) {
      StatusBar->SetText(kPanneauRejoue, texte_rejoue("rejoue: ", false));
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      if (!fenetre || rejoue_annulee_) return;  // closed, or cancelled: the lines so far stay
      debut_tranche = horloge_rejoue();
    }
  }
  progression_rejoue_.au_bout();
}

std::string TForm1::texte_rejoue(const std::string& debut, bool fini) const {
  return progression_rejoue_.texte(debut, fini, lignes_en_attente_.dropped(), reseau_->lignes_ecartees());
}

void TForm1::debut_rejoue() {
  rejoue_en_cours_ = true;
  rejoue_annulee_ = false;
  progression_rejoue_.debut();
  lignes_en_attente_.replay_started();
  StatusBar->SetText(kPanneauRejoue, "");
  // No replay inside this one, and no new connection (its resets) in the
  // middle of it.
  port_serie_actif_avant_rejoue_ = Button_ouverture_port_serie->Enabled();
  Button_start->SetEnabled(false);
  Button_ouverture_port_serie->SetEnabled(false);
  if (echap_rejoue_ == nullptr) {
    echap_rejoue_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    echap_rejoue_->setContext(Qt::WindowShortcut);
    connect(echap_rejoue_, &QShortcut::activated, this, [this] { annuler_rejoue(); });
  }
  echap_rejoue_->setEnabled(true);
}

void TForm1::fin_rejoue() {
  rejoue_en_cours_ = false;
  echap_rejoue_->setEnabled(false);
  Button_start->SetEnabled(true);
  Button_ouverture_port_serie->SetEnabled(port_serie_actif_avant_rejoue_);
  if (rejoue_annulee_)
    StatusBar->SetText(kPanneauRejoue, texte_rejoue(vcl::ansi(u8"rejoue annulée: "), false));
  else if (lignes_en_attente_.dropped() > 0 || reseau_->lignes_ecartees() > 0)
    StatusBar->SetText(kPanneauRejoue, texte_rejoue(vcl::ansi(u8"rejoue terminée: "), progression_rejoue_.est_au_bout()));
  else
    StatusBar->SetText(kPanneauRejoue, "");
  // The live link shown again: its data's age starts on a connection's clock
  // (during the replay it left the link's lines out); the replay's page stays
  // until then.
  if (CommPortDriver->Connected()) vol_->lien_montre();
  vcl::guarded([this] { decoder_lignes_en_attente(); });
  vol_->mettre_a_jour();  // the page "Vol" as the replay left it, without waiting for its second
}

void TForm1::annuler_rejoue() {
  if (rejoue_en_cours_) rejoue_annulee_ = true;
}

// Closing the window ends a replay at its next turn of the event loop.
void TForm1::closeEvent(QCloseEvent* event) {
  annuler_rejoue();
  QMainWindow::closeEvent(event);
}

}  // namespace vorn
