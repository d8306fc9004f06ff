// The APRS position report decoder's shell: the core decoded the report;
// write its labels and the course and speed points.
#include "app/TForm1.h"
#include "decoders/aprs.h"

namespace vorn {

void TForm1::Lecture_trame_APRS(const station::AprsRecord& a) {
  const AprsReport& r = a.report;
  Label_lat_APRS->SetCaption(aprs_latitude_text(r));
  Label_trame_APRS_valide->SetCaption(aprs_validity_text(r));
  if (r.outcome == AprsOutcome::NoFix) return;
  Label_longitude_APRS->SetCaption(aprs_longitude_text(r));
  Label_cap_APRS->SetCaption(aprs_course_text(r));
  Label_route->SetCaption(aprs_route_text(r));
  Label_Vitesse_APRS->SetCaption(aprs_speed_text(r));
  Label_altitude_APRS_pieds->SetCaption(aprs_altitude_ft_text(r));
  Label_altitude_APRS_m->SetCaption(aprs_altitude_m_text(r));
  Label_nb_trames_APRS->SetCaption(aprs_count_text(a.nb_trames_APRS));
  const std::string point_label = std::to_string(a.nb_trames_APRS);
  series(21)->AddY(r.course, point_label, teechart::clRed);
  series(18)->AddY(r.speed, point_label, teechart::clRed);
  Label_V_H->SetCaption(aprs_horizontal_speed_text(r));
}

}  // namespace vorn
