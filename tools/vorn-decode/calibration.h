#pragma once
// vorn-decode --calibrate: the descent law (v0 * (rho0/rho)^k) fitted to the
// descents of earlier flights of the same parachute and payload, all their
// fixes under the parachute alike, printed as the body of a [prediction]
// group (key=value lines and nothing else); the report goes to the errors.
#include <optional>
#include <ostream>
#include <vector>

#include "station/descent_law.h"
#include "station/landing_predictor.h"

namespace vorn::decode {

class DescentCalibration {
 public:
  // Reads the predictor's fixes; each journal is a flight of its own.
  explicit DescentCalibration(station::LandingPredictor& predictor);
  void journal_started(const std::string& name);
  // Writes the keys on `out` and the report on `err`; false (nothing on
  // `out`) when no journal held a descent to fit.
  bool finish(std::ostream& out, std::ostream& err, const station::PredictionSettings& set);

 private:
  struct Flight {
    std::string name;
    station::DescentLawFit fit = station::DescentLawFit::Calibration();
  };
  station::LandingPredictor& predictor_;
  std::vector<Flight> flights_;
};

}  // namespace vorn::decode
