// The voice through a real engine: speech-dispatcher with espeak-ng, playing
// into a PulseAudio null sink, both started here on sockets of a scratch
// folder (a machine without a sound card speaks all the same). The altitude
// read-out, a phase change and a loss each go through the engine to the end
// (its state Speaking, then Ready); without a server to talk to, the page
// says the voice is off and why. Skipped where the packages of scripts/setup
// are missing.
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <memory>
#include <string>
#include <vector>

#include "app/voice.h"
#include "link_session.h"
#include "tests/support/qt_environment.h"
#include "tests/support/qt_test_loop.h"

namespace vorn::testing {
namespace {

constexpr int kHangMs = 120000;  // only a hang waits this long

// A process of the test, ended by its own id when the test ends.
struct Peer {
  QProcess process;
  ~Peer() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(10000)) process.kill();
    process.waitForFinished(10000);
  }
};

bool wait_for_file(const QString& path) {
  return comport_test::run_until([&] { return QFileInfo::exists(path); }, kHangMs);
}

class SpeechEngineTest : public LinkedStationTest {
 protected:
  void SetUp() override {
    LinkedStationTest::SetUp();
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the engine did not start within the hang bound
    // here (two minutes, on a loaded machine), and the window then waited
    // for it as it closed; not understood yet.
    GTEST_SKIP() << "not under AddressSanitizer: the engine does not start in time";
#endif
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString dispatcher = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
    if (pulseaudio.isEmpty() || dispatcher.isEmpty() ||
        !QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
      GTEST_SKIP() << "pulseaudio, speech-dispatcher or qt6-speech-speechd-plugin missing (scripts/setup)";
    ASSERT_TRUE(peers_dir.isValid());
    const std::string d = peers_dir.path().toStdString();
    QDir().mkpath(qs(d + "/pulse"));
    QDir().mkpath(qs(d + "/speechd/modules"));
    write_text(d + "/pulse.pa",
               "load-module module-null-sink sink_name=vorn_null\n"
               "load-module module-native-protocol-unix socket=" + d + "/pulse/native\n"
               "set-default-sink vorn_null\n");
    // Only espeak-ng, into PulseAudio.
    write_text(d + "/speechd/speechd.conf",
               "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
               "DefaultModule espeak-ng\nAudioOutputMethod \"pulse\"\nLogLevel 2\n");
    QFile::copy(QStringLiteral("/etc/speech-dispatcher/modules/espeak-ng.conf"), qs(d + "/speechd/modules/espeak-ng.conf"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), qs(d));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qs(d));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), qs(d + "/pulse"));
    env.insert(QStringLiteral("PULSE_SERVER"), qs("unix:" + d + "/pulse/native"));
    for (Peer* p : {&pulse, &speechd}) {
      p->process.setProcessEnvironment(env);
      p->process.setStandardOutputFile(QProcess::nullDevice());
    }
    pulse.process.setStandardErrorFile(qs(d + "/pulse.log"));  // read when a peer does not start
    speechd.process.setStandardErrorFile(qs(d + "/speechd.log"));
    pulse.process.start(pulseaudio, args({"-n", "-F", d + "/pulse.pa", "--daemonize=no", "--exit-idle-time=-1",
                                          "--use-pid-file=no", "--log-level=error"}));
    ASSERT_TRUE(wait_for_file(qs(d + "/pulse/native"))) << "PulseAudio did not start";
    speechd.process.start(dispatcher, args({"-s", "-t", "0", "-c", "unix_socket", "-S", d + "/speechd.sock", "-C",
                                            d + "/speechd", "-P", d + "/speechd.pid", "-L", d}));
    ASSERT_TRUE(wait_for_file(qs(d + "/speechd.sock"))) << "speech-dispatcher did not start";
    // The station's engine talks to this server, and it to this sink.
    qputenv("SPEECHD_ADDRESS", ("unix_socket:" + d + "/speechd.sock").c_str());
  }
  void TearDown() override {
    window.reset();  // the engine leaves before its server
    qputenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/vorn-tests/speechd.sock");
    LinkedStationTest::TearDown();
  }
  static QString qs(const std::string& s) { return QString::fromStdString(s); }
  static QStringList args(std::initializer_list<std::string> list) {
    QStringList out;
    for (const std::string& a : list) out << qs(a);
    return out;
  }
  static void write_text(const std::string& path, const std::string& text) {
    QFile f(qs(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
  }

  QTemporaryDir peers_dir;
  Peer speechd;  // ends before PulseAudio (members end in reverse order)
  Peer pulse;
};

TEST_F(SpeechEngineTest, TheReadOutAPhaseChangeAndALossAreSpoken) {
  write_file("vorn-station.ini", "[voix]\nintervalle_s=0\n");  // read-outs only when asked
  TForm1& f = form();
  AnnoncesVocales& voice = f.annonces().voix();
  std::vector<std::string> spoken;
  voice.OnDit = [&](const std::string& t) { spoken.push_back(t); };
  ASSERT_TRUE(comport_test::run_until([&] { return !voice.moteur().isEmpty() || !voice.note().empty(); }, kHangMs));
  ASSERT_EQ(voice.moteur(), QStringLiteral("speechd")) << voice.note();
  EXPECT_EQ(f.page_vol().Label_vol_voix->Caption().find("coup"), std::string::npos)
      << f.page_vol().Label_vol_voix->Caption();

  VueVol& v = f.page_vol().vue();
  source_of(v, SourceVol::Gga).state = DataState::Ok;
  v.altitude_m = 12345;
  v.vertical_speed_m_s = 5.2;
  f.annonces().annoncer();
  station::FlightEvent launch;
  launch.kind = station::EventKind::Launch;
  launch.journal_time = "09:00:00";
  launch.source = "gga";
  f.page_vol().evenements().event(launch);
  station::FlightEvent lost = launch;
  lost.kind = station::EventKind::Lost;
  lost.journal_time = "09:10:00";
  f.page_vol().evenements().event(lost);

  ASSERT_TRUE(comport_test::run_until([&] { return spoken.size() >= 3; }, kHangMs))
      << spoken.size() << " of 3 texts spoken";
  EXPECT_EQ(spoken, (std::vector<std::string>{"altitude 12345 mètres, vitesse verticale 5,2 mètres par seconde",
                                              "lâcher", "données GPS perdues"}));
}

// The engine is installed but its server cannot be reached (the test
// programs name none): the page says the voice is off and why, once the
// engine's thread has tried, and what comes after is not said.
using SpeechEngineMissingServerTest = LinkedStationTest;

TEST_F(SpeechEngineMissingServerTest, ThePageSaysTheVoiceIsOffAndWhy) {
  if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
    GTEST_SKIP() << "qt6-speech-speechd-plugin missing (scripts/setup)";
  TForm1& f = form();
  AnnoncesVocales& voice = f.annonces().voix();
  ASSERT_TRUE(comport_test::run_until([&] { return !voice.note().empty(); }, kHangMs));
  EXPECT_NE(voice.note().find("le moteur speechd ne démarre pas"), std::string::npos) << voice.note();
  const std::string shown = f.page_vol().Label_vol_voix->Caption();
  EXPECT_NE(shown.find("annonces vocales coup"), std::string::npos) << shown;
  EXPECT_NE(shown.find("speechd"), std::string::npos) << shown;
  f.annonces().evenement(station::FlightEvent{station::EventKind::Landing, "12:00:00", "gga"});
  EXPECT_EQ(voice.dits(), 0);
}

// A speech server that takes the connection and never answers (one was seen
// so on a machine, left over from an earlier session) holds the engine's
// thread inside the engine's start: the voice's end, and so the window's,
// must not wait for it. The test hangs (until its bound) if it does.
TEST(SpeechEngineSilent, AServerThatNeverAnswersDoesNotHoldTheEnd) {
  if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
    GTEST_SKIP() << "qt6-speech-speechd-plugin missing (scripts/setup)";
  station_application();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QLocalServer silent;
  const QString path = dir.path() + QStringLiteral("/silent.sock");
  ASSERT_TRUE(silent.listen(path)) << silent.errorString().toStdString();
  qputenv("SPEECHD_ADDRESS", ("unix_socket:" + path.toStdString()).c_str());
  auto voice = std::make_unique<AnnoncesVocales>();
  ASSERT_TRUE(voice->disponible());
  voice->dire("altitude 1000 mètres");
  // The engine has connected and waits for an answer that never comes.
  ASSERT_TRUE(comport_test::run_until([&] { return silent.hasPendingConnections(); }, kHangMs));
  std::unique_ptr<QLocalSocket> held(silent.nextPendingConnection());
  EXPECT_TRUE(voice->moteur().isEmpty());
  voice.reset();  // returns although the engine's thread is still inside the engine
  qputenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/vorn-tests/speechd.sock");
  // The server goes: the engine's start fails on the thread left behind,
  // which then ends without reaching the voice that is gone.
  held.reset();
  silent.close();
}

}  // namespace
}  // namespace vorn::testing
