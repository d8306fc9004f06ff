/*
 * Turns one GGA sentence into an updated fix group, along with either the ordered labels, points
 * and plot calls a window would perform, or plain numbers. Both decoders count the sentence, check
 * its layout, then take quality, time, position, altitude, vertical speed, projection and
 * distances in turn. Later steps read what earlier ones left in the fix group, so the order
 * matters and must match in both. A sentence can end early, and whatever was counted or stored by
 * then is kept.
 */
#include "gps/gga_decoder.h"

#include <optional>
#include <utility>

#include "gps/flight_path.h"
#include "gps/gga.h"
#include "gps/utm.h"
#include "platform/vcl/text/number_text.h"

namespace gps {
namespace {

// Appends to a vector it only refers to, which must outlive it. Control and series names are kept
// as views, so pass literals or text that outlasts the effects; captions are moved in and owned.
class Recorder {
 public:
  explicit Recorder(std::vector<GgaEffect>& out) : out_(out) {}
  void label(std::string_view control, std::string text) {
    out_.push_back({GgaEffect::Kind::Label, control, std::move(text)});
  }
  void point(std::string_view series, double value, std::string label) {
    out_.push_back({GgaEffect::Kind::Point, series, std::move(label), value});
  }
  void call(GgaEffect::Kind kind, double value = 0, double value2 = 0) {
    out_.push_back({kind, {}, {}, value, value2});
  }

 private:
  std::vector<GgaEffect>& out_;
};

}  // namespace

GgaDecoding decode_gga(FixGroup s, std::string_view trame, int debut_GPGGA) {
  GgaDecoding d;
  Recorder show(d.effects);
  // Captures s by reference, so the state handed back is s as it stands at the exit taken. The
  // move passes the effects on without copying them and leaves d emptied, so nothing may be
  // recorded afterwards.
  auto finish = [&](GgaEnd end) {
    d.end = end;
    d.state = s;
    return std::move(d);
  };

  s.nb_trames_GPGGA_recues += 1;
  const std::optional<GgaFields> fields = gga_fields(trame, debut_GPGGA);
  if (!fields) return finish(GgaEnd::Rejected);
  const GgaFields& f = *fields;
  s.nb_trames_GPGGA_conformes += 1;

  show.label("label_validite_point", texts::label_validite_point(f));
  const std::optional<int> quality = fix_quality(f.q);
  if (!quality) return finish(GgaEnd::QualityNotANumber);
  // Labelled with the count of conforming sentences because this point is also drawn when there is
  // no fix and the valid count stands still.
  show.point("Series3", *quality, vcl::int_text(s.nb_trames_GPGGA_conformes));
  if (f.q == '0') return finish(GgaEnd::NoFix);
  // Other non-zero digits go on without being counted: after 7 valid fixes, a quality 2 sentence
  // still gets its latitude point, labelled 7 again.
  if (f.q == '1') s.nb_trames_GPGGA_valides += 1;
  show.label("Label_nb_trames_GPGGA", texts::Label_nb_trames_GPGGA(s.nb_trames_GPGGA_valides));

  show.label("Label_heure_GPS", texts::Label_heure_GPS(f));
  const double t = gga_time(f);
  ElapsedTimeStep elapsed = elapsed_time_step(s, f, t);
  s = elapsed.state;
  if (elapsed.Label_heure_debut) show.label("Label_heure_debut", std::move(*elapsed.Label_heure_debut));
  show.label("Label_temps_ecoule", std::move(elapsed.Label_temps_ecoule));

  show.label("Label_Lat", texts::Label_Lat(f));
  const double latitude = gga_latitude(f);
  show.point("Series22", latitude, vcl::int_text(s.nb_trames_GPGGA_valides));
  // The chart takes the unsigned angle, the state the signed one: 48 degrees 51.2345 minutes south
  // is plotted as 48.853908 and stored as -48.853908.
  s.lat_point_courant = signed_latitude(f);
  show.label("Label_lat_point_courant", texts::Label_lat_point_courant(f));

  show.label("Label_Long", texts::Label_Long(f));
  const double longitude = gga_longitude(f);
  show.point("Series23", longitude, vcl::int_text(s.nb_trames_GPGGA_valides));
  show.call(GgaEffect::Kind::PlotFeed, longitude, latitude);
  s.long_point_courant = signed_longitude(f);
  show.label("Label_Long_Point_courant", texts::Label_Long_Point_courant(f));
  // Carries no numbers: the step it stands for reads the stored coordinates, so it follows both
  // assignments.
  show.call(GgaEffect::Kind::StartPoint);

  show.label("Label_nb_sat", texts::Label_nb_sat(f));
  show.label("Label_HDOP", texts::Label_HDOP(f));
  show.label("Label_Altitude", texts::Label_Altitude(f));
  const std::optional<double> altitude = altitude_metres(f.altitude);
  if (!altitude) return finish(GgaEnd::AltitudeNotANumber);
  show.point("Series20", *altitude, vcl::int_text(s.nb_trames_GPGGA_valides));

  VerticalSpeedStep vertical = vertical_speed_step(s, t, *altitude);
  s = vertical.state;
  show.label("Label_V_V", std::move(vertical.Label_V_V));
  show.point("Series19", vertical.vitesse_verticale, std::move(vertical.series_label));

  UtmStep utm = calcul_UTM(s);
  s = utm.state;
  show.label("Label_Long_UTM", std::move(utm.Label_Long_UTM));
  show.label("Label_Lat_UTM", std::move(utm.Label_Lat_UTM));

  UtmDistanceStep distance = utm_distance_step(s);
  s = distance.state;
  show.point("Series17", distance.series_value, std::move(distance.series_label));
  if (distance.Label_lat_UTM_debut) show.label("Label_lat_UTM_debut", std::move(*distance.Label_lat_UTM_debut));
  if (distance.Label_long_UTM_debut)
    show.label("Label_long_UTM_debut", std::move(*distance.Label_long_UTM_debut));
  show.label("Label_distance_du_point_de_depart", std::move(distance.Label_distance_du_point_de_depart));
  show.label("Label_distance_point_precedent", std::move(distance.Label_distance_point_precedent));
  show.label("Label_distance_totale_parcourue", std::move(distance.Label_distance_totale_parcourue));
  return finish(GgaEnd::Complete);
}

// Works directly on the caller's fix group, so an early return leaves its changes there. The
// returned fields still point into trame.
GgaValues decode_gga_values(FixGroup& s, std::string_view trame, int debut_GPGGA) {
  GgaValues v;
  s.nb_trames_GPGGA_recues += 1;
  const std::optional<GgaFields> fields = gga_fields(trame, debut_GPGGA);
  if (!fields) return v;  // Rejected
  v.fields = *fields;
  const GgaFields& f = v.fields;
  s.nb_trames_GPGGA_conformes += 1;

  const std::optional<int> quality = fix_quality(f.q);
  if (!quality) {
    v.end = GgaEnd::QualityNotANumber;
    return v;
  }
  v.quality = *quality;
  if (f.q == '0') {
    v.end = GgaEnd::NoFix;
    return v;
  }
  if (f.q == '1') s.nb_trames_GPGGA_valides += 1;

  v.time = gga_time(f);
  v.start_time_taken = elapsed_time_values(s, v.time);
  v.latitude = gga_latitude(f);
  s.lat_point_courant = signed_latitude(f);
  v.longitude = gga_longitude(f);
  s.long_point_courant = signed_longitude(f);

  const std::optional<double> altitude = altitude_metres(f.altitude);
  if (!altitude) {
    v.end = GgaEnd::AltitudeNotANumber;
    return v;
  }
  v.altitude = *altitude;
  v.vitesse_verticale = vertical_speed_values(s, v.time, v.altitude);
  // Reads the signed coordinates stored above and writes the projection into s, from which the
  // distance step below works.
  v.utm = calcul_UTM_values(s);
  const UtmDistances d = utm_distance_values(s);
  v.start_point = d.start_point;
  v.distance_du_point_de_depart = d.distance_du_point_de_depart;
  v.distance_point_precedent = d.distance_point_precedent;
  v.end = GgaEnd::Complete;
  return v;
}

}  // namespace gps
