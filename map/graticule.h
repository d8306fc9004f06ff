#pragma once
// The graticule drawn when there are no tiles: meridians and parallels at a
// round step of degrees (10, 5, 2, 1, 0.5 ... 0.0001), the smallest step whose
// lines stand far enough apart on the screen, each labelled in degrees with
// its hemisphere (N, S, E, O: ouest is west).
#include <string>
#include <vector>

namespace map {

// The step, in degrees, for a map showing `pixels_per_degree` pixels for a
// degree of longitude, whose lines are at least `min_spacing_px` apart.
double graticule_step(double pixels_per_degree, double min_spacing_px);

// The multiples of `step` from `from` to `to` (both included when they are multiples).
std::vector<double> graticule_values(double from, double to, double step);

// "45.75°N", "4.8°E", "0.5°O", "0°" (UTF-8): as many decimals as the step
// needs, no trailing zeros. Longitudes are brought into [-180, 180].
std::string degree_label(double value, double step, bool latitude);

}  // namespace map
