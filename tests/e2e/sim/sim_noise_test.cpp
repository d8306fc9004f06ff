// A flight of vorn-sim's on a noisy link (a tenth of its lines cut short,
// with flipped bits or lost characters), with fixes damaged in ways that keep
// the checksum right, and the same flight without noise, each replayed in
// the station:
// the noisy one's page "Vol" and map stay as the clean one's. Its altitude
// chart's time axis stays within the flight, its vertical speed axis within
// what a balloon does, and the map's track within the clean track's extent
// plus a kilometre.
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gps/gga.h"
#include "tests/e2e/sim/sim_helpers.h"
#include "tests/e2e/sim/station_live_run.h"
#include "tests/support/station_process.h"

#ifdef VORN_STATION_BINARY
namespace {

using namespace simtest;

std::string hms(double utc) {
  const long s = std::lround(std::fmod(utc, 86400.0));
  char b[32];
  std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return b;
}

// The downlink as the station journals it: each line behind the time of the
// receiving station's clock. The simulator sends one fix a second from the
// launch's second on, so the clock is the time of the last fix whose
// checksum is right and whose time is 0 to 5 s after the clock (a damaged
// sentence that kept its checksum right does not move it).
std::string journal_of(const std::vector<std::string>& lines, double utc0) {
  std::string out = "Fichier de telemesure  station sol VORN\r\n";
  double clock = utc0;
  for (const std::string& l : lines) {
    const Decoded d = decode_line(l);
    const std::size_t dollar = l.find('$');
    if (d.gga && dollar != std::string::npos && nmea_checksum_ok(l.substr(dollar))) {
      const double t = gps::gga_time(*d.gga);
      const double step = std::fmod(t - clock + 86400.0, 86400.0);
      if (std::isfinite(t) && step <= 5) clock = t;
    }
    out += hms(clock) + " " + l + "\r\n";
  }
  return out;
}

// The damage the checksum cannot see, put into every 500th fix of a
// downlink (the checksum made right again), in turn: the position at 0,0,
// the latitude's degrees changed (4,000 km south), the hour changed (a time
// ten hours ahead), an altitude of 10^12 m.
std::vector<std::string> with_damage_the_checksum_keeps(std::vector<std::string> lines) {
  long n = 0;
  for (std::string& l : lines) {
    if (l.rfind("$GPGGA,", 0) != 0 || !nmea_checksum_ok(l) || ++n % 500 != 0) continue;
    std::vector<std::string> f;
    const std::string body = l.substr(1, l.rfind('*') - 1);
    for (std::size_t at = 0;;) {
      const std::size_t comma = body.find(',', at);
      f.push_back(body.substr(at, comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    switch (n / 500 % 4) {
      case 0: f[2] = "0000.0000", f[4] = "00000.0000"; break;
      case 1: f[2] = "09" + f[2].substr(2); break;
      case 2: {
        char hour[8];
        std::snprintf(hour, sizeof hour, "%02d", (std::stoi(f[1].substr(0, 2)) + 10) % 24);
        f[1] = hour + f[1].substr(2);
        break;
      }
      default: f[9] = "999999999999.9"; break;
    }
    std::string out;
    for (const std::string& x : f) out += (out.empty() ? "" : ",") + x;
    unsigned x = 0;
    for (char c : out) x ^= static_cast<unsigned char>(c);
    char cs[8];
    std::snprintf(cs, sizeof cs, "*%02X", x);
    l = "$" + out + cs;
  }
  return lines;
}

// The station's dump after replaying `journal` (in a folder of its own).
QJsonObject replay_dump(const std::string& journal, const QString& source) {
  QTemporaryDir dir;
  EXPECT_TRUE(dir.isValid());
  QFile::copy(source + QStringLiteral("/tests/data/Equation.txt"), dir.filePath(QStringLiteral("Equation.txt")));
  QFile j(dir.filePath(QStringLiteral("vol.1")));
  EXPECT_TRUE(j.open(QIODevice::WriteOnly));
  j.write(journal.data(), static_cast<qint64>(journal.size()));
  j.close();
  QProcess station;
  station.setProcessEnvironment(vorn::testing::station_environment(dir.path()));
  station.setWorkingDirectory(dir.path());
  station.start(QStringLiteral(VORN_STATION_BINARY),
                {QStringLiteral("--replay"), j.fileName(), QStringLiteral("--dump"), QStringLiteral("out.json"),
                 QStringLiteral("--quit-after"), QStringLiteral("0")});
  // Only a hang reaches this bound.
  EXPECT_TRUE(station.waitForFinished(300000)) << "the station did not end";
  EXPECT_EQ(station.exitCode(), 0) << station.readAllStandardError().constData();
  QFile f(dir.filePath(QStringLiteral("out.json")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

struct Axes {
  double t_min = 0, t_max = 0, y_min = 0, y_max = 0;
  int points = 0;
};
Axes axes(const QJsonObject& dump, const char* chart) {
  const QJsonObject c = dump[QStringLiteral("vol")].toObject()[QString::fromLatin1(chart)].toObject();
  return {c[QStringLiteral("t_min")].toDouble(), c[QStringLiteral("t_max")].toDouble(),
          c[QStringLiteral("y_min")].toDouble(), c[QStringLiteral("y_max")].toDouble(),
          c[QStringLiteral("points")].toInt()};
}

// [lat_min, lon_min, lat_max, lon_max] of the map's track.
std::vector<double> bbox(const QJsonObject& dump) {
  std::vector<double> b;
  for (const QJsonValue v :
       dump[QStringLiteral("cartes")].toObject()[QStringLiteral("Carte")].toObject()[QStringLiteral("trace_bbox")].toArray())
    b.push_back(v.toDouble());
  return b;
}

// The noisy flight's dump against the clean one's (`first` and `last`: the
// flight's first and last fix, seconds of the day).
void expect_as_clean(const QJsonObject& clean_dump, const QJsonObject& noisy_dump, double first, double last,
                     long seed) {
  for (const char* chart : {"altitude", "vitesse_verticale"}) {
    SCOPED_TRACE(chart);
    const Axes c = axes(clean_dump, chart), n = axes(noisy_dump, chart);
    std::printf("seed %ld %s: clean %d points %.0f..%.0f s, %.1f..%.1f; noisy %d points %.0f..%.0f s, %.1f..%.1f\n",
                seed, chart, c.points, c.t_min, c.t_max, c.y_min, c.y_max, n.points, n.t_min, n.t_max, n.y_min,
                n.y_max);
    // The clean flight is drawn whole, the noisy one nearly (a tenth of its lines are damaged).
    EXPECT_GE(c.t_min, first);
    EXPECT_LE(c.t_max, last);
    EXPECT_GE(c.points, 0.95 * (last - first));
    EXPECT_GE(n.points, 0.8 * c.points);
    // The time axis within the flight, and spanning most of it.
    EXPECT_GE(n.t_min, first);
    EXPECT_LE(n.t_max, last);
    EXPECT_LE(n.t_min, first + 60);
    EXPECT_GE(n.t_max, last - 60);
  }
  const Axes ca = axes(clean_dump, "altitude"), na = axes(noisy_dump, "altitude");
  EXPECT_GE(na.y_min, ca.y_min - 100);
  EXPECT_LE(na.y_max, ca.y_max + 100);
  const Axes vs = axes(noisy_dump, "vitesse_verticale");
  EXPECT_GE(vs.y_min, -100);
  EXPECT_LE(vs.y_max, 100);

  const std::vector<double> cb = bbox(clean_dump), nb = bbox(noisy_dump);
  ASSERT_EQ(cb.size(), 4u);
  ASSERT_EQ(nb.size(), 4u);
  const double km_lat = 1 / 111.2, km_lon = 1 / (111.2 * std::cos((cb[0] + cb[2]) / 2 * M_PI / 180));
  EXPECT_GE(nb[0], cb[0] - km_lat);
  EXPECT_GE(nb[1], cb[1] - km_lon);
  EXPECT_LE(nb[2], cb[2] + km_lat);
  EXPECT_LE(nb[3], cb[3] + km_lon);
  std::printf("seed %ld track: clean [%.5f %.5f %.5f %.5f], noisy [%.5f %.5f %.5f %.5f]\n", seed, cb[0], cb[1],
              cb[2], cb[3], nb[0], nb[1], nb[2], nb[3]);
}

// One seed's flight made twice by the simulator, clean and with noise (and
// fixes damaged past their checksum), with the clean flight's first and last
// fix in seconds of the day.
struct FlightPair {
  std::vector<std::string> clean, noisy;
  double first = -1, last = -1;
};

void make_flight_pair(long seed, FlightPair& f) {
  auto sim = [&](const char* noise) {
    return run_sim_to_file({QStringLiteral("--speed"), QStringLiteral("0"), QStringLiteral("--seed"),
                            QString::number(seed), QStringLiteral("--utc"), QStringLiteral("100000"),
                            QStringLiteral("--pad"), QStringLiteral("60"), QStringLiteral("--after-landing"),
                            QStringLiteral("30"), QStringLiteral("--noise"), QString::fromLatin1(noise),
                            QStringLiteral("--quiet")});
  };
  const SimRun clean = sim("0"), noisy = sim("0.1");
  ASSERT_EQ(clean.exit_code, 0) << clean.err.constData();
  ASSERT_EQ(noisy.exit_code, 0) << noisy.err.constData();
  f.clean = station_lines(clean.out);
  f.noisy = with_damage_the_checksum_keeps(station_lines(noisy.out));
  for (const std::string& l : f.clean)
    if (const Decoded d = decode_line(l); d.gga) {
      if (f.first < 0) f.first = gps::gga_time(*d.gga);
      f.last = gps::gga_time(*d.gga);
    }
  ASSERT_GT(f.last - f.first, 3600) << "a whole flight";
}

TEST(SimNoise, ANoisyFlightReplayedDrawsTheChartsAndTrackOfTheCleanOne) {
  const QString source = qEnvironmentVariable("VORN_SOURCE_DIR", QStringLiteral(VORN_SIM_SOURCE_DIR));
  for (const long seed : {3L, 12L}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    FlightPair f;
    ASSERT_NO_FATAL_FAILURE(make_flight_pair(seed, f));
    const QJsonObject clean_dump = replay_dump(journal_of(f.clean, f.first), source);
    const QJsonObject noisy_dump = replay_dump(journal_of(f.noisy, f.first), source);
    expect_as_clean(clean_dump, noisy_dump, f.first, f.last, seed);
  }
}

// The same fed live, as fast as the station reads, on pseudo-terminals.
TEST(SimNoise, ANoisyFlightFedLiveDrawsTheChartsAndTrackOfTheCleanOne) {
  const QString source = qEnvironmentVariable("VORN_SOURCE_DIR", QStringLiteral(VORN_SIM_SOURCE_DIR));
  const long seed = 5;
  FlightPair f;
  ASSERT_NO_FATAL_FAILURE(make_flight_pair(seed, f));
  // The lines as the link brings them (CR LF), the last one ended by its CR.
  auto bytes = [](const std::vector<std::string>& lines) {
    std::string b;
    for (const std::string& l : lines) b += l + "\r\n";
    b.pop_back();
    return b;
  };
  StationRun clean_run, noisy_run;
  ASSERT_TRUE(clean_run.pty.ok());
  ASSERT_TRUE(noisy_run.pty.ok());
  clean_run.start(bytes(f.clean), source);
  noisy_run.start(bytes(f.noisy), source);
  const QJsonObject clean_dump = clean_run.dump(), noisy_dump = noisy_run.dump();
  expect_as_clean(clean_dump, noisy_dump, f.first, f.last, seed);
}

}  // namespace
#endif
