#include "gps/flight_path.h"

#include <cmath>

#include "platform/vcl/text/number_text.h"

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
  state.temps_ecoule = t - state.heure_debut;
  return start;
}

ElapsedTimeStep elapsed_time_step(FixGroup state, const GgaFields& f, double t) {
  ElapsedTimeStep step;
  if (elapsed_time_values(state, t)) {
    std::string s = "heure debut : ";
    s.append(f.hh).append("H").append(f.mm).append("mn").append(f.ss).append(".").append(f.cc).append("s");
    step.Label_heure_debut = std::move(s);
  }
  // Whole hours, truncated toward zero (less than a day either way).
  const auto hours = static_cast<long long>(state.temps_ecoule * (1.0 / 3600));
  step.Label_temps_ecoule = vcl::int_text(hours) + "H";
  step.state = state;
  return step;
}

double vertical_speed_values(FixGroup& state, double t, double altitude) {
  double dt = 0;
  double dz = 0;
  if (state.nb_trames_GPGGA_valides == 1) {
    state.heure_point_precedent = t;
    state.altitude_point_precedent = altitude;
  } else {
    dt = t - state.heure_point_precedent;
    dz = altitude - state.altitude_point_precedent;
  }
  state.heure_point_precedent = t;
  state.altitude_point_precedent = altitude;
  return dt != 0 ? dz / dt : 0;
}

VerticalSpeedStep vertical_speed_step(FixGroup state, double t, double altitude) {
  VerticalSpeedStep step;
  step.vitesse_verticale = vertical_speed_values(state, t, altitude);
  step.series_label = vcl::int_text(state.nb_trames_GPGGA_valides);
  step.Label_V_V = "V Vert: " + vcl::fixed_text(step.vitesse_verticale, 2, 4) + "m/s";
  step.state = state;
  return step;
}

UtmDistances utm_distance_values(FixGroup& state) {
  UtmDistances d;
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
  state.lat_UTM_precedent = state.lat_UTM;
  state.long_UTM_precedent = state.long_UTM;
  return d;
}

UtmDistanceStep utm_distance_step(FixGroup state) {
  UtmDistanceStep step;
  // The series point and its label come from the fix before the step moves
  // the previous point; the step changes neither long_UTM nor lat_UTM.
  step.series_value = state.lat_UTM;
  step.series_label = vcl::fixed_text(state.long_UTM, 2, 7);
  const UtmDistances d = utm_distance_values(state);
  if (d.start_point) {
    step.Label_lat_UTM_debut = "Lat UTM debut:  " + vcl::fixed_text(state.lat_UTM_debut, 2, 9);
    step.Label_long_UTM_debut = "Long UTM debut:  " + vcl::fixed_text(state.long_UTM_debut, 2, 9);
  }
  step.distance_du_point_de_depart = d.distance_du_point_de_depart;
  step.distance_point_precedent = d.distance_point_precedent;
  step.Label_distance_du_point_de_depart =
      "Distance du point de depart:  " + vcl::fixed_text(step.distance_du_point_de_depart, 1, 6) + "metres";
  step.Label_distance_point_precedent =
      " Distance point precedent:  " + vcl::fixed_text(step.distance_point_precedent, 1, 6) + "metres";
  step.Label_distance_totale_parcourue =
      "Distance totale parcourue:  " + vcl::fixed_text(state.distance_totale_parcourue, 1, 6) + " metres";
  step.state = state;
  return step;
}

}  // namespace gps
