// Opening the serial link: a new journal, the start time, the resets, the
// port settings of RS232.cfg, the port itself; and the link's recovery when
// the device goes away.
#include <QApplication>
#include <QTimer>

#include <filesystem>

#include "app/TForm1.h"
#include "platform/comport/station_settings.h"
#include "kiss/kiss.h"
#include "platform/comport/comm_port_driver.h"
#include "text/ansi.h"
#include "text/text_file.h"
#include "platform/vcl/widgets/dialogs.h"
#include "platform/vcl/widgets/regional.h"

namespace vorn {
namespace {

constexpr const char* kJournalHeader = "Fichier de telemesure  station sol VORN";
constexpr std::chrono::milliseconds kReopenInterval{2000};

std::optional<comport::TParity> parity_of(int letter) {
  switch (letter) {
    case 'N': return comport::TParity::None;
    case 'O': return comport::TParity::Odd;
    case 'E': return comport::TParity::Even;
    case 'M': return comport::TParity::Mark;
    case 'S': return comport::TParity::Space;
    default: return std::nullopt;
  }
}

char parity_letter(comport::TParity parity) {
  switch (parity) {
    case comport::TParity::None: return 'N';
    case comport::TParity::Odd: return 'O';
    case comport::TParity::Even: return 'E';
    case comport::TParity::Mark: return 'M';
    case comport::TParity::Space: return 'S';
  }
  return '?';
}

// The texts of panel 2 that tell of a failure: an opening that failed, a
// refused RS232.cfg value, a lost device. A successful opening replaces them
// with the settings in use; any other text stays.
bool is_error_text(const std::string& text) {
  return text.starts_with("Erreur") || text.starts_with("Port perdu");
}

std::string shown_char(int c) {
  if ((c >= 33 && c < 127) || (c >= 160 && c < 256)) return std::string("\"") + static_cast<char>(c) + "\"";
  return "de code " + std::to_string(c);
}

}  // namespace

void TForm1::ouverture_fichier_enregistrement_TLM() {
  etat.nom_fichier_TLM = journal.create(vcl::DateToStr(), kJournalHeader);
  StatusBar->SetText(3, vcl::ansi(u8" fichier d'enregistrement: ") + etat.nom_fichier_TLM);
}

void TForm1::conversion_H_M_S() { etat.heure_trame = vcl::TimeToStr(); }

// Gives the serial component the port settings. New settings also apply to a
// port that is already open: it is closed (panel 1 then says so) and opened
// again with them by ouverture_port_serie.
void TForm1::regler_port(int port, int speed, comport::TParity parity, int data_bits, int stop_bits) {
  comport::TCommPortDriver& d = *CommPortDriver;
  const bool changed = d.ComPort != port || d.ComPortSpeed != speed || d.ComPortParity != parity ||
                       d.ComPortDataBits != data_bits || d.ComPortStopBits != stop_bits;
  if (changed && d.Connected()) {
    d.Disconnect();
    StatusBar->SetText(1, vcl::ansi(u8"fermé"));
  }
  d.ComPort = port;
  d.ComPortSpeed = speed;
  d.ComPortParity = parity;
  d.ComPortDataBits = data_bits;
  d.ComPortStopBits = stop_bits;
}

void TForm1::Button_ouverture_port_serieClick() {
  // A journal that cannot be created ends the click here, before anything
  // else is done (a lost link of the previous connection keeps being retried).
  ouverture_fichier_enregistrement_TLM();
  reouverture_.stop();  // a click starts a new connection
  conversion_H_M_S();
  Label_heure_debut->SetCaption(vcl::ansi(u8"heure début:  ") + etat.heure_trame);
  Label_temps_ecoule->SetCaption(vcl::ansi(u8"Temps ecoulé: 0 secondes"));
  core.connection_opened();
  reseau_->connexion(journal.name(), kJournalHeader);
  RAZ_courbes();
  // [link]: text lines or KISS frames; a bad value ends the click here.
  if (!regler_lien()) return;
  reseau_->rejoindre();
  if (lien_->kiss() && lien_->reglages().tcp()) {
    // KISS over TCP: no serial settings, RS232.cfg is not read.
    StatusBar->SetText(2, texte_reglages());
    ouverture_port_serie();
    return;
  }

  // A regular file of short lines: a FIFO, a device or a runaway file is
  // refused (the handler ends with its message) instead of blocking the window.
  auto cfg = vcl::TextReader::try_open("RS232.cfg", {.max_line_bytes = 4096, .max_file_bytes = 1 << 20});
  if (!cfg) {
    vcl::WarningBox("Avertissement", "fichier\"RS232.cfg\" Introuvable, utilisation parametres par default");
    regler_port(1, 9600, comport::TParity::None, 8, 1);  // the window's own settings
    ouverture_port_serie();
    // Also when the opening failed: the retries go on behind the settings.
    StatusBar->SetText(2, texte_reglages());
    return;
  }
  // A value that is not a number raises the input error here: the port is
  // not opened.
  const int port = cfg->read_integer_line();
  const int speed = cfg->read_integer_line();
  const int parity_letter = cfg->read_char_line();
  const int data_bits = cfg->read_integer_line();
  const int stop_bits = cfg->read_integer_line();
  cfg.reset();  // closed before the port opens

  // A value the serial component does not offer is refused by name.
  std::string refused;
  std::optional<comport::TParity> parity = parity_of(parity_letter);
  if (!comport::TCommPortDriver::IsOfferedComPort(port))
    refused = "port COM" + std::to_string(port) + " non disponible";
  else if (!comport::TCommPortDriver::IsOfferedSpeed(speed))
    refused = "vitesse " + std::to_string(speed) + " bauds non disponible";
  else if (!parity)
    refused = vcl::ansi(u8"parité ") + shown_char(parity_letter) + " inconnue (N, O, E, M ou S)";
  else if (!comport::TCommPortDriver::IsOfferedDataBits(data_bits))
    refused = std::to_string(data_bits) + vcl::ansi(u8" bits de données non disponible (5 à 8)");
  else if (!comport::TCommPortDriver::IsOfferedStopBits(stop_bits))
    refused = std::to_string(stop_bits) + vcl::ansi(u8" bits de stop non disponible (1 ou 2)");
  if (!refused.empty()) {
    StatusBar->SetText(2, "Erreur RS232.cfg: " + refused);
    bip();
    return;
  }
  regler_port(port, speed, *parity, data_bits, stop_bits);
  ouverture_port_serie();
}

// A device that is not there yet (a TNC plugged in after the click) is tried
// again every 2 s, as a lost one is; the opening that then succeeds goes on as
// the click's own would have.
void TForm1::ouverture_port_serie() {
  if (CommPortDriver->Connect()) {
    port_ouvert();
    return;
  }
  const std::string error =
      lien_->kiss() && lien_->reglages().tcp()
          ? vcl::ansi(u8"Erreur: ne peut se connecter au TNC KISS ") + lien_->reglages().adresse_tcp()
          : vcl::ansi(u8"Erreur: ne peut ouvrir le port série. Vérifier configuration");
  StatusBar->SetText(2, error + "; nouvel essai toutes les 2 s");
  panneau2_a_la_reouverture_ = error;
  bip();
  reouverture_.start(kReopenInterval);
}

void TForm1::port_ouvert() {
  StatusBar->SetText(1, "ouvert");
  if (is_error_text(StatusBar->Text(2))) StatusBar->SetText(2, texte_reglages());
}

std::string TForm1::texte_reglages() const {
  if (lien_->kiss() && lien_->reglages().tcp()) return "KISS TCP " + lien_->reglages().adresse_tcp();
  const comport::TCommPortDriver& d = *CommPortDriver;
  return std::to_string(d.ComPort) + "," + std::to_string(d.ComPortSpeed) + "," + parity_letter(d.ComPortParity) +
         "," + std::to_string(d.ComPortDataBits) + "," + std::to_string(d.ComPortStopBits);
}

void TForm1::bip() {
  if (OnBip)
    OnBip();
  else
    QApplication::beep();
}

// [link]: text lines or KISS frames. On a bad value nothing is read or sent
// in a mode the settings do not say: the port is closed and panel 2 says why.
bool TForm1::regler_lien() {
  std::string erreur;
  if (lien_->regler(comport::read_station_group("link"), *CommPortDriver, erreur)) return true;
  CommPortDriver->Disconnect();
  reouverture_.stop();
  StatusBar->SetText(1, vcl::ansi(u8"fermé"));
  const std::string fichier = std::filesystem::path(comport::station_settings_path()).filename().string();
  StatusBar->SetText(2, "Erreur " + fichier + " " +
                            vcl::ansi(std::u8string_view(reinterpret_cast<const char8_t*>(erreur.data()), erreur.size())));
  bip();
  return false;
}

void TForm1::recevoir_lien(comport::TCommPortDriver* Sender, const char* DataPtr, int DataSize) {
  if (!lien_->kiss()) {
    CommPortDriverReceiveData(Sender, DataPtr, DataSize);
    return;
  }
  // Every byte keeps the link from being silent, also those of a frame that
  // is not complete yet.
  if (DataSize > 0) vol_->octets_recus(std::size_t(DataSize));
  lien_->recevoir(DataPtr, DataSize, [this](const char* lignes, int n) { recevoir_lignes(lignes, n); });
}

void TForm1::port_perdu(const std::string& reason) {
  // The device went away (adapter pulled out, TNC switched off): say so at
  // once and open the same device again every 2 s; the connection then goes
  // on with the same journal and without any reset.
  // The line the loss cut short ends here: what was received stays in the
  // journal and on the displays, and what arrives after the reopening starts
  // a line of its own instead of being glued to it.
  if (!coupure_.working().empty()) CommPortDriverReceiveData(CommPortDriver, "\r", 1);
  // So does a KISS frame: its bytes are dropped, and the next frame is hunted from its FEND.
  lien_->port_perdu();
  panneau2_a_la_reouverture_ = StatusBar->Text(2);
  StatusBar->SetText(1, vcl::ansi(u8"fermé"));
  StatusBar->SetText(2, vcl::ansi(u8"Port perdu: ") + reason);
  if (!reouverture_.isActive()) reouverture_.start(kReopenInterval);
}

void TForm1::essai_reouverture() {
  if (!CommPortDriver->Connect()) return;
  reouverture_.stop();
  StatusBar->SetText(2, panneau2_a_la_reouverture_);
  port_ouvert();
}

}  // namespace vorn
