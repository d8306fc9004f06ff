// The GGA sentence decoder's shell, and the steps it calls in their fixed
// order: elapsed time, XY plot feed, start point, vertical speed, UTM
// projection, distances.
#include <QDateTime>
#include <QTimeZone>

#include <limits>

#include "app/TForm1.h"
#include "platform/vcl/text/number_text.h"
#include "gps/flight_path.h"
#include "gps/gga.h"
#include "gps/utm.h"

namespace vorn {
namespace {

gps::FixGroup& fix(StationState& etat) { return etat; }

// Today, UTC, in days since 1970: the fixes carry the time of day only.
std::int64_t utc_today() { return QDateTime::currentDateTimeUtc().date().toJulianDay() - QDate(1970, 1, 1).toJulianDay(); }

}  // namespace

void TForm1::Lecture_trame_GPGGA() {
  using namespace gps;
  ++etat.nb_trames_GPGGA_recues;
  const std::optional<GgaFields> f = gga_fields(etat.trame, etat.debut_GPGGA);
  if (!f) return;
  ++etat.nb_trames_GPGGA_conformes;

  label_validite_point->SetCaption(texts::label_validite_point(*f));
  // A quality that is not a digit ends the decoding here; the error goes no
  // further (the line's other decoders and the rest of the block go on).
  const std::optional<int> quality = fix_quality(f->q);
  if (!quality) return;
  series(3)->AddY(*quality, std::to_string(etat.nb_trames_GPGGA_conformes), teechart::clRed);
  if (f->q == '0') return;
  if (f->q == '1') ++etat.nb_trames_GPGGA_valides;
  Label_nb_trames_GPGGA->SetCaption(texts::Label_nb_trames_GPGGA(etat.nb_trames_GPGGA_valides));
  const std::string valides = std::to_string(etat.nb_trames_GPGGA_valides);

  Label_heure_GPS->SetCaption(texts::Label_heure_GPS(*f));
  const double t = gga_time(*f);
  {
    ElapsedTimeStep step = elapsed_time_step(fix(etat), *f, t);
    fix(etat) = step.state;
    if (step.Label_heure_debut) Label_heure_debut->SetCaption(*step.Label_heure_debut);
    Label_temps_ecoule->SetCaption(step.Label_temps_ecoule);
  }

  Label_Lat->SetCaption(texts::Label_Lat(*f));
  const double latitude = gga_latitude(*f);
  series(22)->AddY(latitude, valides, teechart::clRed);
  etat.lat_point_courant = signed_latitude(*f);
  Label_lat_point_courant->SetCaption(texts::Label_lat_point_courant(*f));

  Label_Long->SetCaption(texts::Label_Long(*f));
  const double longitude = gga_longitude(*f);
  series(23)->AddY(longitude, valides, teechart::clRed);

  ajout_point_XYchart(longitude, latitude);
  if (trace_XY.empty()) trace_jour0 = utc_today();
  trace_XY.push_back({signed_latitude(*f), signed_longitude(*f), std::numeric_limits<float>::quiet_NaN(),
                      static_cast<std::uint32_t>(vcl::round_to_integer(t * 100))});
  etat.long_point_courant = signed_longitude(*f);
  Label_Long_Point_courant->SetCaption(texts::Label_Long_Point_courant(*f));
  conversion_XY_metres();

  Label_nb_sat->SetCaption(texts::Label_nb_sat(*f));
  Label_HDOP->SetCaption(texts::Label_HDOP(*f));
  Label_Altitude->SetCaption(texts::Label_Altitude(*f));
  // An altitude that does not convert ends the decoding here, like the quality.
  const std::optional<double> altitude = altitude_metres(f->altitude);
  if (!altitude) return;
  series(20)->AddY(*altitude, valides, teechart::clRed);
  trace_XY.back().altitude = static_cast<float>(*altitude);

  {
    VerticalSpeedStep step = vertical_speed_step(fix(etat), t, *altitude);
    fix(etat) = step.state;
    Label_V_V->SetCaption(step.Label_V_V);
    series(19)->AddY(step.vitesse_verticale, step.series_label, teechart::clRed);
  }
  Calcul_UTM();
  {
    UtmDistanceStep step = utm_distance_step(fix(etat));
    fix(etat) = step.state;
    series(17)->AddY(step.series_value, step.series_label, teechart::clRed);
    if (step.Label_lat_UTM_debut) Label_lat_UTM_debut->SetCaption(*step.Label_lat_UTM_debut);
    if (step.Label_long_UTM_debut) Label_long_UTM_debut->SetCaption(*step.Label_long_UTM_debut);
    Label_distance_du_point_de_depart->SetCaption(step.Label_distance_du_point_de_depart);
    Label_distance_point_precedent->SetCaption(step.Label_distance_point_precedent);
    Label_distance_totale_parcourue->SetCaption(step.Label_distance_totale_parcourue);
  }
}

void TForm1::Calcul_UTM() {
  gps::UtmStep step = gps::calcul_UTM(fix(etat));
  fix(etat) = step.state;
  Label_Long_UTM->SetCaption(step.Label_Long_UTM);
  Label_Lat_UTM->SetCaption(step.Label_Lat_UTM);
}

}  // namespace vorn
