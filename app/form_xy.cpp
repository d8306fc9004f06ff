// The window's side of the XY track plot: its page, the feed and the start
// point called by the GGA decoder, the axis reset, the popup menu and the
// mouse readout.
#include <QBoxLayout>

#include "app/TForm1.h"
#include "text/ansi.h"
#include "text/number_text.h"
#include "platform/vcl/widgets/regional.h"
#include "xychart/xy_chart.h"

namespace vorn {

// The chart and the column beside it share one row. Only the chart gets a stretch factor, so it
// takes the width the column of labels leaves.
void TForm1::build_xy_page() {
  QWidget* p = TabSheet23->client();
  auto* row = new QHBoxLayout(p);
  XYChart1 = new TXYChart(p);
  XYChart1->SetName("XYChart1");
  XYChart1->SetCaption("Position GPS");
  XYChart1->SetLeftCaption("Latitude");
  XYChart1->SetBottomCaption("Longitude");
  XYChart1->CaptionFont().SetName("MS Sans Serif");
  XYChart1->CaptionFont().SetSize(8);
  // The same upper bounds as reset_axes_XYchart, so the page opens on the window that the reset
  // button restores.
  XYChart1->SetMaxX(100);
  XYChart1->SetMaxY(90);
  XYChart1->SetLeftMargin(80);
  XYChart1->SetBorderStyle(bsSingle);
  XYChart1->SetGrid(gtBoth);
  XYChart1->SetGridStyle(vcl::psDash);
  XYChart1->SetGapX(10);
  XYChart1->SetGapY(10);
  row->addWidget(XYChart1, 1);

  // The button is a child of the chart and belongs to no layout, so it needs explicit geometry and
  // stays over the chart's top left corner.
  Button_reset = add_button(XYChart1, "Button_reset", vcl::ansi(u8"reset échelle"));
  Button_reset->widget()->setGeometry(8, 8, 90, 24);

  PopupMenu1 = std::make_unique<vcl::TPopupMenu>(this, "PopupMenu1");
  properties1 = PopupMenu1->Add("properties1", "&properties...");
  AutoGap1 = PopupMenu1->Add("AutoGap1", "Auto&Gap");
  AutoRange1 = PopupMenu1->Add("AutoRange1", "Auto&Range");
  // The marks get no starting value here; PopupMenu1Popup reads them from the chart.
  AutoGap1->SetCheckable(true);
  AutoRange1->SetCheckable(true);
  XYChart1->SetPopupMenu(PopupMenu1.get());

  auto* side = new QVBoxLayout();
  row->addLayout(side);
  Label_point_courant = add_label(p, "Label_point_courant", "Point courant:");
  Label_lat_point_courant = add_label(p, "Label_lat_point_courant", "Latitude:");
  Label_Long_Point_courant = add_label(p, "Label_Long_Point_courant", "Longitude");
  Label_sourie = add_label(p, "Label_sourie", "sourie");
  Label_lat_XYChart = add_label(p, "Label_lat_XYChart", "Latitude:");
  Label_long_XYChart = add_label(p, "Label_long_XYChart", "Longitude:");
  for (vcl::TLabel* l : {Label_point_courant, Label_lat_point_courant, Label_Long_Point_courant}) side->addWidget(l->widget());
  side->addSpacing(24);
  for (vcl::TLabel* l : {Label_sourie, Label_lat_XYChart, Label_long_XYChart}) side->addWidget(l->widget());
  side->addSpacing(24);
  Button_export = add_button(p, "Button_export", "Exporter la trajectoire...");
  Button_export->SetHint("Enregistre la trajectoire en GPX ou en KML");
  side->addWidget(Button_export->widget());
  side->addStretch(1);
  // The captions change while the program runs; a common minimum width keeps the column from
  // shrinking with short texts.
  for (vcl::TLabel* l : {Label_point_courant, Label_lat_point_courant, Label_Long_Point_courant, Label_sourie,
                         Label_lat_XYChart, Label_long_XYChart})
    l->widget()->setMinimumWidth(230);
}

// Longitude goes to X and latitude to Y, in series 0. From the second valid GGA frame on, each new
// point also puts the fixed axis bounds back, replacing bounds chosen in the meantime.
void TForm1::ajout_point_XYchart(double longitude, double latitude) {
  XYChart1->AddPoint(0, XYPoint(longitude, latitude));
  if (etat.nb_trames_GPGGA_valides > 1) reset_axes_XYchart();
}

// Converts nothing to metres: it shows the start point. It acts only while the valid frame count
// is exactly 1, so the counter and the current point must be updated before the call; later frames
// leave both labels alone.
void TForm1::conversion_XY_metres() {
  if (etat.nb_trames_GPGGA_valides != 1) return;
  const char sep = vcl::DecimalSeparator();
  Label_lat_debut->SetCaption("Latitude debut = " + vcl::significant_fixed_text(etat.lat_point_courant, 3, 8, sep));
  Label_Long_debut->SetCaption("Longitude debut = " +
                               vcl::significant_fixed_text(etat.long_point_courant, 4, 8, sep));
}

// Fixed window of 0 to 100 in X and 0 to 90 in Y: longitude 2.35 with latitude 48.85 falls inside.
void TForm1::reset_axes_XYchart() {
  XYChart1->SetMaxY(90);
  XYChart1->SetMinY(0);
  XYChart1->SetMaxX(100);
  XYChart1->SetMinX(0);
}

void TForm1::Button_resetClick() { reset_axes_XYchart(); }

// The chart holds the real modes. A mode automatic on one axis only shows unticked, since just the
// "both" values count.
void TForm1::PopupMenu1Popup() {
  AutoRange1->SetChecked(XYChart1->AutoRange() == arBoth);
  AutoGap1->SetChecked(XYChart1->AutoGap() == agBoth);
}

void TForm1::properties1Click() { XYChart1->EditProperties(); }

// The new mark decides the mode, for both axes or none.
void TForm1::AutoGap1Click() {
  AutoGap1->SetChecked(!AutoGap1->Checked());
  XYChart1->SetAutoGap(AutoGap1->Checked() ? agBoth : agNone);
}

void TForm1::AutoRange1Click() {
  AutoRange1->SetChecked(!AutoRange1->Checked());
  XYChart1->SetAutoRange(AutoRange1->Checked() ? arBoth : arNone);
}

// Takes widget pixels and reads them back in chart units, with Y as latitude to match
// ajout_point_XYchart.
void TForm1::XYChart1MouseMove(int X, int Y) {
  TXYPoint w = XYChart1->PixelToXY(vcl::TPoint{X, Y});
  const char sep = vcl::DecimalSeparator();
  Label_lat_XYChart->SetCaption("Latitude: " + vcl::significant_fixed_text(w.Y, 5, 6, sep));
  Label_long_XYChart->SetCaption("Longitude: " + vcl::significant_fixed_text(w.X, 5, 6, sep));
}

}  // namespace vorn
