// The strip charts of the main window and their series.
#include <QBoxLayout>

#include "app/TForm1.h"
#include "platform/teechart/tchart.h"

namespace vorn {
namespace {

// One day of the date-time axis is 86400 s: its increment is one second.
constexpr double kOneSecond = 0.0000115740740740741;

}  // namespace

// Needs `pages` complete, since the charts are placed by fixed index: 0 to 15 for the measures, 17
// to 21 for UTM to route, 23 and 24 for latitude and longitude. Index 16, "Toutes", and 22, "XY",
// get no chart here.
void TForm1::build_charts() {
  auto make = [this](vcl::TTabSheet* page, std::string name, std::vector<std::string> title) {
    auto* layout = new QHBoxLayout(page->client());
    layout->setContentsMargins(2, 2, 2, 2);
    auto* chart = new teechart::TChart(std::move(name), page->client());
    charts_owned_.emplace_back(chart);
    chart->ApplyStripChartLook();
    chart->SetTitleLines(std::move(title));
    layout->addWidget(chart->widget(), 1);
    // The name is asked back from the chart because `name` was moved from above.
    all_charts.emplace_back(chart->Name(), chart);
    return chart;
  };
  // Series are numbered from 1 in their names but from 0 in the array: n = 17 gives "Series17" in
  // slot 16.
  auto line = [this](teechart::TChart* chart, int n) {
    Series[static_cast<std::size_t>(n - 1)] = &chart->AddLineSeries("Series" + std::to_string(n));
  };
  auto fast = [this](teechart::TChart* chart, int n) {
    Series[static_cast<std::size_t>(n - 1)] = &chart->AddFastLineSeries("Series" + std::to_string(n));
  };

  // These titles last until charger_noms_mesures replaces them with the names read from its file;
  // if that file cannot be opened, they stay.
  for (int i = 1; i <= 16; ++i) {
    std::vector<std::string> title{"TChart"};
    if (i == 2) title = {"mesure capteur 2"};
    if (i == 16) title = {"Pression MPX2100"};
    if (i > 2 && i < 16) title = {""};
    teechart::TChart* c = make(pages[static_cast<std::size_t>(i - 1)], "Chart_mesure" + std::to_string(i), title);
    Chart_mesure[static_cast<std::size_t>(i - 1)] = c;
    if (i == 1)
      line(c, 1);
    else
      fast(c, i);
  }
  Chart_mesure[1]->SetLegendVisible(true);  // the last values of measure 2

  Chart15 = make(pages[17], "Chart15", {"UTM"});
  fast(Chart15, 17);
  Chart16 = make(pages[18], "Chart16", {"Vitesse Horizontale en Noeuds"});
  line(Chart16, 18);
  Chart17 = make(pages[19], "Chart17", {"Vitesse Verticale en m/S"});
  line(Chart17, 19);
  Chart18 = make(pages[20], "Chart18", {"Altitude GPS"});
  line(Chart18, 20);
  Chart19 = make(pages[21], "Chart19", {"ROUTE"});
  fast(Chart19, 21);
  // Fixed bounds keep the scale at a full circle, 0 to 360, whatever values arrive.
  Chart19->SetLeftAxisFixed(0, 360);
  Chart19->SetBottomAxisDateTime("dd/MM/yy", kOneSecond);
  Chart1 = make(pages[23], "Chart1", {"variation de latitude en fonction du temps"});
  line(Chart1, 22);
  Chart2 = make(pages[24], "Chart2", {"Variation longitude en fonction du temps"});
  line(Chart2, 23);
}

}  // namespace vorn
