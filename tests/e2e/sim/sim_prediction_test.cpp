// The landing prediction end to end: a flight of vorn-sim's goes through a
// pseudo-terminal into the station as fast as it reads, up to a moment of
// the flight (the burst, 25, 10 and 3 km on the way down), and the
// station's page "Vol" in its dump
// predicts where the flight really landed (vorn-sim's --truth of the same
// seed flown to its end): within 150 m and 3 % of the time to landing, the
// bars of noisy fixes (vorn-sim's fixes carry 1.5 m of vertical noise).
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "gps/gga.h"
#include "station/wind_profile.h"
#include "tests/e2e/pty/pty_pair.h"
#include "tests/e2e/sim/sim_helpers.h"
#include "tests/e2e/sim/station_live_run.h"
#include "tests/support/station_process.h"

#ifdef VORN_STATION_BINARY
namespace {

using namespace simtest;

struct FixUtc {
  double utc = 0, alt = 0;
};

// The fixes of a downlink with their UTC seconds of the day.
std::vector<FixUtc> fixes_with_utc(const std::vector<std::string>& lines) {
  std::vector<FixUtc> out;
  const std::vector<Fix> rel = fixes_of(lines);
  std::size_t k = 0;
  for (const std::string& l : lines) {
    Decoded d = decode_line(l);
    if (!d.gga || !gps::altitude_metres(d.gga->altitude)) continue;
    out.push_back({gps::gga_time(*d.gga), rel[k].alt});
    ++k;
  }
  return out;
}


// The bytes of a downlink up to the end of the second of its fix number `fix` (from 0).
std::string downlink_to(const std::string& bytes, std::size_t fix) {
  std::size_t seen = 0, at = 0;
  while (at < bytes.size()) {
    const std::size_t cr = bytes.find('\r', at);
    if (cr == std::string::npos) break;
    std::string line = bytes.substr(at, cr - at);
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);
    const Decoded d = decode_line(line);
    if (d.gga && gps::altitude_metres(d.gga->altitude) && seen++ == fix + 1) return bytes.substr(0, at);
    at = cr + 1;
  }
  return bytes;
}

// "... 45.93254 N, 5.72101 E dans 2 h 5 min 3 s": the position and the seconds.
bool read_prediction(const QString& text, double& lat, double& lon, double& seconds) {
  static const QRegularExpression re(QStringLiteral("([0-9.]+) ([NS]), ([0-9.]+) ([EW]) dans (.*)$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return false;
  lat = m.captured(1).toDouble() * (m.captured(2) == QStringLiteral("S") ? -1 : 1);
  lon = m.captured(3).toDouble() * (m.captured(4) == QStringLiteral("W") ? -1 : 1);
  seconds = 0;
  static const QRegularExpression part(QStringLiteral("(\\d+) (h|min|s)"));
  for (auto it = part.globalMatch(m.captured(5)); it.hasNext();) {
    const auto p = it.next();
    seconds += p.captured(1).toDouble() * (p.captured(2) == QStringLiteral("h") ? 3600 : p.captured(2) == QStringLiteral("min") ? 60 : 1);
  }
  return true;
}

TEST(SimPrediction, TheStationPredictsWhereTheSimulatedFlightLands) {
  const QString source = qEnvironmentVariable("VORN_SOURCE_DIR", QStringLiteral(VORN_SIM_SOURCE_DIR));
  for (const long seed : {11L, 4L}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The whole flight, for its truth and the seconds of the checkpoints.
    QTemporaryDir truth_dir;
    const QString truth_file = truth_dir.filePath(QStringLiteral("truth.json"));
    const SimRun full = run_sim_to_file({QStringLiteral("--speed"), QStringLiteral("0"), QStringLiteral("--seed"),
                                         QString::number(seed), QStringLiteral("--utc"), QStringLiteral("100000"),
                                         QStringLiteral("--pad"), QStringLiteral("60"),
                                         QStringLiteral("--after-landing"), QStringLiteral("10"), QStringLiteral("--truth"),
                                         truth_file, QStringLiteral("--quiet")});
    ASSERT_EQ(full.exit_code, 0) << full.err.constData();
    QFile tf(truth_file);
    ASSERT_TRUE(tf.open(QIODevice::ReadOnly));
    const QJsonObject truth = QJsonDocument::fromJson(tf.readAll()).object();
    const double landing_lat = truth[QStringLiteral("landing_latitude")].toDouble();
    const double landing_lon = truth[QStringLiteral("landing_longitude")].toDouble();
    const double landing_utc = truth[QStringLiteral("landing_utc")].toDouble();
    const std::vector<FixUtc> fixes = fixes_with_utc(station_lines(full.out));
    ASSERT_GT(fixes.size(), 1000u);
    std::size_t top = 0;
    for (std::size_t i = 0; i < fixes.size(); ++i)
      if (fixes[i].alt > fixes[top].alt) top = i;
    struct Checkpoint {
      std::string name;
      const FixUtc* fix = nullptr;
      std::size_t index = 0;
    };
    std::vector<Checkpoint> checkpoints{{"burst", &fixes[top], top}};
    for (const double h : {25000.0, 10000.0, 3000.0})
      for (std::size_t i = top; i < fixes.size(); ++i)
        if (fixes[i].alt <= h) {
          checkpoints.push_back({std::to_string(int(h / 1000)) + " km", &fixes[i], i});
          break;
        }
    ASSERT_EQ(checkpoints.size(), 4u);

    std::vector<std::unique_ptr<StationRun>> runs;
    for (const Checkpoint& c : checkpoints) {
      runs.push_back(std::make_unique<StationRun>());
      ASSERT_TRUE(runs.back()->pty.ok());
      runs.back()->start(downlink_to(full.out, c.index), source);
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const Checkpoint& c = checkpoints[k];
      SCOPED_TRACE(c.name);
      const QJsonObject dump = runs[k]->dump();
      const QJsonObject labels = dump[QStringLiteral("labels")].toObject();
      // The station read the flight to that fix.
      const QJsonArray alt =
          dump[QStringLiteral("series")].toObject()[QStringLiteral("Series20")].toObject()[QStringLiteral("y")].toArray();
      ASSERT_FALSE(alt.isEmpty());
      ASSERT_NEAR(alt.last().toDouble(), c.fix->alt, 0.05)
          << "the station did not read the flight to its checkpoint (" << alt.size() << " points, GPS time "
          << labels[QStringLiteral("Label_heure_GPS")].toString().toStdString() << ", fix at " << c.fix->utc << ")";
      const QString text = labels[QStringLiteral("Label_vol_prediction")].toString();
      double lat = 0, lon = 0, seconds = 0;
      ASSERT_TRUE(read_prediction(text, lat, lon, seconds)) << text.toStdString();
      const vorn::station::WindVector d = vorn::station::displacement_m(lat, lon, landing_lat, landing_lon);
      const double error = std::hypot(d.east, d.north);
      const double time_truth = std::remainder(landing_utc - c.fix->utc, 86400.0);
      const double time_error = std::fabs(seconds - time_truth) / time_truth;
      std::printf("seed %ld at %s: %s landing %.0f m off, time to landing %.0f s for %.1f s (%.2f %%)\n", seed,
                  c.name.c_str(), c.name == "burst" ? "burst now" : "descent", error, seconds, time_truth,
                  100 * time_error);
      EXPECT_LE(error, 150.0) << text.toStdString();
      EXPECT_LE(time_error, 0.03) << text.toStdString();
      if (c.name == "burst") {
        EXPECT_TRUE(text.startsWith(QString::fromUtf8("Éclatement maintenant"))) << text.toStdString();
      } else {
        EXPECT_TRUE(text.startsWith(QString::fromUtf8("Posé prévu"))) << text.toStdString();
        EXPECT_TRUE(labels[QStringLiteral("Label_vol_prediction_details")].toString().contains(QString::fromUtf8("(mesurée)")));
      }
    }
  }
}

}  // namespace
#endif
