// The telemetry frame decoder's shell: the core decoded the frame; write the
// labels and one point to each of the sixteen measure charts.
#include "app/TForm1.h"
#include "decoders/telemetry.h"

namespace vorn {

void TForm1::Lecture_trame_telemesures(const station::TelemetryRecord& r) {
  const TelemetryFrame& f = r.frame;
  Label_status1->SetCaption(telemetry_status_text(f));
  for (int i = 1; i <= kTelemetryMeasures; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    const std::string text = measure_text(i, f.value[k]);
    label_mesure[k]->SetCaption(measure_label_text(i, text));
    Label_mesure_resume[k]->SetCaption(measure_summary_text(etat.nom_mesure[k], text));
  }
  const std::string point_label = std::to_string(r.nb_trames_TLM);
  for (int s = 1; s <= 16; ++s) {
    // Charts 9 to 16 get a point without a value: their X keeps step with
    // the others and nothing invented is drawn.
    if (std::optional<double> y = series_value(f, s))
      series(s)->AddY(*y, point_label, teechart::clRed);
    else
      series(s)->AddNull(point_label);
  }
  Label_nb_trames_TLM->SetCaption(telemetry_count_text(r.nb_trames_TLM));
  vcl::RepaintNow(this);
}

}  // namespace vorn
