// A real direwolf, offline: a simulated flight turned into audio by
// gen_packets, decoded by direwolf, handed to the station over direwolf's
// KISS pseudo-terminal or its TCP port. The journal holds every frame
// direwolf decoded, and the displays equal those of a replay of the same
// lines; a restarted direwolf is found again through the configured path.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "direwolf_harness.h"
#include "tests/support/json_difference.h"

namespace kisstest {
namespace {

// Five lines ended by CR LF. The tests write them without QIODevice::Text, so the bytes reach the
// file unchanged.
constexpr const char* kRs232Cfg = "1\r\n9600\r\nN\r\n8\r\n1\r\n";

// A file that cannot be opened or parsed gives an empty object. Its counters then read as 0 and
// its strings as "", so a missing dump shows up in the callers' comparisons, not here.
QJsonObject read_json(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

// The state counters and decoded labels that differ between two dumps.
std::string dump_differences(const QJsonObject& live, const QJsonObject& replayed) {
  // The walk follows the live dump's keys: a state key absent from the replay counts as different,
  // a key found only in the replay is not reported. An empty live dump therefore gives "".
  std::string out;
  const QJsonObject ls = live[QStringLiteral("state")].toObject(), rs = replayed[QStringLiteral("state")].toObject();
  // The journal's name differs by design: the replay reads monitor.1.
  for (auto it = ls.begin(); it != ls.end(); ++it)
    if (it.key() != QStringLiteral("nom_fichier_TLM") && rs.value(it.key()) != it.value())
      out += "state " + it.key().toStdString() + "; ";
  const QJsonObject ll = live[QStringLiteral("labels")].toObject(), rl = replayed[QStringLiteral("labels")].toObject();
  // The page "Vol" adds the age of a live value ("1020 m (il y a 6 s)").
  static const QRegularExpression age(QStringLiteral(" \\(il y a \\d+ s\\)$"));
  // Only the live text loses its age suffix, so "1020 m (il y a 6 s)" is compared as "1020 m". A
  // label absent from the replay reads as "".
  for (auto it = ll.begin(); it != ll.end(); ++it)
    if (!vorn::testing::live_only_label(it.key()) && rl.value(it.key()).toString() != it.value().toString().remove(age))
      out += it.key().toStdString() + ": \"" + it.value().toString().toStdString() + "\" against \"" +
             rl.value(it.key()).toString().toStdString() + "\"; ";
  return out;
}

// Only for the failure message of the restart test: the path and at most the first 300 bytes.
std::string journal_head(const QString& p) {
  QFile f(p);
  if (!f.open(QIODevice::ReadOnly)) return "cannot read " + p.toStdString();
  return p.toStdString() + ": " + f.read(300).toStdString();
}

class DirewolfFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    lines_ = flight_lines(180);
    ASSERT_GT(lines_.size(), 300u);
    audio_ = audio_of(dir_.path(), lines_);
    ASSERT_GT(audio_.size(), 1000000);
  }
  // The station runs until the test ends it; an hour is a bound that only a
  // hang reaches (a message box goes to standard error under --quit-after).
  inline static const QString kAnHour = QStringLiteral("3600000");

  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  // The dump of --replay of `lines` in a folder of its own.
  QJsonObject replay_dump(const std::vector<std::string>& lines) {
    QTemporaryDir other;
    Station replay(other.path());
    write_journal(other.filePath(QStringLiteral("monitor.1")), lines);
    replay.start({QStringLiteral("--replay"), QStringLiteral("monitor.1"), QStringLiteral("--dump"),
                  QStringLiteral("replay.json"), QStringLiteral("--quit-after"), QStringLiteral("0")});
    QByteArray err;
    EXPECT_TRUE(replay.finish(kHangMs, err)) << err.constData();
    return read_json(other.filePath(QStringLiteral("replay.json")));
  }

  // Runs the station on the link of `ini` while direwolf decodes the flight;
  // `connected` tells when the station is listening.
  void check_flight(Direwolf& dw, Station& station, const std::function<bool()>& connected) {
    ASSERT_TRUE(connected()) << "the station did not connect: " << dw.log().constData();
    dw.feed(audio_);
    ASSERT_TRUE(dw.wait_for_end_of_audio(kHangMs)) << dw.decoded().size() << " frames";
    const QString journal_file = the_journal(dir_.path());
    ASSERT_FALSE(journal_file.isEmpty());
    EXPECT_TRUE(wait_for_journal(journal_file, dw.decoded().size()));
    QByteArray err;
    ASSERT_TRUE(station.stop(kHangMs, err)) << err.constData();
    EXPECT_FALSE(err.contains("message: ")) << err.constData();
    const std::vector<std::string> decoded = dw.decoded();
    EXPECT_GE(decoded.size(), lines_.size() * 9 / 10) << "direwolf decoded too few frames";
    std::printf("direwolf decoded %zu of %zu frames\n", decoded.size(), lines_.size());

    const QJsonObject live = read_json(path("live.json"));
    const QString journal = dir_.path() + QStringLiteral("/") + live[QStringLiteral("state")].toObject()[QStringLiteral("nom_fichier_TLM")].toString();
    EXPECT_EQ(first_difference(journal_lines(journal), decoded), "");
    const QJsonObject link = live[QStringLiteral("link")].toObject();
    EXPECT_EQ(link[QStringLiteral("mode")].toString(), QStringLiteral("kiss"));
    EXPECT_EQ(link[QStringLiteral("frames")].toInt(), int(decoded.size()));
    EXPECT_EQ(link[QStringLiteral("bad_frames")].toInt(), 0);
    EXPECT_EQ(dump_differences(live, replay_dump(decoded)), "");
    EXPECT_GT(live[QStringLiteral("state")].toObject()[QStringLiteral("nb_trames_GPGGA_valides")].toInt(), 100);
    EXPECT_GT(live[QStringLiteral("state")].toObject()[QStringLiteral("nb_trames_TLM")].toInt(), 100);
  }

  QTemporaryDir dir_;
  std::vector<std::string> lines_;
  QByteArray audio_;
};

TEST_F(DirewolfFlight, OverItsPseudoTerminal) {
  Direwolf dw(dir_.path());
  std::string error;
  ASSERT_TRUE(dw.start(error)) << error;
  Station station(dir_.path());
  QFile cfg(path("RS232.cfg"));
  ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
  cfg.write(kRs232Cfg);
  cfg.close();
  station.settings("[ports]\nCOM1=" + dw.pty() + "\n[link]\nmode=kiss\n");
  station.start({QStringLiteral("--open-link"), QStringLiteral("--dump"), QStringLiteral("live.json"),
                 QStringLiteral("--quit-after"), kAnHour});
  check_flight(dw, station, [&] { return station.wait_until_open(dw.pty(), kHangMs); });
}

TEST_F(DirewolfFlight, OverItsTcpPortWithoutRs232Cfg) {
  const int port = free_port();
  ASSERT_GT(port, 0);
  Direwolf dw(dir_.path(), port);
  std::string error;
  ASSERT_TRUE(dw.start(error)) << error;
  Station station(dir_.path());
  station.settings("[link]\nmode=kiss\nkiss_tcp=127.0.0.1:" + std::to_string(port) + "\n");
  station.start({QStringLiteral("--open-link"), QStringLiteral("--dump"), QStringLiteral("live.json"),
                 QStringLiteral("--quit-after"), kAnHour});
  check_flight(dw, station, [&] { return dw.wait_for("Attached to KISS TCP client", kHangMs); });
}

TEST_F(DirewolfFlight, ARestartedDirewolfIsFoundAgainThroughTheConfiguredPath) {
  // The configured path is a link the test keeps pointing at direwolf's
  // pseudo-terminal of the moment, as a stable name for a changing device.
  const std::string link = path("tnc").toStdString();
  auto point_link = [&](const std::string& target) {
    const std::string tmp = link + ".new";
    std::filesystem::remove(tmp);
    std::filesystem::create_symlink(target, tmp);
    std::filesystem::rename(tmp, link);
  };
  const std::size_t half = lines_.size() / 2;
  const std::vector<std::string> first(lines_.begin(), lines_.begin() + long(half));
  const std::vector<std::string> second(lines_.begin() + long(half), lines_.end());
  QTemporaryDir audio_dir;
  const QByteArray audio1 = audio_of(audio_dir.path(), first);
  const QByteArray audio2 = audio_of(audio_dir.path(), second);

  Direwolf dw1(dir_.path());
  std::string error;
  ASSERT_TRUE(dw1.start(error)) << error;
  point_link(dw1.pty());
  Station station(dir_.path());
  QFile cfg(path("RS232.cfg"));
  ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
  cfg.write(kRs232Cfg);
  cfg.close();
  station.settings("[ports]\nCOM1=" + link + "\n[link]\nmode=kiss\n");
  station.start({QStringLiteral("--open-link"), QStringLiteral("--dump"), QStringLiteral("live.json"),
                 QStringLiteral("--quit-after"), kAnHour});
  ASSERT_TRUE(station.wait_until_open(dw1.pty(), kHangMs));
  dw1.feed(audio1);
  ASSERT_TRUE(dw1.wait_for_end_of_audio(kHangMs));
  const std::vector<std::string> decoded1 = dw1.decoded();
  // The frames direwolf wrote are in the journal before it is stopped (the
  // bytes a pseudo-terminal holds when it closes are gone).
  const QString journal_file = the_journal(dir_.path());
  ASSERT_FALSE(journal_file.isEmpty());
  ASSERT_TRUE(wait_for_journal(journal_file, decoded1.size()));
  dw1.stop();

  Direwolf dw2(dir_.path());
  ASSERT_TRUE(dw2.start(error)) << error;
  point_link(dw2.pty());
  ASSERT_TRUE(station.wait_until_open(dw2.pty(), kHangMs)) << "the station did not reopen " << link;
  dw2.feed(audio2);
  ASSERT_TRUE(dw2.wait_for_end_of_audio(kHangMs));
  EXPECT_TRUE(wait_for_journal(journal_file, decoded1.size() + dw2.decoded().size()));
  QByteArray err;
  ASSERT_TRUE(station.stop(kHangMs, err)) << err.constData();
  std::vector<std::string> all = decoded1;
  EXPECT_GE(all.size() + dw2.decoded().size(), lines_.size() * 9 / 10) << "direwolf decoded too few frames";
  for (const std::string& l : dw2.decoded()) all.push_back(l);

  const QJsonObject live = read_json(path("live.json"));
  const QString name = live[QStringLiteral("state")].toObject()[QStringLiteral("nom_fichier_TLM")].toString();
  EXPECT_EQ(first_difference(journal_lines(dir_.path() + QStringLiteral("/") + name), all), "")
      << QJsonDocument(live[QStringLiteral("link")].toObject()).toJson().constData()
      << QJsonDocument(live[QStringLiteral("status")].toArray()).toJson().constData() << err.constData()
      << dw1.log().left(200).constData() << journal_head(dir_.path() + QStringLiteral("/") + name);
  // One journal for the whole run.
  int journals = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path().toStdString()))
    if (e.path().filename().string().find(".1") != std::string::npos &&
        e.path().extension() != ".events")
      ++journals;
  EXPECT_EQ(journals, 1);
  std::printf("restart: %zu + %zu frames in %s\n", decoded1.size(), all.size() - decoded1.size(),
              name.toStdString().c_str());
}

}  // namespace
}  // namespace kisstest
