#include "station/descent_law.h"

#include <cmath>

#include "station/atmosphere.h"

namespace vorn::station {

double DescentLaw::rate(double rho) const {
  if (exponent == 0.5) return v0_m_s * std::sqrt(kSeaLevelDensity / rho);
  return v0_m_s * std::pow(kSeaLevelDensity / rho, exponent);
}

void DescentLawFit::clear() { *this = DescentLawFit{fade_seconds_, sample_sd_}; }

void DescentLawFit::absorb(const DescentLawFit& other) {
  sw_ += other.sw_, swx_ += other.swx_, swy_ += other.swy_, swxx_ += other.swxx_, swxy_ += other.swxy_;
  seconds_ += other.seconds_;
  any_ = any_ || other.any_;
}

void DescentLawFit::add(double t, double altitude_m) {
  if (!fixes_.empty() && t <= fixes_.back().first) return;  // a repeated time
  fixes_.emplace_back(t, altitude_m);
  while (fixes_.size() > 1 && fixes_.front().first < t - kMaxBaselineSeconds) fixes_.pop_front();
  // The latest fix at least the baseline before this one.
  const std::pair<double, double>* from = nullptr;
  for (auto it = fixes_.rbegin(); it != fixes_.rend(); ++it)
    if (it->first <= t - kBaselineSeconds) {
      from = &*it;
      break;
    }
  if (!from) return;
  const double dt = t - from->first;
  const double v = (from->second - altitude_m) / dt;
  // Not falling (a fix's scatter, or a float): no rate to take the log of.
  if (!(v > 0.2)) return;
  // The time a sample stands for: since the last sample, and for the first
  // since the fix before (not its whole baseline: the first rate would then
  // count twenty times a later one's, and move the law at once by as much).
  const double since_fix = fixes_.size() >= 2 ? t - fixes_[fixes_.size() - 2].first : dt;
  const double w = any_ ? std::fmin(t - last_sample_t_, kMaxBaselineSeconds) : std::fmin(since_fix, kBaselineSeconds);
  if (any_ && fade_seconds_ > 0) {
    const double fade = std::exp(-(t - last_sample_t_) / fade_seconds_);
    sw_ *= fade, swx_ *= fade, swy_ *= fade, swxx_ *= fade, swxy_ *= fade;
  }
  const double x = std::log(kSeaLevelDensity / isa_density(0.5 * (from->second + altitude_m)));
  const double y = std::log(v);
  sw_ += w, swx_ += w * x, swy_ += w * y, swxx_ += w * x * x, swxy_ += w * x * y;
  seconds_ += w;
  last_sample_t_ = t;
  any_ = true;
}

DescentLawEstimate DescentLawFit::fit(const DescentLaw& set, double ground_m) const {
  DescentLawEstimate e;
  e.law = set;
  e.seconds = seconds_;
  const double pa = 1.0 / (kPriorSdLnV0 * kPriorSdLnV0), pk = 1.0 / (kPriorSdExponent * kPriorSdExponent);
  const double a0 = std::log(set.v0_m_s), k0 = set.exponent;
  const double xg = std::log(kSeaLevelDensity / isa_density(ground_m));
  if (!any_) {
    e.relative_sd = std::sqrt(1.0 / pa + xg * xg / pk);
    return e;
  }
  // A fall far from the set law (a parachute that failed, or another one)
  // loosens the prior on v0 as the distance grows, smoothly: the set law
  // then gives way within a few minutes of such a fall, not after half an hour.
  const double miss = (swy_ - k0 * swx_) / sw_ - a0;  // the fall's ln v0 at the set k, against the set
  // Grown over the first kLooseningSeconds of fall, so that the prediction
  // moves over a minute or two, not at one fix.
  const double loosen = miss / (kPriorLoosening * kPriorSdLnV0) * std::fmin(1.0, seconds_ / kLooseningSeconds);
  const double pa_fall = pa / (1.0 + loosen * loosen);
  // The posterior of (a, k): (P0 + X'WX / s2) theta = P0 theta0 + X'Wy / s2.
  const double s2 = sample_sd_ * sample_sd_;
  const double m11 = pa_fall + sw_ / s2, m12 = swx_ / s2, m22 = pk + swxx_ / s2;
  const double b1 = pa_fall * a0 + swy_ / s2, b2 = pk * k0 + swxy_ / s2;
  const double det = m11 * m22 - m12 * m12;
  if (!(det > 0)) return e;
  const double a = (m22 * b1 - m12 * b2) / det;
  const double k = (m11 * b2 - m12 * b1) / det;
  e.law = {std::exp(a), k};
  e.measured = true;
  // Var(a + k xg) from the posterior covariance (the inverse of m).
  const double var = (m22 - 2 * xg * m12 + xg * xg * m11) / det;
  e.relative_sd = std::sqrt(std::fmax(var, 0.0));
  return e;
}

}  // namespace vorn::station
