/*
 * Derives elapsed time, vertical speed and distances from one fix at a time, the fix group
 * carrying the start and previous values between calls. The steps read the sentence counters to
 * recognise a first fix, so the counters must already include the current sentence. Elapsed time
 * relies on the received count, which a new session leaves alone; the other two rely on the valid
 * count, which it resets. Those two also overwrite the previous values, so they must run once per
 * fix.
 */
#include "gps/flight_path.h"

#include <cmath>

#include "text/number_text.h"

namespace gps {
namespace {

// Plane distance between two UTM points, metres.
double plane_distance(double northing_a, double easting_a, double northing_b, double easting_b) {
  const double dn = northing_a - northing_b;
  const double de = easting_a - easting_b;
  return std::sqrt(dn * dn + de * de);
}

}  // namespace

bool elapsed_time_values(FixGroup& state, double t) {
  const bool start = state.nb_trames_GPGGA_recues == 1;
  if (start) state.heure_debut = t;
  // Negative when t is earlier in the day than the start: start 86390 and t 10 give -86380.
  state.temps_ecoule = t - state.heure_debut;
  return start;
}

double vertical_speed_values(FixGroup& state, double t, double altitude) {
  double dt = 0;
  double dz = 0;
  // On a first fix dt and dz stay 0, so values left from an earlier session never enter the speed.
  if (state.nb_trames_GPGGA_valides == 1) {
    state.heure_point_precedent = t;
    state.altitude_point_precedent = altitude;
  } else {
    dt = t - state.heure_point_precedent;
    dz = altitude - state.altitude_point_precedent;
  }
  state.heure_point_precedent = t;
  state.altitude_point_precedent = altitude;
  // From 250 m at 100 s to 260 m at 102 s gives 10 / 2 = 5 m/s; the test avoids dividing by zero
  // when two fixes share a time.
  return dt != 0 ? dz / dt : 0;
}

UtmDistances utm_distance_values(FixGroup& state) {
  UtmDistances d;
  // Start and previous point both become this fix, so both distances below come out 0 and nothing
  // is added to the total.
  if (state.nb_trames_GPGGA_valides == 1) {
    d.start_point = true;
    state.lat_UTM_debut = state.lat_UTM;
    state.long_UTM_debut = state.long_UTM;
    state.lat_UTM_precedent = state.lat_UTM_debut;
    state.long_UTM_precedent = state.long_UTM_debut;
  }
  d.distance_du_point_de_depart =
      plane_distance(state.lat_UTM, state.long_UTM, state.lat_UTM_debut, state.long_UTM_debut);
  d.distance_point_precedent =
      plane_distance(state.lat_UTM, state.long_UTM, state.lat_UTM_precedent, state.long_UTM_precedent);
  state.distance_totale_parcourue += d.distance_point_precedent;
  // Moved only after the distance is taken; done earlier, every step would measure 0 and the total
  // would never grow.
  state.lat_UTM_precedent = state.lat_UTM;
  state.long_UTM_precedent = state.long_UTM;
  return d;
}

namespace texts {

std::string Label_heure_debut(const GgaFields& f) {
  // The digits are copied as text, so leading zeros stay, as in 09H05mn.
  std::string s = "heure debut : ";
  s.append(f.hh).append("H").append(f.mm).append("mn").append(f.ss).append(".").append(f.cc).append("s");
  return s;
}

// 7199 s gives 1 hour, and -1800 s gives 0.
std::string Label_temps_ecoule(double temps_ecoule) {
  // Whole hours, truncated toward zero (less than a day either way).
  const auto hours = static_cast<long long>(temps_ecoule * (1.0 / 3600));
  return vcl::int_text(hours) + "H";
}

std::string Label_V_V(double v) { return "V Vert: " + vcl::fixed_text(v, 2, 4) + "m/s"; }

std::string utm_series_label(double long_UTM) { return vcl::fixed_text(long_UTM, 2, 7); }

std::string Label_lat_UTM_debut(double v) { return "Lat UTM debut:  " + vcl::fixed_text(v, 2, 9); }

std::string Label_long_UTM_debut(double v) { return "Long UTM debut:  " + vcl::fixed_text(v, 2, 9); }

std::string Label_distance_du_point_de_depart(double m) {
  return "Distance du point de depart:  " + vcl::fixed_text(m, 1, 6) + "metres";
}

std::string Label_distance_point_precedent(double m) {
  return " Distance point precedent:  " + vcl::fixed_text(m, 1, 6) + "metres";
}

std::string Label_distance_totale_parcourue(double m) {
  return "Distance totale parcourue:  " + vcl::fixed_text(m, 1, 6) + " metres";
}

}  // namespace texts
}  // namespace gps
