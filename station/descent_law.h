#pragma once
// How fast the payload falls under its parachute: v(h) = v0 * (rho0 / rho(h))^k,
// v0 the rate at sea level, k the law's exponent (1/2 for a drag that goes
// with the square of the speed; real parachutes, whose drag coefficient
// changes with the air's density, fall faster than that high up and slower
// near the ground: k of about 0.55-0.65 on the flights measured).
//
// DescentLawFit fits both to the descent's fixes since the parachute opened,
// by weighted least squares of ln v against ln(rho0 / rho): each fix gives
// the rate over the last 20 s or more, weighted by the time it stands for
// and faded with a time constant of half an hour (more weight to the recent
// fall, the upper air not forgotten). The set law is the prior: a Gaussian
// on (ln v0, k) that the data outweigh as they accumulate, so the law moves
// from the settings to the measured without a jump the data do not warrant.
// Plain C++, no Qt.
#include <cstddef>
#include <deque>
#include <utility>

namespace vorn::station {

struct DescentLaw {
  double v0_m_s = 5.0;
  double exponent = 0.5;
  // The rate at the density `rho` (kg/m3).
  double rate(double rho) const;
};

struct DescentLawEstimate {
  DescentLaw law;
  bool measured = false;   // some fall was measured (else the prior as set)
  double seconds = 0;      // of fall measured, before fading
  // How sure: the standard deviation of the rate at the ground, relative
  // (0.05: the rate near the ground known to 5 %), as the fit knows it.
  double relative_sd = 0;
};

class DescentLawFit {
 public:
  // Fading with `fade_seconds` (0: none), each second of samples worth a
  // scatter of `sample_sd` in ln v. The calibration on earlier flights
  // (Calibration()) fades nothing and lets hours of fall outweigh the prior.
  explicit DescentLawFit(double fade_seconds = kFadeSeconds, double sample_sd = kSampleSd)
      : fade_seconds_(fade_seconds), sample_sd_(sample_sd) {}
  static DescentLawFit Calibration() { return DescentLawFit(0.0, kCalibrationSampleSd); }
  // A fix under the parachute (time in seconds, carried on past midnight).
  void add(double t, double altitude_m);
  void clear();
  // The law fitted, the prior `set` weighed in; `ground_m` the altitude its
  // sureness is told at.
  DescentLawEstimate fit(const DescentLaw& set, double ground_m) const;
  double seconds() const { return seconds_; }
  // Adds another fit's samples to these (several flights' descents as one).
  void absorb(const DescentLawFit& other);

  // The fit's constants, for the benchmarks and the tests.
  static constexpr double kBaselineSeconds = 20.0;  // a rate over at least this
  static constexpr double kMaxBaselineSeconds = 120.0;
  static constexpr double kFadeSeconds = 1800.0;
  // The prior: ln v0 to within 20 %, k to within 0.08.
  static constexpr double kPriorSdLnV0 = 0.20;
  static constexpr double kPriorSdExponent = 0.08;
  // The prior on v0 counts 1 / (1 + (d / (kPriorLoosening * kPriorSdLnV0))^2)
  // of itself, d the distance in ln v0 of the fall measured from the set law.
  static constexpr double kPriorLoosening = 2.0;
  static constexpr double kLooseningSeconds = 180.0;
  // The scatter of ln v over one second of samples: far above the receiver's
  // noise, since the rates over 20 s overlap and a real fall follows no law
  // exactly; chosen on three real flights (bench/prediction/real_flights.py:
  // 0.25 left the fit to the upper air's rate, 2 best from 15 km down).
  static constexpr double kSampleSd = 2.0;
  static constexpr double kCalibrationSampleSd = 0.25;

 private:
  double fade_seconds_;
  double sample_sd_;
  std::deque<std::pair<double, double>> fixes_;  // time and altitude, the last kMaxBaselineSeconds
  double last_sample_t_ = 0;
  bool any_ = false;
  // The faded sums of w, w x, w y, w x x, w x y.
  double sw_ = 0, swx_ = 0, swy_ = 0, swxx_ = 0, swxy_ = 0;
  double seconds_ = 0;
};

}  // namespace vorn::station
