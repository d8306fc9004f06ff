// A long replay gives the event loop a turn now and then: its progress shows
// in status panel 4, Escape or closing the window cancels it, a second replay
// or a new connection is refused meanwhile, and lines received on the open
// link are journalled at once and decoded after it, in order. "Rejoue" asks
// first while the link is open.
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <regex>

#include "downlink_lines.h"
#include "link_session.h"
#include "platform/comport/comm_port_driver.h"
#include "text/ansi.h"
#include "text/text_file.h"
#include "platform/vcl/widgets/regional.h"

namespace vorn::testing {
namespace {

using namespace std::chrono_literals;

const std::string kQuestion =
    vcl::ansi(u8"Le port série est ouvert: rejouer un fichier efface les affichages en cours. Continuer ?");

// A telemetry frame whose first raw value is n (three hex digits).
std::string frame(int n) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%03X", n & 0xFFF);
  return telemetry_frame({hex, "CEE", "D53", "8D3", "390", "261", "65C", "BD9"});
}

class ReplayProgressTest : public LinkedStationTest {
 protected:
  // The records of the sample flight `copies` times over, after one header:
  // telemetry frames, fixes and APRS reports, long enough to take many slices.
  std::string big_flight(int copies = 60) {
    const std::string sample = read_file(source_path("tests/data/flight_short.1"));
    const std::size_t first_record = sample.find("\r\n") + 2;
    std::string file = sample.substr(0, first_record);
    for (int i = 0; i < copies; ++i) file += sample.substr(first_record);
    write_file("big.1", file);
    lines_ = {};
    for (std::size_t at = 0; at < file.size();) {
      const std::size_t end = file.find("\r\n", at);
      lines_.push_back(file.substr(at, end - at));
      at = end + 2;
    }
    return QDir::current().filePath(QStringLiteral("big.1")).toStdString();
  }

  // Runs `each` at every turn of the event loop that a replay gives.
  std::unique_ptr<QTimer> while_replaying(std::function<void(TForm1&)> each) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(0);
    QObject::connect(timer.get(), &QTimer::timeout, [this, each] {
      if (window && window->rejoue_en_cours()) each(*window);
    });
    timer->start();
    return timer;
  }

  void show_active(TForm1& f) {
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  }

  // N of "... (N lignes)" in status panel 4; -1 without it.
  long lines_in_panel4() {
    std::smatch m;
    const std::string text = form().StatusBar->Text(4);
    if (!std::regex_search(text, m, std::regex("\\((\\d+) lignes\\)"))) return -1;
    return std::stol(m[1]);
  }

  std::vector<std::string> lines_;  // the lines of the last big_flight
};

// How often a replay gives the event loop a turn: its slice length, on a
// clock the test owns.
struct SliceCase {
  const char* name;
  std::chrono::milliseconds slice;
  std::chrono::milliseconds tick;  // how far the clock moves at each reading
};

// The replay's end does not depend on how often it gave the event loop a
// turn: every slice length ends with the displays of a replay that never
// gave one. The slices follow the replay's clock, not the machine's speed.
TEST_F(ReplayProgressTest, ProgressShowsAndTheEndIsThatOfAnUninterruptedReplay) {
  const std::string file = big_flight();
  form().tranche_rejoue = 1h;
  replay(file);
  vcl::flush_all();
  const QJsonObject uninterrupted = comparable_dump(form());
  EXPECT_EQ(form().etat.nb_trames_TLM, 60 * 120);
  EXPECT_EQ(form().StatusBar->Text(4), "");

  const SliceCase cases[] = {
      {"a turn after every line", 0ms, 0ms},
      {"40 ms slices, 1 ms of work a reading", 40ms, 1ms},
      {"40 ms slices on a clock that stands still", 40ms, 0ms},
  };
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();  // the latitude and longitude charts keep their points over a replay
    TForm1& f = form();
    f.tranche_rejoue = c.slice;
    std::chrono::steady_clock::time_point now{};
    f.horloge_rejoue = [&now, tick = c.tick] { return now += tick; };
    std::vector<std::string> seen;
    bool buttons_off = true;
    auto watch = while_replaying([&](TForm1& w) {
      seen.push_back(w.StatusBar->Text(4));
      buttons_off = buttons_off && !w.Button_start->Enabled() && !w.Button_ouverture_port_serie->Enabled();
    });
    replay(file);
    watch.reset();
    vcl::flush_all();
    EXPECT_EQ(first_difference(comparable_dump(f), uninterrupted), "");
    EXPECT_EQ(f.StatusBar->Text(3), "rejoue fichier :" + file);
    EXPECT_EQ(f.StatusBar->Text(4), "") << "cleared at the end";
    EXPECT_TRUE(f.Button_start->Enabled());
    EXPECT_TRUE(f.Button_ouverture_port_serie->Enabled());
    EXPECT_TRUE(buttons_off);
    if (c.slice == 0ms) {
      ASSERT_EQ(seen.size(), lines_.size()) << "a turn after every line";
    } else if (c.tick == 0ms) {
      EXPECT_TRUE(seen.empty()) << "no slice ever ended";
    } else {
      // A reading a line, and one more to start each slice.
      EXPECT_GE(seen.size(), lines_.size() / 42);
      EXPECT_LE(seen.size(), lines_.size() / 40);
    }
    int last_percent = -1;
    long last_lines = 0;
    for (const std::string& text : seen) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(text, m, std::regex("rejoue: (\\d+) % \\((\\d+) lignes\\)"))) << text;
      const int percent = std::stoi(m[1]);
      const long lines = std::stol(m[2]);
      EXPECT_GE(percent, last_percent);
      EXPECT_GT(lines, last_lines) << text;
      EXPECT_LT(percent, 100);
      last_percent = percent;
      last_lines = lines;
    }
    if (c.slice == 0ms) {
      EXPECT_EQ(last_percent, 99) << "the share follows the bytes read";
    }
  }
}

TEST_F(ReplayProgressTest, EscapeCancelsPartwayAndTheLinesSoFarStay) {
  TForm1& f = form();
  show_active(f);
  const std::string file = big_flight();
  f.tranche_rejoue = 0ms;
  bool sent = false;
  auto escape = while_replaying([&](TForm1& w) {
    if (!sent && w.etat.nb_trames_TLM >= 500) {
      sent = true;
      QTest::keyClick(w.Memo_RX->widget(), Qt::Key_Escape);
    }
  });
  replay(file);
  escape.reset();
  ASSERT_TRUE(sent);
  const long n = lines_in_panel4();
  ASSERT_GT(n, 0) << f.StatusBar->Text(4);
  EXPECT_EQ(f.StatusBar->Text(4).rfind(vcl::ansi(u8"rejoue annulée: "), 0), 0u) << f.StatusBar->Text(4);
  EXPECT_LT(n, long(lines_.size()) / 2) << "stopped soon after Escape";
  EXPECT_GE(f.etat.nb_trames_TLM, 500);
  EXPECT_LT(f.etat.nb_trames_TLM, 60 * 120);
  EXPECT_EQ(f.Memo_RX->Lines().back(), lines_[std::size_t(n - 1)]) << "the memo ends with the last line replayed";
  EXPECT_EQ(f.Label1->Caption(), "nb ligne Memo RX:" + std::to_string(f.Memo_RX->Count() - 1));
  EXPECT_EQ(f.etat.flag_TLM + f.etat.flag_GPGGA + f.etat.flag_APRS, 0);
  EXPECT_TRUE(f.Button_start->Enabled());

  // Escape outside a replay cancels nothing: the next replay runs to its end.
  QTest::keyClick(f.Memo_RX->widget(), Qt::Key_Escape);
  replay(file);
  EXPECT_EQ(f.etat.nb_trames_TLM, 60 * 120);
  EXPECT_EQ(f.StatusBar->Text(4), "");
}

TEST_F(ReplayProgressTest, ClosingTheWindowDuringAReplayStopsIt) {
  TForm1& f = form();
  show_active(f);
  const std::string file = big_flight();
  f.tranche_rejoue = 0ms;
  auto closer = while_replaying([](TForm1& w) {
    if (w.etat.nb_trames_TLM >= 200 && w.isVisible()) w.close();
  });
  replay(file);
  closer.reset();
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(f.rejoue_en_cours());
  EXPECT_LT(f.etat.nb_trames_TLM, 60 * 120);
  EXPECT_EQ(f.StatusBar->Text(4).rfind(vcl::ansi(u8"rejoue annulée: "), 0), 0u) << f.StatusBar->Text(4);
}

// A line received during the replay is in the journal at once, with the
// time of its reception, and reaches trame, the memo and the decoders only
// after the replay's last line; a line split over two receive events, and
// the partial line left at the end, keep their bytes.
TEST_F(ReplayProgressTest, LinesReceivedDuringAReplayAreJournalledAtOnceAndDecodedAfterIt) {
  TForm1& f = open_link();
  const std::string file = big_flight(20);
  f.tranche_rejoue = 0ms;
  dialogs->question_answers = {true};
  replay(file);  // the replay alone, for reference
  EXPECT_EQ(dialogs->questions_seen, std::vector<std::string>{kQuestion});
  const int replay_tlm = f.etat.nb_trames_TLM;
  const int replay_gga = f.etat.nb_trames_GPGGA_valides;
  const std::size_t replay_points = f.series(1)->Count();
  const std::vector<std::string> replay_rows = f.Memo_RX->Lines();

  receive("before\r");
  const std::string journal_name = f.etat.nom_fichier_TLM;
  int step = 0;
  std::vector<std::string> journal_seen;
  auto feed = [&](std::string_view bytes) {
    line->feed(bytes);
    f.CommPortDriver->Poll();
  };
  auto live = while_replaying([&](TForm1& w) {
    if (step == 0 && w.etat.nb_trames_TLM >= 300) {
      feed("live 1\r" + frame(0x123) + "\rpar");
      journal_seen = record_lines(read_file(journal_name));
      EXPECT_NE(w.etat.trame, "live 1");
      EXPECT_EQ(w.etat.trame.find("{{A1 123"), std::string::npos);
      for (const std::string& row : w.Memo_RX->Lines()) EXPECT_NE(row, "live 1") << "shown before the replay's end";
      EXPECT_EQ(w.Label1->Caption().rfind("nb ligne Memo RX:", 0), 0u);
      ++step;
    } else if (step == 1 && w.etat.nb_trames_TLM >= 600) {
      feed("tial\rsuite");
      ++step;
    }
  });
  dialogs->question_answers = {true};
  replay(file);
  live.reset();
  ASSERT_EQ(step, 2) << "the replay ended before the lines arrived";
  EXPECT_EQ(journal_seen, (std::vector<std::string>{"before", "live 1", frame(0x123)})) << "journalled at once";

  const std::vector<JournalRecord> records = journal_records(read_file(journal_name));
  ASSERT_EQ(record_lines(read_file(journal_name)),
            (std::vector<std::string>{"before", "live 1", frame(0x123), "partial"}))
      << "each live line once, whole; no replayed line";
  EXPECT_EQ(f.etat.trame, "partial");
  EXPECT_EQ(f.etat.heure_trame, records.back().stamp) << "the time stamp of its reception";
  EXPECT_EQ(f.etat.nb_trames_TLM, replay_tlm + 1);
  EXPECT_EQ(f.etat.nb_trames_GPGGA_valides, replay_gga);
  EXPECT_EQ(f.series(1)->Count(), replay_points + 1);
  std::vector<std::string> rows = replay_rows;
  rows.insert(rows.end(), {"live 1", frame(0x123), "partial", "suite"});
  EXPECT_EQ(first_difference(f.Memo_RX->Lines(), rows), "");
  EXPECT_EQ(f.Label1->Caption(), "nb ligne Memo RX:" + std::to_string(rows.size()));
  receive(" fin\r");
  EXPECT_EQ(f.etat.trame, "suite fin") << "the partial line goes on after the replay";
}

// The lines waiting for the replay's end are bounded: past 20000 the oldest
// give way, the journal keeps them all, and panel 4 says how many were not
// shown. With a receiving network the merged stream's own queue fills as
// well: its merged journal keeps them, and panel 4 says that too.
class ReplayQueueFull : public ReplayProgressTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReplayQueueFull, TheNewestLinesAreKeptAndPanel4SaysHowManyWereNotShown) {
  const bool network = GetParam();
  if (network) write_file("vorn-station.ini", "[network]\nstation=ici\n");
  TForm1& f = open_link();
  ASSERT_EQ(f.reseau().fusion() != nullptr, network);
  const std::string file = big_flight(4);
  f.tranche_rejoue = 0ms;
  constexpr int kFed = 20000 + 7;
  std::string flood;
  for (int i = 0; i < kFed; ++i) flood += frame(i) + "\r";
  bool fed = false;
  auto live = while_replaying([&](TForm1& w) {
    if (fed || w.etat.nb_trames_TLM < 100) return;
    fed = true;
    line->feed(flood);
    w.CommPortDriver->Poll();
  });
  replay(file);
  live.reset();
  ASSERT_TRUE(fed);
  EXPECT_EQ(record_lines(read_file(f.etat.nom_fichier_TLM)).size(), std::size_t(kFed)) << "all journalled";
  EXPECT_EQ(f.etat.nb_trames_TLM, 4 * 120 + 20000) << "the newest 20000 decoded";
  EXPECT_EQ(f.etat.trame, frame(kFed - 1));
  std::string told = vcl::ansi(u8"rejoue terminée: 100 % (") + std::to_string(lines_.size()) +
                     vcl::ansi(u8" lignes) - 7 ligne(s) reçue(s) non affichée(s), voir le journal");
  if (network) {
    told += vcl::ansi(u8" - 7 ligne(s) du flux fusionné non décodée(s), voir le journal fusionné");
    EXPECT_EQ(record_lines(read_file(f.etat.nom_fichier_TLM + ".merged")).size(), std::size_t(kFed));
    EXPECT_EQ(f.flux_fusionne().etat.nb_trames_TLM, 4 * 120 + 20000);
  }
  EXPECT_EQ(f.StatusBar->Text(4), told);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReplayQueueFull, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithAMergedStream" : "Alone"; });

// While a replay runs, "Rejoue" and "Port serie" are disabled: a click, or a
// call of the handler from code, starts no replay inside it and no new
// connection (whose resets would land in the middle of it).
TEST_F(ReplayProgressTest, NoReplayInsideAReplayNorANewConnection) {
  TForm1& f = open_link();
  const std::string journal = f.etat.nom_fichier_TLM;
  const std::string file = big_flight(4);
  f.tranche_rejoue = 0ms;
  bool tried = false;
  auto again = while_replaying([&](TForm1& w) {
    if (tried || w.etat.nb_trames_TLM < 100) return;
    tried = true;
    EXPECT_FALSE(w.Button_start->Enabled());
    EXPECT_FALSE(w.Button_ouverture_port_serie->Enabled());
    QTest::mouseClick(w.Button_start->button(), Qt::LeftButton);
    QTest::mouseClick(w.Button_ouverture_port_serie->button(), Qt::LeftButton);
    w.Button_start->Click();
    w.Button_ouverture_port_serie->Click();
    w.start_click();
  });
  dialogs->file_answers.push_back({true, file});
  dialogs->file_answers.push_back({true, file});  // for a second replay, if one were started
  dialogs->question_answers = {true, true};
  f.Button_start->Click();
  again.reset();
  ASSERT_TRUE(tried);
  EXPECT_EQ(dialogs->file_requests_seen.size(), 1u);
  EXPECT_EQ(dialogs->questions_seen.size(), 1u);
  EXPECT_EQ(f.etat.nom_fichier_TLM, journal) << "no new connection";
  EXPECT_FALSE(vcl::file_exists(Journal::name_base(vcl::DateToStr()) + ".2"));
  EXPECT_EQ(f.etat.nb_trames_TLM, 4 * 120) << "the replay ran once, undisturbed";
  EXPECT_EQ(f.Memo_RX->Lines().back(), lines_.back());
  EXPECT_TRUE(f.Button_start->Enabled());
  EXPECT_TRUE(f.Button_ouverture_port_serie->Enabled());
}

// While the link is open, "Rejoue" asks before it resets anything: No leaves
// every display, counter and the partial line as they were; Yes replays as
// before. With the link closed nothing is asked.
TEST_F(ReplayProgressTest, RejoueAsksFirstWhileTheLinkIsOpen) {
  const std::string small = QDir::current().filePath(QStringLiteral("small.1")).toStdString();
  write_file("small.1", "Fichier de telemesure  x\r\n11:15:30 " + frame(0x456) + "\r\n11:15:31 " + Gga{}.sentence() +
                            "\r\n");
  {
    TForm1& f = form();
    replay(small);
    EXPECT_TRUE(dialogs->questions_seen.empty()) << "the link is closed";
    EXPECT_EQ(f.etat.nb_trames_TLM, 1);
  }
  window.reset();
  dialogs->file_requests_seen.clear();
  TForm1& f = open_link();
  receive(frame(0x111) + "\r" + Gga{.time = "101531.00"}.sentence() + "\r" + aprs_report() + "\rpart");
  vcl::flush_all();
  const QJsonObject before = comparable_dump(f);
  std::vector<std::string> panels;
  for (int i = 0; i < f.StatusBar->Count(); ++i) panels.push_back(f.StatusBar->Text(i));
  ASSERT_EQ(f.etat.nb_trames_TLM, 1);

  dialogs->question_answers = {false};
  dialogs->file_answers.push_back({true, small});
  f.Button_start->Click();
  EXPECT_EQ(dialogs->questions_seen, std::vector<std::string>{kQuestion});
  EXPECT_TRUE(dialogs->file_requests_seen.empty()) << "no file dialog after No";
  vcl::flush_all();
  EXPECT_EQ(first_difference(comparable_dump(f), before), "");
  for (int i = 0; i < f.StatusBar->Count(); ++i) EXPECT_EQ(f.StatusBar->Text(i), panels[std::size_t(i)]) << i;
  receive("ial\r");
  EXPECT_EQ(f.etat.trame, "partial") << "the working line is kept";

  dialogs->question_answers = {true};
  f.Button_start->Click();
  EXPECT_EQ(dialogs->questions_seen.size(), 2u);
  ASSERT_EQ(dialogs->file_requests_seen.size(), 1u);
  EXPECT_EQ(f.etat.nb_trames_TLM, 1);
  EXPECT_EQ(f.etat.nb_trames_APRS, 0);
  EXPECT_EQ(f.Memo_RX->Lines(), (std::vector<std::string>{"Fichier de telemesure  x", "11:15:30 " + frame(0x456),
                                                          "11:15:31 " + Gga{}.sentence()}));
  EXPECT_EQ(f.StatusBar->Text(3), "rejoue fichier :" + small);
}

}  // namespace
}  // namespace vorn::testing
