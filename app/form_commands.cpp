// The command page: the password, the converse mode and the uplink commands.
#include "app/TForm1.h"
#include "app/password.h"
#include "platform/comport/station_settings.h"
#include "network/line_publisher.h"
#include "platform/comport/comm_port_driver.h"
#include "text/ansi.h"
#include "platform/vcl/widgets/dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <sodium.h>

#include <algorithm>

namespace vorn {
namespace {

std::string servo_command(int servo, int value) {
  // Within the spin edits' bounds every value is written with three digits.
  return "!S" + std::to_string(servo) + (value < 100 ? "0" : "") + std::to_string(value) + "!";
}

// The spin edit's value as its text says: a number is kept within the
// bounds, a text that is not a number counts as the lower bound.
int spin_value(const vcl::TSpinEdit& spin) {
  const QString text = spin.spin()->cleanText();
  bool is_number = false;
  const long long value = text.toLongLong(&is_number);
  if (!is_number) return spin.MinValue();
  return int(std::clamp<long long>(value, spin.MinValue(), spin.MaxValue()));
}

// A UTF-8 text as the station's Latin-1 text.
std::string utf8_to_ansi(const std::string& s) {
  return vcl::ansi(std::u8string_view(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

}  // namespace

void TForm1::envoie_commande(const std::string& texte) {
  // A KISS TNC takes nothing but frames: the command goes out as one UI
  // frame, or nothing is sent and the status bar says why.
  if (lien_->kiss()) {
    if (!lien_->envoyer_commande(texte, comport::read_station_group("link"), *CommPortDriver, *Memo_TX)) bip();
    return;
  }
  Memo_TX->Add(texte);
  const std::string& row = Memo_TX->Line(Memo_TX->Count() - 1);
  // The text, then its carriage return, as two writes; the result is not
  // needed (a closed port writes nothing).
  CommPortDriver->SendData(row.data(), static_cast<int>(row.size()));
  CommPortDriver->SendData("\r", 1);
  reseau_->commande_envoyee(row);  // its echo stays home
}

void TForm1::Button9Click() {
  // The typed text as UTF-8, as --password-hash hashes it from a terminal;
  // wiped once checked.
  QByteArray typed = Edit1->edit()->text().toUtf8();
  Edit1->SetText("");
  // The setting is read at every check, so that a corrected file is taken at
  // the next OK. A setting that is there but empty or broken keeps the gate
  // closed: only a file without the key falls back to the shipped password.
  const PasswordSetting setting = read_password_setting();
  const PasswordCheck check =
      setting.usable() ? check_password(setting.hash, std::string_view(typed.constData(), std::size_t(typed.size())))
                       : PasswordCheck::unreadable;
  sodium_memzero(typed.data(), std::size_t(typed.size()));
  if (check == PasswordCheck::accepted) {
    Label8->SetCaption("Mot de passe OK");
    Button10->SetEnabled(true);
    return;
  }
  Button10->SetEnabled(false);
  if (check == PasswordCheck::refused) {
    Label8->SetCaption("recommencer");
    return;
  }
  // Not the operator's typing: the setting itself cannot be used.
  Label8->SetCaption(vcl::ansi(u8"réglage du mot de passe invalide"));
  vcl::WarningBox(vcl::from_qt(QApplication::applicationName()), utf8_to_ansi(password_setting_message(setting)));
}

void TForm1::Button10Click() {
  // A KISS TNC has no converse mode: it would take "CONV" for noise.
  if (lien_->kiss())
    lien_->dire_emission(vcl::ansi(u8"KISS: \"conv\" n'envoie rien (pas de mode conversation en KISS)"));
  else
    envoie_commande("CONV");
  for (vcl::TButton* b : {Button_envoie_servo1, Button_envoie_servo2, Button_ON, Button_OFF}) b->SetEnabled(true);
  for (vcl::TButton* b : Button_port) b->SetEnabled(true);
}

void TForm1::Button_envoie_servo1Click() { envoie_commande(servo_command(1, spin_value(*SpinEdit_servo1))); }

void TForm1::Button_envoie_servo2Click() { envoie_commande(servo_command(2, spin_value(*SpinEdit_servo2))); }

}  // namespace vorn
