// Two station programs in a receiving network, on a real Mosquitto broker:
// each hears the same simulated flight on its own pseudo-terminal, each misses
// a different third of the lines, and each ends with a merged journal that
// holds every line of the flight exactly once; replayed in the order of its
// time stamps, that journal gives the counters of a replay of the whole
// flight. The same with the broker away for 20 s in the middle (the lines
// wait on disk), with one station on each of two bridged brokers, and with
// TLS, a password per station and the access rule that lets a station write
// only its own topics.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "network/net_line.h"
#include "network/queue_file_scan.h"
#include "tests/e2e/faults/station_harness.h"
#include "tests/e2e/network/broker.h"
#include "tests/support/json_difference.h"
#include "tests/support/station_process.h"

namespace {

using faults::Clock;
using faults::ms_since;
using faults::Pty;
using faults::Station;
using faults::StationDir;
using faults::wait_until;
using vorn::testing::Broker;
using vorn::testing::read_file;

constexpr const char* kFlight = "essai16";
constexpr std::size_t kFlightLines = 480;  // four minutes of flight: a GGA and a frame each second, APRS every 30 s
// The bound of every wait for a station, a broker or a line: only a hang
// reaches it.
constexpr int kHangMs = 180000;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The flight vorn-sim sends, cut into lines as the station cuts them.
std::vector<std::string> simulated_flight(const std::string& dir) {
  const std::string path = dir + "/flight.txt";
  QProcess sim;
  sim.start(QStringLiteral(VORN_SIM_BINARY),
            {QStringLiteral("--speed"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("16"),
             QStringLiteral("--utc"), QStringLiteral("101500"), QStringLiteral("--lines"),
             QString::number(kFlightLines), q(path)});
  if (!sim.waitForFinished(60000) || sim.exitCode() != 0) return {};
  std::vector<std::string> lines;
  std::string line;
  for (char c : read_file(path)) {
    if (c == '\r') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\n') {
      line += c;
    }
  }
  return lines;
}

// Who hears line i: the first station misses every third line from the
// first, the second every third from the second; both hear the rest.
bool first_hears(std::size_t i) { return i % 3 != 0; }
bool second_hears(std::size_t i) { return i % 3 != 1; }

std::string run(const std::string& cmd, int& status) {
  std::string out;
  std::FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  status = ::pclose(p);
  return out;
}

// The "state" counters of a replay of `journal` by the station program, the
// journal's name left out.
QJsonObject replay_state(const std::string& journal) {
  QTemporaryDir dir;
  QFile::copy(QStringLiteral(VORN_TEST_SOURCE_DIR "/tests/data/Equation.txt"), dir.filePath(QStringLiteral("Equation.txt")));
  {
    std::ofstream out(dir.filePath(QStringLiteral("rejeu.txt")).toStdString(), std::ios::binary);
    out << journal;
  }
  QProcess p;
  p.setProcessEnvironment(vorn::testing::station_environment(dir.path()));
  p.setWorkingDirectory(dir.path());
  p.start(QStringLiteral(VORN_STATION_BINARY), {QStringLiteral("--replay"), QStringLiteral("rejeu.txt"),
                                                QStringLiteral("--dump"), QStringLiteral("rejeu.json"),
                                                QStringLiteral("--quit-after"), QStringLiteral("0")});
  if (!p.waitForFinished(60000)) return {};
  QJsonObject state = vorn::testing::read_dump(dir.filePath(QStringLiteral("rejeu.json")).toStdString())
                          [QStringLiteral("state")].toObject();
  state.remove(QStringLiteral("nom_fichier_TLM"));
  return state;
}

std::string json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

std::string journal_text(const std::vector<std::pair<std::string, std::string>>& records) {
  std::string out = "Fichier de telemesure\r\n";
  for (const auto& [time, line] : records) out += time + " " + line + "\r\n";
  return out;
}

// The merged journal's records in the order of their time stamps, the fixes
// in the order of the time each one carries (the other lines keep their
// place): the distance travelled depends on the order of the fixes, and the
// stamps count whole seconds, which hold two fixes of this flight at full
// speed, and a line that the network brings may reach a station a second
// or more after that station's own next line when the machine is loaded.
std::vector<std::pair<std::string, std::string>> sorted_by_time(const faults::Journal& j) {
  std::vector<std::pair<std::string, std::string>> r;
  for (std::size_t i = 0; i < j.lines.size(); ++i) r.emplace_back(j.times[i], j.lines[i]);
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto is_fix = [](const std::string& l) { return l.rfind("$GPGGA,", 0) == 0; };
  std::vector<std::size_t> at;
  std::vector<std::string> fixes;
  for (std::size_t i = 0; i < r.size(); ++i)
    if (is_fix(r[i].second)) {
      at.push_back(i);
      fixes.push_back(r[i].second);
    }
  // The flight's fixes, within one day: their times order them.
  std::stable_sort(fixes.begin(), fixes.end(), [](const std::string& a, const std::string& b) {
    return a.substr(7, a.find(',', 7) - 7) < b.substr(7, b.find(',', 7) - 7);
  });
  for (std::size_t k = 0; k < at.size(); ++k) r[at[k]].second = fixes[k];
  return r;
}

// What one multiset of lines has that the other has not, a few of each.
std::string difference(std::vector<std::string> have, std::vector<std::string> want) {
  std::sort(have.begin(), have.end());
  std::sort(want.begin(), want.end());
  std::vector<std::string> extra, missing;
  std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(extra));
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
  if (extra.empty() && missing.empty()) return "";
  std::ostringstream out;
  out << extra.size() << " more than once or not of the flight, " << missing.size() << " missing";
  for (std::size_t i = 0; i < std::min<std::size_t>(3, extra.size()); ++i) out << "\n  extra: " << extra[i];
  for (std::size_t i = 0; i < std::min<std::size_t>(3, missing.size()); ++i) out << "\n  missing: " << missing[i];
  return out.str();
}

// How the test reaches the brokers.
struct Network {
  std::string settings_a, settings_b;  // the [network] keys of each station
  Broker* broker_a = nullptr;          // where each station connects (log, connection)
  Broker* broker_b = nullptr;
};

class StationNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    flight_ = simulated_flight(tmp_.path().toStdString());
    ASSERT_EQ(flight_.size(), kFlightLines);
    ASSERT_TRUE(a_pty_.ok() && b_pty_.ok());
  }
  std::string path(const std::string& name) const { return tmp_.path().toStdString() + "/" + name; }

  static void write_settings(const StationDir& d, const Pty& pty, const std::string& network) {
    std::ofstream(d.file("vorn-station.ini"), std::ios::binary | std::ios::trunc)
        << "[ports]\nCOM1=" << pty.slave_path() << "\n[network]\nflight=" << kFlight << "\n" << network;
    QFile::copy(QStringLiteral(VORN_TEST_SOURCE_DIR "/tests/data/Equation.txt"), q(d.file("Equation.txt")));
  }
  // The station's subscription to the flight's topics is in the broker's log.
  static bool subscribed(const Broker& b, const std::string& station) {
    return read_file(b.log()).find(std::string(": vorn-") + kFlight + "-" + station + " 1 vorn/") != std::string::npos;
  }

  // Starts both stations, waits until both are subscribed on the network,
  // and feeds the flight at its pace over about `feed_ms` (the pace only
  // spreads the journals' time stamps: nothing waits on it);
  // `before_line(i)` runs before line i is written. Then waits until both
  // merged journals hold a line for every line sent, and ends both stations.
  // Nothing here depends on the machine's speed: every wait is for an event,
  // with a bound that only a hang reaches.
  void fly(const Network& net, int feed_ms, const std::function<void(std::size_t)>& before_line = {},
           std::size_t more_lines = 0) {
    write_settings(a_dir_, a_pty_, net.settings_a);
    write_settings(b_dir_, b_pty_, net.settings_b);
    a_ = std::make_unique<Station>(a_dir_);
    b_ = std::make_unique<Station>(b_dir_);
    ASSERT_TRUE(a_->start());
    ASSERT_TRUE(b_->start());
    ASSERT_TRUE(a_pty_.wait_until_opened(kHangMs) && b_pty_.wait_until_opened(kHangMs));
    // Each station's first message waits a while after its connection, and
    // the other's subscription comes right after its own: once both are
    // subscribed, every line sent reaches the other's session.
    ASSERT_TRUE(wait_until([&] { return subscribed(*net.broker_a, "colline") && subscribed(*net.broker_b, "voiture"); },
                           kHangMs, 20))
        << read_file(net.broker_a->log()) << read_file(net.broker_b->log()) << a_->stderr_text() << b_->stderr_text();

    const auto start = Clock::now();
    for (std::size_t i = 0; i < flight_.size(); ++i) {
      const double due = double(feed_ms) * double(i) / double(flight_.size());
      const double early = due - ms_since(start);
      if (early > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(early));
      if (before_line) before_line(i);
      if (::testing::Test::HasFatalFailure()) return;
      const std::string bytes = flight_[i] + "\r";
      ASSERT_TRUE(!first_hears(i) || a_pty_.write_all(bytes));
      ASSERT_TRUE(!second_hears(i) || b_pty_.write_all(bytes));
    }
    a_merged_ = merged_path(a_dir_);
    b_merged_ = merged_path(b_dir_);
    faults::JournalFollower fa(a_merged_), fb(b_merged_);
    const std::size_t want = flight_.size() + more_lines;
    const bool all = wait_until([&] { return fa.records() >= want && fb.records() >= want; }, kHangMs, 50);
    // Ended either way: check_merged tells what is missing.
    EXPECT_TRUE(all) << "the merged journals hold " << fa.records() << " and " << fb.records() << " of " << want
                     << " lines after " << kHangMs / 1000 << " s";
    EXPECT_TRUE(a_->stop(kHangMs) && b_->stop(kHangMs));
  }
  static std::string merged_path(const StationDir& d) {
    for (const std::string& j : d.journals())
      if (j.size() > 7 && j.substr(j.size() - 7) == ".merged") return d.file(j);
    return d.file("(no merged journal)");
  }

  // Both stations end by themselves; each merged journal holds every line of
  // the flight (and `more`) once; replayed in time order it gives the
  // counters of the whole flight; the page Vol shows each station's share.
  void check_merged(const std::vector<std::string>& more = {}) {
    ASSERT_TRUE(a_->wait_finished(kHangMs) && b_->wait_finished(kHangMs));
    EXPECT_EQ(a_->exit_code(), 0);
    EXPECT_EQ(b_->exit_code(), 0);
    for (Station* s : {a_.get(), b_.get()}) EXPECT_EQ(s->messages_with(""), std::vector<std::string>{}) << s->stderr_text();

    std::vector<std::string> want = flight_;
    want.insert(want.end(), more.begin(), more.end());
    const QJsonObject whole = replay_state(journal_text([&] {
      std::vector<std::pair<std::string, std::string>> r;
      for (const std::string& l : flight_) r.emplace_back("10:15:00", l);
      return r;
    }()));
    ASSERT_GT(whole[QStringLiteral("nb_trames_GPGGA_valides")].toInt(), 200);
    ASSERT_GT(whole[QStringLiteral("nb_trames_APRS")].toInt(), 5);

    long only_a = 0, only_b = 0;
    for (std::size_t i = 0; i < flight_.size(); ++i) {
      only_a += first_hears(i) && !second_hears(i);
      only_b += second_hears(i) && !first_hears(i);
    }
    const long total = long(want.size());
    struct Side {
      const char* name;
      Station* station;
      std::string merged;
    };
    const std::string share_a = " (" + std::to_string(only_a) + "/" + std::to_string(total) + ")";
    const std::string share_b = " (" + std::to_string(only_b) + "/" + std::to_string(total) + ")";
    for (const Side& s : {Side{"colline", a_.get(), a_merged_}, Side{"voiture", b_.get(), b_merged_}}) {
      SCOPED_TRACE(s.name);
      const faults::Journal j = faults::parse_journal(read_file(s.merged));
      ASSERT_EQ(j.problem, "") << s.merged;
      EXPECT_EQ(difference(j.lines, want), "");
      EXPECT_EQ(json(replay_state(journal_text(sorted_by_time(j)))), json(whole));

      // The page Vol: each station's share of the frames only it heard.
      const QJsonArray rows =
          s.station->dump()[QStringLiteral("memos")].toObject()[QStringLiteral("Memo_vol_stations")].toArray();
      std::string shown;
      for (const QJsonValue& r : rows) shown += r.toString().toStdString() + "\n";
      const bool a_here = std::string(s.name) == "colline";
      const std::string row_a = (a_here ? "colline (ici)" : "colline");
      const std::string row_b = (a_here ? "voiture" : "voiture (ici)");
      EXPECT_NE(shown.find(row_a + ": il y a "), std::string::npos) << shown;
      EXPECT_NE(shown.find(row_b + ": il y a "), std::string::npos) << shown;
      EXPECT_NE(shown.find(share_a + "\n"), std::string::npos) << shown;
      EXPECT_NE(shown.find(share_b + "\n"), std::string::npos) << shown;
    }
  }

  QTemporaryDir tmp_;
  std::vector<std::string> flight_;
  StationDir a_dir_, b_dir_;
  Pty a_pty_, b_pty_;
  std::unique_ptr<Station> a_, b_;
  std::string a_merged_, b_merged_;
};

std::string plain(const Broker& b, const std::string& station) {
  return "broker=127.0.0.1:" + std::to_string(b.port()) + "\nstation=" + station + "\n";
}

// Where a station stands, as its settings say: after its [network] keys.
std::string standing(double latitude, double longitude) {
  return "[station]\nsource=fixe\nlatitude=" + std::to_string(latitude) + "\nlongitude=" + std::to_string(longitude) +
         "\naltitude=300\n";
}

// Each station's position, as the other's page "Vol" lists it and its map
// draws it: the name, where it stands, and an age.
void check_sees(Station& s, const char* other, double latitude, double longitude) {
  SCOPED_TRACE(std::string("seen from the other station: ") + other);
  const QJsonObject d = s.dump();
  for (const QJsonValue& list : {d[QStringLiteral("vol")].toObject()[QStringLiteral("voitures")],
                                 d[QStringLiteral("cartes")].toObject()[QStringLiteral("Carte")].toObject()
                                     [QStringLiteral("voitures")]}) {
    ASSERT_TRUE(list.isArray()) << json(d[QStringLiteral("vol")].toObject());
    ASSERT_EQ(list.toArray().size(), 1) << QJsonDocument(list.toArray()).toJson().toStdString();
    const QJsonObject car = list.toArray()[0].toObject();
    EXPECT_EQ(car[QStringLiteral("station")].toString().toStdString(), other);
    EXPECT_NEAR(car[QStringLiteral("latitude")].toDouble(), latitude, 1e-6);
    EXPECT_NEAR(car[QStringLiteral("longitude")].toDouble(), longitude, 1e-6);
    // Its age on this station's clock: the stations share the machine's.
    EXPECT_TRUE(car[QStringLiteral("age_s")].isDouble());
    EXPECT_GE(car[QStringLiteral("age_s")].toDouble(), 0.0);
    EXPECT_LT(car[QStringLiteral("age_s")].toDouble(), kHangMs / 1000.0);
  }
  const QJsonArray rows = d[QStringLiteral("memos")].toObject()[QStringLiteral("Memo_vol_stations")].toArray();
  EXPECT_FALSE(rows.isEmpty());
}

// The lines of both stations merge; each station also tells where it stands
// (its [station] position), and each one's page and map show the other.
TEST_F(StationNetwork, BothMergedJournalsHoldTheWholeFlightOnce) {
  Broker broker(tmp_.path().toStdString());
  ASSERT_TRUE(broker.start());
  fly({plain(broker, "colline") + standing(45.7, 4.78), plain(broker, "voiture") + standing(45.8125, 4.9375), &broker,
       &broker},
      8000);
  check_merged();
  check_sees(*a_, "voiture", 45.8125, 4.9375);
  check_sees(*b_, "colline", 45.7, 4.78);
}

// The broker keeps its sessions on disk, as a team's broker should: what it
// had taken for a station and not yet delivered survives its restart.
TEST_F(StationNetwork, TheBrokerAwayFor20SecondsLosesNothingAndDoublesNothing) {
  Broker broker(tmp_.path().toStdString(),
                "persistence true\npersistence_location " + tmp_.path().toStdString() + "/\n");
  ASSERT_TRUE(broker.start());
  const std::string queue = a_dir_.file(std::string("vorn-net_") + kFlight + "@colline.queue");
  // The broker goes after a sixth of the flight and comes back after five
  // sixths: 20 s of its 30 s at the flight's pace.
  const std::size_t away = flight_.size() / 6, back = flight_.size() * 5 / 6;
  std::size_t heard_away = 0;
  for (std::size_t i = away; i < back; ++i) heard_away += first_hears(i);
  // What the station could not send meanwhile waits in its queue file: the
  // messages after the last acknowledgement.
  auto waiting_on_disk = [&] {
    vorn::network::QueueFileScan scan(SIZE_MAX);
    scan.feed(read_file(queue));
    return std::size_t(std::count_if(scan.waiting().begin(), scan.waiting().end(),
                                     [](const auto& m) { return m.kind == vorn::network::TopicKind::Lines; }));
  };
  fly({plain(broker, "colline"), plain(broker, "voiture"), &broker, &broker}, 30000, [&](std::size_t i) {
    if (i == away) broker.stop();
    if (i == back) {
      ASSERT_TRUE(wait_until([&] { return waiting_on_disk() >= heard_away; }, kHangMs, 50))
          << waiting_on_disk() << " lines wait on disk, of the " << heard_away << " heard while the broker was away";
      ASSERT_TRUE(broker.start());
    }
  });
  check_merged();
}

TEST_F(StationNetwork, OneStationOnEachOfTwoBridgedBrokers) {
  Broker field(tmp_.path().toStdString());
  ASSERT_TRUE(field.start());
  Broker cloud(tmp_.path().toStdString(), "connection vers-terrain\naddress 127.0.0.1:" + std::to_string(field.port()) +
                                              "\nremote_clientid vorn-pont\ntopic vorn/# both 1\n");
  ASSERT_TRUE(cloud.start());
  ASSERT_TRUE(wait_until([&] { return read_file(field.log()).find(": vorn-pont 1 vorn/#") != std::string::npos; },
                         kHangMs, 20))
      << read_file(field.log()) << read_file(cloud.log());
  fly({plain(field, "colline"), plain(cloud, "voiture"), &field, &cloud}, 8000);
  check_merged();
}

// Certificates, a password file and an access list of the test's own; a
// third client with its own good credentials publishes as each station, and
// under its own name.
TEST_F(StationNetwork, WithTlsPasswordsAndTheRuleThatAStationWritesOnlyItsOwnTopics) {
  const std::string d = tmp_.path().toStdString();
  int st = -1;
  const std::string made = run(
      "cd '" + d + "' && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=vorn-ca -keyout ca.key -out ca.crt"
      " && openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr"
      " && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext"
      " && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext"
      " -out server.crt && touch passwd && chmod 600 passwd"
      " && mosquitto_passwd -b passwd colline mdp-colline && mosquitto_passwd -b passwd voiture mdp-voiture"
      " && mosquitto_passwd -b passwd intrus mdp-intrus",
      st);
  ASSERT_EQ(st, 0) << made;
  std::ofstream(d + "/acl") << "pattern write vorn/+/%u/#\npattern read vorn/" << kFlight << "/#\n";
  Broker broker(d, "allow_anonymous false\ncafile " + d + "/ca.crt\ncertfile " + d + "/server.crt\nkeyfile " + d +
                       "/server.key\npassword_file " + d + "/passwd\nacl_file " + d + "/acl\n");
  ASSERT_TRUE(broker.start()) << read_file(broker.log());
  auto settings = [&](const std::string& station) {
    return "broker=127.0.0.1:" + std::to_string(broker.port()) + "\nstation=" + station + "\ntls=on\nca_file=" + d +
           "/ca.crt\nuser=" + station + "\npassword=mdp-" + station + "\n";
  };

  // One line under the intruder's own name, which both stations merge, and
  // one claiming each station, which the broker drops.
  auto line_of = [](const std::string& station, const std::string& bytes) {
    vorn::network::NetLine l;
    l.station = station;
    l.session = "0123456789abcdef";
    l.sequence = 1;
    l.utc_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    l.journal_time = "10:15:00";
    l.bytes = bytes;
    return l;
  };
  const std::string own = "essai du reseau par intrus";
  bool published = false;
  std::string pub_errors;
  auto intrude = [&](std::size_t line) {
    if (published || line < flight_.size() / 2) return;
    published = true;
    const std::pair<std::string, std::string> messages[] = {
        {"intrus", own}, {"colline", "se fait passer pour colline"}, {"voiture", "se fait passer pour voiture"}};
    for (const auto& [station, bytes] : messages) {
      std::ofstream(d + "/message") << vorn::network::encode_net_line(line_of(station, bytes));
      int status = -1;
      const std::string out = run("mosquitto_pub -h 127.0.0.1 -p " + std::to_string(broker.port()) + " --cafile '" +
                                      d + "/ca.crt' -u intrus -P mdp-intrus -q 1 -t vorn/" + kFlight + "/" + station +
                                      "/lines -f '" + d + "/message'",
                                  status);
      if (status != 0) pub_errors += station + ": " + out;
    }
  };
  fly({settings("colline"), settings("voiture"), &broker, &broker}, 8000, intrude, 1);
  EXPECT_TRUE(published);
  EXPECT_EQ(pub_errors, "");
  // The broker's log tells the connections were made with the stations' names.
  EXPECT_NE(read_file(broker.log()).find("u'colline'"), std::string::npos) << read_file(broker.log());
  // Neither station holds what was published as another; both hold the intruder's own line.
  check_merged({own});
}

}  // namespace
