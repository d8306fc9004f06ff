// The replay of a recorded journal (or any text file of lines) through the
// classifier and the decoders, inside one click handler.
#include "app/TForm1.h"
#include "platform/vcl/text/text_file.h"

namespace vorn {

void TForm1::start_click() {
  Label1->SetCaption("nb ligne:");
  RAZ_courbes();
  etat.nb_trames_TLM = 0;
  etat.nb_trames_GPGGA_valides = 0;
  etat.nb_trames_APRS = 0;
  etat.distance_totale_parcourue = 0;
  etat.clear_flags();
  if (!OpenDialog1->Execute(this)) return;
  StatusBar->SetText(3, "rejoue fichier :" + OpenDialog1->FileName);
  vcl::TextReader file(OpenDialog1->FileName, vcl::kJournalRules);  // a byte 26 is a byte of its line
  while (!file.seek_eof()) {
    if (Memo_RX->Count() > 100) Memo_RX->Clear();
    Label1->SetCaption("nb ligne Memo RX:" + std::to_string(Memo_RX->Count()));
    file.read_line(etat.trame);
    Memo_RX->Add(etat.trame);
    memo_montre_ligne_ = false;  // the memo's last row is a replayed line, not the link's
    Type_de_trame();
    decoder_trame();
    etat.clear_flags();
  }
}

}  // namespace vorn
