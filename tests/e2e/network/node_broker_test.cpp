// Two stations' network nodes on a real broker: every line of one reaches
// the other, in order, with its bytes; nothing is lost while the broker is
// away or across a restart of the station; what is not a good line of
// another station is dropped and counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "network/mqtt_client.h"
#include "network/network_node.h"
#include "tests/e2e/network/broker.h"

namespace vorn::network {
namespace {

using namespace std::chrono_literals;
// A bound on a wait for an event that only a hang reaches.
constexpr std::chrono::milliseconds kHang = 5min;

class NodeBrokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/vorn-node-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    broker_ = std::make_unique<testing::Broker>(dir_);
    ASSERT_TRUE(broker_->start());
  }
  void TearDown() override {
    broker_.reset();
    std::system(("rm -rf " + dir_).c_str());
  }

  NetworkSettings settings(const std::string& station) const {
    NetworkSettings s;
    s.enabled = true;
    s.host = "127.0.0.1";
    s.port = broker_->port();
    s.station = station;
    s.flight = "vol";
    return s;
  }
  std::unique_ptr<NetworkNode> node(const std::string& station, std::vector<NetLine>* heard = nullptr) {
    auto n = std::make_unique<NetworkNode>(settings(station), [] {}, dir_);
    if (heard) n->on_remote_line = [heard](const NetLine& l) { heard->push_back(l); };
    n->start();
    return n;
  }
  // Polls the nodes until `done` holds or the time is up.
  static bool wait_for(std::initializer_list<NetworkNode*> nodes, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = kHang) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (NetworkNode* n : nodes) {
        n->poll();
        n->maintain();
      }
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  static std::string line_text(int i) { return "$GPGGA,\xe9" + std::to_string(i) + ",\"x\\"; }

  std::string dir_;
  std::unique_ptr<testing::Broker> broker_;
};

TEST_F(NodeBrokerTest, EveryLineReachesTheOtherStationInOrderAndTheQueueEmpties) {
  std::vector<NetLine> heard_by_b, heard_by_a;
  auto a = node("colline", &heard_by_a);
  auto b = node("voiture", &heard_by_b);
  ASSERT_TRUE(wait_for({a.get(), b.get()}, [&] { return a->connected() && b->connected(); }));
  for (int i = 1; i <= 300; ++i) {
    // The sequence number given to the line goes back in with its journal record, which ties the
    // two together.
    const std::uint64_t seq = a->line_received(line_text(i), "10:00:00", 1000 + i);
    a->record("{\"journal\":\"x\",\"line\":" + std::to_string(i) + ",\"kind\":\"TLM\"}", seq);
  }
  // Both conditions are needed: that b has heard a line does not yet tell that a has taken it off
  // its queue.
  ASSERT_TRUE(wait_for({a.get(), b.get()}, [&] { return heard_by_b.size() >= 300 && a->queue().waiting().empty(); }))
      << heard_by_b.size() << " heard, " << a->queue().waiting().size() << " waiting";
  ASSERT_EQ(heard_by_b.size(), 300u);
  for (int i = 1; i <= 300; ++i) {
    const NetLine& l = heard_by_b[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(l.bytes, line_text(i));
    EXPECT_EQ(l.sequence, static_cast<std::uint64_t>(i));
    EXPECT_EQ(l.station, "colline");
    EXPECT_EQ(l.session, a->session());
    EXPECT_EQ(l.utc_ms, 1000 + i);
  }
  EXPECT_TRUE(heard_by_a.empty()) << "a station does not hear itself";
  EXPECT_EQ(a->counters().dropped_own_name, 0u);
}

TEST_F(NodeBrokerTest, LinesWaitWhileTheBrokerIsAwayAndAcrossARestartOfTheStation) {
  std::vector<NetLine> heard;
  auto b = node("voiture", &heard);
  auto a = node("colline");
  ASSERT_TRUE(wait_for({a.get(), b.get()}, [&] { return a->connected() && b->connected(); }));
  for (int i = 1; i <= 50; ++i) a->line_received(line_text(i), "10:00:00", i);
  ASSERT_TRUE(wait_for({a.get(), b.get()}, [&] { return heard.size() >= 50; }));

  broker_->stop();
  ASSERT_TRUE(wait_for({a.get()}, [&] { return !a->connected(); }));
  for (int i = 51; i <= 120; ++i) a->line_received(line_text(i), "10:00:01", i);
  EXPECT_EQ(a->queue().waiting().size(), 70u);
  const std::string first_session = a->session();
  a.reset();  // the station stops with 70 lines unsent, and starts again
  a = node("colline");
  EXPECT_EQ(a->queue().waiting().size(), 70u);
  EXPECT_NE(a->session(), first_session);
  for (int i = 121; i <= 130; ++i) a->line_received(line_text(i), "10:00:02", i);

  ASSERT_TRUE(broker_->start());
  ASSERT_TRUE(wait_for({a.get(), b.get()}, [&] { return a->queue().waiting().empty() && heard.size() >= 130; }))
      << heard.size() << " heard, " << a->queue().waiting().size() << " waiting";
  // Once each (by identity), in order within each session.
  std::set<std::tuple<std::string, std::uint64_t>> ids;
  std::vector<std::string> bytes;
  for (const NetLine& l : heard)
    if (ids.insert({l.session, l.sequence}).second) bytes.push_back(l.bytes);
  ASSERT_EQ(bytes.size(), 130u);
  for (int i = 1; i <= 130; ++i) EXPECT_EQ(bytes[static_cast<std::size_t>(i - 1)], line_text(i)) << i;
  std::map<std::string, std::uint64_t> last;
  for (const NetLine& l : heard) {
    EXPECT_LE(last[l.session], l.sequence) << "in order";
    last[l.session] = l.sequence;
  }
  EXPECT_EQ(last[first_session], 120u);
  EXPECT_EQ(last[a->session()], 10u);
}

TEST_F(NodeBrokerTest, WhatIsNotAGoodLineOfAnotherStationIsDroppedAndCounted) {
  std::vector<NetLine> heard;
  auto b = node("voiture", &heard);
  MqttOptions o;
  o.host = "127.0.0.1";
  o.port = broker_->port();
  o.settle_ms = 0;
  MqttClient raw(o, [] {});
  raw.start();
  NetLine good;
  good.station = "intrus";
  good.session = "s";
  good.sequence = 1;
  good.journal_time = "10:00:00";
  good.bytes = "ok";
  // Each variant changes only what it tests in a line that is otherwise accepted, so a drop can
  // have no other cause.
  NetLine claims = good;
  claims.station = "voiture";
  NetLine other = good;
  other.station = "autre";
  NetLine second = good;
  second.sequence = 2;
  second.bytes = "ok 2";
  // One byte over the limit, the smallest size that must be refused. It is not JSON either, yet it
  // has to count as oversize and not as malformed.
  const std::string big(kMaxLineMessageBytes + 1, 'x');
  std::uint64_t id = 0;
  // b has to be on the broker before anything is published, or it could miss messages and the
  // counts would fall short.
  ASSERT_TRUE(wait_for({b.get()}, [&] { return b->connected(); }));
  for (auto [topic, payload] : std::vector<std::pair<std::string, std::string>>{
           {"vorn/vol/intrus/lines", "not json"},
           {"vorn/vol/intrus/lines", big},
           {"vorn/vol/voiture/lines", encode_net_line(claims)},
           {"vorn/vol/intrus/lines", encode_net_line(other)},  // not its topic's station
           {"vorn/vol/intrus/lines", encode_net_line(good)},
           // Several lines in one message, one a line: each is taken or dropped on its own.
           {"vorn/vol/intrus/lines", encode_net_line(second) + "\nnot json"},
       })
    raw.send(MqttOutgoing{++id, topic, payload});
  // Six messages give seven outcomes, because the last one holds two lines. Waiting for the sum
  // rather than for each count lets a wrongly sorted line show up in the checks below instead of
  // as a timeout.
  ASSERT_TRUE(wait_for({b.get()}, [&] {
    const auto& c = b->counters();
    return c.received + c.dropped_malformed + c.dropped_oversize + c.dropped_own_name >= 7;
  })) << b->counters().received;
  EXPECT_EQ(b->counters().received, 2u);
  // The plain text, the line whose station is not its topic's, and the second half of the two-line
  // message.
  EXPECT_EQ(b->counters().dropped_malformed, 3u);
  EXPECT_EQ(b->counters().dropped_oversize, 1u);
  EXPECT_EQ(b->counters().dropped_own_name, 1u);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].bytes, "ok");
  EXPECT_EQ(heard[1].bytes, "ok 2");
}

// The station tells the broker its largest message at CONNECT: a peer's
// message of a megabyte never reaches it (the broker drops it), while the
// good line published after it does.
TEST_F(NodeBrokerTest, AMessageFarPastTheBoundIsNeverSentToTheStation) {
  std::vector<NetLine> heard;
  auto b = node("voiture", &heard);
  MqttOptions o;
  o.host = "127.0.0.1";
  o.port = broker_->port();
  o.settle_ms = 0;
  MqttClient raw(o, [] {});
  raw.start();
  NetLine good;
  good.station = "intrus";
  good.session = "s";
  good.sequence = 1;
  good.journal_time = "10:00:00";
  good.bytes = "after";
  ASSERT_TRUE(wait_for({b.get()}, [&] { return b->connected(); }));
  raw.send(MqttOutgoing{1, "vorn/vol/intrus/lines", std::string(1 << 20, 'x')});
  raw.send(MqttOutgoing{2, "vorn/vol/intrus/lines", encode_net_line(good)});
  ASSERT_TRUE(wait_for({b.get()}, [&] { return heard.size() == 1; }));
  EXPECT_EQ(heard[0].bytes, "after");
  EXPECT_EQ(b->counters().dropped_oversize, 0u) << "the client had to drop it: the broker sent it";
  EXPECT_EQ(b->counters().dropped_malformed, 0u);
}

NetLine line_of(const std::string& station, const std::string& session, std::uint64_t sequence) {
  NetLine l;
  l.station = station;
  l.session = session;
  l.sequence = sequence;
  l.utc_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count() + 1000;
  l.journal_time = "10:00:00";
  l.bytes = "ligne " + std::to_string(sequence);
  return l;
}

// Lines under this station's name: its own earlier session (sent again
// from its queue, heard after a change of network) is no clash; a session
// that began since it started is, and the station says so and stops.
TEST_F(NodeBrokerTest, AnotherSessionUnderItsNameIsAClash_ItsOwnEarlierOneIsNot) {
  std::string earlier;
  {
    auto a = node("colline");  // the broker never takes it: left in the queue
    broker_->stop();
    a->line_received("avant", "09:00:00", 1);
    earlier = a->session();
  }
  ASSERT_TRUE(broker_->start());
  auto a = node("colline");
  MqttOptions o;
  o.host = "127.0.0.1";
  o.port = broker_->port();
  o.settle_ms = 0;
  MqttClient raw(o, [] {});
  raw.start();
  ASSERT_TRUE(wait_for({a.get()}, [&] { return a->connected(); }));
  raw.send(MqttOutgoing{1, "vorn/vol/colline/lines", encode_net_line(line_of("colline", earlier, 1))});
  ASSERT_TRUE(wait_for({a.get()}, [&] { return a->counters().dropped_own_name >= 1; }));
  EXPECT_FALSE(a->name_in_use());
  EXPECT_TRUE(a->notice().empty()) << a->notice();
  raw.send(MqttOutgoing{2, "vorn/vol/colline/lines", encode_net_line(line_of("colline", "autre", 1))});
  ASSERT_TRUE(wait_for({a.get()}, [&] { return a->name_in_use(); }));
  EXPECT_NE(a->notice().find("le nom « colline » est déjà utilisé sur le réseau"), std::string::npos) << a->notice();
  EXPECT_FALSE(a->connected()) << "it stops fighting for the name";
  // Its lines still wait for a restart under a name of its own.
  a->line_received("apres", "10:00:01", 2);
  EXPECT_EQ(a->queue().waiting().back().kind, TopicKind::Lines);
}

// Two stations given one name (a copied settings file) on a plain broker:
// one client id, so each connection ends the other's. The first to see it
// says so and stops fighting; the other keeps the name, and its lines reach
// a third station again.
TEST_F(NodeBrokerTest, TwoStationsOfOneNameOneSaysSoAndStopsTheOtherGoesOn) {
  std::vector<NetLine> heard;
  auto a = node("colline");
  auto b = node("colline");
  auto c = node("voiture", &heard);
  ASSERT_TRUE(wait_for({a.get(), b.get(), c.get()}, [&] { return a->name_in_use() || b->name_in_use(); }));
  NetworkNode& yielded = a->name_in_use() ? *a : *b;
  NetworkNode& kept = a->name_in_use() ? *b : *a;
  EXPECT_NE(yielded.notice().find("le nom « colline » est déjà utilisé sur le réseau"), std::string::npos)
      << yielded.notice();
  EXPECT_FALSE(yielded.connected());
  kept.line_received("de la station qui garde le nom", "10:00:00", 1);
  ASSERT_TRUE(wait_for({a.get(), b.get(), c.get()}, [&] {
    return std::any_of(heard.begin(), heard.end(), [&](const NetLine& l) { return l.session == kept.session(); });
  }));
  EXPECT_FALSE(kept.name_in_use());
}

// The documented broker set-up: one broker user per station, and the client
// id replaced by the user. A third user's client that takes a station's
// client id does not disconnect the station; without the option it does.
TEST_F(NodeBrokerTest, AnotherUsersClientWithAStationsIdCannotDisconnectIt) {
  const std::string passwd = dir_ + "/vorn.passwd", acl = dir_ + "/vorn.acl";
  ASSERT_EQ(std::system(("mosquitto_passwd -c -b " + passwd + " colline MOT1 && mosquitto_passwd -b " + passwd +
                         " intrus MOT3").c_str()),
            0);
  {
    std::ofstream f(acl);
    f << "pattern read vorn/#\npattern write vorn/+/%u/#\n";
  }
  for (const bool username_as_id : {true, false}) {
    SCOPED_TRACE(username_as_id ? "use_username_as_clientid true" : "without it");
    broker_ = std::make_unique<testing::Broker>(
        dir_, "allow_anonymous false\npassword_file " + passwd + "\nacl_file " + acl +
                  (username_as_id ? "\nuse_username_as_clientid true\n" : "\n"));
    ASSERT_TRUE(broker_->start());
    NetworkSettings s = settings("colline");
    s.user = "colline";
    s.password = "MOT1";
    NetworkNode a(s, [] {}, dir_);
    a.start();
    ASSERT_TRUE(wait_for({&a}, [&] { return a.connected(); }));
    for (int i = 0; i < 3; ++i) {
      MqttOptions o;
      o.host = "127.0.0.1";
      o.port = broker_->port();
      o.client_id = "vorn-vol-colline";
      o.user = "intrus";
      o.password = "MOT3";
      MqttClient intruder(o, [] {});
      intruder.start();
      ASSERT_TRUE(wait_for({&a}, [&] { return intruder.take().connected; }));
    }
    // The station's own connection still stands, or was ended and made
    // again (or the station yielded its name).
    ASSERT_TRUE(wait_for({&a}, [&] {
      return username_as_id ? a.connected() : a.connections() > 1 || a.name_in_use();
    }));
    if (username_as_id) {
      EXPECT_FALSE(a.name_in_use());
      EXPECT_EQ(a.connections(), 1);
    } else {
      EXPECT_TRUE(a.connections() > 1 || a.name_in_use()) << a.connections();
    }
  }
}

}  // namespace
}  // namespace vorn::network
