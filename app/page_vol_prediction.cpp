// The landing prediction of the page "Vol": the predictor follows the page's
// phase tracker, handed each position the page accepted once the tracker took
// it (one tracker for the page, its events and the predictions); each
// accepted fix asks for a prediction, made on a timer 100 ms
// after the last one at the earliest (so a flood or a replay costs at most ten
// predictions a wall-clock second, the last fix is always predicted, and the
// end of a replay predicts at once); the outlook goes to the page "Vol", the
// map and the exports.
#include "app/page_vol.h"

#include <cstdio>

#include "station/accepted_positions.h"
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
  bool branche = true;  // handed the positions
};

void PageVol::SuppressionPrevision::operator()(Prevision* p) const { delete p; }

void PageVol::brancher_prevision() {
  // The trackers come first (brancher_suivis): the predictor follows the page's.
  const station::FlightPhaseTracker* phase = phase_suivie();
  if (!phase) return;
  prevision_vol_.reset(new Prevision{station::LandingPredictor(lire_reglages_prevision(), *phase)});
  station::LandingPredictor& p = prevision_vol_->predicteur;
  p.set_predict_each_fix(false);
  p.set_listener([this](const station::PredictorFix&, station::FlightPhase, const station::LandingOutlook*) {
    fix_pour_prevision();
  });
  prevision_differee_.setSingleShot(true);
  connect(&prevision_differee_, &QTimer::timeout, this, [this] { vcl::guarded([this] { prevoir_atterrissage(); }); });
  prevision_ = p.outlook();
  afficher_prevision();
}

void PageVol::prevision_active(bool on) {
  if (prevision_vol_) prevision_vol_->branche = on;
}

void PageVol::prevision_position(const station::AcceptedPosition& a) {
  if (prevision_vol_ && prevision_vol_->branche) prevision_vol_->predicteur.follow(a);
}

void PageVol::prevision_session(station::SessionStart s) {
  if (prevision_vol_) prevision_vol_->predicteur.on_session(s);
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
  Label_vol_prediction_loi->SetCaption(texte_prevision_loi(prevision_));
  Label_vol_prediction_loi->SetHint(texte_prevision_loi(prevision_));
  if (OnPrevision) OnPrevision(prevision_);
}

void PageVol::afficher_charge_utile() {
  const station::AcceptedPositions& a = positions_acceptees();
  Label_vol_charge_utile->SetCaption(a.payload().text());
  std::string refus = "Refus:";
  for (std::size_t k = 0; k < station::kRefusals; ++k)
    refus += " " + std::string(station::refusal_name(station::Refusal(k))) + " " +
             std::to_string(a.refusals().by_reason[k]);
  Label_vol_refus->SetCaption(refus);
  Label_vol_refus->SetHint(refus);
  Label_vol_sol->SetCaption(prevision_vol_ ? prevision_vol_->predicteur.ground_text() : std::string());
  std::vector<std::string> rows;
  for (const VueAutre& o : autres_emetteurs()) {
    char row[160];
    std::snprintf(row, sizeof row, "%-9s %5s  %6.0f m  %s", o.callsign.c_str(),
                  o.age_s ? (std::to_string(long(*o.age_s)) + " s").c_str() : "--", o.altitude_m,
                  o.distance_m ? (std::to_string(long(*o.distance_m / 100) / 10.0).substr(0, 6) + " km " +
                                  std::to_string(long(*o.bearing_deg)) + "\xb0")
                                     .c_str()
                               : "--");
    rows.emplace_back(row);
  }
  if (rows == Memo_vol_autres->Lines()) return;
  Memo_vol_autres->Clear();
  for (std::string& r : rows) Memo_vol_autres->Add(std::move(r));
}

track::PredictionExport PageVol::prevision_pour_export(std::optional<double> day_start) const {
  if (!prevision_vol_) return track::prediction_export(prevision_, std::nullopt, std::nullopt, day_start);
  return track::prediction_export(prevision_, prevision_vol_->predicteur, day_start);
}

}  // namespace vorn
