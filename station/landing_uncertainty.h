#pragma once
// How far from a predicted landing the payload may come down: a radius in
// metres, from the errors measured on real flights at the same height above
// the ground and for the same kind of prediction (the table and how it was
// measured are in landing_uncertainty.cpp). Plain C++, no Qt.
#include "station/landing_prediction.h"

namespace vorn::station {

// The radius for a prediction of `kind` made `height_above_ground_m` above
// the ground it lands on: the value of the band of height it lies in.
double landing_uncertainty_m(PredictionKind kind, double height_above_ground_m);

}  // namespace vorn::station
