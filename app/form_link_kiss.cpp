// The link's mode: the [link] group read at each click, and in KISS mode the
// frames of a TNC (a serial device, a pseudo-terminal, or TCP) turned into
// lines. Each frame becomes one monitor line "SRC>DEST,PATH:info", handed to
// the receive path with its carriage return: the journal, the classifier and
// the decoders take it as they take a line of a text-mode TNC, and never see
// a part of a frame or its binary bytes.
#include <filesystem>

#include "app/TForm1.h"
#include "kiss/kiss.h"
#include "platform/comport/comm_port_driver.h"
#include "platform/comport/station_settings.h"
#include "platform/comport/tcp_byte_port.h"
#include "text/ansi.h"

namespace vorn {
namespace {

std::string utf8_to_ansi(const std::string& s) {
  return vcl::ansi(std::u8string_view(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

// "rejets 3 (adresse 2, échappement 1)": the causes that happened.
std::string texte_rejets(const kiss::KissCounters& c) {
  const std::pair<std::uint64_t, const char8_t*> causes[] = {
      {c.escape_errors, u8"échappement"}, {c.oversize, u8"trop longues"}, {c.address_errors, u8"adresse"},
      {c.not_ui, u8"non UI"},             {c.not_data, u8"hors données"}, {c.other_port, u8"autre port"},
  };
  std::string detail;
  for (const auto& [n, nom] : causes) {
    if (n == 0) continue;
    if (!detail.empty()) detail += ", ";
    detail += vcl::ansi(nom) + " " + std::to_string(n);
  }
  return "rejets " + std::to_string(c.bad_frames()) + (detail.empty() ? "" : " (" + detail + ")");
}

}  // namespace

bool TForm1::regler_lien() {
  std::string erreur;
  std::optional<ReglagesLien> r = lire_reglages_lien(comport::read_station_group("link"), erreur);
  if (!r) {
    // Nothing is read or sent in a mode the settings do not say.
    CommPortDriver->Disconnect();
    reouverture_.stop();
    kiss_.reset();
    lien_ = ReglagesLien{};
    StatusBar->SetText(1, vcl::ansi(u8"fermé"));
    const std::string fichier = std::filesystem::path(comport::station_settings_path()).filename().string();
    StatusBar->SetText(2, "Erreur " + fichier + " " + utf8_to_ansi(erreur));
    StatusBar->SetText(kPanneauLien, "");
    bip();
    return false;
  }
  lien_ = *r;
  if (lien_.mode == ModeLien::kiss) {
    kiss_ = std::make_unique<kiss::KissDeframer>(lien_.ports_kiss);
    if (lien_.tcp())
      CommPortDriver->UseDevice(lien_.adresse_tcp(), comport::tcp_port_factory());
    else
      CommPortDriver->UseComPorts();
  } else {
    kiss_.reset();
    CommPortDriver->UseComPorts();
  }
  StatusBar->SetText(kPanneauEmission, "");
  afficher_lien();
  return true;
}

const kiss::KissCounters* TForm1::compteurs_kiss() const { return kiss_ ? &kiss_->counters() : nullptr; }

void TForm1::recevoir_lien(comport::TCommPortDriver* Sender, const char* DataPtr, int DataSize) {
  if (kiss_)
    recevoir_kiss(DataPtr, DataSize);
  else
    CommPortDriverReceiveData(Sender, DataPtr, DataSize);
}

void TForm1::recevoir_kiss(const char* data, int size) {
  if (size <= 0) return;
  // Every byte keeps the link from being silent, also those of a frame that
  // is not complete yet.
  vol_->octets_recus(std::size_t(size));
  lignes_kiss_.clear();
  kiss_->feed(data, std::size_t(size), [this](std::string_view ligne) {
    lignes_kiss_.append(ligne);
    lignes_kiss_.push_back('\r');
  });
  if (!lignes_kiss_.empty()) recevoir_lignes(lignes_kiss_.data(), int(lignes_kiss_.size()));
  afficher_lien();
}

void TForm1::afficher_lien() {
  if (!kiss_) {
    StatusBar->SetText(kPanneauLien, "liaison: texte");
    return;
  }
  const kiss::KissCounters& c = kiss_->counters();
  std::string t = std::string(lien_.tcp() ? "KISS TCP" : "KISS") + ": " + std::to_string(c.frames) + " trames, " +
                  texte_rejets(c);
  if (c.noise_bytes > 0) t += ", bruit " + std::to_string(c.noise_bytes) + " octets";
  StatusBar->SetText(kPanneauLien, t);
}

}  // namespace vorn
