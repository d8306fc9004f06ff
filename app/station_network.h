#pragma once
// The window's side of the receiving network: the merged stream made at
// start-up when the settings name this station, the chase-map tools' UDP
// summaries of its fixes, the flight's broker joined at the first click of
// "Port serie" when the settings name one (every line of the link goes to
// it), and the lines the other stations heard into the merged stream and its
// journal, "<journal name>.merged" beside the journal.
//
// Without a network (no [network] station in the settings) there is no
// merged stream: the window's merged stream is then its local core itself.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/journal.h"
#include "app/udp_summary.h"
#include "network/chase_cars.h"
#include "network/merged_stream.h"
#include "network/position_pace.h"
#include "station/station_core.h"

namespace vorn {

namespace network {
class NetworkNode;
class LinePublisher;
}  // namespace network

struct VueVol;
namespace station {
class OwnPosition;
}

class ReseauStation : public QObject {
  Q_OBJECT

 public:
  // `core`: the local core, whose link lines are published; `nom_journal`:
  // the journal's current name (the published lines carry it).
  ReseauStation(station::StationCore& core, std::function<std::string()> nom_journal, QObject* parent = nullptr);
  ~ReseauStation() override;

  // Start-up: the merged stream ([network] station, merge_window) and the
  // UDP summaries ([network] udp_summary); a bad value is told and left out.
  void demarrer();

  // The stream the page "Vol", the map and the predictor follow.
  station::StationCore& flux_fusionne() { return fusion_ ? fusion_->core : core_; }
  // The merger and its core; null without a network.
  const network::MergedStream* fusion() const { return fusion_.get(); }
  // The merged journal; null without a merged stream.
  Journal* journal_fusionne() { return fusion_ ? &journal_ : nullptr; }
  const Journal* journal_fusionne() const { return fusion_ ? &journal_ : nullptr; }
  // The chase-map tools' UDP summaries; null without [network] udp_summary.
  const EnvoiResumeUdp* resume_udp() const { return resume_udp_.get(); }
  // The connection to the flight's broker; null until joined.
  const network::NetworkNode* noeud() const { return noeud_.get(); }
  long lignes_recues() const { return lignes_recues_; }      // from the other stations
  long lignes_ignorees() const { return lignes_ignorees_; }  // of them, with no merged stream to take them

  // The link's connection opened with the journal `nom_journal`: the merged
  // journal beside it (one already there under that name is left alone: the
  // merged lines then wait in memory).
  void connexion(const std::string& nom_journal, std::string_view entete);
  // With a broker in the settings' [network] group, the first call joins it
  // for the program's life.
  void rejoindre();
  // A line of this station's link, stamped `heure`.
  void ligne_locale(std::string_view ligne, std::string_view heure);
  // A line another station of the flight published (the network's subscriber
  // calls it): merged, journalled in the merged journal, decoded there.
  void ligne_reseau(const network::NetLine& l);
  // The window's replay: the merged core replays the file too, and the lines
  // merged meanwhile are decoded after it.
  void rejoue();
  void ligne_rejouee(std::string_view trame);
  void fin_rejoue();
  // Merged lines that gave way during the last replay (they are in the merged journal).
  long long lignes_ecartees() const { return fusion_ ? fusion_->waiting().dropped() : 0; }
  // A command the operator sent: its echo stays home.
  void commande_envoyee(std::string_view row);
  // The merger's counts per station, and the other stations' positions, into
  // the page's view model.
  void copier_stations(VueVol& v) const;
  // This station's own position, once a second: told to the network when it
  // is current and due (position_pace.h).
  void position_propre(const station::OwnPosition& own);
  // The other stations' positions heard.
  const network::ChaseCars& voitures() const { return voitures_; }
  static std::int64_t maintenant_utc_ms();  // the merger's arrival clock

  // After a line went to the merged journal (the window keeps its retry
  // timer going while lines wait).
  std::function<void()> apres_journal;
  // What the network's link tells changed (UTF-8; empty once all is well):
  // checked once a second.
  std::function<void(const std::string&)> alerte;

 private:
  station::StationCore& core_;
  std::function<std::string()> nom_journal_;
  std::unique_ptr<network::MergedStream> fusion_;
  Journal journal_;  // "<journal name>.merged"
  std::unique_ptr<EnvoiResumeUdp> resume_udp_;
  std::shared_ptr<network::NetworkNode> noeud_;
  std::shared_ptr<network::LinePublisher> publication_;  // subscribed to the core while it lives
  QTimer entretien_;  // the queue's file, once a second
  network::ChaseCars voitures_;
  network::PositionPace cadence_position_;
  long lignes_recues_ = 0;
  long lignes_ignorees_ = 0;
  std::string alerte_;  // the last told
};

}  // namespace vorn
