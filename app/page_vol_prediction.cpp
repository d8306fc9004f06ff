// The landing prediction of the page "Vol": the predictor reads the merged
// stream; each accepted fix asks for a prediction, made on a timer 100 ms
// after the last one at the earliest (so a flood or a replay costs at most ten
// predictions a wall-clock second, the last fix is always predicted, and the
// end of a replay predicts at once); the outlook goes to the page "Vol", the
// map and the exports.
#include "app/page_vol.h"
#include "app/payload_setting.h"
#include "app/prevision_texts.h"
#include "station/landing_predictor.h"
#include "station/prediction_settings.h"
#include "station/station_core.h"
#include "platform/comport/station_settings.h"
#include "platform/vcl/widgets/dialogs.h"
#include "text/errors.h"

namespace vorn {
namespace {

station::PredictionSettings lire_reglages_prevision() {
  try {
    station::PredictionSettings s = station::prediction_settings(
        [](std::string_view key) { return comport::read_station_setting("prediction", key); });
    // A value it cannot take is told; the setting keeps its default.
    for (const std::string& error : s.errors) vcl::ShowException(error);
    return s;
  } catch (const vcl::EInOutError&) {
    // The settings file's own error is told where the file is read for the link.
    return {};
  }
}

}  // namespace

struct PageVol::Prevision {
  station::LandingPredictor predicteur;
  bool branche = true;  // subscribed to the stream
};

void PageVol::SuppressionPrevision::operator()(Prevision* p) const { delete p; }

void PageVol::brancher_prevision(station::StationCore& flux) {
  prevision_vol_.reset(new Prevision{station::LandingPredictor(lire_reglages_prevision())});
  flux_prevision_ = &flux;
  station::LandingPredictor& p = prevision_vol_->predicteur;
  p.set_predict_each_fix(false);
  p.set_payload(lire_charge_utile());
  p.set_listener([this](const station::PredictorFix&, station::FlightPhase, const station::LandingOutlook*) {
    fix_pour_prevision();
  });
  flux.subscribe(p);
  prevision_differee_.setSingleShot(true);
  connect(&prevision_differee_, &QTimer::timeout, this, [this] { vcl::guarded([this] { prevoir_atterrissage(); }); });
  prevision_ = p.outlook();
  afficher_prevision();
}

void PageVol::prevision_active(bool on) {
  if (!prevision_vol_ || prevision_vol_->branche == on) return;
  if (on) flux_prevision_->subscribe(prevision_vol_->predicteur);
  else flux_prevision_->unsubscribe(prevision_vol_->predicteur);
  prevision_vol_->branche = on;
}

void PageVol::fix_pour_prevision() {
  // Never at once: the fix's own displays come first, and a flood of fixes
  // waits for the timer (or the end of its replay) like the rest of the page.
  if (prevision_differee_.isActive()) return;
  prevision_differee_.start(int(rythme_prevision_.wait(station::PredictionPace::Clock::now()).count()));
}

void PageVol::prevoir_atterrissage() {
  if (!prevision_vol_) return;
  station::LandingPredictor& p = prevision_vol_->predicteur;
  // A new session's first fix, or none yet: the state it says.
  if (!p.pending() && !p.last_fix()) {
    if (prevision_.status != p.outlook().status || prevision_.any()) {
      prevision_ = p.outlook();
      afficher_prevision();
    }
    return;
  }
  if (!p.pending()) return;
  rythme_prevision_.made(station::PredictionPace::Clock::now());
  prevision_differee_.stop();
  prevision_ = p.predict();
  afficher_prevision();
}

void PageVol::afficher_prevision() {
  const std::string limites = texte_prevision_limites(prevision_);
  Label_vol_prediction->SetCaption(texte_prevision(prevision_));
  Label_vol_prediction->SetHint(texte_prevision(prevision_));
  Label_vol_prediction_autre->SetCaption(texte_prevision_autre(prevision_));
  Label_vol_prediction_details->SetCaption(texte_prevision_details(prevision_));
  Label_vol_prediction_details->SetHint(texte_prevision_details(prevision_));
  Label_vol_prediction_limites->SetCaption(limites);
  Label_vol_prediction_limites->SetHint(limites);
  if (OnPrevision) OnPrevision(prevision_);
}

track::PredictionExport PageVol::prevision_pour_export(std::optional<double> day_start) const {
  if (!prevision_vol_) return track::prediction_export(prevision_, std::nullopt, std::nullopt, day_start);
  return track::prediction_export(prevision_, prevision_vol_->predicteur, day_start);
}

}  // namespace vorn
