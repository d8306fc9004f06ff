/*
 * Reads the merge settings and feeds one station core and one journal from two sources, local and
 * network lines. Both sources ask the merger first, and only a line judged New goes on to prendre,
 * which counts it, journals it and passes it to the core. During a replay the core's share waits
 * in en_attente_ until fin_rejoue.
 */
#include "app/merged_stream.h"

#include "network/station_name.h"
#include "platform/comport/station_settings.h"
#include "text/errors.h"

namespace vorn {
namespace {

// A replay of a million records lasts well under a minute: the lines of a
// minute at ten times the busiest downlink wait, the oldest giving way past
// it (they are in the merged journal).
constexpr std::size_t kEnAttenteMax = 60000;

}  // namespace

ReglagesFusion lire_reglages_fusion() {
  ReglagesFusion r;
  try {
    const std::optional<std::string> station = comport::read_station_setting("network", "station");
    if (station && !station->empty()) {
      if (network::valid_station_name(*station))
        r.station = *station;
      else
        r.erreur = "[network] station=" + *station + ": nom de station invalide (A-Z a-z 0-9 _ - ., 64 au plus)";
    }
    const std::optional<std::string> fenetre = comport::read_station_setting("network", "merge_window");
    if (fenetre && !fenetre->empty()) {
      std::size_t used = 0;
      long s = -1;
      try {
        s = std::stol(*fenetre, &used);
      } catch (const std::exception&) {
      }
      // The whole text must be the number: "30s" leaves used at 2 of 3 and is refused. When stol
      // throws, used stays 0 and the value is refused too.
      if (used == fenetre->size() && s >= 1 && s <= 3600)
        r.fenetre_ms = std::int64_t(s) * 1000;
      else
        r.erreur = "[network] merge_window=" + *fenetre + ": de 1 a 3600 secondes attendu (30 pris)";
    }
  } catch (const vcl::EInOutError& e) {
    r.erreur = e.what();
  }
  return r;
}

void FluxFusionne::connexion(const std::string& nom_journal, std::string_view entete) {
  coeur.connection_opened();
  try {
    journal.create_named(nom_journal + ".merged", entete);
  } catch (const vcl::EInOutError&) {
    // Left alone; journal.last_error() and the status bar tell why.
  }
}

void FluxFusionne::rejoue() {
  en_rejoue_ = true;
  coeur.replay_started();
}

void FluxFusionne::fin_rejoue() {
  en_rejoue_ = false;
  std::deque<EnAttente> lignes;
  // The swap leaves the queue empty for the next replay.
  lignes.swap(en_attente_);
  for (const EnAttente& l : lignes) coeur.line_merged(l.ligne, l.heure);
}

void FluxFusionne::prendre(std::string_view ligne, std::string_view heure) {
  ++fusionnees_;
  // Journalled before the replay test, so a line later pushed out of the queue has still been
  // given to the journal.
  journal.append(heure, ligne);
  if (!en_rejoue_) {
    coeur.line_merged(ligne, heure);
    return;
  }
  // At 60000 waiting lines the oldest leaves before the new one enters, so the size stays there.
  if (en_attente_.size() >= kEnAttenteMax) en_attente_.pop_front();
  en_attente_.push_back({std::string(heure), std::string(ligne)});
}

void FluxFusionne::ligne_locale(std::string_view ligne, std::string_view heure, std::int64_t utc_ms) {
  if (fusion.local(ligne, utc_ms) == network::MergeVerdict::New) prendre(ligne, heure);
}

network::MergeVerdict FluxFusionne::ligne_reseau(const network::NetLine& l, std::int64_t utc_ms) {
  const network::MergeVerdict v = fusion.foreign(l, utc_ms);
  if (v == network::MergeVerdict::New) prendre(l.bytes, l.journal_time);
  return v;
}

}  // namespace vorn
