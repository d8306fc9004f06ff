// The page "Vol"'s sound and voice: a machine without a sound output or a
// speech engine says so once and goes on; the beep is a well-formed WAV;
// each event the trackers tell is said in its words.
#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/alarm_sound.h"
#include "app/voice.h"
#include "link_session.h"
#include "tests/support/case_print.h"

namespace vorn::testing {
namespace {

TEST(VolVoice, WithoutAnEngineNothingIsSaidAndTheNoteSaysWhy) {
  app();
  AnnoncesVocales voice;
  // An empty engine list stands in for the machine's own, so the result is the same whether or not
  // a speech engine is installed.
  voice.moteurs = [] { return QStringList(); };
  EXPECT_FALSE(voice.disponible());
  voice.dire("altitude 100 mètres");
  EXPECT_EQ(voice.dits(), 0);
  EXPECT_NE(voice.note().find("aucun moteur"), std::string::npos);
}

TEST(VolSound, WithoutASoundOutputTheAlarmIsToldOnceAndTheStationGoesOn) {
  app();
  SonAlarme sound;
  // Forces the no-output path on every machine. The hook is set before the first jouer().
  sound.sortie_presente = [] { return false; };
  std::vector<std::string> notes;
  sound.OnNote = [&](const std::string& n) { notes.push_back(n); };
  EXPECT_FALSE(sound.jouer());
  EXPECT_FALSE(sound.jouer());
  // The counter goes up for each request, even one that returned false, while the note is given
  // for the first only.
  EXPECT_EQ(sound.joues(), 2);
  ASSERT_EQ(notes.size(), 1u) << "told once";
  EXPECT_NE(notes[0].find("aucune sortie audio"), std::string::npos);
}

TEST(VolSound, TheBeepIsAWellFormedWav) {
  const QByteArray wav = SonAlarme::wav_bip(880, 400, 22050);
  // 22050 * 400 / 1000 gives 8820 samples of two bytes, so 17640 bytes after a 44-byte header,
  // 17684 in all. It is an ASSERT because the checks below index into the array.
  ASSERT_EQ(wav.size(), 44 + 22050 * 400 / 1000 * 2);
  EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
  EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
  EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
  // WAV integers are little-endian. Each byte goes through quint8 first, since a negative char
  // would be sign-extended and spoil the higher bits.
  auto u32 = [&](int at) {
    return quint32(quint8(wav[at])) | quint32(quint8(wav[at + 1])) << 8 | quint32(quint8(wav[at + 2])) << 16 |
           quint32(quint8(wav[at + 3])) << 24;
  };
  // The RIFF size leaves out its own first 8 bytes (17676 here); the data size at 40 leaves out
  // the whole header (17640).
  EXPECT_EQ(u32(4), quint32(wav.size() - 8));
  EXPECT_EQ(u32(40), quint32(wav.size() - 44));
  EXPECT_EQ(u32(24), 22050u);
  // Not silence, and no click at the start.
  int peak = 0;
  // Two bytes make one sample, and the cast to qint16 brings back its sign before abs().
  for (int i = 44; i < wav.size(); i += 2) peak = std::max(peak, std::abs(int(qint16(quint8(wav[i]) | quint8(wav[i + 1]) << 8))));
  EXPECT_GT(peak, 10000);
  EXPECT_EQ(qint16(quint8(wav[44]) | quint8(wav[45]) << 8), 0);
}

struct SaidCase {
  const char* name;
  station::EventKind kind;
  const char* source;
  const char* said;  // nothing for an event the voice leaves unsaid
};
void PrintTo(const SaidCase& c, std::ostream* os) { CasePrint(os, c.name); }

class VolVoiceEvents : public LinkedStationTest, public ::testing::WithParamInterface<SaidCase> {};

TEST_P(VolVoiceEvents, EachEventIsSaidInItsWords) {
  const SaidCase& c = GetParam();
  TForm1& f = form();
  f.alarme().son.OnSon = [] {};
  std::vector<std::string> said;
  // Collects the texts in the order they are said; the event goes in through the page's event list
  // below, not straight to the voice.
  f.annonces().voix().OnDire = [&](const std::string& t) { said.push_back(t); };
  station::FlightEvent e;
  e.kind = c.kind;
  e.journal_time = "12:00:00";
  e.source = c.source;
  f.page_vol().evenements().event(e);
  // The whole list is compared, so a text said twice fails too. The null test comes first because
  // a std::string cannot be built from nullptr.
  EXPECT_EQ(said, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
}

using station::EventKind;
// The source changes the words for a loss, a return or an alarm: "gga" is said as GPS, while an
// alarm repeats its source unchanged.
INSTANTIATE_TEST_SUITE_P(
    Events, VolVoiceEvents,
    ::testing::Values(SaidCase{"telemetry lost", EventKind::Lost, "telemetry", "données de télémesure perdues"},
                      SaidCase{"GPS restored", EventKind::Restored, "gga", "données GPS rétablies"},
                      SaidCase{"link lost", EventKind::Lost, "link", "données de la liaison perdues"},
                      SaidCase{"launch", EventKind::Launch, "gga", "lâcher"},
                      SaidCase{"burst", EventKind::Burst, "gga", "éclatement"},
                      SaidCase{"float", EventKind::Float, "gga", "plafond"},
                      SaidCase{"landing", EventKind::Landing, "gga", "atterrissage"},
                      SaidCase{"an alarm names its value", EventKind::Alarm, "altitude_m", "alarme altitude_m"},
                      SaidCase{"stale data are not said", EventKind::Stale, "gga", nullptr},
                      SaidCase{"silence is not said", EventKind::Silence, "link", nullptr}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "GPS restored" becomes
      // "GPS_restored". Names must still differ after this replacement.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace vorn::testing
