// The replay of a recorded journal (or any text file of lines) through the
// classifier and the decoders, inside one click handler.
#include "app/TForm1.h"
#include "platform/vcl/text/text_file.h"

namespace vorn {

void TForm1::start_click() {
  Label1->SetCaption("nb ligne:");
  RAZ_courbes();
  core.replay_started();
  if (!OpenDialog1->Execute(this)) return;
  StatusBar->SetText(3, "rejoue fichier :" + OpenDialog1->FileName);
  vcl::TextReader file(OpenDialog1->FileName);
  while (!file.seek_eof()) {
    if (Memo_RX->Count() > 100) Memo_RX->Clear();
    Label1->SetCaption("nb ligne Memo RX:" + std::to_string(Memo_RX->Count()));
    file.read_line(ligne_rejouee_);
    Memo_RX->Add(ligne_rejouee_);
    memo_montre_ligne_ = false;  // the memo's last row is a replayed line, not the link's
    // Classified, decoded and shown; the flags are cleared after.
    core.line_replayed(ligne_rejouee_);
  }
}

}  // namespace vorn
