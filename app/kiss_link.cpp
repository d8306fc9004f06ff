/*
 * Applies the link settings to the port, turns received bytes into text lines through a deframer,
 * and sends commands as encoded frames. Whether deframer_ exists is the mode itself: regler
 * creates or drops it, and receiving, loss of the port and the status text all test it first.
 * Until regler has accepted a KISS group, received bytes are ignored. Sending does not test the
 * deframer, so the caller decides when a command goes out as a frame.
 */
#include "app/kiss_link.h"

#include "platform/comport/comm_port_driver.h"
#include "platform/comport/tcp_byte_port.h"
#include "platform/vcl/widgets/memo.h"
#include "platform/vcl/widgets/status_bar.h"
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
  // The total comes from bad_frames(), not from a sum of the array, so a new cause must also be
  // listed above to be named. With all listed counts at zero the parentheses are left out.
  return "rejets " + std::to_string(c.bad_frames()) + (detail.empty() ? "" : " (" + detail + ")");
}

}  // namespace

bool LienKiss::regler(const std::map<std::string, std::string>& groupe, comport::TCommPortDriver& port,
                      std::string& erreur) {
  std::optional<ReglagesLien> r = lire_reglages_lien(groupe, erreur);
  if (!r) {
    // A refused group also discards the previous connection's deframer and settings, so kiss()
    // turns false; the port itself is not touched here.
    deframer_.reset();
    reglages_ = ReglagesLien{};
    status_.SetText(kPanneauLien, "");
    return false;
  }
  reglages_ = *r;
  if (reglages_.mode == ModeLien::kiss) {
    // A new deframer at each call: no partial frame or count carries over from the previous
    // connection.
    deframer_ = std::make_unique<kiss::KissDeframer>(reglages_.ports_kiss);
    if (reglages_.tcp())
      port.UseDevice(reglages_.adresse_tcp(), comport::tcp_port_factory());
    else
      port.UseComPorts();
  } else {
    deframer_.reset();
    port.UseComPorts();
  }
  status_.SetText(kPanneauEmission, "");
  afficher();
  return true;
}

void LienKiss::recevoir(const char* data, int size, const std::function<void(const char*, int)>& lignes) {
  if (size <= 0 || !deframer_) return;
  lignes_.clear();
  deframer_->feed(data, std::size_t(size), [this](std::string_view ligne) {
    lignes_.append(ligne);
    lignes_.push_back('\r');
  });
  // The block points into lignes_, which the next call clears, so the receiver must copy what it
  // keeps.
  if (!lignes_.empty()) lignes(lignes_.data(), int(lignes_.size()));
  // Runs even when no line came out, since the bytes may have changed the reject or noise counts.
  afficher();
}

void LienKiss::port_perdu() {
  if (deframer_) deframer_->reset();
}

void LienKiss::afficher() {
  if (!deframer_) {
    status_.SetText(kPanneauLien, "liaison: texte");
    return;
  }
  const kiss::KissCounters& c = deframer_->counters();
  std::string t = std::string(reglages_.tcp() ? "KISS TCP" : "KISS") + ": " + std::to_string(c.frames) + " trames, " +
                  texte_rejets(c);
  if (c.noise_bytes > 0) t += ", bruit " + std::to_string(c.noise_bytes) + " octets";
  status_.SetText(kPanneauLien, t);
}

bool LienKiss::envoyer_commande(const std::string& texte, const std::map<std::string, std::string>& groupe,
                                comport::TCommPortDriver& port, vcl::TMemo& memo_tx) {
  std::string erreur;
  std::string trame;
  std::optional<ReglagesEmission> r = lire_reglages_emission(groupe, erreur);
  erreur = utf8_to_ansi(erreur);  // the encoder's texts are Latin-1 already
  const int numero = reglages_.ports_kiss.empty() ? 0 : reglages_.ports_kiss.front();
  // A failed encoding empties r, so bad settings and a command that cannot be encoded share the
  // refusal below, before anything is written.
  if (r && !kiss::encode_ui_frame(r->indicatif, r->destination, r->chemin, texte, numero, trame, erreur)) r.reset();
  if (!r) {
    status_.SetText(kPanneauEmission, vcl::ansi(u8"commande refusée: ") + erreur);
    return false;
  }
  memo_tx.Add(texte);
  const int ecrits = port.SendData(trame.data(), static_cast<int>(trame.size()));
  std::string adresse = r->indicatif + ">" + r->destination;
  for (const std::string& relais : r->chemin) adresse += "," + relais;
  // A short write shows only here: the memo already has the text and the result is still true.
  status_.SetText(kPanneauEmission, ecrits == static_cast<int>(trame.size())
                                        ? vcl::ansi(u8"KISS émis: ") + adresse + ":" + texte
                                        : vcl::ansi(u8"KISS non émis (liaison fermée): ") + texte);
  return true;
}

void LienKiss::dire_emission(const std::string& texte) { status_.SetText(kPanneauEmission, texte); }

}  // namespace vorn
