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
#include "gps/gga.h"
#include "gps/utm.h"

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

// The same sentence through the same steps in the same order, keeping the
// values and writing no text: for decoding without a window, where the
// labels would only be thrown away. The fix group is updated in place and
// ends as decode_gga's state does; the values are those decode_gga's points
// and labels are made of.
struct GgaValues {
  GgaEnd end = GgaEnd::Rejected;
  GgaFields fields;  // views into the line; meaningful unless end is Rejected
  // From here on, set only from NoFix on (quality) or for AltitudeNotANumber
  // and Complete (the rest).
  int quality = 0;               // the Series3 point
  double time = 0;               // seconds of the UTC day
  bool start_time_taken = false; // Label_heure_debut was written
  double latitude = 0;           // unsigned degrees: the Series22 point and the plot feed
  double longitude = 0;          // unsigned degrees: the Series23 point and the plot feed
  // Complete only.
  double altitude = 0;           // metres: the Series20 point
  double vitesse_verticale = 0;  // metres per second: the Series19 point
  UtmPoint utm;                  // the projection stored in long_UTM, lat_UTM, lettre_UTM
  bool start_point = false;      // the fix became the start point (Label_*_UTM_debut written)
  double distance_du_point_de_depart = 0;  // metres
  double distance_point_precedent = 0;     // metres
};
GgaValues decode_gga_values(FixGroup& state, std::string_view trame, int debut_GPGGA);

}  // namespace gps
