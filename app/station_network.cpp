/*
 * Brings together the station's own lines and those of other stations on the network. Start-up
 * makes the merged stream and the UDP summary sender, and joining starts the node, whose lines and
 * positions come back through callbacks. Local, remote and replayed lines all go into the one
 * merged stream, which writes the merged journal. Each of these parts is optional: its pointer
 * stays null when it is not set up, and the methods that need it test it first.
 */
#include "app/station_network.h"

#include <QMetaObject>
#include <chrono>
#include <map>

#include "app/vol_view.h"
#include "network/line_publisher.h"
#include "network/network_node.h"
#include "station/own_position.h"
#include "platform/comport/station_settings.h"
#include "platform/vcl/widgets/controls.h"
#include "platform/vcl/widgets/dialogs.h"
#include "text/errors.h"

namespace vorn {

ReseauStation::ReseauStation(station::StationCore& core, std::function<std::string()> nom_journal, QObject* parent)
    : QObject(parent), core_(core), nom_journal_(std::move(nom_journal)) {}

ReseauStation::~ReseauStation() = default;

// Wall-clock milliseconds since the Unix epoch. Arrival times and ages are all taken from here, so
// that they can be subtracted from one another.
std::int64_t ReseauStation::maintenant_utc_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void ReseauStation::demarrer() {
  network::MergeSettings r;
  try {
    r = network::merge_settings([](std::string_view key) { return comport::read_station_setting("network", key); });
  } catch (const vcl::EInOutError& e) {
    // Resetting the settings empties the station name, so a failed read makes no merged stream,
    // and its error is told by the same line as a bad value.
    r = {};
    r.error = e.what();
  }
  if (!r.error.empty()) vcl::ShowException(r.error);
  if (!r.station.empty()) {
    fusion_ = std::make_unique<network::MergedStream>(r.station, r.window_ms);
    // The merged stream calls this for a line it gives out, which may be later than the moment the
    // line came in.
    fusion_->on_merged = [this](std::string_view heure, std::string_view ligne) { journal_.append(heure, ligne); };
  }

  const ReglagesResumeUdp u = lire_reglages_resume_udp();
  if (!u.erreur.empty()) vcl::ShowException(u.erreur);  // the settings' own bytes, Latin-1
  if (u.actif) {
    resume_udp_ = std::make_unique<EnvoiResumeUdp>(u);
    flux_fusionne().subscribe(resume_udp_->resumes);
  }
}

void ReseauStation::connexion(const std::string& nom_journal, std::string_view entete) {
  if (!fusion_) return;
  // Told before the journal is created, so that the merged stream knows of the connection even
  // when the file cannot be made.
  fusion_->connection_opened();
  try {
    journal_.create_named(nom_journal + ".merged", entete);
  } catch (const vcl::EInOutError&) {
    // Left alone; the journal's last_error() and the status bar tell why.
  }
}

void ReseauStation::rejoindre() {
  if (noeud_) return;  // joined once, for the program's life
  network::NetworkSettings reglages;
  try {
    const std::map<std::string, std::string> groupe = comport::read_station_group("network");
    reglages = network::network_settings([&](std::string_view key) -> std::optional<std::string> {
      const auto it = groupe.find(std::string(key));
      if (it == groupe.end()) return std::nullopt;
      return it->second;
    });
  } catch (const vcl::EInOutError& e) {
    vcl::ShowException(e.what());
    return;
  }
  // Tested before the errors, so that a station with the network off hears nothing about its other
  // values.
  if (!reglages.enabled) return;
  if (!reglages.errors.empty()) {
    for (const std::string& erreur : reglages.errors)
      vcl::ShowException(vcl::from_qt(QString::fromStdString(erreur + ": la station ne rejoint pas le réseau")));
    return;
  }
  // The connection's thread only posts a call; poll() runs here.
  noeud_ = std::make_shared<network::NetworkNode>(std::move(reglages), [this] {
    // The queued call runs on this object's thread and Qt drops it if the object is destroyed
    // first. The node is tested when the call runs, not when it is posted.
    QMetaObject::invokeMethod(
        this, [this] { if (noeud_) noeud_->poll(); }, Qt::QueuedConnection);
  });
  // Both callbacks are in place before start(), so nothing received finds them unset.
  noeud_->on_remote_line = [this](const network::NetLine& l) { ligne_reseau(l); };
  noeud_->on_remote_position = [this](const network::StationPosition& p) { voitures_.take(p, maintenant_utc_ms()); };
  // The deleter unsubscribes the publisher before freeing it, so the core never keeps a dangling
  // subscriber, whichever owner lets go last. It uses this object's core_, so no copy of the
  // pointer may outlive this object.
  publication_ = std::shared_ptr<network::LinePublisher>(new network::LinePublisher(*noeud_, nom_journal_),
                                                         [this](network::LinePublisher* p) {
                                                           core_.unsubscribe(*p);
                                                           delete p;
                                                         });
  core_.subscribe(*publication_);
  noeud_->start();
  entretien_.setInterval(1000);
  connect(&entretien_, &QTimer::timeout, this, [this] {
    if (!noeud_) return;
    noeud_->maintain();
    std::string texte = noeud_->notice();
    // The callback hears of a changed notice only, including its return to empty.
    if (texte != alerte_) {
      alerte_ = std::move(texte);
      if (alerte) alerte(alerte_);
    }
  });
  entretien_.start();
}

void ReseauStation::ligne_locale(std::string_view ligne, std::string_view heure) {
  if (!fusion_) return;
  fusion_->local_line(ligne, heure, maintenant_utc_ms());
  // Runs once the merged stream has taken the line, and so after any journal entry made during
  // that call.
  if (apres_journal) apres_journal();
}

void ReseauStation::ligne_reseau(const network::NetLine& l) {
  // Counts ignored lines too, so the ignored count never exceeds this one.
  ++lignes_recues_;
  // Without a merged stream (no [network] station) there is none to take it.
  if (!fusion_) {
    ++lignes_ignorees_;
    return;
  }
  fusion_->remote_line(l, maintenant_utc_ms());
  if (apres_journal) apres_journal();
}

void ReseauStation::rejoue() {
  // A replay is passed on in three steps: its start, its lines, its end. Without a merged stream
  // they do nothing.
  if (fusion_) fusion_->replay_started();
}

void ReseauStation::ligne_rejouee(std::string_view trame) {
  if (fusion_) fusion_->line_replayed(trame);
}

void ReseauStation::fin_rejoue() {
  if (fusion_) fusion_->replay_ended();
}

void ReseauStation::commande_envoyee(std::string_view row) {
  // Before the network is joined there is no publisher, and the command is not published.
  if (publication_) publication_->command_sent(std::string(row));
}

void ReseauStation::position_propre(const station::OwnPosition& own) {
  if (!noeud_ || !own.position()) return;
  const bool gpsd = own.source() == station::OwnPositionSource::Gpsd;
  // A gpsd position that is not gpsd's latest (gpsd away, no fix) is not told.
  if (gpsd && (!own.taken() || !own.gpsd_state().empty())) return;
  std::int64_t utc_ms = maintenant_utc_ms();
  // The position is dated when gpsd's was taken, not when it is sent: one taken 3 s ago is dated
  // 3000 ms before now. A fixed position is dated now.
  if (gpsd)
    utc_ms -= std::chrono::duration_cast<std::chrono::milliseconds>(station::Clock::now() - *own.taken()).count();
  const station::StationFix& fix = *own.position();
  if (!cadence_position_.due(fix.latitude_deg, fix.longitude_deg, utc_ms)) return;
  network::StationPosition p;
  p.latitude_deg = fix.latitude_deg;
  p.longitude_deg = fix.longitude_deg;
  p.altitude_m = fix.altitude_m;
  p.utc_ms = utc_ms;
  p.source = gpsd ? "gpsd" : "fixe";
  noeud_->own_position(std::move(p));
}

void ReseauStation::copier_stations(VueVol& v) const {
  const std::int64_t now_ms = maintenant_utc_ms();
  // Cars are filled in before the merged stream is tested, so they show even without one; the
  // station rows and the notice are then left as they were in `v`.
  v.voitures.clear();
  for (const network::ChaseCar& c : voitures_.list()) {
    VueVoiture row;
    row.station = c.position.station;
    row.latitude = c.position.latitude_deg;
    row.longitude = c.position.longitude_deg;
    row.altitude_m = c.position.altitude_m;
    row.age_s = c.age_s(now_ms);
    row.source = c.position.source;
    v.voitures.push_back(std::move(row));
  }
  if (!fusion_) return;
  const network::Merger& m = fusion_->merger;
  v.stations.clear();
  v.frames_total = m.frames_total();
  v.reseau_alerte = alerte_;
  // A station whose last_heard_ms is 0 keeps the row's default age instead of one counted from
  // 1970. One last heard 2500 ms ago gets 2.5 s.
  for (const network::StationShare& s : m.shares()) {
    VueStation row;
    row.name = s.station;
    row.own = s.station == m.own_station();
    // The merger's clock is this station's arrival clock: the same as now_ms.
    if (s.last_heard_ms != 0) row.age_s = double(now_ms - s.last_heard_ms) / 1000.0;
    row.frames = s.frames;
    row.only_it = s.only_it;
    v.stations.push_back(std::move(row));
  }
}

}  // namespace vorn
