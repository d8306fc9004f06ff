#pragma once
// One GGA sentence from start to end, without a window: the same steps as the
// window's decoder, in the same order, recorded as the list of what the window
// would do (label texts, chart points, calls of the window's XY plot steps).
// For headless decoding, tests and timing; the window runs the steps itself,
// one control at a time.
#include <string>
#include <string_view>
#include <vector>

#include "gps/fix_group.h"

namespace gps {

enum class GgaEnd {
  Rejected,           // the layout check failed: only nb_trames_GPGGA_recues moved
  QualityNotANumber,  // the quality character is not a digit: conversion error after its label
  NoFix,              // quality "0": its label and Series3 point only
  AltitudeNotANumber, // the altitude text does not convert: conversion error after its label
  Complete,
};

struct GgaEffect {
  enum class Kind {
    Label,       // target = control name, text = caption
    Point,       // target = series name, value = Y, text = point label
    PlotFeed,    // the XY plot feed: value = longitude, value2 = latitude, unsigned degrees
    StartPoint,  // conversion_XY_metres (reads nb_trames_GPGGA_valides, lat/long_point_courant)
  };
  Kind kind;
  std::string_view target;
  std::string text;
  double value = 0;
  double value2 = 0;
};

struct GgaDecoding {
  GgaEnd end = GgaEnd::Rejected;
  FixGroup state;                  // the fix group after the call, whatever its end
  std::vector<GgaEffect> effects;  // in the order the window performs them
};

// `debut_GPGGA`: number of characters of `trame` before the '$'.
GgaDecoding decode_gga(FixGroup state, std::string_view trame, int debut_GPGGA);

}  // namespace gps
