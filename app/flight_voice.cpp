/*
 * Turns the page's view model and the trackers' events into French sentences for the voice.
 * regler() reads the settings, writes the note and starts the timer, whose ticks call annoncer()
 * to say what texte_annonce() builds; evenement() speaks independently of that timer. regler() is
 * for a single call, since each run that starts the timer connects it again.
 */
#include "app/flight_voice.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/page_vol.h"
#include "app/voice.h"
#include "platform/comport/station_settings.h"
#include "text/errors.h"
#include "text/number_text.h"

namespace vorn {
namespace {

constexpr int kIntervalleDefaut = 60;  // seconds

std::string utf8_to_latin1(const std::string& s) { return vcl::from_qt(QString::fromStdString(s)); }

std::string speech_number(double v) { return vcl::int_text(vcl::round_to_integer(v)); }

// A source as the voice says it.
std::string spoken(const std::string& source) {
  if (source == "telemetry") return "de télémesure";
  if (source == "gga") return "GPS";
  if (source == "aprs") return "APRS";
  if (source == "link") return "de la liaison";
  // An unknown source is spoken under its own name.
  return source;
}

}  // namespace

AnnoncesVol::AnnoncesVol(PageVol& page, QObject* parent)
    : QObject(parent), page_(page), voix_(new AnnoncesVocales(this)) {}

std::string AnnoncesVol::texte_annonce() const {
  const VueVol& vue = page_.vue();
  const VueSource& gps = source_of(vue, SourceVol::Gga);
  // The GPS state decides first: altitude and speed are read out only when it is Ok, and Waiting
  // gives an empty text, which annoncer() leaves unsaid.
  switch (gps.state) {
    case DataState::Waiting: return {};
    case DataState::Lost:
    case DataState::Stale: {
      // An old value is never read out as current: only its loss.
      std::string t = gps.state == DataState::Lost ? "données GPS perdues" : "données GPS anciennes";
      // An age of 42.3 gives "données GPS perdues depuis 42 secondes".
      if (gps.age_s) t += " depuis " + speech_number(*gps.age_s) + " secondes";
      return t;
    }
    case DataState::Ok: break;
  }
  std::string t;
  if (vue.altitude_m) t = "altitude " + speech_number(*vue.altitude_m) + " mètres";
  if (vue.vertical_speed_m_s) {
    // The sign is said as a word and the figure is taken without it: -4.3 is read as "moins 4,3".
    const double v = *vue.vertical_speed_m_s;
    t += (t.empty() ? "" : ", ") + std::string("vitesse verticale ") + (v < 0 ? "moins " : "") +
         vcl::fixed_text(std::fabs(v), 1, 0, ',') + " mètres par seconde";
  }
  return t;
}

void AnnoncesVol::annoncer() {
  const std::string t = texte_annonce();
  if (!t.empty()) voix_->dire(t);
}

void AnnoncesVol::evenement(const station::FlightEvent& e) {
  using station::EventKind;
  switch (e.kind) {
    case EventKind::Lost: voix_->dire("données " + spoken(e.source) + " perdues"); break;
    case EventKind::Restored: voix_->dire("données " + spoken(e.source) + " rétablies"); break;
    case EventKind::Launch: voix_->dire("lâcher"); break;
    case EventKind::Burst: voix_->dire("éclatement"); break;
    case EventKind::Float: voix_->dire("plafond"); break;
    case EventKind::Landing: voix_->dire("atterrissage"); break;
    case EventKind::Alarm: voix_->dire("alarme " + e.source); break;
    // Not spoken as events; the timed read-out still tells of old GPS data.
    case EventKind::Stale:
    case EventKind::Silence: break;
  }
}

void AnnoncesVol::regler() {
  int interval = kIntervalleDefaut;
  bool on = true;
  try {
    if (auto text = comport::read_station_setting("voix", "intervalle_s")) {
      char* end = nullptr;
      const long n = std::strtol(text->c_str(), &end, 10);
      // The whole text must be a number: "30" is taken, while "30s", an empty text and "-5" keep
      // the default and are reported. The one-day limit also keeps the milliseconds below, at most
      // 86,400,000, within an int.
      if (end != text->c_str() && *end == '\0' && n >= 0 && n <= 24 * 3600) interval = int(n);
      else std::fprintf(stderr, "vorn-station: [voix] intervalle_s=%s n'est pas un nombre de secondes\n", text->c_str());
    }
    // Only the exact texts "0" and "non" switch the voice off.
    if (auto text = comport::read_station_setting("voix", "active")) on = *text != "0" && *text != "non";
  } catch (const vcl::EInOutError&) {
    // The settings file's own error is told where the file is read for the link.
  }
  // The engine starts on its own thread: if it fails, the note says so then.
  voix_->OnNote = [this](const std::string& why) {
    page_.Label_vol_voix->SetCaption(utf8_to_latin1(why));
    page_.Label_vol_voix->SetHint(utf8_to_latin1(why));
  };
  std::string note;
  if (!on) note = "annonces vocales coupées ([voix] active=0)";
  else if (!voix_->disponible()) note = voix_->note();
  else
    note = interval > 0 ? "annonces vocales toutes les " + std::to_string(interval) + " s"
                        : "annonces vocales: les événements seulement";
  page_.Label_vol_voix->SetCaption(utf8_to_latin1(note));
  page_.Label_vol_voix->SetHint(utf8_to_latin1(note));
  if (on && voix_->disponible() && interval > 0) {
    connect(&minuterie, &QTimer::timeout, this, [this] { vcl::guarded([this] { annoncer(); }); });
    minuterie.start(interval * 1000);
  }
  // evenement() does not look at this setting, so the voice itself is cut here.
  if (!on) voix_->couper();
}

}  // namespace vorn
