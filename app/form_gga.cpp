// The GGA sentence decoder's shell: the core ran the sentence's sequence
// (elapsed time, current point, vertical speed, UTM projection, distances);
// write what it gave, in the same order, up to where the sequence ended.
#include <QDateTime>
#include <QTimeZone>

#include <limits>

#include "app/TForm1.h"
#include "gps/flight_path.h"
#include "gps/gga.h"
#include "gps/utm.h"
#include "text/number_text.h"

namespace vorn {
namespace {

// Today, UTC, in days since 1970: the fixes carry the time of day only.
std::int64_t utc_today() { return QDateTime::currentDateTimeUtc().date().toJulianDay() - QDate(1970, 1, 1).toJulianDay(); }

}  // namespace

void TForm1::Lecture_trame_GPGGA(const station::GgaRecord& r) {
  using namespace gps;
  using station::GgaEnd;
  if (r.end == GgaEnd::Rejected) return;
  const GgaFields& f = r.fields;
  label_validite_point->SetCaption(texts::label_validite_point(f));
  // A quality that is not a digit ends the sentence here; the error goes no
  // further (the line's other decoders and the rest of the block go on).
  if (r.end == GgaEnd::QualityNotANumber) return;
  series(3)->AddY(r.quality, std::to_string(r.fix.nb_trames_GPGGA_conformes), teechart::clRed);
  if (r.end == GgaEnd::NoFix) return;
  Label_nb_trames_GPGGA->SetCaption(texts::Label_nb_trames_GPGGA(r.fix.nb_trames_GPGGA_valides));
  const std::string valides = std::to_string(r.fix.nb_trames_GPGGA_valides);

  Label_heure_GPS->SetCaption(texts::Label_heure_GPS(f));
  if (r.start_time_taken) Label_heure_debut->SetCaption(texts::Label_heure_debut(f));
  Label_temps_ecoule->SetCaption(texts::Label_temps_ecoule(r.fix.temps_ecoule));

  Label_Lat->SetCaption(texts::Label_Lat(f));
  series(22)->AddY(r.latitude, valides, teechart::clRed);
  Label_lat_point_courant->SetCaption(texts::Label_lat_point_courant(f));

  Label_Long->SetCaption(texts::Label_Long(f));
  series(23)->AddY(r.longitude, valides, teechart::clRed);

  ajout_point_XYchart(r.longitude, r.latitude);
  if (trace_XY.empty()) trace_jour0 = utc_today();
  trace_XY.push_back({r.signed_latitude, r.signed_longitude, std::numeric_limits<float>::quiet_NaN(),
                      static_cast<std::uint32_t>(vcl::round_to_integer(r.time * 100))});
  Label_Long_Point_courant->SetCaption(texts::Label_Long_Point_courant(f));
  conversion_XY_metres();

  Label_nb_sat->SetCaption(texts::Label_nb_sat(f));
  Label_HDOP->SetCaption(texts::Label_HDOP(f));
  Label_Altitude->SetCaption(texts::Label_Altitude(f));
  // An altitude that does not convert ends the sentence here, like the quality.
  if (r.end == GgaEnd::AltitudeNotANumber) return;
  series(20)->AddY(r.altitude, valides, teechart::clRed);
  trace_XY.back().altitude = static_cast<float>(r.altitude);

  Label_V_V->SetCaption(texts::Label_V_V(r.vitesse_verticale));
  series(19)->AddY(r.vitesse_verticale, valides, teechart::clRed);
  Calcul_UTM(r);
  series(17)->AddY(r.utm.northing, texts::utm_series_label(r.utm.easting), teechart::clRed);
  if (r.start_point) {
    Label_lat_UTM_debut->SetCaption(texts::Label_lat_UTM_debut(r.fix.lat_UTM_debut));
    Label_long_UTM_debut->SetCaption(texts::Label_long_UTM_debut(r.fix.long_UTM_debut));
  }
  Label_distance_du_point_de_depart->SetCaption(texts::Label_distance_du_point_de_depart(r.distance_du_point_de_depart));
  Label_distance_point_precedent->SetCaption(texts::Label_distance_point_precedent(r.distance_point_precedent));
  Label_distance_totale_parcourue->SetCaption(texts::Label_distance_totale_parcourue(r.fix.distance_totale_parcourue));
}

void TForm1::Calcul_UTM(const station::GgaRecord& r) {
  Label_Long_UTM->SetCaption(gps::texts::Label_Long_UTM(r.utm));
  Label_Lat_UTM->SetCaption(gps::texts::Label_Lat_UTM(r.utm));
}

}  // namespace vorn
