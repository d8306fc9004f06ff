/*
 * Turns a landing predictor's results into CSV rows and, on request, into marks for a track
 * export. The rows are pushed: construction writes the header and registers a listener, whose
 * calls then produce them. The marks are pulled, from an outlook asked for at that moment.
 */
#include "tools/vorn-decode/prediction_output.h"

#include <string>

#include "rows/output.h"

namespace vorn::decode {

// The column order here must match the order of the appends in the listener below.
std::string_view prediction_csv_header() {
  return "journal_time,utc_seconds,altitude_m,phase,kind,landing_latitude,landing_longitude,time_to_landing_s,"
         "v0_m_s,uncertainty_m";
}

PredictionCsv::PredictionCsv(std::ostream& out, station::LandingPredictor& predictor) : out_(out) {
  out_ << prediction_csv_header() << '\n';
  predictor.set_predict_each_fix(true);
  // The listener holds this object's address, so the object must stay alive and in place while the
  // predictor can still call it.
  predictor.set_listener([this](const station::PredictorFix& fix, station::FlightPhase phase,
                                const station::LandingOutlook* outlook) {
    if (!outlook) return;
    std::string row;
    // One call gives zero to three rows, in this fixed order; an absent prediction leaves no blank
    // row.
    for (const auto* p : {&outlook->descent, &outlook->burst_now, &outlook->burst_at}) {
      if (!*p) continue;
      row += fix.journal_time;
      row += ',';
      append_number(row, fix.utc, 2);
      row += ',';
      append_number(row, fix.altitude, 1);
      row += ',';
      row += station::phase_name(phase);
      row += ',';
      row += station::prediction_kind_name((*p)->kind);
      row += ',';
      append_number(row, (*p)->landing_latitude, 7);
      row += ',';
      append_number(row, (*p)->landing_longitude, 7);
      row += ',';
      append_number(row, (*p)->time_to_landing_s, 1);
      row += ',';
      append_number(row, (*p)->v0_m_s, 3);
      row += ',';
      append_number(row, (*p)->uncertainty_m, 0);
      row += '\n';
    }
    out_ << row;
  });
}

// Works without a PredictionCsv, since it queries the predictor itself.
track::PredictionExport prediction_marks(station::LandingPredictor& predictor, std::optional<double> day_start) {
  const station::LandingOutlook& outlook = predictor.predict();
  return track::prediction_export(outlook, predictor, day_start);
}

}  // namespace vorn::decode
