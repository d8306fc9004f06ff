/*
 * Links the station's lines to the SondeHub uploader. Start-up reads the settings, then makes the
 * uploader and a feed that pushes JSON to it for lines of the link; when the settings are not
 * usable no uploader is made, and the other methods return at once. From then on a one-second
 * timer maintains the uploader and passes its status text on, while the listener position comes in
 * from outside and is handed over when it is due.
 */
#include "app/sondehub_station.h"

#include <chrono>
#include <cmath>
#include <map>

#include "app/payload_setting.h"
#include "geo/geodesy.h"
#include "network/sondehub_feed.h"
#include "network/sondehub_uploader.h"
#include "platform/comport/station_settings.h"
#include "platform/vcl/widgets/controls.h"
#include "platform/vcl/widgets/dialogs.h"
#include "station/own_position.h"
#include "text/errors.h"

namespace vorn {
namespace {

// A chase car's position goes again once it moved this far (metres), at most
// every 30 s; a fixed station's once an hour.
constexpr double kMobileMoveM = 50;
constexpr double kMobileIntervalS = 30;
constexpr double kFixedIntervalS = 3600;

double maintenant_s() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

EnvoiSondehub::EnvoiSondehub(station::StationCore& core, QObject* parent) : QObject(parent), core_(core) {}

EnvoiSondehub::~EnvoiSondehub() {
  // The feed is unsubscribed before the uploader stops, so that the core no longer calls it. As
  // members are destroyed in reverse order, the feed also goes before the uploader its callback
  // uses.
  if (feed_) core_.unsubscribe(*feed_);
  if (uploader_) uploader_->stop();
}

void EnvoiSondehub::demarrer(const MeasureNames& noms) {
  network::SondehubSettings s;
  try {
    const std::map<std::string, std::string> groupe = comport::read_station_group("sondehub");
    const station::PayloadSettings charge = lire_charge_utile();
    s = network::sondehub_settings(
        [&](std::string_view key) -> std::optional<std::string> {
          // A missing key gives no value at all, which the settings can tell from a key left
          // empty.
          const auto it = groupe.find(std::string(key));
          if (it == groupe.end()) return std::nullopt;
          return it->second;
        },
        charge.callsigns);
    if (!s.usable()) {
      // Errors are told only when upload is asked for: a station that sends nothing is not
      // troubled with them.
      if (s.upload)
        for (const std::string& e : s.errors)
          vcl::ShowException(vcl::from_qt(QString::fromStdString(e + ": rien n'est envoyé à SondeHub")));
      return;
    }
    network::UploaderConfig config;
    config.url = s.url;
    // The queue file is named after the payload, so another callsign starts on another queue.
    config.queue_path = "sondehub_" + s.payload_callsign + ".queue";
    config.listener_interval_s = s.position == network::ListenerPosition::Mobile ? kMobileIntervalS : kFixedIntervalS;
    uploader_ = std::make_unique<network::SondehubUploader>(config);
    uploader_->open();
    position_ = static_cast<int>(s.position);
    dev_ = s.dev;
    uploader_callsign_ = s.uploader_callsign;
    // Only the link's lines: the time received is now.
    feed_ = std::make_unique<network::SondehubFeed>(
        s, std::vector<std::string>(noms.begin(), noms.begin() + 8), charge,
        [](const station::LineRecord& r) -> std::optional<double> {
          if (r.source != station::LineSource::Link) return std::nullopt;
          return maintenant_s();
        },
        [this](std::string json) { uploader_->push(std::move(json)); });
    core_.subscribe(*feed_);
  } catch (const vcl::EInOutError& e) {
    vcl::ShowException(e.what());
    return;
  }
  uploader_->start();
  minuterie_.setInterval(1000);
  connect(&minuterie_, &QTimer::timeout, this, [this] { rafraichir(); });
  minuterie_.start();
  rafraichir();
}

void EnvoiSondehub::position_station(const station::OwnPosition& own) {
  if (!uploader_ || position_ == static_cast<int>(network::ListenerPosition::Off) || !own.position()) return;
  const station::StationFix& f = *own.position();
  // An unknown altitude is sent as 0.
  const std::array<double, 3> p{f.latitude_deg, f.longitude_deg, f.altitude_m.value_or(0)};
  if (envoyee_) {
    // The distance runs from the last position handed over, not the last one seen, so slow moves
    // add up: 30 m is held back, 30 m more in the same direction makes 60 m and goes out. When no
    // distance can be computed, a mobile station's position is sent.
    const auto g = geo::geodesic_inverse((*envoyee_)[0], (*envoyee_)[1], p[0], p[1]);
    const bool mobile = position_ == static_cast<int>(network::ListenerPosition::Mobile);
    if (!mobile || (g && g->distance_m < kMobileMoveM)) return;  // the uploader sends it again in its turn
  }
  envoyee_ = p;
  const network::SondehubIdentity id{uploader_callsign_, {}, dev_};
  uploader_->set_listener(network::sondehub_listener_json(
      id, p, position_ == static_cast<int>(network::ListenerPosition::Mobile)));
}

void EnvoiSondehub::rafraichir() {
  if (!uploader_) return;
  uploader_->maintain();
  std::string t = network::uploader_status_text(uploader_->status());
  // Only a changed text reaches the callback, though the timer asks every second.
  if (t != texte_) {
    texte_ = std::move(t);
    if (OnTexte) OnTexte(texte_);
  }
}

}  // namespace vorn
