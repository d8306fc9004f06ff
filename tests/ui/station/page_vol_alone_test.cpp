// The pages "Vol" and "Carte" need no main window: each is made on a bare
// tab sheet, fed by a station core of its own, and shows the flight from the
// records alone; what they tell the window goes through their hooks.
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "app/page_carte.h"
#include "app/page_vol.h"
#include "app/utc_chart.h"
#include "mapview/carte.h"
#include "station/station_core.h"
#include "station_fixture.h"
#include "tests/support/synthetic_flight.h"
#include "text/ansi.h"

namespace vorn::testing {
namespace {

std::string hms(double utc) {
  const int t = int(utc);
  char s[16];
  std::snprintf(s, sizeof s, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
  return s;
}

class PageAloneTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    app();
    host = std::make_unique<QWidget>();
    pages = std::make_unique<vcl::TPageControl>(host.get(), "pages");
    status = std::make_unique<vcl::TStatusBar>(host.get(), "status", std::vector<vcl::TStatusBar::Panel>(6, {"", 50}));
    make.label = [this](QWidget* parent, std::string name, std::string caption) {
      labels.push_back(std::make_unique<vcl::TLabel>(parent, std::move(name), std::move(caption)));
      return labels.back().get();
    };
    make.button = [this](QWidget* parent, std::string name, std::string caption) {
      buttons.push_back(std::make_unique<vcl::TButton>(parent, std::move(name), std::move(caption)));
      return buttons.back().get();
    };
  }
  void TearDown() override {
    carte.reset();
    vol.reset();
    labels.clear();
    buttons.clear();
    status.reset();
    pages.reset();
    host.reset();
    StationTest::TearDown();
  }

  void make_pages() {
    vol = std::make_unique<PageVol>(*pages->AddPage("TabSheet25", "Vol"), make, *status);
    carte = std::make_unique<PageCarte>(*pages->AddPage("TabSheet_carte", "Carte"), make);
    vol->OnSession = [this](station::SessionStart) { ++sessions; };
    vol->OnEvenement = [this](const station::FlightEvent& e) { told.push_back(e.kind); };
    vol->OnPrevision = [this](const station::LandingOutlook& o) { carte->prevision(o); };
    vol->brancher_suivis(core, false);
    core.subscribe(*carte);
    vol->brancher_prevision();
  }

  // The synthetic flight's fixes, once a second, from its start to `until_s`.
  void fly(double until_s) {
    const test::SyntheticFlight flight = test::make_flight();
    for (const test::TruthSample& s : test::fixes_of(flight, 1)) {
      if (s.t > until_s) break;
      const double utc = 36000 + s.t;
      std::string line = test::gga_sentence(utc, s.latitude, s.longitude, s.altitude);
      core.line_received(line, hms(utc));
    }
  }

  std::unique_ptr<QWidget> host;
  std::unique_ptr<vcl::TPageControl> pages;
  std::unique_ptr<vcl::TStatusBar> status;
  FabriqueControles make;
  std::vector<std::unique_ptr<vcl::TLabel>> labels;
  std::vector<std::unique_ptr<vcl::TButton>> buttons;
  station::StationCore core;
  std::unique_ptr<PageVol> vol;
  std::unique_ptr<PageCarte> carte;
  int sessions = 0;
  std::vector<station::EventKind> told;
};

TEST_F(PageAloneTest, FedByACoreThePagesShowTheLaunchAndTheClimbWithoutAWindow) {
  make_pages();
  // The window lists what the pages make through its makers, in order.
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front()->Name(), "Label_vol_TLM");
  EXPECT_EQ(buttons.back()->Name(), "Button_carte_copier");

  core.connection_opened();
  EXPECT_EQ(sessions, 1);
  fly(160);  // 60 s on the pad, then 100 s of climb at 5 m/s
  vol->mettre_a_jour();

  EXPECT_EQ(vol->Label_vol_phase->Caption(), vcl::ansi(u8"MONTÉE"));
  EXPECT_EQ(vol->vue().phase, station::FlightPhase::Ascent);
  ASSERT_EQ(told, std::vector<station::EventKind>{station::EventKind::Launch});
  ASSERT_EQ(vol->Memo_vol_evenements->Count(), 1);
  EXPECT_NE(vol->Memo_vol_evenements->Line(0).find(vcl::ansi(u8"lâcher")), std::string::npos);
  EXPECT_EQ(vol->Label_vol_fixes->Caption(), vcl::ansi(u8"Points GPS acceptés: 161, rejetés: 0"));
  EXPECT_EQ(vol->Chart_vol_altitude->points().size(), 161u);
  EXPECT_EQ(carte->Carte->trace_gga().size(), 161u);
  // The refresh predicted for the last fix, and the map was handed the outlook.
  EXPECT_TRUE(vol->prevision_atterrissage().any()) << vol->prevision_atterrissage().status;
  EXPECT_TRUE(carte->Carte->prevision().any());

  // A replay starts both pages afresh.
  core.replay_started();
  EXPECT_EQ(sessions, 2);
  EXPECT_TRUE(vol->vue().events.empty());
  EXPECT_EQ(vol->Memo_vol_evenements->Count(), 0);
  EXPECT_EQ(vol->Chart_vol_altitude->points().size(), 0u);
  EXPECT_EQ(carte->Carte->trace_gga().size(), 0u);
}

}  // namespace
}  // namespace vorn::testing
