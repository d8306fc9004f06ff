/*
 * Gathers the flight's state on the window's side and hands it to the web service as complete
 * snapshots. Records pass through positions_, which calls position() for each accepted fix; the
 * page's hooks bring the station, the launch point and the cars. These are kept in members, and
 * publier() joins them with what it reads from the page at that moment. Fixes are published after
 * a short delay, the other triggers at once, and the triggers after start-up publish only while
 * the service runs.
 */
#include "app/web_view.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <cmath>

#include "app/page_vol.h"
#include "platform/comport/station_settings.h"
#include "qr/qr_code.h"
#include "settings/station_settings.h"
#include "station/flight_phase.h"
#include "station/flight_summary.h"
#include "station/landing_prediction.h"
#include "station/own_position.h"
#include "text/ansi.h"
#include "text/errors.h"
#include "web/utc_text.h"
#include "web/web_service.h"

namespace vorn {
namespace {

// Waiting becomes "NONE", as does a value outside the enumerators.
const char* state_name(DataState s) {
  switch (s) {
    case DataState::Ok: return "OK";
    case DataState::Stale: return "STALE";
    case DataState::Lost: return "LOST";
    case DataState::Waiting: return "NONE";
  }
  return "NONE";
}

double now_unix() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// The prediction the view shows: the last one vorn-decode --predict writes
// for the fix (in descent the landing, in ascent bursting at the set
// altitude, else bursting now).
const station::LandingPrediction* main_prediction(const station::LandingOutlook& o) {
  // Tested from the last written to the first. The result points into o, so o must outlive its
  // use; it is null when there is no prediction.
  if (o.burst_at) return &*o.burst_at;
  if (o.burst_now) return &*o.burst_now;
  if (o.descent) return &*o.descent;
  return nullptr;
}

}  // namespace

VueWeb::VueWeb(PageVol& vol, QObject* parent)
    : QObject(parent), vol_(vol), service_(std::make_unique<web::WebService>()) {
  // One shot per burst: position() arms the timer and publier() stops it, so 200 ms is the longest
  // a fix waits for its snapshot once the event loop is free.
  differe_.setSingleShot(true);
  differe_.setInterval(200);
  connect(&differe_, &QTimer::timeout, this, [this] { publier(); });
}

// Defined here because the header only declares WebService, and the unique_ptr needs the complete
// type to delete it.
VueWeb::~VueWeb() = default;

bool VueWeb::en_service() const { return service_->running(); }

QString VueWeb::demarrer() {
  std::map<std::string, std::string> group;
  std::optional<std::string> tiles;
  try {
    group = settings::read_station_group("web");
    tiles = settings::read_station_setting("map", "tiles");
  } catch (const vcl::EInOutError& e) {
    // Unreadable settings end the start here, before the service is touched.
    return QStringLiteral("vue web: ") + QString::fromLocal8Bit(e.what());
  }
  const web::WebSettings s = web::parse_web_settings(group);
  QString error;
  // Only the first settings error is kept, and it does not prevent the start: s.enabled alone
  // decides that.
  if (!s.errors.empty()) error = QString::fromStdString(s.errors.front());
  const QString dir = QFileInfo(QString::fromStdString(settings::station_settings_path())).absolutePath();
  QString start_error;
  if (s.enabled && service_->start(s, dir, tiles ? QString::fromStdString(*tiles) : QString(), start_error)) {
    montrer_adresse();
    // Gives the service a snapshot at once, instead of leaving it without one until the next fix
    // or refresh.
    publier();
  }
  // A failure to start takes precedence over a settings error; the latter is still returned when
  // the service did start.
  return start_error.isEmpty() ? error : start_error;
}

void VueWeb::montrer_adresse() {
  if (!vol_.Boite_vol_web) return;
  QString text = service_->address();
  if (!service_->fingerprint().isEmpty())
    text += QStringLiteral("\ncertificat SHA-256: ") + service_->fingerprint();
  vol_.Label_vol_web->SetCaption(vcl::from_qt(text));
  // The QR code of the address with its token: a phone joins by scanning it.
  const QImage qr = qr::qr_code_image(service_->address().toLatin1(), 3, 4);
  // When no image could be made, the label keeps what it had and the address remains as text.
  if (!qr.isNull()) vol_.Image_vol_web_qr->setPixmap(QPixmap::fromImage(qr));
  vol_.Boite_vol_web->setVisible(true);
}

void VueWeb::on_session(station::SessionStart s) {
  positions_.on_session(s);
  trace_.clear();
  // publier() compares only the sizes of the track and its copy, so the copy is dropped here to
  // force a new one whatever the next track's length. station_ and voitures_ stay, as they do not
  // come from the session's fixes.
  trace_publiee_.reset();
  lancement_.reset();
  if (service_->running()) publier();
}

void VueWeb::position(const station::AcceptedPosition& p) {
  // The track grows even while the service is stopped, so a later start can publish all of the
  // session's points.
  trace_.push_back({web::fix_unix_time(p.utc, now_unix()), p.latitude, p.longitude, p.altitude});
  // A running timer is left alone: restarting it at each fix would put off the snapshot for as
  // long as fixes kept coming less than 200 ms apart.
  if (service_->running() && !differe_.isActive()) differe_.start();
}

void VueWeb::suivis(const station::DataAgeSnapshot&, const station::FlightSummary& summary,
                    const station::OwnPosition& own) {
  if (own.position()) station_ = web::LatLon{own.position()->latitude_deg, own.position()->longitude_deg};
  else station_.reset();
  // Both launch coordinates are needed; otherwise the first accepted point of the track stands in
  // for them, and with no track the launch is unknown.
  if (summary.launch_latitude && summary.launch_longitude)
    lancement_ = web::LatLon{*summary.launch_latitude, *summary.launch_longitude};
  else if (!trace_.empty())
    lancement_ = web::LatLon{trace_.front().latitude, trace_.front().longitude};
  else
    lancement_.reset();
  if (service_->running()) publier();
}

void VueWeb::prevision(const station::LandingOutlook&) {
  // The outlook passed in is not read: publier() asks the page for its own, so the page must
  // already hold the new one when this is called.
  if (service_->running()) publier();
}

void VueWeb::publier() {
  // This snapshot already contains the fixes that a pending timer would publish, so the timer is
  // cancelled.
  differe_.stop();
  auto snap = std::make_shared<web::Snapshot>();
  web::WebState& w = snap->state;
  const VueVol& v = vol_.vue();
  // The phase and the last fix as the tracker has them now, so that they
  // go with the position and the prediction of the same fix.
  const station::FlightSnapshot vol = vol_.vol_courant();
  w.phase = std::string(station::phase_name(vol.phase));
  for (std::size_t i = 0; i < kSourcesVol; ++i) {
    // Copied index for index, so the web state's sources must follow the order of SourceVol.
    w.sources[i].state = state_name(v.sources[i].state);
    w.sources[i].age_s = v.sources[i].age_s;
  }
  w.vertical_speed_m_s = vol.vertical_speed_m_s;
  // The last accepted position, as the page's own positions took it.
  if (const auto& last = vol_.positions_acceptees().last()) {
    w.position = web::LatLon{last->latitude, last->longitude};
    w.altitude_m = last->altitude;
    // The time is folded to seconds of the day first: 90000 becomes 3600.
    w.fix_utc = web::fix_utc_text(std::fmod(last->t, 86400.0), now_unix());
  }
  if (const station::LandingPrediction* p = main_prediction(vol_.prevision_atterrissage())) {
    web::PredictionState pr;
    pr.kind = station::prediction_kind_name(p->kind);
    pr.latitude = p->landing_latitude;
    pr.longitude = p->landing_longitude;
    pr.time_to_landing_s = p->time_to_landing_s;
    // A zero uncertainty is not copied, so it is not passed on as an exact landing point.
    if (p->uncertainty_m > 0) pr.uncertainty_m = p->uncertainty_m;
    pr.from_fix_utc = web::fix_utc_text(p->from_utc, now_unix());
    for (const station::PredictedPoint& q : p->path) pr.path.push_back({q.latitude, q.longitude});
    w.prediction = std::move(pr);
  }
  w.station = station_;
  w.range_m = v.position.range_m;
  w.bearing_deg = v.position.bearing_deg;
  // The other transmitters heard, then the chase cars of the network.
  for (const VueAutre& a : vol_.autres_emetteurs())
    w.others.push_back({QString::fromLatin1(a.callsign.c_str()).toStdString(), a.latitude, a.longitude, a.age_s});
  w.others.insert(w.others.end(), voitures_.begin(), voitures_.end());
  // The fallback of suivis() is repeated because a fix may be published before the next suivis()
  // call, when lancement_ is still empty after a new session.
  w.launch = lancement_ ? lancement_ : (trace_.empty() ? std::nullopt
                                                       : std::optional<web::LatLon>(web::LatLon{
                                                             trace_.front().latitude, trace_.front().longitude}));
  // The track is copied only when it grew: the server keeps the copy it was handed.
  if (!trace_publiee_ || trace_publiee_->size() != trace_.size())
    trace_publiee_ = std::make_shared<const std::vector<web::TrackPoint>>(trace_);
  // Within a session points are only appended, so an equal size means an equal track, and
  // successive snapshots can share one constant copy.
  snap->track = trace_publiee_;
  w.track_points = long(trace_.size());
  service_->publish(std::move(snap));
}

}  // namespace vorn
