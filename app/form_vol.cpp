// The page "Vol"'s alarm sound and its minute repeat, and the voice read-outs.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/TForm1.h"
#include "app/voice.h"
#include "app/vol_texts.h"
#include "platform/comport/station_settings.h"
#include "text/ansi.h"
#include "text/errors.h"
#include "text/number_text.h"

namespace vorn {
namespace {

constexpr int kRepetitionAlarmeMs = 60 * 1000;
// Kept when [voix] intervalle_s is absent or refused by regler_vol; there it is multiplied by 1000
// for the timer.
constexpr int kIntervalleAnnoncesDefaut = 60;  // seconds

// fromStdString reads the bytes as UTF-8. A text that already went through vcl::ansi must not pass
// here, since its accents are no longer UTF-8.
std::string utf8_to_latin1(const std::string& s) { return vcl::from_qt(QString::fromStdString(s)); }

std::string speech_number(double v) { return vcl::int_text(vcl::round_to_integer(v)); }

}  // namespace

void TForm1::jouer_alarme() {
  vol_->attendre_acquittement();
  son_alarme.jouer();
  if (!son_alarme.note().empty()) vol_->Label_vol_son->SetCaption(utf8_to_latin1(son_alarme.note()));
  repetition_alarme.start(kRepetitionAlarmeMs);  // again in a minute, until acknowledged
}

std::string TForm1::texte_annonce() const {
  const VueSource& gps = source_of(vol_->vue(), SourceVol::Gga);
  switch (gps.state) {
    case DataState::Waiting: return {};
    case DataState::Lost:
    case DataState::Stale: {
      // An old value is never read out as current: only its loss.
      std::string t = gps.state == DataState::Lost ? "données GPS perdues" : "données GPS anciennes";
      if (gps.age_s) t += " depuis " + speech_number(*gps.age_s) + " secondes";
      return t;
    }
    case DataState::Ok: break;
  }
  std::string t;
  if (vol_->vue().altitude_m) t = "altitude " + speech_number(*vol_->vue().altitude_m) + " mètres";
  if (vol_->vue().vertical_speed_m_s) {
    const double v = *vol_->vue().vertical_speed_m_s;
    t += (t.empty() ? "" : ", ") + std::string("vitesse verticale ") + (v < 0 ? "moins " : "") +
         vcl::fixed_text(std::fabs(v), 1, 0, ',') + " mètres par seconde";
  }
  return t;
}

void TForm1::annoncer_vol() {
  const std::string t = texte_annonce();
  if (!t.empty()) voix->dire(t);
}

void TForm1::regler_vol() {
  voix = new AnnoncesVocales(this);
  repetition_alarme.setSingleShot(false);
  connect(&repetition_alarme, &QTimer::timeout, this, [this] {
    vcl::guarded([this] {
      if (vol_->alarme_a_acquitter()) son_alarme.jouer();
    });
  });
  vol_->OnAcquitter = [this] { repetition_alarme.stop(); };

  // [voix] intervalle_s: seconds between two read-outs of the altitude and
  // the vertical speed (0: none; the events are still told); [voix] active=0
  // silences the voice altogether.
  int interval = kIntervalleAnnoncesDefaut;
  bool on = true;
  try {
    if (auto text = comport::read_station_setting("voix", "intervalle_s")) {
      char* end = nullptr;
      const long n = std::strtol(text->c_str(), &end, 10);
      if (end != text->c_str() && *end == '\0' && n >= 0 && n <= 24 * 3600) interval = int(n);
      else std::fprintf(stderr, "vorn-station: [voix] intervalle_s=%s n'est pas un nombre de secondes\n", text->c_str());
    }
    if (auto text = comport::read_station_setting("voix", "active")) on = *text != "0" && *text != "non";
  } catch (const vcl::EInOutError&) {
    // The settings file's own error is told where the file is read for the link.
  }
  std::string note;
  if (!on) note = "annonces vocales coupées ([voix] active=0)";
  else if (!voix->disponible()) note = voix->note();
  else
    note = interval > 0 ? "annonces vocales toutes les " + std::to_string(interval) + " s"
                        : "annonces vocales: les événements seulement";
  vol_->Label_vol_voix->SetCaption(utf8_to_latin1(note));
  vol_->Label_vol_voix->SetHint(utf8_to_latin1(note));
  if (on && voix->disponible() && interval > 0) {
    connect(&annonces, &QTimer::timeout, this, [this] { vcl::guarded([this] { annoncer_vol(); }); });
    annonces.start(interval * 1000);
  }
  if (!on) voix->couper();
  vol_->afficher(vol_->vue());
}

}  // namespace vorn
