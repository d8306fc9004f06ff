/*
 * Instantiates the header's stepping templates for std::function arguments, so each altitude step
 * calls them indirectly.
 */
#include "station/descent_integrator.h"

namespace vorn::station {

PathState integrate_descent(const PathState& from, double ground_m, double v0_m_s, const DensityFunction& density,
                            const WindFunction& wind, const IntegrationOptions& options,
                            std::vector<PredictedPoint>* path) {
  // A start at or below ground_m comes back unchanged, yet still adds one point to path.
  return integrate_descent_with(from, ground_m, v0_m_s, density, wind, options, path);
}

PathState integrate_ascent(const PathState& from, double top_m, double rate_m_s, const WindFunction& wind,
                           const IntegrationOptions& options, std::vector<PredictedPoint>* path) {
  // A start at or above top_m adds no point, unlike the descent.
  return integrate_ascent_with(from, top_m, rate_m_s, wind, options, path);
}

}  // namespace vorn::station
