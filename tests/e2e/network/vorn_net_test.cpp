// vorn-net on a real broker: what the flight's topics carry, one line per
// message (a good line, a message refused and why, a record).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "network/net_line.h"
#include "tests/e2e/network/broker.h"

namespace vorn::testing {
namespace {

// Returns standard output only. The status is what pclose gives, so 0 means a normal exit with
// code 0; if popen fails, it stays as the caller set it.
std::string run(const std::string& cmd, int& status) {
  std::string out;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf;
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  status = ::pclose(p);
  return out;
}

TEST(VornNet, PrintsEachMessageOfTheFlightsTopics) {
  char tmpl[] = "/tmp/vorn-net-test-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    Broker broker(dir);
    ASSERT_TRUE(broker.start());
    const std::string port = std::to_string(broker.port());
    network::NetLine l;
    l.station = "car";
    l.session = "4f2a";
    l.sequence = 42;
    // This is 10:35:00.123 UTC, twenty minutes off journal_time, so the expected line shows which
    // time lands in which column.
    l.utc_ms = 1797935700123;
    l.journal_time = "10:15:00";
    // One control byte and one byte above 0x7F, which must come out as the visible text \x01 and
    // \xE9.
    l.bytes = "$GPGGA,101500\x01\xE9";
    // Retained, so that they reach vorn-net when it subscribes.
    auto publish = [&](const std::string& topic, const std::string& payload) {
      // The temporary stream closes at the end of this statement, so the payload is complete
      // before mosquitto_pub reads it. Going through a file also keeps its quotes and raw bytes
      // out of the shell command.
      std::ofstream(dir + "/payload") << payload;
      int st = 0;
      run("mosquitto_pub -h 127.0.0.1 -p " + port + " -q 1 -r -t '" + topic + "' -f '" + dir + "/payload' 2>&1", st);
      ASSERT_EQ(st, 0) << topic;
    };
    publish("vorn/F1/car/lines", network::encode_net_line(l));
    publish("vorn/F1/hill/lines", "not json");
    publish("vorn/F1/car/records", "{\"kind\":\"GGA\"}");
    publish("vorn/F2/car/lines", network::encode_net_line(l));  // another flight: not subscribed
    std::ofstream(dir + "/vorn-station.ini") << "[network]\nbroker=127.0.0.1:" << port << "\nflight=F1\n";
    int status = -1;
    // The count of 3 matches the messages published under F1.
    const std::string out = run("'" VORN_NET_EXE "' --settings '" + dir + "/vorn-station.ini' --count 3 --seconds 10",
                                status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("vorn/F1/car/lines car 4f2a#42 2026-12-22T10:35:00.123Z 10:15:00 $GPGGA,101500\\x01\\xE9\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("vorn/F1/hill/lines refuse: "), std::string::npos) << out;
    EXPECT_NE(out.find("vorn/F1/car/records {\"kind\":\"GGA\"}\n"), std::string::npos) << out;
    // The search is case-sensitive, so the session 4f2a does not match.
    EXPECT_EQ(out.find("F2"), std::string::npos) << out;
  }
  // The broker's block has ended, so it is destroyed before its directory.
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
}  // namespace vorn::testing
