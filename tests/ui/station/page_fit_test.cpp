// The pages of the window on a field laptop: at 1024 x 600, 1366 x 768,
// 1920 x 1080 and at the window's own minimum size, every label, button and
// box of every page shows its whole text, inside its parent and over no
// other, with the long texts of real use: a real flight replayed and cut in
// its descent (the prediction, the summary, range and bearing), with another
// balloon and a chase car on the channel, and every source lost for an hour.
// Pages added later are walked too. The state boxes, the phase, the altitude
// and the vertical speed stay in large type.
#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/page_vol.h"
#include "app/vol_view.h"
#include "page_fit.h"
#include "platform/vcl/widgets/repaint.h"
#include "station_fixture.h"
#include "tests/support/case_print.h"
#include "tests/support/real_flights.h"
#include "tests/support/synthetic_flight.h"

namespace vorn::testing {
namespace {

struct ScreenCase {
  const char* name;
  int width;
  int height;  // 0 and 0: the window's own minimum size
};
void PrintTo(const ScreenCase& c, std::ostream* os) { CasePrint(os, c.name)("width", c.width)("height", c.height); }

void settle() {
  vcl::flush_all();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// An APRS report of `call` at a position, as the journal holds it.
std::string aprs_line(const std::string& stamp, const std::string& call, double lat, double lon, double alt_m,
                      char symbol) {
  char text[160];
  const double alat = std::fabs(lat), alon = std::fabs(lon);
  std::snprintf(text, sizeof text, "%s %s>APRS,WIDE2-1:!%02d%05.2f%c/%03d%05.2f%c%c090/015/A=%06d balise", stamp.c_str(),
                call.c_str(), int(alat), (alat - int(alat)) * 60, lat < 0 ? 'S' : 'N', int(alon),
                (alon - int(alon)) * 60, lon < 0 ? 'W' : 'E', symbol, int(alt_m / 0.3048));
  return text;
}

// A flight's journal cut half-way down, another balloon and a chase car
// beaconing every 30 fixes, near it.
std::string journal_with_others(const std::vector<GgaRecordLine>& records, std::size_t cut) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < records.size() && i < cut; ++i) {
    lines.push_back(record_line(records[i]));
    if (i % 30 == 15 && records[i].fields.size() > 9) {
      const double lat = angle_of(records[i].fields[2], records[i].fields[3]);
      const double lon = angle_of(records[i].fields[4], records[i].fields[5]);
      lines.push_back(aprs_line(records[i].stamp, "F1ABC-11", lat + 0.2, lon + 0.1, 4000 + double(i), 'O'));
      lines.push_back(aprs_line(records[i].stamp, "F4XYZ-9", lat - 0.05, lon - 0.3, 1600, '>'));
    }
  }
  return journal_text(lines);
}

// A simulated flight of its own (the demo's kind), for a machine without the real ones.
std::string simulated_journal() {
  const test::SyntheticFlight flight = test::make_flight();
  std::vector<std::string> lines;
  for (const test::TruthSample& s : test::fixes_of(flight, 2)) {
    if (s.t > (flight.burst_t + flight.landing_t) / 2) break;
    const double utc = 36000 + s.t;
    lines.push_back(hms(utc) + " " + test::gga_sentence(utc, s.latitude, s.longitude, s.altitude));
  }
  const std::vector<GgaRecordLine> records = journal_records(journal_text(lines));
  return journal_with_others(records, records.size());
}

std::string real_or_simulated_journal(std::string& which) {
  const std::string dir = real_flights_dir();
  if (!dir.empty())
    if (const auto truth = flight_truth(dir, "eoss322")) {
      std::ifstream in(dir + "/eoss322.journal", std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::vector<GgaRecordLine> records = journal_records(text.str());
      which = "eoss322 cut in its descent";
      return journal_with_others(records, std::size_t((truth->burst.index + truth->land.index) / 2));
    }
  which = "a simulated flight cut in its descent";
  return simulated_journal();
}

class PageFitTest : public StationTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  // The window at the case's size, replaying the flight.
  TForm1& replayed() {
    write_file("vorn-station.ini",
               "[station]\nsource=fixe\nlatitude=39.6000\nlongitude=-104.0000\naltitude=1590\n[voix]\nactive=0\n");
    write_file("vol.1", real_or_simulated_journal(flight));
    TForm1& f = form();
    dialogs->messages.clear();
    replay("vol.1");
    const ScreenCase& c = GetParam();
    screen = c.width > 0 ? QSize(c.width, c.height) : f.minimumSizeHint();
    f.resize(screen);
    f.show();
    f.page_vol().mettre_a_jour();
    return f;
  }

  // Every page in front in turn: what does not fit, by page.
  void expect_every_page_fits(TForm1& f, const std::string& why) {
    for (vcl::TTabSheet* page : f.pages) {
      f.PageControl1->SetActivePage(page);
      settle();
      const std::vector<FitProblem> problems = fit_problems(page->client());
      EXPECT_TRUE(problems.empty()) << why << ", page \"" << page->Caption() << "\" at " << screen.width() << "x"
                                    << screen.height() << ":" << fit_report(problems);
      // A page may scroll down, never sideways; but "Toutes" keeps the
      // widths of its columns of measures, and at the window's minimum
      // width it scrolls.
      if (page->Caption() == "Toutes") continue;
      for (const QScrollArea* area : page->client()->findChildren<QScrollArea*>())
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
            << why << ", page \"" << page->Caption() << "\" scrolls sideways at " << screen.width() << "x"
            << screen.height();
    }
  }

  std::string flight;
  QSize screen;
};

TEST_P(PageFitTest, EveryTextOfEveryPageFitsItsControl) {
  TForm1& f = replayed();
  ASSERT_FALSE(f.page_vol().vue().events.empty()) << flight << ": the replay told no event";
  expect_every_page_fits(f, flight);

  // The longest texts of the state boxes and of the loss: every source lost for an hour.
  VueVol v = f.page_vol().vue();
  for (VueSource& s : v.sources) {
    s.state = DataState::Lost;
    s.age_s = 3599;
    s.missed = 12345;
    s.rejected = 6789;
    s.accepted_last_minute = 60;
  }
  v.silence = true;
  f.page_vol().afficher(v);
  expect_every_page_fits(f, flight + ", every source lost");
}

TEST_P(PageFitTest, TheStateThePhaseAndTheFixAreInLargeType) {
  TForm1& f = replayed();
  f.PageControl1->SetActivePage(f.TabSheet25);
  settle();
  PageVol& p = f.page_vol();
  std::vector<vcl::TLabel*> large(p.Label_vol_source.begin(), p.Label_vol_source.end());
  large.insert(large.end(), {p.Label_vol_phase, p.Label_vol_altitude, p.Label_vol_vitesse_verticale});
  for (vcl::TLabel* l : large) {
    const QFontMetrics fm(l->label()->font());
    EXPECT_GE(fm.height(), 24) << l->Name() << " at " << screen.width() << "x" << screen.height();
    EXPECT_GE(fm.capHeight(), 14) << l->Name();
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, PageFitTest,
                         ::testing::Values(ScreenCase{"Netbook1024x600", 1024, 600},
                                           ScreenCase{"Laptop1366x768", 1366, 768},
                                           ScreenCase{"Desktop1920x1080", 1920, 1080},
                                           ScreenCase{"WindowMinimum", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn::testing
