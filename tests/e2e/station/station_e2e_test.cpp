// The whole station on a real pseudo-terminal pair: the window opens the
// slave side as COM1 (a settings file maps COM1 to a link pointing at it),
// the test is the far side on the master. Then the program itself, through
// its command-line options.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/e2e/pty/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/TForm1.h"
#include "app/display_dump.h"
#include "text/ansi.h"
#include "tests/support/json_difference.h"
#include "tests/support/qt_environment.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_files.h"
#include "platform/vcl/widgets/regional.h"
#include "platform/vcl/widgets/repaint.h"

namespace vorn {
namespace {

using testing::first_difference;
using testing::read_dump;
using testing::read_file;
using testing::write_file;

// The first record of a journal, the only one without a time stamp; a journal equal to it alone
// has recorded no line yet.
constexpr const char* kHeader = "Fichier de telemesure  station sol VORN\r\n";

QApplication& app() { return vorn::testing::station_application(); }

// A bound on a wait for an event that only a hang reaches.
constexpr int kHangMs = 300000;

// Waits while the event loop of this thread runs, since the window under test lives in the same
// thread and would stand still during a plain sleep. False means the time ran out; a predicate
// that is never true makes it a pause with the window alive.
bool run_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The journal with the digits of every record's time stamp replaced by 'h'.
std::string without_time_digits(const std::string& journal) {
  std::string out;
  std::size_t at = 0;
  bool header = true;
  while (at < journal.size()) {
    std::size_t end = journal.find("\r\n", at);
    // For a last record without CR LF, end is set so that end + 2 is the journal's size: the rest
    // is taken whole and the loop stops.
    if (end == std::string::npos) end = journal.size() - 2;
    std::string record = journal.substr(at, end + 2 - at);
    // A record without a stamp is left as it is, so it fails the comparison with an expected
    // "hh:hh:hh ". Latin-1 turns each byte into one character, so radio bytes above 127 cannot
    // upset the match.
    if (!header && QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d "))
                       .match(QString::fromLatin1(record.substr(0, 9).c_str()))
                       .hasMatch())
      record.replace(0, 8, "hh:hh:hh");
    header = false;
    out += record;
    at = end + 2;
  }
  return out;
}

using pty_test::Pty;

// The lines of a short flight as the TNC gives them.
std::vector<std::string> flight_lines() {
  // Three $GPGGA lines, three {{A1 lines and one APRS line, which the first test counts as 3, 3
  // and 1. The empty line and the one with bytes above 127 are counted nowhere but must still
  // reach the journal and the memo unchanged.
  return {
      "$GPGGA,101530.00,4851.2345,N,00221.5678,E,1,08,1.1,140.7,M,47.3,M,,*65",
      "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK",
      "$GPGGA,101531.00,4851.2585,N,00221.6098,E,1,08,1.1,145.8,M,47.3,M,,*6F",
      "{{A1 895  D38  D0E  83E  334  293  6EE  C45 OK",
      "F6XYZ-11>APRS:!4851.35N/00221.78EO050/012/A=000545",
      "",
      "bytes \xE9\xFF of the radio",
      "$GPGGA,101532.00,4851.2825,N,00221.6518,E,1,08,1.1,150.9,M,47.3,M,,*63",
      "{{A1 92A  D76  CBC  7A8  2E4  2D2  783  CA6 OK",
  };
}

class StationE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(dir_.isValid());
    previous_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    settings_ = dir_.filePath(QStringLiteral("vorn-station.ini")).toStdString();
    link_ = dir_.filePath(QStringLiteral("ttyVORN")).toStdString();
    // Set in the environment rather than in the window, so that the station programs started as
    // child processes inherit the same port mapping.
    qputenv("VORN_STATION_SETTINGS", QByteArray::fromStdString(settings_));
    write_file(settings_, "[ports]\nCOM1=" + link_ + "\n");
    auto scripted = std::make_unique<vcl::ScriptedDialogs>();
    // Ownership goes to set_dialogs() on the next line; the plain pointer stays for the tests to
    // queue answers and count messages.
    dialogs_ = scripted.get();
    vcl::set_dialogs(std::move(scripted));
  }
  void TearDown() override {
    // The window goes first, while the dialogs, the working directory and the settings variable it
    // was built with are still in place.
    window_.reset();
    vcl::set_dialogs(nullptr);
    QDir::setCurrent(previous_);
    qunsetenv("VORN_STATION_SETTINGS");
  }
  // Makes the new link under another name and renames it over the old one. rename() replaces its
  // target in one step, so a station retrying the port meets the old link or the new one, never a
  // gap between them.
  bool point_link_to(const std::string& target) {
    const std::string tmp = link_ + ".new";
    ::unlink(tmp.c_str());
    return ::symlink(target.c_str(), tmp.c_str()) == 0 && ::rename(tmp.c_str(), link_.c_str()) == 0;
  }
  TForm1& window() {
    // Later calls return the same window, so whatever has to be there at its construction must be
    // written before the first call.
    if (!window_) window_ = std::make_unique<TForm1>();  // the real serial ports
    return *window_;
  }
  // The events are delivered before mouseClick() returns, so the tests can check a click's direct
  // effects without waiting.
  void click(vcl::TButton* b) { QTest::mouseClick(b->button(), Qt::LeftButton); }
  std::string path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

  QTemporaryDir dir_;
  QString previous_;
  std::string settings_;
  std::string link_;
  vcl::ScriptedDialogs* dialogs_ = nullptr;
  std::unique_ptr<TForm1> window_;
};

TEST_F(StationE2eTest, LinesFromTheRadioReachTheJournalAndTheDisplaysAndCommandsReachTheRadio) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(point_link_to(pty.slave_path()));
  TForm1& f = window();
  f.show();
  click(f.Button_ouverture_port_serie);
  ASSERT_EQ(f.StatusBar->Text(1), "ouvert") << f.StatusBar->Text(2);
  const std::string journal = f.etat.nom_fichier_TLM;
  ASSERT_FALSE(journal.empty());

  // The lines in random splits, some with CR LF, with pauses between the pieces.
  std::string stream;
  const std::vector<std::string> lines = flight_lines();
  for (std::size_t i = 0; i < lines.size(); ++i) stream += lines[i] + (i % 3 == 0 ? "\r\n" : "\r");
  // The fixed seed repeats the same splits from run to run, so a failure can be reproduced.
  std::mt19937 gen(7);
  for (std::size_t at = 0; at < stream.size();) {
    // Pieces of 1 to 40 bytes can cut a line anywhere, even between its CR and its LF; the reader
    // has to join them again.
    const std::size_t n = std::min<std::size_t>(stream.size() - at, std::uniform_int_distribution<int>(1, 40)(gen));
    ASSERT_TRUE(pty.write_all(std::string_view(stream).substr(at, n)));
    at += n;
    // The predicate is never true, so this is a pause of up to 30 ms in which the window can read
    // an unfinished line.
    run_until([] { return false; }, std::uniform_int_distribution<int>(0, 30)(gen));
  }
  // Every line gets a stamp, the empty one too, which becomes "hh:hh:hh " followed by CR LF.
  std::string expected = kHeader;
  for (const std::string& l : lines) expected += "hh:hh:hh " + l + "\r\n";
  EXPECT_TRUE(run_until([&] { return without_time_digits(read_file(journal)) == expected; }, kHangMs))
      << read_file(journal);

  vcl::flush_all();
  EXPECT_EQ(f.etat.nb_trames_TLM, 3);
  EXPECT_EQ(f.etat.nb_trames_GPGGA_valides, 3);
  EXPECT_EQ(f.etat.nb_trames_APRS, 1);
  std::vector<std::string> rows = lines;
  // The memo ends with an empty row after the last complete line, and the label counts it: 9 lines
  // give 10 rows.
  rows.push_back("");
  EXPECT_EQ(f.Memo_RX->Lines(), rows);
  EXPECT_EQ(f.Label1->Caption(), "nb ligne Memo RX:" + std::to_string(rows.size()));
  EXPECT_EQ(f.series(1)->Count(), 3u);

  // The command page, with the mouse and the keyboard.
  f.PageControl1->SetActivePage(f.TabSheet24);
  // The command buttons come after the password check, whose result shows in Label8. The three
  // clicks that follow put 5 + 8 + 6 = 19 bytes on the line, in the order of the clicks.
  QTest::keyClicks(f.Edit1->edit(), QStringLiteral("MELQ4"));
  click(f.Button9);
  EXPECT_EQ(f.Label8->Caption(), "Mot de passe OK");
  click(f.Button10);
  click(f.Button_envoie_servo1);
  click(f.Button_port[2]);
  EXPECT_EQ(pty.read_for(20, 2000)  /* 19 bytes are due: the 20th shows nothing more comes */, "CONV\r!S1100!\r!C31!\r");
}

TEST_F(StationE2eTest, TheFarSideClosingAndComingBackKeepsTheConnection) {
  auto first = std::make_unique<Pty>();
  ASSERT_TRUE(first->ok());
  ASSERT_TRUE(point_link_to(first->slave_path()));
  TForm1& f = window();
  click(f.Button_ouverture_port_serie);
  ASSERT_EQ(f.StatusBar->Text(1), "ouvert");
  const std::string journal = f.etat.nom_fichier_TLM;
  // "half" has no line end, so it is still an unfinished line when the far side closes.
  ASSERT_TRUE(first->write_all("before\rhalf"));
  ASSERT_TRUE(run_until([&] { return f.etat.trame == "before"; }, kHangMs));

  first->close_master();
  // The window has to notice the loss by itself: nothing is clicked here, and the status must name
  // the link that failed.
  EXPECT_TRUE(run_until([&] { return f.StatusBar->Text(1) == vcl::ansi(u8"fermé"); }, kHangMs));
  EXPECT_NE(f.StatusBar->Text(2).find(link_), std::string::npos) << f.StatusBar->Text(2);
  // The device's name goes with it: the freed pty number may be given to a
  // pty of another test running at the same time.
  ::unlink(link_.c_str());

  Pty second;
  ASSERT_TRUE(second.ok());
  ASSERT_TRUE(point_link_to(second.slave_path()));
  // No second click either: the window finds the new device behind the same link and opens it on
  // its own.
  EXPECT_TRUE(run_until([&] { return f.StatusBar->Text(1) == "ouvert"; }, kHangMs)) << f.StatusBar->Text(2);
  // The first piece would complete "half" into "half-way" if the unfinished line were carried over
  // to the new connection.
  ASSERT_TRUE(second.write_all("-way\rafter\r"));
  EXPECT_TRUE(run_until([&] { return f.etat.trame == "after"; }, kHangMs));

  // Coming back continues the journal of the first click, so one file holds the lines from before
  // and after the loss.
  EXPECT_EQ(f.etat.nom_fichier_TLM, journal);
  EXPECT_EQ(without_time_digits(read_file(journal)),
            std::string(kHeader) + "hh:hh:hh before\r\nhh:hh:hh half\r\nhh:hh:hh -way\r\nhh:hh:hh after\r\n")
      << "the line the loss cut short ends there, the next one is not glued to it";
  EXPECT_EQ(f.Memo_RX->Lines(), (std::vector<std::string>{"before", "half", "-way", "after", ""}));
  EXPECT_EQ(dialogs_->messages.size(), 2u) << "the two start-up warnings, nothing for the loss";
  // Commands go to the new far side.
  QTest::keyClicks(f.Edit1->edit(), QStringLiteral("MELQ4"));
  click(f.Button9);
  click(f.Button10);
  EXPECT_EQ(second.read_for(5, kHangMs), "CONV\r");
}

TEST_F(StationE2eTest, ADeviceThatAppearsAfterTheClickIsOpenedWithTheClicksJournal) {
  // The port's settings, one per line; once the port is open the status panel shows them joined by
  // commas, as "1,9600,N,8,1".
  write_file("RS232.cfg", "1\r\n9600\r\nN\r\n8\r\n1\r\n");
  ::unlink(link_.c_str());  // the TNC is not plugged in yet
  TForm1& f = window();
  click(f.Button_ouverture_port_serie);
  EXPECT_EQ(f.StatusBar->Text(1), vcl::ansi(u8"fermé"));
  EXPECT_EQ(f.StatusBar->Text(2),
            vcl::ansi(u8"Erreur: ne peut ouvrir le port série. Vérifier configuration; nouvel essai toutes les 2 s"));
  // The journal has its name from the click even though the port did not open. The later checks
  // compare with this name to show that the retry took no new one.
  const std::string journal = f.etat.nom_fichier_TLM;
  ASSERT_FALSE(journal.empty());

  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(point_link_to(pty.slave_path()));
  // Nothing is clicked again; the window's periodic retry has to find the link.
  ASSERT_TRUE(run_until([&] { return f.StatusBar->Text(1) == "ouvert"; }, kHangMs)) << f.StatusBar->Text(2);
  EXPECT_EQ(f.StatusBar->Text(2), "1,9600,N,8,1");
  ASSERT_TRUE(pty.write_all("{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\rafter\r"));
  EXPECT_TRUE(run_until([&] { return f.etat.trame == "after"; }, kHangMs));
  EXPECT_EQ(f.etat.nom_fichier_TLM, journal);
  EXPECT_EQ(f.etat.nb_trames_TLM, 1);
  EXPECT_EQ(without_time_digits(read_file(journal)),
            std::string(kHeader) + "hh:hh:hh {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\r\nhh:hh:hh after\r\n");
  // Journals of one day are numbered from ".1", so a ".2" would mean that the successful retry had
  // started a second one.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Journal::name_base(vcl::DateToStr()) + ".2")));
  ::unlink(link_.c_str());  // the pty's name goes with it
}

// ---- The program itself.

const QString kStation = QStringLiteral(VORN_STATION_BIN);

// A code of -1 stands for every run without a normal exit: not started, crashed, or killed after
// the timeout.
struct ProgramRun {
  int code = -1;
  QByteArray out, err;
};

ProgramRun run_station(const QStringList& args, const QByteArray& input = {}, int timeout_ms = 30000) {
  QProcess p;
  // The test's temporary directory, so that the program and a window built in the test read the
  // same configuration files and journals.
  p.setWorkingDirectory(QDir::currentPath());
  p.start(kStation, args);
  if (!p.waitForStarted()) return {};
  if (!input.isEmpty()) p.write(input);
  // Closing the channel gives the program the end of its input; without it a program that reads
  // standard input to the end would wait until the timeout.
  p.closeWriteChannel();
  if (!p.waitForFinished(timeout_ms)) {
    p.kill();
    // The killed process has to be waited for, since its exit status and remaining output are read
    // below.
    p.waitForFinished();
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
          p.readAllStandardError()};
}

// Replays the same file twice, once in the program and once through the button of a window in this
// process, and compares the two display dumps as a whole.
TEST_F(StationE2eTest, ReplayFromTheCommandLineShowsWhatTheButtonShows) {
  const char* root = std::getenv("VORN_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::string flight = std::string(root) + "/tests/data/flight_short.1";
  // Copied into the working directory before either replay, so that both work from the same
  // equations.
  write_file("Equation.txt", read_file(std::string(root) + "/tests/data/Equation.txt"));
  const std::string out = path("out.json");
  const ProgramRun r = run_station({QStringLiteral("--replay"), QString::fromStdString(flight), QStringLiteral("--dump"),
                             QString::fromStdString(out), QStringLiteral("--quit-after"), QStringLiteral("0")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject from_program = read_dump(out);
  ASSERT_FALSE(from_program.isEmpty());

  TForm1& f = window();
  // Queued before the click, because the file dialog is answered while the click is being handled.
  dialogs_->file_answers.push_back({true, flight});
  click(f.Button_start);
  vcl::flush_all();
  const QJsonObject from_button = display_dump(f);

  EXPECT_EQ(from_button.value(QStringLiteral("status")).toArray().at(3).toString().toStdString(),
            "rejoue fichier :" + flight);
  // The whole dump, the chosen file's name in status panel 3 included.
  EXPECT_EQ(first_difference(from_program, from_button), "");
  // The two dumps could agree and both be empty; the sample's 120 frames show that the replay
  // really ran.
  EXPECT_EQ(from_program.value(QStringLiteral("state")).toObject().value(QStringLiteral("nb_trames_TLM")).toInt(), 120);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Journal::name_base(vcl::DateToStr()) + ".1")))
      << "a replay writes no journal";
}

// With the link open, "Rejoue" asks before it resets the live displays; the
// command line's --replay answers Yes, and nothing is said on standard error.
TEST_F(StationE2eTest, ReplayFromTheCommandLineWithTheLinkOpenAnswersYes) {
  const char* root = std::getenv("VORN_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::string flight = std::string(root) + "/tests/data/flight_short.1";
  write_file("Equation.txt", read_file(std::string(root) + "/tests/data/Equation.txt"));
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(point_link_to(pty.slave_path()));
  // Must be there before the program starts, as --open-link opens the port with no chance to
  // change the settings.
  write_file("RS232.cfg", "1\r\n115200\r\nN\r\n8\r\n1\r\n");
  const std::string out = path("open_replay.json");
  const ProgramRun r = run_station({QStringLiteral("--open-link"), QStringLiteral("--replay"), QString::fromStdString(flight),
                                    QStringLiteral("--dump"), QString::fromStdString(out), QStringLiteral("--quit-after"),
                                    QStringLiteral("0")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // A dialog's text would appear on standard error after "message:", so its absence shows that the
  // question was answered without being printed.
  EXPECT_EQ(r.err.indexOf("message:"), -1) << r.err.toStdString();
  const QJsonObject dump = read_dump(out);
  const QJsonArray status = dump.value(QStringLiteral("status")).toArray();
  // The replay leaves the link open: panel 1 still gives the port's state while panel 3 names the
  // replayed file.
  EXPECT_EQ(status.at(1).toString(), QStringLiteral("ouvert"));
  EXPECT_EQ(status.at(3).toString().toStdString(), "rejoue fichier :" + flight);
  EXPECT_EQ(dump.value(QStringLiteral("state")).toObject().value(QStringLiteral("nb_trames_TLM")).toInt(), 120);
  EXPECT_EQ(read_file(Journal::name_base(vcl::DateToStr()) + ".1"), kHeader) << "the replay is not journalled";
}

// Lines the radio sends while a long replay runs reach the journal at once,
// and the memo and the decoders only after the replay's last line.
TEST_F(StationE2eTest, LinesOnTheLinkDuringAReplayAreJournalledAtOnceAndShownAfterIt) {
  const char* root = std::getenv("VORN_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::string sample = read_file(std::string(root) + "/tests/data/flight_short.1");
  // Skips the header, so that the copies appended below add records only and the big file keeps a
  // single header, at its start.
  const std::size_t first_record = sample.find("\r\n") + 2;
  std::string big = sample;
  // With the sample itself this makes 151 copies of 120 frames, 18120 in all, long enough for the
  // live lines to arrive in the middle.
  for (int i = 0; i < 150; ++i) big += sample.substr(first_record);
  write_file("big.1", big);
  // The search starts at size - 3 to pass over the CR LF that ends the file and find the one
  // before the last record. In "a\r\nbc\r\n", 7 bytes long, it starts at 4, finds 1 and takes
  // "bc\r\n" from 3.
  const std::string last_replayed = big.substr(big.rfind("\r\n", big.size() - 3) + 2, std::string::npos);

  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(point_link_to(pty.slave_path()));
  write_file("RS232.cfg", "1\r\n115200\r\nN\r\n8\r\n1\r\n");
  TForm1& f = window();
  click(f.Button_ouverture_port_serie);
  const std::string journal = f.etat.nom_fichier_TLM;
  // The header alone shows that the journal is open and empty before the replay, so whatever is
  // found in it later came over the link.
  ASSERT_EQ(read_file(journal), kHeader);
  const std::string frame = "{{A1 895  D38  D0E  83E  334  293  6EE  C45 OK";

  f.tranche_rejoue = std::chrono::milliseconds(0);
  bool written = false, journalled_during = false, shown_during = false;
  QTimer watch;
  // With an interval of 0 the timer fires whenever the event loop turns, which lets the test look
  // at the window from inside the click that runs the replay.
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Turns outside the replay are ignored, so both flags speak only of what happened while it was
    // running.
    if (!f.rejoue_en_cours()) return;
    // At 200 frames the replay is past its first copy and has nearly 18000 frames to go. Once the
    // write has succeeded, written keeps later turns from sending the lines again.
    if (!written && f.etat.nb_trames_TLM >= 200) written = pty.write_all("live one\r" + frame + "\r");
    // The frame is the second line sent, so finding it complete, between the stamp's space and CR
    // LF, means that "live one" had been received before it.
    if (written && read_file(journal).find(" " + frame + "\r\n") != std::string::npos) journalled_during = true;
    // Once set, the flag stays set, so a row that showed for a single turn during the replay would
    // still fail the test.
    for (const std::string& row : f.Memo_RX->Lines()) shown_during = shown_during || row == "live one";
  });
  watch.start();
  // Starting a replay with the link open asks a question first; this is the Yes, and the next line
  // answers the file dialog that follows.
  dialogs_->question_answers = {true};
  dialogs_->file_answers.push_back({true, path("big.1")});
  click(f.Button_start);
  // The click returns only when the replay is over; from here on the checks see the final state,
  // and the timer has no more to report.
  watch.stop();
  ASSERT_TRUE(written);
  EXPECT_TRUE(journalled_during) << "the replay ended before the lines were journalled";
  EXPECT_FALSE(shown_during);
  EXPECT_EQ(without_time_digits(read_file(journal)),
            std::string(kHeader) + "hh:hh:hh live one\r\nhh:hh:hh " + frame + "\r\n");
  EXPECT_EQ(f.etat.trame, frame);
  // 151 * 120 + 1 = 18121: the live frame was held back, not lost, and was counted once.
  EXPECT_EQ(f.etat.nb_trames_TLM, 151 * 120 + 1) << "the replay's frames, then the live one";
  const std::vector<std::string> rows = f.Memo_RX->Lines();
  // Stops the test before rows.end() - 4 could point in front of the first row.
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(rows.end() - 4, rows.end()),
            (std::vector<std::string>{last_replayed.substr(0, last_replayed.size() - 2), "live one", frame, ""}));
}

TEST_F(StationE2eTest, OpenLinkFromTheCommandLine) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(point_link_to(pty.slave_path()));
  write_file("RS232.cfg", "1\r\n115200\r\nN\r\n8\r\n1\r\n");
  const std::string out = path("link.json");
  QProcess p;
  p.setWorkingDirectory(QDir::currentPath());
  p.start(kStation, {QStringLiteral("--open-link"), QStringLiteral("--dump"), QString::fromStdString(out),
                     QStringLiteral("--quit-after"), QStringLiteral("3600000")});  // ended by SIGTERM
  ASSERT_TRUE(p.waitForStarted(kHangMs));
  const std::string journal = Journal::name_base(vcl::DateToStr()) + ".1";
  // Nothing is written until the program has the slave side open and, on the next line, the header
  // is in its journal; a failure then tells which of the two steps was missed.
  ASSERT_TRUE(pty.wait_until_opened(kHangMs)) << "the link was not opened";
  ASSERT_TRUE(run_until([&] { return read_file(journal) == kHeader; }, kHangMs)) << "no journal";
  ASSERT_TRUE(pty.write_all("{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\r\nsecond\r"));
  // The last line sent has to be in the journal before the program is told to end, or the dump
  // could be taken too early to show it.
  ASSERT_TRUE(run_until([&] { return read_file(journal).find(" second\r\n") != std::string::npos; }, kHangMs));
  // SIGTERM has to lead to an orderly end: the exit code is 0 and the dump, read only after the
  // process has finished, is still written.
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(kHangMs));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QJsonObject dump = read_dump(out);
  const QJsonArray status = dump.value(QStringLiteral("status")).toArray();
  EXPECT_EQ(status.at(1).toString(), QStringLiteral("ouvert"));
  EXPECT_EQ(status.at(3).toString().toStdString(), " fichier d'enregistrement: " + journal);
  EXPECT_EQ(dump.value(QStringLiteral("memos")).toObject().value(QStringLiteral("Memo_RX")).toArray(),
            (QJsonArray{QStringLiteral("{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK"), QStringLiteral("second"),
                        QStringLiteral("")}));
  EXPECT_EQ(dump.value(QStringLiteral("state")).toObject().value(QStringLiteral("nb_trames_TLM")).toInt(), 1);
  EXPECT_EQ(without_time_digits(read_file(journal)),
            std::string(kHeader) + "hh:hh:hh {{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\r\nhh:hh:hh second\r\n");
}

TEST_F(StationE2eTest, PasswordHashLineGoesIntoTheSettingsFile) {
  // The password goes in through standard input, ended by a newline, and comes back only as a
  // hash; the checks below make sure neither output stream repeats it.
  const ProgramRun r = run_station({QStringLiteral("--password-hash")}, "nouveau secret\n");
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const std::string line = r.out.toStdString();
  // rfind() from position 0 can match only at the start, so this tests that the output begins with
  // the settings key and an Argon2id hash.
  ASSERT_EQ(line.rfind("mot_de_passe_commandes=\"$argon2id$", 0), 0u) << line;
  EXPECT_EQ(line.find("nouveau"), std::string::npos);
  EXPECT_EQ(r.err.indexOf("nouveau"), -1);
  // The hash line goes before [ports], because in an INI file a key after a section's heading
  // belongs to that section. The window is built after this write and so reads the new file.
  write_file(settings_, line + "[ports]\nCOM1=" + link_ + "\n");

  TForm1& f = window();
  QTest::keyClicks(f.Edit1->edit(), QStringLiteral("MELQ4"));
  click(f.Button9);
  EXPECT_EQ(f.Label8->Caption(), "recommencer") << "the settings file's hash replaces the shipped one";
  // Edit1 is not cleared by the test: keyClicks() adds to what the field holds, so this relies on
  // the refused attempt having emptied it.
  QTest::keyClicks(f.Edit1->edit(), QStringLiteral("nouveau secret"));
  click(f.Button9);
  EXPECT_EQ(f.Label8->Caption(), "Mot de passe OK");

  // A lone newline is an empty password: the exit code is 2 and standard output stays empty, so no
  // line is given that could be pasted into the settings.
  const ProgramRun empty = run_station({QStringLiteral("--password-hash")}, "\n");
  EXPECT_EQ(empty.code, 2) << "an empty password is refused";
  EXPECT_TRUE(empty.out.isEmpty());
}

}  // namespace
}  // namespace vorn
