// The page "Vol"'s trackers: the age of each source's data, the alarms on
// values, the flight's phase and summary, and the range and bearing from the
// station's own position (fixed, or gpsd's). Each reads the core's stream and
// tells its events to the page; the page's once-a-second refresh moves the
// age's clock on and copies their snapshots into the view model.
#include <QTime>

#include "app/page_vol.h"
#include "app/payload_setting.h"
#include "app/vol_texts.h"
#include <cmath>

#include "geo/geodesy.h"
#include "station/accepted_positions.h"
#include "station/data_age.h"
#include "station/journal_clock.h"
#include "station/flight_phase.h"
#include "station/own_position.h"
#include "station/range_bearing.h"
#include "station/station_core.h"
#include "station/value_alarms.h"
#include "platform/comport/station_settings.h"
#include "platform/gpsd/gpsd_client.h"
#include "platform/vcl/widgets/dialogs.h"
#include "platform/vcl/widgets/regional.h"
#include "text/ansi.h"
#include "text/errors.h"

namespace vorn {
namespace {

DataState state_of(station::AgeState s) {
  switch (s) {
    case station::AgeState::Waiting: return DataState::Waiting;
    case station::AgeState::Ok: return DataState::Ok;
    case station::AgeState::Stale: return DataState::Stale;
    case station::AgeState::Lost: return DataState::Lost;
  }
  return DataState::Waiting;
}

VueSource source_from(const station::SourceAge& a) {
  VueSource v;
  v.state = state_of(a.state);
  v.age_s = a.age_s;
  v.expected_interval_s = a.interval_s;
  v.accepted_last_minute = a.accepted_last_minute;
  v.missed = a.missed;
  v.rejected = a.rejected;
  return v;
}

VueResume summary_from(const station::FlightSummary& s) {
  VueResume r;
  r.max_altitude_m = s.max_altitude_m;
  r.max_altitude_utc = s.max_altitude_utc;
  r.launch_utc = s.launch_utc;
  r.burst_utc = s.burst_utc;
  r.burst_altitude_m = s.burst_altitude_m;
  r.landing_utc = s.landing_utc;
  r.landing_latitude = s.landing_latitude;
  r.landing_longitude = s.landing_longitude;
  r.duration_s = s.duration_s;
  r.ascent_rate_m_s = s.ascent_rate_m_s;
  r.descent_rate_m_s = s.descent_rate_m_s;
  r.max_horizontal_speed_m_s = s.max_horizontal_speed_m_s;
  r.ground_distance_m = s.ground_distance_m;
  r.fixes_accepted = s.fixes_accepted;
  r.fixes_rejected = s.fixes_rejected;
  return r;
}

VuePosition position_from(const station::RangeBearingSnapshot& s) {
  VuePosition p;
  p.range_m = s.range_m;
  p.bearing_deg = s.bearing_deg;
  p.compass_point = std::string(s.compass_point);
  p.elevation_deg = s.elevation_deg;
  p.slant_range_m = s.slant_range_m;
  p.station_age_s = s.own_position_age_s;
  p.balloon_age_s = s.fix_age_s;
  p.missing = s.missing;
  return p;
}

// The settings the trackers need, read once at start-up. A settings file the
// reader refuses is told as the station tells its errors, and the page goes on
// without alarms and with the default position source.
struct ReglagesVol {
  station::OwnPositionSettings position;
  station::AlarmLimits limites{};
};

ReglagesVol lire_reglages_vol() {
  ReglagesVol r;
  try {
    r.position = station::own_position_settings(
        [](std::string_view key) { return comport::read_station_setting("station", key); });
    const station::AlarmSettings alarms = station::alarm_settings_from(comport::read_station_group("alarms"));
    if (alarms.ok()) r.limites = alarms.limits;
    else vcl::ShowException("[alarms] " + alarms.error + vcl::ansi(u8": pas d'alarme sur les valeurs"));
  } catch (const vcl::EInOutError& e) {
    vcl::ShowException(e.what());
    r.position = {};
    r.limites = {};
  }
  for (const std::string& error : r.position.errors) vcl::ShowException(vcl::from_qt(QString::fromStdString(error)));
  return r;
}

}  // namespace

struct PageVol::Suivis {
  Suivis(station::EventSink& sink, const ReglagesVol& r)
      : age(sink), alarmes(sink, r.limites), phase(&sink), position(r.position), distance(position) {}
  station::DataAgeTracker age;
  station::ValueAlarms alarmes;
  station::FlightPhaseTracker phase;
  station::OwnPosition position;
  station::RangeBearing distance;
  gpsd::TGpsdClient* gpsd = nullptr;  // when [station] source=gpsd
};

void PageVol::SuppressionSuivis::operator()(Suivis* s) const { delete s; }

void PageVol::octets_recus(std::size_t count) {
  if (suivis_) suivis_->age.bytes_received(count, station::Clock::now());
}

void PageVol::lien_montre() {
  if (suivis_) suivis_->age.on_session(station::SessionStart::Connection);
}

void PageVol::acquitter_suivis() {
  if (!suivis_) return;
  suivis_->age.acknowledge();
  suivis_->alarmes.acknowledge();
}

void PageVol::brancher_suivis(station::StationCore& flux, bool reseau) {
  const ReglagesVol reglages = lire_reglages_vol();
  suivis_.reset(new Suivis(evenements(), reglages));
  const station::PayloadSettings charge = lire_charge_utile();
  suivis_->age.set_payload(charge);
  positions_charge_utile(charge);
  suivis_->phase.set_positions(&positions_acceptees());
  // The page follows the merged stream (the local core itself without a
  // network); the phase and the range read the page's accepted positions.
  flux.subscribe(lecteur_positions());
  flux.subscribe(suivis_->age);
  flux.subscribe(suivis_->alarmes);
  if (reseau) {
    Boite_vol_stations->setVisible(true);
    Boite_vol_voitures->setVisible(true);
  }

  if (reglages.position.source == station::OwnPositionSource::Gpsd) {
    Suivis& s = *suivis_;
    s.gpsd = new gpsd::TGpsdClient(this);
    s.gpsd->Host = reglages.position.gpsd_host;
    s.gpsd->Port = reglages.position.gpsd_port;
    s.gpsd->OnFix = [&s](const gpsd::TGpsdFix& f) {
      s.position.gpsd_fix({f.latitude_deg, f.longitude_deg, f.altitude_m}, station::Clock::now());
    };
    s.gpsd->OnStateChange = [&s](gpsd::TGpsdState, const std::string& text) { s.position.gpsd_state(text); };
    s.gpsd->Open();
  }
}

void PageVol::session_suivis(station::SessionStart s) {
  heure_ligne_.reset();
  if (!suivis_) return;
  suivis_->phase.on_session(s);
  suivis_->distance.on_session(s);
  prevision_session(s);
}

void PageVol::ligne_suivis(const station::LineRecord& r) {
  if (const auto t = station::journal_clock_seconds(r.journal_time)) heure_ligne_ = t;
  if (suivis_) suivis_->distance.on_line(r);
}

std::vector<VueAutre> PageVol::autres_emetteurs() const {
  std::vector<VueAutre> out;
  const station::OwnPosition* own = suivis_ ? &suivis_->position : nullptr;
  for (const station::OtherTransmitter& o : positions_acceptees().others().list()) {
    VueAutre a;
    a.callsign = o.callsign;
    if (o.journal_s && heure_ligne_) a.age_s = std::fmod(*heure_ligne_ - *o.journal_s + 86400.0, 86400.0);
    a.latitude = o.latitude;
    a.longitude = o.longitude;
    a.altitude_m = o.altitude_m;
    if (own && own->position())
      if (const auto g = geo::geodesic_inverse(own->position()->latitude_deg, own->position()->longitude_deg,
                                               o.latitude, o.longitude)) {
        a.distance_m = g->distance_m;
        a.bearing_deg = g->initial_bearing_deg;
      }
    out.push_back(std::move(a));
  }
  return out;
}

const station::FlightPhaseTracker* PageVol::phase_suivie() const { return suivis_ ? &suivis_->phase : nullptr; }

std::optional<double> PageVol::position_suivis(const station::AcceptedPosition& p) {
  if (p.source == station::PositionSource::Gga && heure_ligne_) 
    vue_.decalage_utc_s = decalage_utc(p.utc, *heure_ligne_, vue_.decalage_utc_s);
  if (!suivis_) return std::nullopt;
  suivis_->phase.position(p);
  suivis_->distance.position(p);
  prevision_position(p);
  return suivis_->phase.vertical_speed();
}

station::FlightSnapshot PageVol::vol_courant() const {
  return suivis_ ? suivis_->phase.snapshot() : station::FlightSnapshot{};
}

void PageVol::copier_suivis() {
  const station::Clock::time_point now = station::Clock::now();
  // The age's clock moves on without lines (a replay ignores it).
  suivis_->age.tick(now, vcl::TimeToStr(QTime::currentTime()));

  const station::DataAgeSnapshot age = suivis_->age.snapshot();
  VueVol& v = vue_;
  v.sources[std::size_t(SourceVol::Telemetry)] = source_from(age.of(station::AgeSource::Telemetry));
  v.sources[std::size_t(SourceVol::Gga)] = source_from(age.of(station::AgeSource::Gga));
  v.sources[std::size_t(SourceVol::Aprs)] = source_from(age.of(station::AgeSource::Aprs));
  v.sources[std::size_t(SourceVol::Link)] = source_from(age.of(station::AgeSource::Link));
  v.silence = age.hearing == station::LinkHearing::Silence;

  const station::FlightSnapshot vol = suivis_->phase.snapshot();
  v.phase = vol.phase;
  v.altitude_m = vol.altitude_m;
  v.vertical_speed_m_s = vol.vertical_speed_m_s;
  v.fix_utc = vol.utc;
  v.summary = summary_from(vol.summary);
  // The events reach the view model as they are told (evenement_vol).

  v.position = position_from(suivis_->distance.snapshot(now));
  // What the phase lacks goes with what the range lacks (both Latin-1 or ASCII
  // once shown; the range's texts are plain ASCII).
  if (!vol.missing.empty()) {
    const std::string phase_missing = QString::fromLatin1(vol.missing.c_str()).toStdString();
    v.position.missing = v.position.missing.empty() ? phase_missing : v.position.missing + ", " + phase_missing;
  }

  v.alarms.clear();
  bool alarm_waiting = false;
  for (int k = 0; k < station::kAlarmKeys; ++k) {
    const station::AlarmLimit& limit = suivis_->alarmes.limits()[std::size_t(k)];
    if (!limit.set()) continue;
    const station::AlarmStatus& s = suivis_->alarmes.status(k);
    VueAlarme a;
    a.source = std::string(station::alarm_key_name(k));
    a.active = s.active;
    if (s.active) a.value = s.value;  // before a first alarm no value is known to be seen
    a.min = limit.min;
    a.max = limit.max;
    v.alarms.push_back(std::move(a));
    if (s.active && !s.acknowledged) alarm_waiting = true;
  }
  v.needs_acknowledge = age.alarm || alarm_waiting;
  sonner_alarme_valeur();
  if (OnSuivis) OnSuivis(age, vol.summary, suivis_->position);
  if (OnStations) OnStations(v);
  const std::optional<station::StationFix>& ici = suivis_->position.position();
  for (VueVoiture& c : v.voitures) {
    if (!ici) break;
    if (const auto g = geo::geodesic_inverse(ici->latitude_deg, ici->longitude_deg, c.latitude, c.longitude)) {
      c.distance_m = g->distance_m;
      c.bearing_deg = g->initial_bearing_deg;
    }
  }
}

void PageVol::sonner_alarme_valeur() {
  if (!suivis_ || !suivis_->alarmes.needs_sound(station::Clock::now())) return;
  // The tracker itself asks again every minute until the acknowledge.
  attendre_acquittement();
  if (OnAlarmeValeur) OnAlarmeValeur();
}

}  // namespace vorn
