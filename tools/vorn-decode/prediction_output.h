#pragma once
// vorn-decode --predict: the landing predictor along the journals, one CSV
// row per accepted fix and kind of prediction made at it, and what a GPX or
// KML output adds of it at its end.
#include <ostream>
#include <string_view>

#include "station/landing_predictor.h"
#include "track/prediction_export.h"

namespace vorn::decode {

// journal_time,utc_seconds,altitude_m,phase,kind,landing_latitude,landing_longitude,time_to_landing_s,v0_m_s,uncertainty_m
std::string_view prediction_csv_header();

// Writes the header at once, then the rows as the predictor makes them
// (it predicts at every fix).
class PredictionCsv {
 public:
  PredictionCsv(std::ostream& out, station::LandingPredictor& predictor);

 private:
  std::ostream& out_;
};

// The last outlook, the last position and the landing (if the phase tracker
// saw one) for the exports.
track::PredictionExport prediction_marks(station::LandingPredictor& predictor, std::optional<double> day_start);

}  // namespace vorn::decode
