#pragma once
// The merged stream of a receiving network: a station core of its own fed
// with this station's link lines and the lines other stations heard that
// this one did not (the merger decides), each frame once. It feeds the page
// "Vol" and the data age; the specified displays keep the local core, so
// they show what this receiver heard. Its lines are journalled, in arrival
// order and each with the time stamp of the station that heard it, in
// "<journal name>.merged" beside the journal, under the journal's file rules.
//
// Without a network (no [network] station in the settings) there is none:
// the window's merged stream is then its local core itself.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "app/journal.h"
#include "network/merger.h"
#include "network/net_line.h"
#include "station/station_core.h"

namespace vorn {

// The [network] keys this part reads: `station` (this station's name, which
// turns the merged stream on) and `merge_window` (W, whole seconds, 30 by
// default). `erreur` tells a value that cannot be taken (UTF-8).
struct ReglagesFusion {
  std::string station;
  std::int64_t fenetre_ms = 30000;
  std::string erreur;
};
ReglagesFusion lire_reglages_fusion();

class FluxFusionne {
 public:
  FluxFusionne(std::string station, std::int64_t fenetre_ms) : fusion(std::move(station), fenetre_ms) {}

  station::StationCore coeur;
  network::Merger fusion;
  Journal journal;  // "<journal name>.merged"

  // The link's connection opened with the journal `nom_journal`: the merged
  // journal beside it (one already there under that name is left alone: the
  // merged lines then wait in memory).
  void connexion(const std::string& nom_journal, std::string_view entete);
  void rejoue();      // a replay starts in the window: the merged core replays it too
  void fin_rejoue();  // and ends: what arrived meanwhile is decoded, in arrival order
  void ligne_rejouee(std::string_view trame) { coeur.line_replayed(trame); }
  // A line of this station's link at `heure`, arrived at `utc_ms`.
  void ligne_locale(std::string_view ligne, std::string_view heure, std::int64_t utc_ms);
  // A line another station published, arrived at `utc_ms`.
  network::MergeVerdict ligne_reseau(const network::NetLine& l, std::int64_t utc_ms);

  long lignes_fusionnees() const { return fusionnees_; }

 private:
  void prendre(std::string_view ligne, std::string_view heure);
  struct EnAttente {
    std::string heure, ligne;
  };
  bool en_rejoue_ = false;
  std::deque<EnAttente> en_attente_;
  long fusionnees_ = 0;
};

}  // namespace vorn
