#pragma once
// The flight-path quantities derived from successive accepted fixes: elapsed
// time, vertical speed, the UTM track and the distances. Each step takes the
// fix group as it stands and returns the next one with what the window shows.
// The steps run only for sentences that passed the layout check with a fix
// quality other than "0".
#include <optional>
#include <string>

#include "gps/fix_group.h"
#include "gps/gga.h"

namespace gps {

// Elapsed-time step. The start time is taken when the sentence is the first
// one handed to the decoder in this run of the program
// (nb_trames_GPGGA_recues == 1); it is never taken again, so a run whose
// first sentence is rejected or has quality "0" keeps heure_debut at 0.
struct ElapsedTimeStep {
  FixGroup state;                                 // heure_debut (when taken), temps_ecoule
  std::optional<std::string> Label_heure_debut;  // "heure debut : 10H15mn30.25s", only when the start is taken
  std::string Label_temps_ecoule;                // whole hours elapsed, toward zero, + "H"
};
ElapsedTimeStep elapsed_time_step(FixGroup state, const GgaFields& f, double t);

// Vertical-speed step, given the time of the fix (seconds of the UTC day) and
// its altitude (metres). While nb_trames_GPGGA_valides is 1 the fix is a
// first fix: the previous time and altitude are taken from it and the speed
// is 0. Equal times give 0 as well.
struct VerticalSpeedStep {
  FixGroup state;            // heure_point_precedent, altitude_point_precedent
  double vitesse_verticale;  // metres per second: the Series19 point
  std::string series_label;  // nb_trames_GPGGA_valides as a decimal text
  std::string Label_V_V;     // "V Vert: " + speed, 2 decimals in 4, + "m/s"
};
VerticalSpeedStep vertical_speed_step(FixGroup state, double t, double altitude);

// UTM and distance step, after calcul_UTM has set long_UTM and lat_UTM. While
// nb_trames_GPGGA_valides is 1 the fix becomes the start point and the
// previous point.
struct UtmDistanceStep {
  FixGroup state;  // *_UTM_debut (first fix), *_UTM_precedent, distance_totale_parcourue
  // The Series17 point, added first: the northing, labelled with the easting.
  double series_value;
  std::string series_label;  // easting, 2 decimals in 7
  // Written only for a first fix, in this order.
  std::optional<std::string> Label_lat_UTM_debut;   // "Lat UTM debut:  " + northing, 2 decimals in 9
  std::optional<std::string> Label_long_UTM_debut;  // "Long UTM debut:  " + easting, 2 decimals in 9
  double distance_du_point_de_depart;  // metres
  double distance_point_precedent;     // metres
  std::string Label_distance_du_point_de_depart;  // 1 decimal in 6 + "metres"
  std::string Label_distance_point_precedent;     // 1 decimal in 6 + "metres"
  std::string Label_distance_totale_parcourue;    // 1 decimal in 6 + " metres"
};
UtmDistanceStep utm_distance_step(FixGroup state);

// The arithmetic of the three steps alone, on the fix group in place and
// without their texts, for decoding without a window. The steps above are
// built on these, so both give the same numbers.

// The elapsed-time step's values: heure_debut (when taken) and temps_ecoule.
// True when the start time was taken.
bool elapsed_time_values(FixGroup& state, double t);

// The vertical-speed step's values: heure_point_precedent and
// altitude_point_precedent; gives vitesse_verticale.
double vertical_speed_values(FixGroup& state, double t, double altitude);

// The UTM and distance step's values: the start point (first fix), the
// previous point and distance_totale_parcourue.
struct UtmDistances {
  double distance_du_point_de_depart = 0;  // metres
  double distance_point_precedent = 0;     // metres
  bool start_point = false;                // this fix became the start point
};
UtmDistances utm_distance_values(FixGroup& state);

}  // namespace gps
