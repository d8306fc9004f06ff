// The command page: the password, the converse mode and the uplink commands.
#include "app/TForm1.h"
#include "app/password.h"
#include "platform/comport/comm_port_driver.h"

namespace vorn {
namespace {

std::string servo_command(int servo, int value) {
  // Within the spin edits' bounds every value is written with three digits.
  return "!S" + std::to_string(servo) + (value < 100 ? "0" : "") + std::to_string(value) + "!";
}

}  // namespace

void TForm1::envoie_commande(const std::string& texte) {
  Memo_TX->Add(texte);
  const std::string& row = Memo_TX->Line(Memo_TX->Count() - 1);
  // The text, then its carriage return, as two writes; the result is not
  // needed (a closed port writes nothing).
  CommPortDriver->SendData(row.data(), static_cast<int>(row.size()));
  CommPortDriver->SendData("\r", 1);
}

void TForm1::Button9Click() {
  std::string typed = Edit1->Text();
  const bool ok = verify_password(stored_password_hash(), typed);
  std::fill(typed.begin(), typed.end(), '\0');
  Edit1->SetText("");
  if (ok) {
    Label8->SetCaption("Mot de passe OK");
    Button10->SetEnabled(true);
  } else {
    Button10->SetEnabled(false);
    Label8->SetCaption("recommencer");
  }
}

void TForm1::Button10Click() {
  envoie_commande("CONV");
  for (vcl::TButton* b : {Button_envoie_servo1, Button_envoie_servo2, Button_ON, Button_OFF}) b->SetEnabled(true);
  for (vcl::TButton* b : Button_port) b->SetEnabled(true);
}

void TForm1::Button_envoie_servo1Click() { envoie_commande(servo_command(1, SpinEdit_servo1->Value())); }

void TForm1::Button_envoie_servo2Click() { envoie_commande(servo_command(2, SpinEdit_servo2->Value())); }

}  // namespace vorn
