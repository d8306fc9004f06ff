#pragma once
// The station's MQTT connection, on libmosquitto, in a thread of its own:
// the caller hands it messages and takes back what happened, and never
// waits on the broker (a broker away, slow or unreachable only delays the
// messages). Plain C++, no Qt.
//
// Messages go out at QoS 1 in the order they were handed over (within each
// topic, when batched), a bounded window of them unacknowledged at a time. After a connection is lost, every
// message not yet acknowledged (PUBACK) goes out again, in order, on the next
// one, so a message can reach the broker twice but is never lost; the
// receivers know a line again by its identity.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::network {

struct MqttOptions {
  std::string host;
  int port = 1883;
  std::string client_id;
  bool tls = false;
  std::string ca_file;  // empty: the system's certificate authorities
  std::string user;
  std::string password;
  std::vector<std::string> subscriptions;  // topic filters subscribed to at QoS 1 on every connection
  int keepalive_s = 10;
  int retry_ms = 1000;  // between two connection attempts
  // After a connection, new messages wait this long, so that the other
  // stations, back at the same time after a broker restart, have
  // subscribed again before this one's waiting lines go out.
  int settle_ms = 2000;
  // At most one turn of the client's loop in this time: on a busy link the
  // lines, messages and acknowledgements of that time go together (fewer
  // wake-ups, fewer and fuller TCP segments, many lines a message) for a
  // delay far below a line's (a line of the downlink lasts ~100 ms at 9600
  // bit/s). An idle link's first message goes out at once.
  int turn_us = 10000;
  // Above 0, the messages of one topic waiting together go out as one
  // publish of at most this many payload bytes, their payloads one a line (so
  // a payload must hold no line end; a receiver splits at the line ends).
  std::size_t batch_bytes = 0;
  unsigned window = 100;  // messages sent and not yet acknowledged, at most
  // A message past it is dropped unread and counted; the broker is told at
  // CONNECT (MQTT v5's Maximum Packet Size, with room for the topic), so that
  // it never sends one.
  std::size_t max_incoming = 65536;
  // When set, each incoming message is handed to it on the client's thread
  // (its reading and checking then cost the owner's thread nothing) instead
  // of waiting in MqttEvents::messages.
  std::function<void(std::string_view topic, std::string_view payload)> on_message;
};

struct MqttOutgoing {
  std::uint64_t id = 0;  // increasing; the acknowledgements refer to it
  std::string topic;
  std::string payload;
  // The broker keeps the topic's last message for those who subscribe later
  // (a station's position); a batch of one topic is retained as a whole.
  bool retain = false;
};

struct MqttIncoming {
  std::string topic;
  std::string payload;
};

// What happened since the last take().
struct MqttEvents {
  std::uint64_t acknowledged_up_to = 0;  // every message up to this id is acknowledged (0: none new)
  std::vector<MqttIncoming> messages;
  bool connected = false;  // as it stands now
  long connections = 0;    // connections made since the start
  long oversize = 0;       // incoming messages dropped for their size since the start
  long taken_over = 0;     // connections the broker ended soon after accepting them (another client of the same id), since the start
  std::string error;       // the last failure, French; empty once connected
};

class MqttClient {
 public:
  // `wake` is called from the client's thread whenever there is something to
  // take (it must only post a wake-up: a queued call, a byte in a pipe).
  MqttClient(MqttOptions options, std::function<void()> wake);
  ~MqttClient();  // disconnects; waits at most about a second for its thread
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  void start();
  void send(MqttOutgoing message);
  void send(std::vector<MqttOutgoing> messages);
  MqttEvents take();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace vorn::network
