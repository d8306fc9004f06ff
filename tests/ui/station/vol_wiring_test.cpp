// The page "Vol" fed by its trackers: a journal with a hole in it turns the
// GPS tile STALE then LOST while the phase follows the climb; the loss sounds
// and the acknowledge silences it in the trackers too; the live link's fixes
// reach the page through the receive path.
#include <cstdio>
#include <string>

#include "app/vol_texts.h"
#include "link_session.h"
#include "text/ansi.h"

namespace vorn::testing {
namespace {

// A GGA sentence with its checksum: `t` seconds after 10:00:00 UTC.
std::string gga(int t, double altitude) {
  char body[128];
  std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.00,4851.2345,N,00221.5678,E,1,08,1.1,%.1f,M,47.3,M,,",
                10 + t / 3600, t / 60 % 60, t % 60, altitude);
  unsigned char sum = 0;
  for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
  char out[160];
  std::snprintf(out, sizeof out, "$%s*%02X", body, sum);
  return out;
}

// The journal stamp of the same moment (the station's clock an hour ahead of UTC).
std::string stamp(int t) {
  char s[16];
  std::snprintf(s, sizeof s, "%02d:%02d:%02d", 11 + t / 3600, t / 60 % 60, t % 60);
  return s;
}

std::string phase_caption(station::FlightPhase p) {
  VueVol v;
  v.phase = p;
  return texte_phase(v);
}

class VolWiringTest : public LinkedStationTest {
 protected:
  TForm1& vol() {
    TForm1& f = form();
    f.alarme().son.OnSon = [this] { ++sounds; };
    return f;
  }
  const std::string& gps_tile(TForm1& f) { return f.page_vol().Label_vol_source[std::size_t(SourceVol::Gga)]->Caption(); }
  int sounds = 0;
};

TEST_F(VolWiringTest, AHoleInTheFixesTurnsTheGpsStaleThenLostWhileThePhaseFollows) {
  // 30 s on the pad, then a climb at 5 m/s, one fix a second; `hole_end`
  // seconds after the last fix a line that carries no frame.
  auto journal = [](int hole_end) {
    std::string j = "Fichier de telemesure  station sol VORN\r\n";
    int t = 0;
    for (; t < 90; ++t) j += stamp(t) + " " + gga(t, t < 30 ? 140.0 : 140.0 + 5.0 * (t - 30)) + "\r\n";
    j += stamp(t - 1 + hole_end) + " bruit sans trame\r\n";
    return j;
  };
  struct Case {
    int hole;
    const char* tile;
  };
  for (const Case& c : {Case{3, "GPS OK"}, Case{12, "GPS ANCIEN 12 s"}, Case{41, "GPS PERDU 41 s"}}) {
    SCOPED_TRACE(c.hole);
    window.reset();
    sounds = 0;
    TForm1& f = vol();
    write_file("trou.1", journal(c.hole));
    replay("trou.1");
    EXPECT_EQ(gps_tile(f), c.tile);
    EXPECT_EQ(f.page_vol().Label_vol_phase->Caption(), phase_caption(station::FlightPhase::Ascent)) << "launched after 20 s of climb";
    EXPECT_NE(f.page_vol().Label_vol_lancement->Caption(), vcl::ansi(u8"Lâcher: -- UTC"));
    const bool lost = c.hole > 30;
    EXPECT_EQ(sounds > 0, lost) << "only a loss sounds";
    EXPECT_EQ(f.page_vol().Button_acquitter->Enabled(), lost);
    EXPECT_EQ(f.alarme().repetition.isActive(), lost);
    if (!lost) continue;
    // The last fix is no longer current: shown with its age.
    EXPECT_NE(f.page_vol().Label_vol_altitude->Caption().find("il y a 41 s"), std::string::npos) << f.page_vol().Label_vol_altitude->Caption();
    bool told = false;
    for (int i = 0; i < f.page_vol().Memo_vol_evenements->Count(); ++i)
      told = told || f.page_vol().Memo_vol_evenements->Line(i).find("perte GPS") != std::string::npos;
    EXPECT_TRUE(told);
    // The acknowledge silences the page and the trackers: the next refresh
    // does not ask for it again.
    f.page_vol().Button_acquitter->Click();
    EXPECT_FALSE(f.alarme().repetition.isActive());
    f.page_vol().mettre_a_jour();
    EXPECT_FALSE(f.page_vol().Button_acquitter->Enabled());
    EXPECT_EQ(gps_tile(f), c.tile) << "still lost, but silent";
    const int after = sounds;
    pump(50);
    EXPECT_EQ(sounds, after);
  }
}

// The [alarms] group read at start-up: a climb past its maximum sounds once
// (the tracker asks again only a minute later) until acknowledged; a group
// the station cannot take is told, and the page goes on without alarms.
TEST_F(VolWiringTest, TheAlarmsOfTheSettingsFileSoundUntilAcknowledged) {
  std::string j = "Fichier de telemesure  station sol VORN\r\n";
  for (int t = 0; t < 40; ++t) j += stamp(t) + " " + gga(t, 140.0 + 5.0 * t) + "\r\n";
  struct Case {
    const char* settings;
    const char* caption;  // Label_vol_alarme
    bool error;
  };
  for (const Case& c : {Case{"[alarms]\naltitude_m_max=200\n", "ALARME: altitude_m", false},
                        Case{"[alarms]\naltitude_m_max=deux cents\n", "pas d'alarme", true}}) {
    SCOPED_TRACE(c.settings);
    window.reset();
    sounds = 0;
    write_file("vorn-station.ini", c.settings);
    TForm1& f = vol();
    bool told = false;
    for (const auto& m : dialogs->messages) told = told || m.text.find("altitude_m_max") != std::string::npos;
    EXPECT_EQ(told, c.error);
    dialogs->messages.clear();
    write_file("montee.1", j);
    replay("montee.1");
    EXPECT_EQ(f.page_vol().Label_vol_alarme->Caption(), c.caption);
    if (c.error) {
      EXPECT_EQ(f.page_vol().Memo_vol_alarmes->Count(), 0);
      EXPECT_EQ(sounds, 0);
      continue;
    }
    ASSERT_EQ(f.page_vol().Memo_vol_alarmes->Count(), 1);
    EXPECT_NE(f.page_vol().Memo_vol_alarmes->Line(0).find("max 200"), std::string::npos) << f.page_vol().Memo_vol_alarmes->Line(0);
    EXPECT_EQ(sounds, 1) << "one sound for the alarm, not one a refresh";
    f.page_vol().mettre_a_jour();
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(f.page_vol().Button_acquitter->Enabled());
    f.page_vol().Button_acquitter->Click();
    f.page_vol().mettre_a_jour();
    EXPECT_FALSE(f.page_vol().Button_acquitter->Enabled()) << "the tracker was acknowledged too";
    EXPECT_EQ(f.page_vol().Label_vol_alarme->Caption(), c.caption) << "still above its maximum";
  }
}

TEST_F(VolWiringTest, TheLinksFixesReachThePageThroughTheReceivePath) {
  TForm1& f = vol();
  open_link();
  EXPECT_EQ(gps_tile(f), "GPS --");
  for (int t = 0; t < 3; ++t) receive(gga(t, 140) + "\r");
  f.page_vol().mettre_a_jour();
  EXPECT_EQ(gps_tile(f), "GPS OK");
  EXPECT_EQ(f.page_vol().Label_vol_altitude->Caption(), "140 m");
}

}  // namespace
}  // namespace vorn::testing
