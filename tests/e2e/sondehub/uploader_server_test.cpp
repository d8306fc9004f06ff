// The uploader against the test server of the amateur tracking network on a
// loopback port, every request checked against the network's published
// schema: batches in time order, each position once; a server that answers
// 500 or 429, refuses one position of a batch, answers with too much, with
// no end or with rubbish, or is away, then back after the uploader itself
// restarted. The pace is the tests' own (tens of milliseconds), so that
// nothing waits on the network's real intervals.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "network/sondehub_telemetry.h"
#include "network/sondehub_uploader.h"
#include "tests/e2e/sondehub/test_server.h"

namespace {

using namespace vorn::network;
using sondehub_test::TestServer;
using sondehub_test::wait_until;

constexpr double k20270104 = 20822 * 86400.0;

std::string object(int i) {
  SondehubPosition p;
  p.datetime_s = k20270104 + 36000 + i;
  p.received_s = p.datetime_s + 0.4;
  p.latitude = 45.75 + i * 1e-4;
  p.longitude = 4.85;
  p.altitude = 150 + 5 * i;
  p.sats = 9;
  return sondehub_telemetry_json({"F4XYZ", "VORN-3", true}, p);
}

std::string datetime(int i) { return iso8601_utc(k20270104 + 36000 + i); }

std::vector<std::string> datetimes(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back(datetime(i));
  return out;
}

class Uploader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(server_.start());
  }
  void TearDown() override { EXPECT_EQ(server_.schema_errors(), std::vector<std::string>{}); }

  UploaderConfig config(long total_timeout_ms = 10000) const {
    UploaderConfig c;
    c.url = server_.url();
    c.queue_path = dir_.filePath(QStringLiteral("sondehub.queue")).toStdString();
    c.pace = PaceSettings{0.02, 0.02, 0.2, 0.5};
    c.timeouts = HttpTimeouts{5000, total_timeout_ms};
    c.batch_max = 20;
    return c;
  }
  static bool drained(const SondehubUploader& u) { return u.status().waiting == 0; }

  QTemporaryDir dir_;
  TestServer server_;
};

TEST_F(Uploader, BatchesReachTheServerEachPositionOnceInTimeOrder) {
  SondehubUploader u(config());
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(u.push(object(i)));
  u.start();
  ASSERT_TRUE(wait_until([&] { return drained(u); }));
  EXPECT_EQ(sondehub_test::datetimes(server_.stored()), datetimes(0, 50));
  EXPECT_EQ(server_.telemetry_requests(), 3);  // 20 + 20 + 10
  EXPECT_EQ(u.status().sent, 50);
  EXPECT_EQ(uploader_status_text(u.status()), "SondeHub: envoyé 50, en attente 0");
}

TEST_F(Uploader, ServerErrorsAndRateLimitsDelayButLoseNothing) {
  ASSERT_TRUE(server_.control(R"({"mode": "500", "count": 3})"));
  SondehubUploader u(config());
  for (int i = 0; i < 10; ++i) u.push(object(i));
  u.start();
  ASSERT_TRUE(wait_until([&] { return server_.telemetry_requests() >= 3; }));
  // While it fails the station says it is offline.
  ASSERT_TRUE(wait_until([&] { return drained(u) || u.status().offline_s.has_value(); }));
  ASSERT_TRUE(wait_until([&] { return drained(u); }));
  ASSERT_TRUE(server_.control(R"({"mode": "429", "retry_after": 0.3, "count": 2})"));
  for (int i = 10; i < 20; ++i) u.push(object(i));
  ASSERT_TRUE(wait_until([&] { return drained(u); }));
  EXPECT_EQ(sondehub_test::datetimes(server_.stored()), datetimes(0, 20));
  EXPECT_FALSE(u.status().offline_s.has_value());
  EXPECT_EQ(u.status().refused, 0);
}

TEST_F(Uploader, ARefusedPositionIsSetAsideCountedAndToldAndTheRestGoes) {
  ASSERT_TRUE(server_.control("{\"refuse_datetime\": \"" + datetime(4) + "\"}"));
  SondehubUploader u(config());
  for (int i = 0; i < 10; ++i) u.push(object(i));
  u.start();
  ASSERT_TRUE(wait_until([&] { return drained(u); }));
  // The batch's other positions were stored, then each sent alone: at most
  // twice, with the same identity; the refused one never stored, and sent no more than twice.
  std::map<std::string, int> times;
  for (const std::string& d : sondehub_test::datetimes(server_.stored())) ++times[d];
  for (int i = 0; i < 10; ++i) {
    if (i == 4) EXPECT_EQ(times.count(datetime(i)), 0u);
    else EXPECT_TRUE(times[datetime(i)] >= 1 && times[datetime(i)] <= 2) << datetime(i) << " " << times[datetime(i)];
  }
  EXPECT_EQ(server_.telemetry_requests(), 11);  // the batch, then ten alone
  const UploaderStatus s = u.status();
  EXPECT_EQ(s.refused, 1);
  EXPECT_NE(s.last_refusal.find("HTTP 400: 1 of 1 refused"), std::string::npos) << s.last_refusal;
  EXPECT_NE(uploader_status_text(s).find("refusés 1 (dernier: HTTP 400"), std::string::npos);
  std::ifstream refused(u.refused_path());
  std::string line, more;
  ASSERT_TRUE(std::getline(refused, line));
  EXPECT_NE(line.find(datetime(4)), std::string::npos);
  EXPECT_FALSE(std::getline(refused, more));
  // What comes after goes in batches again.
  const long before = server_.telemetry_requests();
  for (int i = 10; i < 30; ++i) u.push(object(i));
  ASSERT_TRUE(wait_until([&] { return drained(u); }));
  EXPECT_EQ(server_.telemetry_requests() - before, 1);
}

TEST_F(Uploader, BadAnswersCannotHurtTheUploader) {
  // Too much, no end (cut by the request's timeout), rubbish: each after a 200,
  // so the positions are taken.
  SondehubUploader u(config(1500));
  u.start();
  int i = 0;
  for (const char* mode : {"huge", "never", "malformed"}) {
    ASSERT_TRUE(server_.control(std::string("{\"mode\": \"") + mode + "\"}"));
    for (int k = 0; k < 3; ++k) u.push(object(i++));
    ASSERT_TRUE(wait_until([&] { return drained(u); })) << mode;
  }
  EXPECT_EQ(sondehub_test::datetimes(server_.stored()), datetimes(0, 9));
}

TEST_F(Uploader, StoppingEndsARequestUnderWayAndKeepsWhatItCarried) {
  // The server takes the request and would answer in an hour; the
  // request's own timeout is past any test's: only the stop ends it.
  ASSERT_TRUE(server_.control(R"({"mode": "slow", "delay": 3600})"));
  SondehubUploader u(config(3600 * 1000));
  u.push(object(0));
  u.start();
  ASSERT_TRUE(wait_until([&] { return server_.telemetry_requests() == 1; }));
  u.stop();
  EXPECT_EQ(u.status().waiting, 1u);  // no answer: it goes again at the next start
  server_.kill();
}

TEST_F(Uploader, AServerAwayThenBackAfterARestartOfTheUploaderGetsEverythingOnce) {
  server_.kill();
  {
    SondehubUploader u(config());
    u.start();
    for (int i = 0; i < 30; ++i) u.push(object(i));
    ASSERT_TRUE(wait_until([&] { return u.status().offline_s.has_value(); }));
    EXPECT_NE(uploader_status_text(u.status()).find("en attente 30, hors ligne depuis 0 min"), std::string::npos)
        << uploader_status_text(u.status());
  }  // the station ends: what waits stays on disk
  ASSERT_TRUE(server_.start());
  SondehubUploader again(config());
  EXPECT_EQ(again.open(), 30u);
  again.start();
  for (int i = 30; i < 35; ++i) again.push(object(i));
  ASSERT_TRUE(wait_until([&] { return drained(again); }));
  EXPECT_EQ(sondehub_test::datetimes(server_.stored()), datetimes(0, 35));
}

}  // namespace
