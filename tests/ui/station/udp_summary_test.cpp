// The chase-map tools' summaries: with [network] udp_summary, one JSON
// datagram for every accepted fix of the merged stream, to the address
// named; a listener on the loopback reads them back field by field.
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTest>
#include <QTime>
#include <QUdpSocket>

#include "platform/vcl/widgets/regional.h"

#include "downlink_lines.h"
#include "link_session.h"

namespace vorn::testing {
namespace {

class UdpSummaryTest : public LinkedStationTest {
 protected:
  void SetUp() override {
    LinkedStationTest::SetUp();
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
  }
  std::string settings(const std::string& more = {}) {
    return "[network]\nudp_summary=127.0.0.1:" + std::to_string(listener.localPort()) + "\n" + more;
  }
  // The datagrams received until `n` are there (the bound is only for a hang).
  std::vector<QJsonObject> receive_datagrams(std::size_t n) {
    std::vector<QJsonObject> out;
    (void)QTest::qWaitFor(
        [&] {
          while (listener.hasPendingDatagrams()) {
            const QByteArray d = listener.receiveDatagram().data();
            QJsonParseError e{};
            const QJsonDocument doc = QJsonDocument::fromJson(d, &e);
            EXPECT_EQ(e.error, QJsonParseError::NoError) << d.toStdString();
            out.push_back(doc.object());
          }
          return out.size() >= n;
        },
        120000);
    return out;
  }
  // The datagrams the station sent since the last read. The station sends
  // as it decodes, before receive() returns: a marker sent now from another
  // socket comes after all of them on the loopback.
  std::vector<QByteArray> datagrams_before_a_marker() {
    QUdpSocket marker;
    const QByteArray mark = "marker";
    EXPECT_EQ(marker.writeDatagram(mark, QHostAddress::LocalHost, listener.localPort()), mark.size());
    std::vector<QByteArray> before;
    const bool came = QTest::qWaitFor(
        [&] {
          while (listener.hasPendingDatagrams()) {
            const QByteArray d = listener.receiveDatagram().data();
            if (d == mark) return true;
            before.push_back(d);
          }
          return false;
        },
        120000);
    EXPECT_TRUE(came);
    return before;
  }
  static std::string s(const QJsonObject& o, const char* k) { return o[QLatin1String(k)].toString().toStdString(); }
  static double d(const QJsonObject& o, const char* k) {
    EXPECT_TRUE(o[QLatin1String(k)].isDouble()) << k;
    return o[QLatin1String(k)].toDouble();
  }

  QUdpSocket listener;
};

TEST_F(UdpSummaryTest, EveryAcceptedFixIsOneDatagramWithEveryField) {
  write_file("vorn-station.ini", settings());
  TForm1& f = open_link();
  ASSERT_NE(f.reseau().resume_udp(), nullptr);
  Gga first;  // 10:15:30, 48°51.2345' N 2°21.5678' E, 7 satellites, 135.6 m
  Gga second = first;
  second.time = "101531.25";
  second.lat = "4851.2445";
  second.sats = "09";
  second.alt = "140.0";
  Gga origin = first;  // at 0,0: not sent
  origin.time = "101532.25";
  origin.lat = "0000.0000";
  origin.lon = "00000.0000";
  // Measure 2 raw 0x25D: 20.1 °C; measure 4 raw 0x5EB: 7.398 V.
  const std::string tlm = telemetry_frame({"800", "25D", "D53", "5EB", "390", "261", "65C", "BD9"});
  // Another transmitter far away, then the payload's report on the track
  // of the first fix: the payload's callsign and comment from then on.
  receive(first.checked() + "\rF1XYZ-9>APRS,WIDE2-1:" + aprs_report() + " autre\rF4VRN-11>APRS,WIDE2-1:" +
          "!4851.23N/00221.57EO045/012/A=000445 VORN ballon\r" + tlm + "\r" + second.checked() + "\r" +
          origin.checked() + "\r");

  const std::vector<QJsonObject> got = receive_datagrams(2);
  ASSERT_EQ(got.size(), 2u);
  const QJsonObject& a = got[0];
  EXPECT_EQ(a.keys().size(), 12);
  EXPECT_EQ(s(a, "type"), "PAYLOAD_SUMMARY");
  EXPECT_EQ(s(a, "callsign"), "VORN");
  EXPECT_DOUBLE_EQ(d(a, "latitude"), 48.853908);
  EXPECT_DOUBLE_EQ(d(a, "longitude"), 2.359463);
  EXPECT_DOUBLE_EQ(d(a, "altitude"), 135.6);
  EXPECT_EQ(d(a, "speed"), -1);
  EXPECT_EQ(d(a, "heading"), -1);
  EXPECT_EQ(s(a, "time"), "10:15:30");
  EXPECT_EQ(s(a, "comment"), "");
  EXPECT_EQ(d(a, "temp"), -1);
  EXPECT_EQ(d(a, "sats"), 7);
  const QJsonObject& b = got[1];
  EXPECT_EQ(s(b, "callsign"), "F4VRN-11");
  EXPECT_EQ(s(b, "comment"), "VORN ballon");
  EXPECT_DOUBLE_EQ(d(b, "temp"), 20.1);
  EXPECT_DOUBLE_EQ(d(b, "batt_voltage"), 7.398);
  EXPECT_EQ(s(b, "time"), "10:15:31");
  EXPECT_DOUBLE_EQ(d(b, "latitude"), 48.854075);
  EXPECT_NEAR(d(b, "speed"), 66.7, 0.5);  // 18.5 m north in a second
  EXPECT_NEAR(d(b, "heading"), 0, 0.5);
  EXPECT_EQ(d(b, "sats"), 9);
  EXPECT_DOUBLE_EQ(d(b, "altitude"), 140.0);

  EXPECT_EQ(datagrams_before_a_marker(), std::vector<QByteArray>{}) << "the fix at 0,0 is not sent";
  EXPECT_EQ(f.reseau().resume_udp()->envoyes(), 2);
  // Connected to its destination only: bound to the loopback, not to every interface.
  EXPECT_EQ(f.reseau().resume_udp()->adresse_locale(), QHostAddress(QHostAddress::LocalHost));
}

// With a network, the fixes only another station heard are sent too, once.
TEST_F(UdpSummaryTest, TheMergedStreamsFixesAreSentOnce) {
  write_file("vorn-station.ini", settings("station=ici\nudp_callsign=BALLON-7\n"));
  TForm1& f = open_link();
  Gga here;
  Gga there = here;
  there.time = "101540.00";
  receive(here.checked() + "\r");
  network::NetLine l;
  l.station = "voiture";
  l.session = "s1";
  l.utc_ms = 1797935700000;
  // The other station's clock agrees with ours: 10 s on, as the fix's time.
  l.journal_time = vcl::TimeToStr(QTime::currentTime().addSecs(10));
  for (const std::string& bytes : {here.checked(), there.checked()}) {
    l.bytes = bytes;
    ++l.sequence;
    f.reseau().ligne_reseau(l);
  }
  const std::vector<QJsonObject> got = receive_datagrams(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(s(got[0], "time"), "10:15:30");
  EXPECT_EQ(s(got[1], "time"), "10:15:40");
  for (const QJsonObject& o : got) EXPECT_EQ(s(o, "callsign"), "BALLON-7");
  EXPECT_EQ(datagrams_before_a_marker(), std::vector<QByteArray>{});
}

TEST_F(UdpSummaryTest, OffWithoutTheKey) {
  TForm1& f = open_link();
  EXPECT_EQ(f.reseau().resume_udp(), nullptr);
  receive(Gga().sentence() + "\r");
  EXPECT_EQ(datagrams_before_a_marker(), std::vector<QByteArray>{});
}

TEST_F(UdpSummaryTest, AnAddressThatIsNotOneIsToldAndLeavesThemOff) {
  write_file("vorn-station.ini", "[network]\nudp_summary=chase.local:55672\n");
  TForm1& f = form();
  EXPECT_EQ(f.reseau().resume_udp(), nullptr);
  bool told = false;
  for (const auto& m : dialogs->messages) told = told || m.text.find("udp_summary=chase.local:55672") != std::string::npos;
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace vorn::testing
