#pragma once
// The fix group of the station state: the values and counters that the GGA
// decoder, the flight-path steps and the UTM projection keep from one fix to
// the next. All zero at program start. Plain data, no Qt.
namespace gps {

struct FixGroup {
  // Counters (32-bit signed).
  int nb_trames_GPGGA_recues = 0;     // GGA sentences handed to the decoder; never reset
  int nb_trames_GPGGA_conformes = 0;  // sentences that passed the layout check; never reset
  int nb_trames_GPGGA_valides = 0;    // accepted sentences of quality "1"; reset at connection and replay start

  double lat_point_courant = 0;   // latitude of the last accepted fix, decimal degrees, north positive
  double long_point_courant = 0;  // longitude of the last accepted fix, decimal degrees, east positive

  double heure_debut = 0;   // time of the start fix, seconds of the UTC day; taken at most once per run
  double temps_ecoule = 0;  // seconds since heure_debut

  double heure_point_precedent = 0;     // time of the previous fix, seconds of the UTC day
  double altitude_point_precedent = 0;  // altitude of the previous fix, metres

  double long_UTM = 0;    // easting of the last fix, metres (false easting included)
  double lat_UTM = 0;     // northing of the last fix, metres (false northing south of the equator)
  char lettre_UTM = '\0';  // latitude band letter of the last fix

  double long_UTM_debut = 0;  // easting of the start point, metres
  double lat_UTM_debut = 0;   // northing of the start point, metres
  double long_UTM_precedent = 0;  // easting of the previous fix, metres
  double lat_UTM_precedent = 0;   // northing of the previous fix, metres

  double distance_totale_parcourue = 0;  // metres travelled; reset at connection and replay start

  // The resets made when a serial connection opens or a replay starts; every
  // other field keeps its value.
  void reset_for_new_session() {
    nb_trames_GPGGA_valides = 0;
    distance_totale_parcourue = 0;
  }
};

}  // namespace gps
