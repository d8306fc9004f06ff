// The gpsd client's side of the JSON protocol, against a server of the test
// on the loopback that says what each case needs: fixes, no fix, lines that
// are not gpsd's, a server that goes away and comes back.
#include "platform/gpsd/gpsd_client.h"
#include "platform/gpsd/gpsd_json.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/loopback_port.h"
#include "tests/support/qt_test_loop.h"

namespace {

constexpr int kHangMs = 300000;  // a bound on a wait for an event that only a hang reaches

using comport_test::run_for;
using comport_test::run_until;

// Rows pin how parse_report picks its values. Altitude comes from altMSL first, so the first row
// gives 104.0 although alt says 104.5; alt is the fallback, and a mode 2 report gives no altitude
// even with altMSL present. A mode that is text or 9 reads as 0, while coordinates that are
// numbers are still kept.
TEST(GpsdJson, TheReportsTheStationReads) {
  struct Case {
    const char* line;
    gpsd::Report::Kind kind;
    int mode;
    // An empty optional in a row demands that the field be absent, which differs from 0.0: a
    // parser that filled missing coordinates with zeros would fail here.
    std::optional<double> lat, lon, alt;
  };
  using K = gpsd::Report::Kind;
  const Case cases[] = {
      {R"({"class":"TPV","mode":3,"lat":43.7004,"lon":-0.2496,"altHAE":153.5,"altMSL":104.0,"alt":104.5})", K::Tpv,
       3, 43.7004, -0.2496, 104.0},
      {R"({"class":"TPV","mode":3,"lat":1.5,"lon":2.5,"alt":7.25})", K::Tpv, 3, 1.5, 2.5, 7.25},  // before 3.20
      {R"({"class":"TPV","mode":2,"lat":1.5,"lon":2.5,"altMSL":7.25})", K::Tpv, 2, 1.5, 2.5, {}},  // 2D: no altitude
      {R"({"class":"TPV","mode":1})", K::Tpv, 1, {}, {}, {}},
      {R"({"class":"TPV","mode":3,"epv":34.5})", K::Tpv, 3, {}, {}, {}},  // errors only
      {R"({"class":"TPV","mode":"3","lat":"1.5","lon":2})", K::Tpv, 0, {}, 2.0, {}},  // texts are not numbers
      {R"({"class":"TPV","mode":9,"lat":1,"lon":2})", K::Tpv, 0, 1.0, 2.0, {}},
      {R"({"class":"VERSION","release":"3.22"})", K::Other, 0, {}, {}, {}},
      {R"({"class":"TPV","mode":3,"lat":1,"lon":2)", K::Invalid, 0, {}, {}, {}},  // cut
      {R"({"mode":3,"lat":1,"lon":2})", K::Invalid, 0, {}, {}, {}},
      {R"([1,2,3])", K::Invalid, 0, {}, {}, {}},
      {"\xff\xfe garbage", K::Invalid, 0, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const gpsd::Report r = gpsd::parse_report(c.line);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.tpv.mode, c.mode);
    EXPECT_EQ(r.tpv.latitude_deg, c.lat);
    EXPECT_EQ(r.tpv.longitude_deg, c.lon);
    EXPECT_EQ(r.tpv.altitude_m, c.alt);
  }
  EXPECT_EQ(gpsd::parse_report(R"({"class":"DEVICES","devices":[]})").devices, 0);
  EXPECT_EQ(gpsd::parse_report(R"({"class":"DEVICES","devices":[{"path":"/dev/ttyACM0"}]})").devices, 1);
  // The type of activated decides: the number 0 means the device is not being read, a time as text
  // means it is.
  EXPECT_FALSE(gpsd::parse_report(R"({"class":"DEVICE","path":"/dev/ttyACM0","activated":0})").device_active);
  EXPECT_TRUE(
      gpsd::parse_report(R"({"class":"DEVICE","path":"/dev/ttyACM0","activated":"2026-12-22T11:24:09.703Z"})")
          .device_active);
}

// A gpsd of the test: listens on a free loopback port, keeps the client's
// connection and what it sent.
class FakeGpsd {
 public:
  // Port 0 lets the system pick a free port, read back through port(); a given port lets a test
  // come back where the client already expects it.
  bool listen(quint16 port = 0) { return server_.listen(QHostAddress::LocalHost, port); }
  quint16 port() const { return server_.serverPort(); }
  // Accepting happens only here, so a test has to call this, or connections() or say(), for a new
  // client to be taken. A newer connection replaces and deletes the older socket, and the count
  // goes up by one for it.
  QTcpSocket* peer() {
    while (server_.hasPendingConnections()) {
      peer_.reset(server_.nextPendingConnection());
      ++connections_;
    }
    return peer_.get();
  }
  // The assertion leaves only this function, not the calling test. The flush hands the bytes to
  // the socket now, so a pause between two calls can split one line into two pieces.
  void say(const std::string& bytes) {
    ASSERT_TRUE(peer());
    peer()->write(bytes.data(), qint64(bytes.size()));
    peer()->flush();
  }
  // The connection is aborted as well as the listening ended, since closing the server alone
  // leaves an accepted socket open. The count of connections is kept across a stop.
  void stop() {
    if (peer_) peer_->abort();
    peer_.reset();
    server_.close();
  }
  int connections() {
    peer();
    return connections_;
  }

 private:
  QTcpServer server_;
  // Declared after the server, so it is destroyed first: the socket is a child of the server,
  // which would otherwise delete it before this pointer did.
  std::unique_ptr<QTcpSocket> peer_;
  int connections_ = 0;
};

// The callbacks capture this, so a Client must stay where it was built. AppGuard, as the base, is
// constructed before the gpsd client and outlives it.
struct Client : comport_test::AppGuard {
  explicit Client(quint16 port) {
    c.Port = port;
    c.ReconnectDelay = 100;
    c.OnFix = [this](const gpsd::TGpsdFix& f) { fixes.push_back(f); };
    c.OnStateChange = [this](gpsd::TGpsdState s, const std::string& text) { states.push_back(text); };
  }
  gpsd::TGpsdClient c;
  std::vector<gpsd::TGpsdFix> fixes;
  std::vector<std::string> states;
};

TEST(GpsdClient, WatchesAndReportsFixesAndTheirAbsence) {
  comport_test::ensure_app();
  FakeGpsd g;
  ASSERT_TRUE(g.listen());
  Client cl(g.port());
  cl.c.Open();
  ASSERT_TRUE(run_until([&] { return g.peer() != nullptr && g.peer()->bytesAvailable() > 0; }, kHangMs));
  EXPECT_EQ(g.peer()->readAll().toStdString(), "?WATCH={\"enable\":true,\"json\":true}\n");
  EXPECT_EQ(cl.c.State(), gpsd::TGpsdState::NoFix);
  EXPECT_EQ(cl.states, (std::vector<std::string>{"pas de fix"}));

  // A fix in two pieces, a line that is not JSON, a fix ended by CR LF.
  g.say(R"({"class":"VERSION","release":"3.22"})" "\n" R"({"class":"TPV","mode":3,"lat":43.70)");
  run_for(20);
  g.say(R"(04,"lon":-0.2496,"altMSL":104.0})" "\n" "not json\n"
        R"({"class":"TPV","mode":2,"lat":43.7005,"lon":-0.2495})" "\r\n");
  ASSERT_TRUE(run_until([&] { return cl.fixes.size() == 2; }, kHangMs));
  EXPECT_EQ(cl.fixes[0].latitude_deg, 43.7004);
  EXPECT_EQ(cl.fixes[0].longitude_deg, -0.2496);
  EXPECT_EQ(cl.fixes[0].altitude_m, 104.0);
  EXPECT_EQ(cl.fixes[1].latitude_deg, 43.7005);
  EXPECT_FALSE(cl.fixes[1].altitude_m);
  EXPECT_EQ(cl.c.InvalidLines(), 1);
  EXPECT_EQ(cl.c.State(), gpsd::TGpsdState::Fix);

  // The GPS loses its fix; out-of-range coordinates are no fix either.
  g.say(R"({"class":"TPV","mode":3,"lat":95.0,"lon":2.0})" "\n" R"({"class":"TPV","mode":1})" "\n");
  ASSERT_TRUE(run_until([&] { return cl.c.State() == gpsd::TGpsdState::NoFix; }, kHangMs));
  EXPECT_EQ(cl.fixes.size(), 2u);
  EXPECT_EQ(cl.states, (std::vector<std::string>{"pas de fix", "", "pas de fix"}));
  EXPECT_EQ(cl.c.LastFix()->latitude_deg, 43.7005);  // kept, with its time

  cl.c.Close();
  EXPECT_EQ(cl.c.State(), gpsd::TGpsdState::Absent);
  EXPECT_EQ(cl.states.back(), "gpsd absent");
}

TEST(GpsdClient, NothingForFixTimeoutIsNoFix) {
  comport_test::ensure_app();
  FakeGpsd g;
  ASSERT_TRUE(g.listen());
  Client cl(g.port());
  cl.c.FixTimeout = 300;
  cl.c.Open();
  ASSERT_TRUE(run_until([&] { return g.peer() != nullptr; }, kHangMs));
  ASSERT_TRUE(run_until([&] { return g.peer()->bytesAvailable() > 0; }, kHangMs));
  // Timed from before the fix is sent: the client's timeout starts later
  // than this clock, so the no-fix comes after its 300 ms of it however
  // slow the machine. The fix is seen through OnFix (a look at the
  // state could come after the timeout).
  const std::size_t fixes_before = cl.fixes.size();
  QElapsedTimer t;
  t.start();
  g.say(R"({"class":"TPV","mode":3,"lat":1.0,"lon":2.0,"altMSL":3.0})" "\n");
  ASSERT_TRUE(run_until([&] { return cl.fixes.size() > fixes_before && cl.c.State() == gpsd::TGpsdState::NoFix; },
                        120000));
  EXPECT_GE(t.elapsed(), 250);  // a coarse timer may fire up to 5 % early
  // gpsd reading no device is no fix at once (and not by the timeout, which
  // a slow machine could reach before the test sees the fix).
  cl.c.FixTimeout = 3600 * 1000;
  g.say(R"({"class":"TPV","mode":3,"lat":1.0,"lon":2.0})" "\n");
  ASSERT_TRUE(run_until([&] { return cl.c.State() == gpsd::TGpsdState::Fix; }, kHangMs));
  g.say(R"({"class":"DEVICE","path":"/dev/ttyACM0","activated":0})" "\n");
  ASSERT_TRUE(run_until([&] { return cl.c.State() == gpsd::TGpsdState::NoFix; }, kHangMs));
}

TEST(GpsdClient, AnOverlongLineIsDroppedToItsEndAndTheNextOneRead) {
  comport_test::ensure_app();
  FakeGpsd g;
  ASSERT_TRUE(g.listen());
  Client cl(g.port());
  cl.c.Open();
  ASSERT_TRUE(run_until([&] { return g.peer() != nullptr; }, kHangMs));
  const std::string junk(200 * 1024, 'x');
  g.say(R"({"class":"TPV","mode":3,"lat":1.0,"lon":2.0,"x":")" + junk);
  run_for(50);
  g.say(junk + "\"}\n" + R"({"class":"TPV","mode":3,"lat":5.0,"lon":6.0})" "\n");
  ASSERT_TRUE(run_until([&] { return !cl.fixes.empty(); }, kHangMs));
  EXPECT_EQ(cl.fixes.size(), 1u);
  EXPECT_EQ(cl.fixes[0].latitude_deg, 5.0);
  EXPECT_EQ(cl.c.InvalidLines(), 1);
}

TEST(GpsdClient, AbsentThenReconnectsWhenGpsdComesBack) {
  comport_test::ensure_app();
  // A free port that no other test takes, nobody on it yet.
  const auto port = static_cast<quint16>(vorn::testing::free_loopback_port());
  ASSERT_NE(port, 0);
  Client cl(port);
  cl.c.Open();
  run_for(350);  // a few refused attempts
  EXPECT_EQ(cl.c.State(), gpsd::TGpsdState::Absent);
  EXPECT_TRUE(cl.states.empty());  // it was absent from the start: no change to tell

  FakeGpsd g;
  ASSERT_TRUE(g.listen(port));
  ASSERT_TRUE(run_until([&] { return cl.c.State() == gpsd::TGpsdState::NoFix; }, kHangMs));
  g.say(R"({"class":"TPV","mode":3,"lat":1.0,"lon":2.0})" "\n");
  ASSERT_TRUE(run_until([&] { return cl.fixes.size() == 1; }, kHangMs));

  // gpsd stops: absent at once, then it comes back on the same port.
  g.stop();
  ASSERT_TRUE(run_until([&] { return cl.c.State() == gpsd::TGpsdState::Absent; }, kHangMs));
  EXPECT_EQ(cl.states.back(), "gpsd absent");
  run_for(250);
  ASSERT_TRUE(g.listen(port));
  ASSERT_TRUE(run_until([&] { return g.connections() == 2; }, kHangMs));
  g.say(R"({"class":"TPV","mode":3,"lat":3.0,"lon":4.0})" "\n");
  ASSERT_TRUE(run_until([&] { return cl.fixes.size() == 2; }, kHangMs));
  EXPECT_EQ(cl.fixes[1].latitude_deg, 3.0);
  EXPECT_EQ(cl.states, (std::vector<std::string>{"pas de fix", "", "gpsd absent", "pas de fix", ""}));
}

}  // namespace
