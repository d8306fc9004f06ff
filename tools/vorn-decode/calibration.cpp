/*
 * Fits the descent law to the fall under the parachute in earlier flights. The constructor hooks a
 * listener on the predictor, journal_started() opens an entry for a flight, and the listener adds
 * fixes to the newest entry. finish() then fits each entry, pools them and prints the pooled law,
 * so it must come after the last journal.
 */
#include "tools/vorn-decode/calibration.h"

#include <cstdio>
#include <string>

namespace vorn::decode {
namespace {

constexpr double kAfterBurst = 60.0;  // the fall before the parachute opens

std::string fixed(double v, int decimals) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

}  // namespace

// The listener keeps `this`, so the object must stay in place while the predictor can still call
// it. Fixes that arrive before the first journal_started() are dropped.
DescentCalibration::DescentCalibration(station::LandingPredictor& predictor) : predictor_(predictor) {
  predictor_.set_predict_each_fix(false);
  predictor_.set_listener([this](const station::PredictorFix& fix, station::FlightPhase phase,
                                 const station::LandingOutlook*) {
    if (flights_.empty() || phase != station::FlightPhase::Descent) return;
    const std::optional<double> burst = predictor_.burst_time();
    // With a burst at 5000 s, fixes count from 5060 s on.
    if (burst && fix.t >= *burst + kAfterBurst) flights_.back().fit.add(fix.t, fix.altitude);
  });
}

// Each flight fitted without fading: its upper fall counts as its lower.
void DescentCalibration::journal_started(const std::string& name) {
  flights_.push_back({name, station::DescentLawFit::Calibration()});
}

bool DescentCalibration::finish(std::ostream& out, std::ostream& err, const station::PredictionSettings& set) {
  // The prior hardly counts here: hours of fall against it.
  station::DescentLawFit all = station::DescentLawFit::Calibration();
  const station::DescentLaw start{set.descent_rate_m_s, set.descent_exponent};
  for (const Flight& f : flights_) {
    if (f.fit.seconds() <= 0) {
      err << "vorn-decode: " << f.name << ": no descent under a parachute, left out\n";
      continue;
    }
    const station::DescentLawEstimate e = f.fit.fit(start, 0.0);
    err << "vorn-decode: " << f.name << ": " << fixed(e.seconds, 0) << " s of descent, v0 " << fixed(e.law.v0_m_s, 2)
        << " m/s, k " << fixed(e.law.exponent, 3) << "\n";
    // The pooled law is fitted from the absorbed fits, not averaged from the printed laws.
    all.absorb(f.fit);
  }
  if (all.seconds() <= 0) {
    err << "vorn-decode: no descent to calibrate from\n";
    return false;
  }
  const station::DescentLawEstimate e = all.fit(start, 0.0);
  err << "vorn-decode: all: " << fixed(e.seconds, 0) << " s of descent, v0 " << fixed(e.law.v0_m_s, 2) << " m/s, k "
      << fixed(e.law.exponent, 3) << "\n";
  out << "descent_rate=" << fixed(e.law.v0_m_s, 3) << "\n"
      << "descent_exponent=" << fixed(e.law.exponent, 3) << "\n";
  return true;
}

}  // namespace vorn::decode
