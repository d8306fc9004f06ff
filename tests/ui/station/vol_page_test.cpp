// The page "Vol": its controls follow the view model (a table of states to
// texts and colours), the events reach the list, the events file, the sound
// and its minute repeat until acknowledged; no sound output and no speech
// engine are told once and change nothing else; the dump lists the page.
// (The sound and the voice alone: sound_voice_test.cpp.)
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTextToSpeech>
#include <filesystem>

#include "app/display_dump.h"
#include "downlink_lines.h"
#include "app/vol_texts.h"
#include "app/voice.h"
#include "link_session.h"
#include "platform/vcl/widgets/repaint.h"
#include "tests/support/case_print.h"
#include "text/ansi.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

// Fills just the three fields shown. Tests that need a value, an altitude or a UTC time set it on
// the returned event, and whatever stays unset is left out of the list's text and of the events
// file.
station::FlightEvent event(station::EventKind kind, const char* time, const char* source) {
  station::FlightEvent e;
  e.kind = kind;
  e.journal_time = time;
  e.source = source;
  return e;
}

class VolPageTest : public LinkedStationTest {
 protected:
  // Creates the window, so a test must write its files before calling this. OnSon is then replaced
  // by a counter, which lets the tests check requests for a sound without any audio output.
  TForm1& vol() {
    TForm1& f = form();
    f.alarme().son.OnSon = [this] { ++sounds; };
    return f;
  }
  int sounds = 0;
};

// One row of the state table: what goes into the GPS source and what the page must then show. The
// age is empty for the waiting state, where no fix has come yet and there is nothing to count
// from.
struct StateCase {
  const char* name;
  DataState state;
  std::optional<double> age;
  const char* caption;  // Label_vol_GPS (Latin-1)
  QColor background;
  const char* lost;     // Label_vol_perte and status panel 5
  bool fix_current;     // the altitude shown as current (black, without its age)
};
// GoogleTest finds this by argument-dependent lookup when a case fails and prints the named fields
// instead of the raw bytes of the struct.
void PrintTo(const StateCase& c, std::ostream* os) { CasePrint(os, c.name)("caption", c.caption)("lost", c.lost); }

class VolStateTest : public VolPageTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(VolStateTest, TheGpsTileTheFixAndThePanelFollowTheState) {
  const StateCase& c = GetParam();
  TForm1& f = vol();
  VueVol v;
  // A reference into v: the assignments below change the view itself, so they must come before v
  // is copied into the page.
  VueSource& gps = source_of(v, SourceVol::Gga);
  gps.state = c.state;
  gps.age_s = c.age;
  gps.expected_interval_s = 1;
  gps.accepted_last_minute = 58;
  gps.missed = 2;
  gps.rejected = 1;
  // The same flight values are given in every state, including waiting. Whether they show as
  // current therefore depends on the source's state alone and not on a value being absent.
  v.altitude_m = 12345.4;
  v.vertical_speed_m_s = 5.42;
  v.phase = station::FlightPhase::Ascent;
  // The page's own view model is filled, not just a local one passed to afficher(), because
  // texte_annonce() further down takes no argument and must find the same values there.
  f.page_vol().vue() = v;
  f.page_vol().afficher(f.page_vol().vue());
  vcl::flush_all();
  // The enumerator serves as the index into the tiles, so its order and that of the array must
  // stay in step.
  const auto* tile = f.page_vol().Label_vol_source[std::size_t(SourceVol::Gga)];
  EXPECT_EQ(tile->Caption(), c.caption);
  EXPECT_EQ(tile->label()->palette().color(QPalette::Window), c.background);
  // The expected text is written as UTF-8, while captions hold ANSI bytes. Without the conversion
  // the accent in "données" would make the comparison fail.
  EXPECT_EQ(f.page_vol().Label_vol_perte->Caption(), vcl::ansi(reinterpret_cast<const char8_t*>(c.lost)));
  EXPECT_EQ(f.StatusBar->Text(5), f.page_vol().Label_vol_perte->Caption());
  const QColor text = f.page_vol().Label_vol_altitude->label()->palette().color(QPalette::WindowText);
  if (c.fix_current) {
    // 12345.4 is shown in whole metres as 12345 m. The vertical speed 5.42 keeps one decimal and
    // an explicit plus sign, +5.4, so a climb cannot be mistaken for a descent.
    EXPECT_EQ(f.page_vol().Label_vol_altitude->Caption(), "12345 m");
    EXPECT_EQ(f.page_vol().Label_vol_vitesse_verticale->Caption(), "+5.4 m/s");
    EXPECT_EQ(text, QColor(Qt::black));
    EXPECT_EQ(f.page_vol().Label_vol_phase->label()->palette().color(QPalette::WindowText), QColor(Qt::black));
  } else {
    // Never shown as current: greyed, and with its age when there is one.
    EXPECT_NE(text, QColor(Qt::black));
    // The age is cut to whole seconds, not rounded: 12.6 gives "il y a 12 s". The waiting case has
    // no age, so only its colour is checked.
    if (c.age) EXPECT_EQ(f.page_vol().Label_vol_altitude->Caption(), "12345 m (il y a " + std::to_string(int(*c.age)) + " s)");
    EXPECT_NE(f.page_vol().Label_vol_phase->label()->palette().color(QPalette::WindowText), QColor(Qt::black));
  }
  // What the voice would say: an old altitude is never read out as current.
  const std::string said = f.annonces().texte_annonce();
  // Speech uses a decimal comma where the label has a point: 5.42 is said as "5,4" and shown as
  // "+5.4". In all other states the word "altitude" must be missing altogether, even though the
  // view still holds 12345.4.
  if (c.state == DataState::Ok) EXPECT_EQ(said, "altitude 12345 mètres, vitesse verticale 5,4 mètres par seconde");
  else EXPECT_EQ(said.find("altitude"), std::string::npos) << said;
}

// Only Lost fills the loss line; Stale changes the tile and greys the values but reports no loss.
// The names returned by the lambda become part of the test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    States, VolStateTest,
    ::testing::Values(StateCase{"Waiting", DataState::Waiting, std::nullopt, "GPS --", QColor(255, 255, 255), "", false},
                      StateCase{"Ok", DataState::Ok, 0.4, "GPS OK", QColor(0, 0xC0, 0), "", true},
                      StateCase{"Stale", DataState::Stale, 12.6, "GPS ANCIEN 12 s", QColor(0xB4, 0xB4, 0xB4), "", false},
                      StateCase{"Lost", DataState::Lost, 42.0, "GPS PERDU 42 s", QColor(0xD0, 0, 0),
                                "données perdues: GPS depuis 42 s", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VolPageTest, EverySourceHasItsTileAndSeveralLossesAreToldTogether) {
  TForm1& f = vol();
  VueVol v;
  // The first four values are the state, the age, the expected interval and the fixes accepted in
  // the last minute, as the details checked for APRS show: 3, 30 and 2 become "il y a 3 s, T 30.0
  // s, 2/min".
  source_of(v, SourceVol::Telemetry) = {DataState::Lost, 40.2, 1, 0, 3, 0};
  source_of(v, SourceVol::Gga) = {DataState::Lost, 42.9, 1, 0, 3, 0};
  source_of(v, SourceVol::Aprs) = {DataState::Ok, 3, 30, 2, 0, 0};
  source_of(v, SourceVol::Link) = {DataState::Stale, 8, 0.5, 100, 0, 0};
  f.page_vol().afficher(v);
  EXPECT_EQ(f.page_vol().Label_vol_source[0]->Caption(), "TLM PERDU 40 s");
  EXPECT_EQ(f.page_vol().Label_vol_source[2]->Caption(), "APRS OK");
  EXPECT_EQ(f.page_vol().Label_vol_source[3]->Caption(), "LIAISON ANCIEN 8 s");
  // Both lost sources share one line, with GPS ahead of TLM although TLM has the first tile. The
  // link, merely stale, is not named, and 42.9 s is again cut to 42.
  EXPECT_EQ(f.page_vol().Label_vol_perte->Caption(), vcl::ansi(u8"données perdues: GPS depuis 42 s, TLM depuis 40 s"));
  EXPECT_EQ(f.page_vol().Label_vol_source_details[2]->Caption(), vcl::ansi(u8"il y a 3 s, T 30.0 s, 2/min, manqués 0, rejetés 0"));
  // Silence on the port is told apart from noise.
  v = VueVol{};
  // The silence flag adds its own clause after the list of losses. Both clauses show 35 s here,
  // the age given to the link source.
  v.silence = true;
  source_of(v, SourceVol::Link) = {DataState::Lost, 35, 1, 0, 0, 0};
  f.page_vol().afficher(v);
  EXPECT_EQ(f.page_vol().Label_vol_perte->Caption(), vcl::ansi(u8"données perdues: LIAISON depuis 35 s - silence radio depuis 35 s"));
  // Back to OK: nothing lost any more.
  f.page_vol().afficher(VueVol{});
  // A default view has no lost source, so the panel must be emptied; otherwise the previous loss
  // would stay on display after recovery.
  EXPECT_EQ(f.StatusBar->Text(5), "");
}

TEST_F(VolPageTest, SummaryRangeAndAlarmsAreShownAndWhatIsMissingSaysSo) {
  TForm1& f = vol();
  VueVol v;
  source_of(v, SourceVol::Gga).state = DataState::Ok;
  v.summary.max_altitude_m = 30512.4;
  // Times are seconds since midnight UTC: 11 h 2 min 13 s is 39733, shown as 11:02:13. The launch
  // time is left unset on purpose, so its label must show "--" and not midnight.
  v.summary.max_altitude_utc = 11 * 3600 + 2 * 60 + 13;
  v.summary.burst_utc = 11 * 3600 + 2 * 60 + 14;
  v.summary.burst_altitude_m = 30510;
  // 3725 s is 3600 + 2 × 60 + 5, hence "1 h 2 min 5 s".
  v.summary.duration_s = 3725;
  v.summary.fixes_accepted = 7000;
  v.summary.fixes_rejected = 3;
  v.position.range_m = 12345;
  v.position.bearing_deg = 22.4;
  v.position.compass_point = "NNE";
  v.position.missing = "";
  // Each alarm is a name, whether it is active, its value, then its minimum and maximum. An absent
  // bound is left out of the text, as for altitude_m, while a minimum of 0 is a real bound and is
  // printed. Only the active alarm is named in the label; the memo lists both.
  v.alarms = {{"altitude_m", true, 31020, std::nullopt, 30000}, {"measure3", false, 12.5, 0, 50}};
  f.page_vol().afficher(v);
  EXPECT_EQ(f.page_vol().Label_vol_altitude_max->Caption(), vcl::ansi(u8"Altitude max: 30512 m à 11:02:13 UTC"));
  EXPECT_EQ(f.page_vol().Label_vol_eclatement->Caption(), vcl::ansi(u8"Éclatement: 11:02:14 UTC, 30510 m"));
  EXPECT_EQ(f.page_vol().Label_vol_lancement->Caption(), vcl::ansi(u8"Lâcher: -- UTC"));
  EXPECT_EQ(f.page_vol().Label_vol_duree->Caption(), vcl::ansi(u8"Durée: 1 h 2 min 5 s"));
  EXPECT_EQ(f.page_vol().Label_vol_fixes->Caption(), vcl::ansi(u8"Points GPS acceptés: 7000, rejetés: 3"));
  EXPECT_EQ(f.page_vol().Label_vol_distance->Caption(), "Distance au sol: 12.35 km");
  EXPECT_EQ(f.page_vol().Label_vol_azimut->Caption(), vcl::ansi(u8"Azimut: 22 ° (NNE)"));
  EXPECT_EQ(f.page_vol().Label_vol_elevation->Caption(), vcl::ansi(u8"Élévation: --"));
  EXPECT_EQ(f.page_vol().Label_vol_alarme->Caption(), "ALARME: altitude_m");
  ASSERT_EQ(f.page_vol().Memo_vol_alarmes->Count(), 2);
  EXPECT_EQ(f.page_vol().Memo_vol_alarmes->Line(0), "altitude_m 31020.0 (max 30000) ALARME");
  EXPECT_EQ(f.page_vol().Memo_vol_alarmes->Line(1), "measure3 12.5 (min 0, max 50) ok");
  // Clearing the position must also clear the figures of the previous one. The distance goes back
  // to "--" and the reason is shown beside it, so an old range is not taken for a present one.
  v.position = {};
  v.position.missing = "pas de position station (gpsd absent)";
  f.page_vol().afficher(v);
  EXPECT_EQ(f.page_vol().Label_vol_distance->Caption(), "Distance au sol: --");
  EXPECT_EQ(f.page_vol().Label_vol_manque->Caption(), "pas de position station (gpsd absent)");
}

TEST_F(VolPageTest, ALossSoundsOnceThenEveryMinuteUntilAcknowledged) {
  TForm1& f = vol();
  int acknowledged = 0;
  // The window's own hook (its sound stops) still runs.
  f.page_vol().OnAcquitter = [&, window = f.page_vol().OnAcquitter] {
    ++acknowledged;
    window();
  };
  // With no alarm sounding there is nothing to acknowledge. The button is enabled by the loss
  // below and disabled again once clicked.
  EXPECT_FALSE(f.page_vol().Button_acquitter->Enabled());
  f.page_vol().evenements().event(event(station::EventKind::Stale, "12:00:05", "gga"));
  EXPECT_EQ(sounds, 0) << "a stale source does not sound";
  // The value of a loss is its age in seconds, which the list appends as "(30 s)"; the stale event
  // above sets none and gets no parentheses.
  auto lost = event(station::EventKind::Lost, "12:00:30", "gga");
  lost.value = 30;
  f.page_vol().evenements().event(lost);
  EXPECT_EQ(sounds, 1);
  EXPECT_TRUE(f.page_vol().Button_acquitter->Enabled());
  EXPECT_TRUE(f.alarme().repetition.isActive());
  EXPECT_EQ(f.alarme().repetition.interval(), 60 * 1000);
  ASSERT_EQ(f.page_vol().Memo_vol_evenements->Count(), 2);
  EXPECT_EQ(f.page_vol().Memo_vol_evenements->Line(0), "12:00:05 ancien GPS");
  EXPECT_EQ(f.page_vol().Memo_vol_evenements->Line(1), "12:00:30 perte GPS (30 s)");
  // The minute, made short: the sound comes again while nobody acknowledges.
  f.alarme().repetition.setInterval(20);
  pump(120);
  // 120 ms leaves room for several periods of 20 ms, but only one repeat after the first sound is
  // required, so that a slow machine does not fail the test.
  EXPECT_GE(sounds, 2);
  f.page_vol().Button_acquitter->Click();
  EXPECT_EQ(acknowledged, 1);
  EXPECT_FALSE(f.page_vol().Button_acquitter->Enabled());
  EXPECT_FALSE(f.alarme().repetition.isActive());
  // The count is taken after the click, since the number of repeats so far depends on timing. The
  // 100 ms that follow would hold about five more periods if the timer were still running.
  const int after = sounds;
  pump(100);
  EXPECT_EQ(sounds, after) << "silenced by the acknowledge";
  f.page_vol().evenements().event(event(station::EventKind::Restored, "12:00:42", "gga"));
  EXPECT_EQ(sounds, after) << "a restored source does not sound";
  EXPECT_EQ(f.page_vol().Memo_vol_evenements->Line(2), vcl::ansi(u8"12:00:42 rétabli GPS"));
}

// The events file beside the journal: one JSON object a line for a
// connection; a replay writes none.
TEST_F(VolPageTest, ALinkWritesTheEventsBesideItsJournalAndAReplayWritesNone) {
  TForm1& f = vol();
  open_link();
  // The journal's name is read after the link is open, and its content is kept so that the test
  // can show later that events leave it unchanged.
  const std::string journal = f.etat.nom_fichier_TLM;
  const std::string journal_bytes = read_file(journal);
  auto burst = event(station::EventKind::Burst, "11:02:30", "gga");
  burst.altitude_m = 30510;
  // 39734 is 11:02:14 UTC, apart from the journal time 11:02:30. The file keeps both as given,
  // without deriving one from the other.
  burst.utc_seconds = 39734;
  f.page_vol().evenements().event(burst);
  f.page_vol().evenements().event(event(station::EventKind::Alarm, "11:02:31", "altitude_m"));
  ASSERT_TRUE(fs::exists(journal + ".events"));
  // Fields that were not set are omitted instead of being written as zero or null: the alarm's
  // line has no utc_seconds and no altitude_m. The whole text is compared, so the order of the
  // keys matters too.
  EXPECT_EQ(read_file(journal + ".events"),
            "{\"journal_time\":\"11:02:30\",\"event\":\"burst\",\"source\":\"gga\",\"utc_seconds\":39734,"
            "\"altitude_m\":30510}\n"
            "{\"journal_time\":\"11:02:31\",\"event\":\"alarm\",\"source\":\"altitude_m\"}\n");
  EXPECT_EQ(read_file(journal), journal_bytes) << "never into the journal itself";

  // A replay of that journal: its events go to the page only.
  write_file("replayed.1", journal_bytes);
  // Taken before the replay because the launch event could go wrong in two ways: by creating a
  // file beside the replayed journal, or by being added to the one the link wrote.
  const auto before = read_file(journal + ".events");
  replay("replayed.1");
  f.page_vol().evenements().event(event(station::EventKind::Launch, "10:00:00", "gga"));
  EXPECT_FALSE(fs::exists("replayed.1.events"));
  EXPECT_EQ(read_file(journal + ".events"), before);
  EXPECT_EQ(f.page_vol().Memo_vol_evenements->Count(), 1) << "the replay starts the page afresh";
}

TEST_F(VolPageTest, TheDumpListsThePageAfterTheOthers) {
  TForm1& f = vol();
  // "Vol" comes right after "Commandes" (the map's page "Carte" after it).
  const auto vol_page = std::find(f.pages.begin(), f.pages.end(), f.TabSheet25);
  // Both checks must stop the test on failure: the next line reads the element before vol_page,
  // which needs a found page that is not the first.
  ASSERT_NE(vol_page, f.pages.end());
  ASSERT_NE(vol_page, f.pages.begin());
  EXPECT_EQ(*(vol_page - 1), f.TabSheet24);
  EXPECT_EQ(f.TabSheet25->Caption(), "Vol");
  f.page_vol().evenements().event(event(station::EventKind::Launch, "09:00:01", "gga"));
  const QJsonObject dump = display_dump(f);
  const QJsonObject labels = dump[QStringLiteral("labels")].toObject();
  for (const char* name : {"Label_vol_TLM", "Label_vol_GPS", "Label_vol_APRS", "Label_vol_liaison", "Label_vol_GPS_details",
                           "Label_vol_phase", "Label_vol_altitude", "Label_vol_perte", "Label_vol_altitude_max",
                           "Label_vol_distance", "Label_vol_azimut", "Label_vol_alarme", "Label_vol_manque"})
    EXPECT_TRUE(labels.contains(QString::fromLatin1(name))) << name;
  EXPECT_EQ(labels[QStringLiteral("Label_vol_GPS")].toString(), QStringLiteral("GPS --"));
  // JSON strings are Unicode, so the expected text is decoded from UTF-8 here, not converted to
  // ANSI as for captions.
  EXPECT_EQ(dump[QStringLiteral("memos")].toObject()[QStringLiteral("Memo_vol_evenements")].toArray().at(0).toString(),
            QString::fromUtf8("09:00:01 lâcher"));
  EXPECT_TRUE(dump[QStringLiteral("buttons")].toObject().contains(QStringLiteral("Button_acquitter")));
  // The loss text lives in status panel 5, yet the dump's status array must not grow because of
  // it.
  EXPECT_EQ(dump[QStringLiteral("status")].toArray().size(), 4) << "the dump keeps the four specified panels";
}

TEST_F(VolPageTest, NoSpeechEngineLeavesTheVoiceOffWithANote) {
  TForm1& f = vol();
  // With an engine installed the voice could really be on, and neither the note nor the count of
  // zero below would hold.
  if (!QTextToSpeech::availableEngines().isEmpty()) GTEST_SKIP() << "a speech engine is installed here";
  EXPECT_NE(f.page_vol().Label_vol_voix->Caption().find("annonces vocales coup"), std::string::npos) << f.page_vol().Label_vol_voix->Caption();
  // Events and read-outs go on without a voice.
  VueVol& v = f.page_vol().vue();
  source_of(v, SourceVol::Gga).state = DataState::Ok;
  v.altitude_m = 100;
  f.annonces().annoncer();
  f.page_vol().evenements().event(event(station::EventKind::Landing, "13:00:00", "gga"));
  EXPECT_EQ(f.annonces().voix().dits(), 0);
}

}  // namespace
}  // namespace vorn::testing

namespace vorn::testing {
namespace {

// The events list speaks the summary's time: UTC, the fixes' own. An event
// of a fix keeps that fix's UTC; an event stamped by the journal's clock (a
// loss, an alarm) is moved by what the fixes tell of that clock.
TEST_F(VolPageTest, EventsAreInTheFixesUtcWhateverTheJournalsClock) {
  // The journal's clock is two hours ahead of UTC (a laptop on summer time), and 3 s late to boot.
  std::string journal = "Fichier de telemesure  station sol VORN\r\n";
  // Fix i is at 12:00:00 plus 2i seconds, and its journal stamp is two hours and 3 s later. For i
  // = 4 the fix says 12:00:08 and the journal 14:00:11. The digits are built one by one to keep
  // the leading zero.
  for (int i = 0; i < 5; ++i) {
    Gga g;
    g.time = "1200" + std::string(1, char('0' + i * 2 / 10)) + char('0' + i * 2 % 10) + ".00";
    journal += "14:00:" + std::string(1, char('0' + (i * 2 + 3) / 10)) + char('0' + (i * 2 + 3) % 10) + " " +
               g.checked() + "\r\n";
  }
  // The journal has to exist before vol() creates the window and replay() opens it.
  write_file("vol.1", journal);
  TForm1& f = vol();
  replay("vol.1");
  ASSERT_TRUE(f.page_vol().vue().decalage_utc_s.has_value());
  // The offset is what must be added to the journal's time to get UTC, so a journal running ahead
  // gives a negative one: -7203 s.
  EXPECT_EQ(*f.page_vol().vue().decalage_utc_s, -2 * 3600 - 3);
  // This event has no UTC of its own, so it is shifted: 14:05:03 less 2 h 0 min 3 s is 12:05:00.
  auto lost = event(station::EventKind::Lost, "14:05:03", "gga");
  lost.value = 30;
  f.page_vol().evenements().event(lost);
  auto landing = event(station::EventKind::Landing, "14:30:00", "gga");
  // This time differs on purpose from the shifted stamp, which would give 12:29:57. Seeing
  // 12:29:58 proves that the fix's own UTC is used, with the fraction cut off.
  landing.utc_seconds = 12 * 3600 + 29 * 60 + 58.6;
  f.page_vol().evenements().event(landing);
  ASSERT_EQ(f.page_vol().Memo_vol_evenements->Count(), 2);
  EXPECT_EQ(f.page_vol().Memo_vol_evenements->Line(0), "12:05:00 perte GPS (30 s)");
  EXPECT_EQ(f.page_vol().Memo_vol_evenements->Line(1), "12:29:58 atterrissage");
}

// The offset is UTC minus journal time, in whole seconds, brought back across midnight where
// needed. A small difference from the previous offset is taken as delay on the line and ignored; a
// large one replaces it.
TEST(VolEventTimes, TheJournalsOffsetHoldsThroughTheLinesDelayAndFollowsAClockChange) {
  struct Case {
    const char* why;
    double utc, journal;
    std::optional<int> before;
    int offset;
  };
  // In the second case the raw difference is -7205 against -7203 before, so the old value stays.
  // In the third it is -3600, over an hour away, and is adopted. Across midnight, 10 - 86390 =
  // -86380 becomes 20 after adding a day, and 86390 - 5 = 86385 becomes -15 after taking one off.
  for (const Case& c : std::vector<Case>{
           {"first fix", 12 * 3600.0, 14 * 3600.0 + 3, std::nullopt, -2 * 3600 - 3},
           {"a line 2 s later from the TNC", 12 * 3600.0 + 10, 14 * 3600.0 + 15, -2 * 3600 - 3, -2 * 3600 - 3},
           {"the laptop's clock set back an hour", 12 * 3600.0 + 20, 13 * 3600.0 + 20, -2 * 3600 - 3, -3600},
           {"across midnight UTC", 10.0, 86390.0, std::nullopt, 20},
           {"across midnight on the journal", 86390.0, 5.0, std::nullopt, -15},
       })
    EXPECT_EQ(decalage_utc(c.utc, c.journal, c.before), c.offset) << c.why;
  // 10 s after midnight less 20 s is -10, which must wrap to 23:59:50 and not print as a negative
  // time.
  station::FlightEvent e = event(station::EventKind::Stale, "00:00:10", "telemetry");
  EXPECT_EQ(texte_evenement(e, -20), "23:59:50 ancien TLM") << "back over midnight";
  // Without a journal time there is nothing to shift, so dashes are shown instead of a time made
  // from the offset alone.
  e.journal_time = "";
  EXPECT_EQ(texte_evenement(e, -20), "--:--:-- ancien TLM");
}

}  // namespace
}  // namespace vorn::testing
