#pragma once
// The flight-path quantities derived from successive accepted fixes: elapsed
// time, vertical speed, the UTM track and the distances. Each step updates the
// fix group in place; the station core calls them in their fixed order (see
// station/gga_sequence.h), and only for sentences that passed the layout check
// with a fix quality other than "0".
#include <string>

#include "gps/fix_group.h"
#include "gps/gga.h"

namespace gps {

// Elapsed-time step, given the time of the fix (seconds of the UTC day): sets
// temps_ecoule. The start time is taken when the sentence is the first one
// handed to the decoder in this run of the program
// (nb_trames_GPGGA_recues == 1); it is never taken again, so a run whose
// first sentence is rejected or has quality "0" keeps heure_debut at 0.
// True when the start time was taken.
bool elapsed_time_values(FixGroup& state, double t);

// Vertical-speed step, given the time of the fix (seconds of the UTC day) and
// its altitude (metres): sets heure_point_precedent and
// altitude_point_precedent, gives the vertical speed in metres per second.
// While nb_trames_GPGGA_valides is 1 the fix is a first fix: the previous time
// and altitude are taken from it and the speed is 0. Equal times give 0 too.
double vertical_speed_values(FixGroup& state, double t, double altitude);

// UTM and distance step, after calcul_UTM_values has set long_UTM and lat_UTM.
// While nb_trames_GPGGA_valides is 1 the fix becomes the start point and the
// previous point. Moves the previous point and adds to
// distance_totale_parcourue.
struct UtmDistances {
  double distance_du_point_de_depart = 0;  // metres
  double distance_point_precedent = 0;     // metres
  bool start_point = false;                // this fix became the start point
};
UtmDistances utm_distance_values(FixGroup& state);

// The window's texts of these quantities.
namespace texts {
std::string Label_heure_debut(const GgaFields& f);     // "heure debut : 10H15mn30.25s"
std::string Label_temps_ecoule(double temps_ecoule);   // whole hours elapsed, toward zero, + "H"
std::string Label_V_V(double vitesse_verticale);       // "V Vert: " + speed, 2 decimals in 4, + "m/s"
std::string utm_series_label(double long_UTM);         // the Series17 point's label: easting, 2 decimals in 7
std::string Label_lat_UTM_debut(double lat_UTM_debut);    // "Lat UTM debut:  " + northing, 2 decimals in 9
std::string Label_long_UTM_debut(double long_UTM_debut);  // "Long UTM debut:  " + easting, 2 decimals in 9
std::string Label_distance_du_point_de_depart(double metres);  // 1 decimal in 6 + "metres"
std::string Label_distance_point_precedent(double metres);     // 1 decimal in 6 + "metres"
std::string Label_distance_totale_parcourue(double metres);    // 1 decimal in 6 + " metres"
}  // namespace texts

}  // namespace gps
