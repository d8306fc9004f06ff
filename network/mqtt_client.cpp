#include "network/mqtt_client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace vorn::network {

using SteadyClock = std::chrono::steady_clock;

struct MqttClient::Shared {
  MqttOptions options;
  std::function<void()> wake;
  std::mutex m;
  std::condition_variable cv;
  bool stop = false;
  bool done = false;
  std::deque<MqttOutgoing> outbox;  // handed over, not yet taken by the thread
  MqttEvents events;
  // Readable while the thread has something new to take (messages, the
  // stop): it waits on it and on the broker's socket at once.
  int wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  ~Shared() {
    if (wake_fd >= 0) ::close(wake_fd);
  }
  void wake_thread() const {
    const std::uint64_t one = 1;
    if (wake_fd >= 0 && ::write(wake_fd, &one, sizeof one) < 0) {
      // Already readable past its counter's range: the thread wakes anyway.
    }
  }
};

namespace {

std::once_flag library_ready;

// A PUBLISH packet's bytes beyond its payload: fixed header, topic (at most
// a few hundred bytes for the station's topics), packet id, properties.
constexpr std::size_t kPacketHeadRoom = 1024;

// The client thread's own state; libmosquitto's callbacks reach it as their
// user data.
struct Connection {
  MqttClient::Shared& shared;
  std::deque<MqttOutgoing> pending;  // in order, not yet acknowledged
  std::size_t sent = 0;              // pending[0, sent) went out on this connection
  std::unordered_map<int, std::vector<std::uint64_t>> in_flight;  // message id of libmosquitto -> ours
  std::set<std::uint64_t> acknowledged;               // out of order, past the first unacknowledged
  bool connected = false;
  bool refused = false;
  SteadyClock::time_point connected_at{};
  // The acknowledgements and messages of one turn of the loop, handed over
  // together (one lock, one wake-up of the owner for many messages).
  std::uint64_t acknowledged_up_to = 0;
  std::vector<MqttIncoming> messages;

  template <class F>
  void report(F&& change) {
    // The wake-up is posted under the lock: once the owner has cleared it,
    // no call reaches the owner any more.
    std::lock_guard lock(shared.m);
    change(shared.events);
    if (shared.wake) shared.wake();
  }
  void hand_over() {
    if (!acknowledged_up_to && messages.empty()) return;
    report([&](MqttEvents& e) {
      if (acknowledged_up_to) e.acknowledged_up_to = acknowledged_up_to;
      if (e.messages.empty())
        e.messages.swap(messages);
      else
        for (MqttIncoming& m : messages) e.messages.push_back(std::move(m));
    });
    acknowledged_up_to = 0;
    messages.clear();
  }
};

void on_connect(mosquitto* mosq, void* user, int rc) {
  auto& c = *static_cast<Connection*>(user);
  if (rc != 0) {
    c.refused = true;
    const std::string why = std::string("le broker refuse la connexion: ") + mosquitto_reason_string(rc);
    c.report([&](MqttEvents& e) { e.error = why; e.connected = false; });
    return;
  }
  c.connected = true;
  c.connected_at = SteadyClock::now();
  // No-local: this station's own lines do not come back to it.
  for (const std::string& filter : c.shared.options.subscriptions)
    mosquitto_subscribe_v5(mosq, nullptr, filter.c_str(), 1, MQTT_SUB_OPT_NO_LOCAL, nullptr);
  c.report([](MqttEvents& e) {
    e.connected = true;
    ++e.connections;
    e.error.clear();
  });
}

void on_disconnect(mosquitto*, void* user, int rc, const mosquitto_property*) {
  auto& c = *static_cast<Connection*>(user);
  // The broker let another client take this client id (and its session):
  // an MQTT v5 broker may say so; Mosquitto only closes the connection,
  // soon after it accepted it (a network that fails times out or resets
  // instead, and a broker that stops does not accept the next one).
  const bool closed_soon = c.connected && rc == MOSQ_ERR_CONN_LOST &&
                           SteadyClock::now() - c.connected_at < std::chrono::seconds(10);
  if (rc == MQTT_RC_SESSION_TAKEN_OVER || closed_soon) c.report([](MqttEvents& e) { ++e.taken_over; });
  c.connected = false;
}

void on_publish(mosquitto*, void* user, int mid) {
  auto& c = *static_cast<Connection*>(user);
  const auto it = c.in_flight.find(mid);
  if (it == c.in_flight.end()) return;
  c.acknowledged.insert(it->second.begin(), it->second.end());
  c.in_flight.erase(it);
  std::uint64_t last = 0;
  while (!c.pending.empty() && c.acknowledged.erase(c.pending.front().id)) {
    last = c.pending.front().id;
    c.pending.pop_front();
    --c.sent;
  }
  if (last) c.acknowledged_up_to = last;
}

void on_message(mosquitto*, void* user, const mosquitto_message* msg) {
  auto& c = *static_cast<Connection*>(user);
  if (msg->payloadlen < 0 || static_cast<std::size_t>(msg->payloadlen) > c.shared.options.max_incoming) {
    c.report([](MqttEvents& e) { ++e.oversize; });
    return;
  }
  if (c.shared.options.on_message) {
    c.shared.options.on_message(
        msg->topic ? std::string_view(msg->topic) : std::string_view(),
        std::string_view(static_cast<const char*>(msg->payload), static_cast<std::size_t>(msg->payloadlen)));
    return;
  }
  c.messages.push_back(MqttIncoming{
      msg->topic ? msg->topic : "",
      std::string(static_cast<const char*>(msg->payload), static_cast<std::size_t>(msg->payloadlen))});
}

mosquitto* new_connection(Connection& c, std::string& error) {
  const MqttOptions& o = c.shared.options;
  mosquitto* mosq = mosquitto_new(o.client_id.empty() ? nullptr : o.client_id.c_str(), o.client_id.empty(), &c);
  if (!mosq) {
    error = "client MQTT impossible à créer";
    return nullptr;
  }
  mosquitto_connect_callback_set(mosq, on_connect);
  mosquitto_disconnect_v5_callback_set(mosq, on_disconnect);
  mosquitto_publish_callback_set(mosq, on_publish);
  mosquitto_message_callback_set(mosq, on_message);
  mosquitto_max_inflight_messages_set(mosq, o.window);
  mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  int rc = MOSQ_ERR_SUCCESS;
  if (o.tls) {
    rc = mosquitto_tls_set(mosq, o.ca_file.empty() ? nullptr : o.ca_file.c_str(),
                           o.ca_file.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_opts_set(mosq, 1, nullptr, nullptr);
  }
  if (rc == MOSQ_ERR_SUCCESS && !o.user.empty())
    rc = mosquitto_username_pw_set(mosq, o.user.c_str(), o.password.empty() ? nullptr : o.password.c_str());
  if (rc == MOSQ_ERR_SUCCESS) {
    // A session that outlives a restart of the station: what was published
    // for it meanwhile waits at the broker (when the broker keeps sessions).
    mosquitto_property* props = nullptr;
    if (!o.client_id.empty()) mosquitto_property_add_int32(&props, MQTT_PROP_SESSION_EXPIRY_INTERVAL, 3600);
    // The broker sends nothing larger: a peer's oversize message never
    // reaches this station's memory.
    if (o.max_incoming > 0)
      mosquitto_property_add_int32(&props, MQTT_PROP_MAXIMUM_PACKET_SIZE,
                                   static_cast<std::uint32_t>(std::min<std::size_t>(o.max_incoming + kPacketHeadRoom,
                                                                                    UINT32_MAX)));
    rc = mosquitto_connect_bind_v5(mosq, o.host.c_str(), o.port, o.keepalive_s, nullptr, props);
    mosquitto_property_free_all(&props);
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    error = "connexion impossible au broker " + o.host + ":" + std::to_string(o.port) + ": " +
            (rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : std::string(mosquitto_strerror(rc)));
    mosquitto_destroy(mosq);
    return nullptr;
  }
  return mosq;
}

// The socket holds the next writes back until uncorked, so that the
// messages and acknowledgements of one turn of the loop leave in a few TCP
// segments instead of one each (each segment costs the kernel, on both ends,
// far more than the bytes).
class Cork {
 public:
  explicit Cork(mosquitto* mosq) : fd_(mosquitto_socket(mosq)) {}
  ~Cork() { release(); }
  void hold() {
    if (!on_) set(1);
  }
  void release() {
    if (on_) set(0);
  }

 private:
  void set(int v) {
    if (fd_ < 0 || on_ == (v != 0)) return;
    on_ = v != 0;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &v, sizeof v);
  }
  int fd_;
  bool on_ = false;
};

bool bytes_waiting(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0;
}

void run(std::shared_ptr<MqttClient::Shared> shared) {
  std::call_once(library_ready, [] { mosquitto_lib_init(); });
  Connection c{*shared, {}, 0, {}, {}, false, false, {}, 0, {}};
  mosquitto* mosq = nullptr;
  const auto retry = std::chrono::milliseconds(shared->options.retry_ms);
  const auto settle = std::chrono::milliseconds(shared->options.settle_ms);
  auto wait_retry = [&] {
    std::unique_lock lock(shared->m);
    shared->cv.wait_for(lock, retry, [&] { return shared->stop; });
  };
  auto drop_connection = [&] {
    mosquitto_destroy(mosq);
    mosq = nullptr;
    // libmosquitto's copies go with it; what is not acknowledged goes out again.
    c.sent = 0;
    c.in_flight.clear();
    c.connected = false;
    c.refused = false;
  };
  // Hands libmosquitto what may go out now: in order, within the window.
  // With batches, the messages of one topic that wait together go out as
  // one, their payloads one a line (in order within each topic).
  struct Batch {
    const std::string* topic;
    bool retain;
    std::string payload;
    std::vector<std::uint64_t> ids;
  };
  std::vector<Batch> batches;
  const std::size_t batch_bytes = shared->options.batch_bytes;
  auto publish_one = [&](const std::string& topic, const std::string& payload, std::vector<std::uint64_t> ids,
                         bool retain) {
    int mid = 0;
    if (mosquitto_publish(mosq, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retain) !=
        MOSQ_ERR_SUCCESS)
      return false;
    c.in_flight[mid] = std::move(ids);
    return true;
  };
  auto publish = [&](Cork& cork) {
    if (!c.connected || SteadyClock::now() - c.connected_at < settle) return;
    if (c.sent + 1 < c.pending.size() && c.in_flight.size() + 1 < shared->options.window) cork.hold();
    while (c.sent < c.pending.size() && c.in_flight.size() < shared->options.window) {
      if (batch_bytes == 0) {
        const MqttOutgoing& m = c.pending[c.sent];
        if (!publish_one(m.topic, m.payload, {m.id}, m.retain)) break;
        ++c.sent;
        continue;
      }
      batches.clear();
      std::size_t k = c.sent;
      for (; k < c.pending.size(); ++k) {
        const MqttOutgoing& m = c.pending[k];
        Batch* b = nullptr;
        for (Batch& x : batches)
          if (*x.topic == m.topic) b = &x;
        if (!b) {
          if (batches.size() == 4) break;
          b = &batches.emplace_back(Batch{&m.topic, m.retain, {}, {}});
        } else if (b->payload.size() + 1 + m.payload.size() > batch_bytes) {
          break;  // that topic's batch is full: the rest goes in the next
        }
        if (!b->ids.empty()) b->payload.push_back('\n');
        b->payload += m.payload;
        b->ids.push_back(m.id);
      }
      bool all = true;
      for (Batch& b : batches) all = publish_one(*b.topic, b.payload, std::move(b.ids), b.retain) && all;
      // A batch that could not go (the connection is failing) goes again on
      // the next one, with the rest: a receiver knows a line again.
      if (!all) break;
      c.sent = k;
    }
  };
  const auto turn = std::chrono::microseconds(shared->options.turn_us);
  SteadyClock::time_point last_turn{};
  for (;;) {
    {
      std::uint64_t count = 0;
      if (::read(shared->wake_fd, &count, sizeof count) < 0) {
        // Nothing new: EAGAIN.
      }
      std::lock_guard lock(shared->m);
      if (shared->stop) break;
      while (!shared->outbox.empty()) {
        c.pending.push_back(std::move(shared->outbox.front()));
        shared->outbox.pop_front();
      }
    }
    if (!mosq) {
      std::string error;
      mosq = new_connection(c, error);
      if (!mosq) {
        c.report([&](MqttEvents& e) { e.error = error; e.connected = false; });
        wait_retry();
        continue;
      }
    }
    // libmosquitto's own loop would wait on a pipe it writes a byte to for
    // every message, and read one message a turn: its parts are called here
    // instead, on one wait for the socket and the owner's wake-up, and a turn
    // reads everything that came.
    int rc = MOSQ_ERR_SUCCESS;
    {
      Cork cork(mosq);
      publish(cork);
      cork.release();  // out before the wait for their acknowledgements
      int timeout_ms = 1000;  // the keepalive's pings are sent from here
      if (c.connected && c.sent < c.pending.size()) {
        const auto left = settle - (SteadyClock::now() - c.connected_at);
        if (left > std::chrono::milliseconds(0))
          timeout_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
      }
      const int fd = mosquitto_socket(mosq);
      pollfd fds[2] = {{fd, static_cast<short>(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0)), 0},
                       {shared->wake_fd, POLLIN, 0}};
      ::poll(fds, 2, timeout_ms);
      // A busy link comes in one turn every `turn`: what arrives meanwhile
      // (lines to send, messages, acknowledgements) is handled together.
      const auto now = SteadyClock::now();
      if (now < last_turn + turn) {
        std::this_thread::sleep_until(last_turn + turn);
        last_turn += turn;
      } else {
        last_turn = now;
      }
      if (fds[1].revents & POLLIN) {
        // New messages wait in the outbox since the turn began: take them now too.
        std::uint64_t count = 0;
        if (::read(shared->wake_fd, &count, sizeof count) > 0) {
          std::lock_guard lock(shared->m);
          while (!shared->outbox.empty()) {
            c.pending.push_back(std::move(shared->outbox.front()));
            shared->outbox.pop_front();
          }
        }
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        for (int n = 0; rc == MOSQ_ERR_SUCCESS && n < 4096; ++n) {
          rc = mosquitto_loop_read(mosq, 1);
          if (rc != MOSQ_ERR_SUCCESS || c.refused || !bytes_waiting(fd)) break;
          cork.hold();  // more than one message came: their acknowledgements go together
        }
      }
      if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq)) rc = mosquitto_loop_write(mosq, 1);
      if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq);
      if (rc == MOSQ_ERR_SUCCESS && !c.refused) publish(cork);  // the window the acknowledgements opened
    }
    c.hand_over();
    if (rc != MOSQ_ERR_SUCCESS || c.refused) {
      const bool was = c.connected;
      drop_connection();
      if (rc != MOSQ_ERR_SUCCESS || was)
        c.report([&](MqttEvents& e) {
          e.connected = false;
          if (e.error.empty()) e.error = "connexion au broker perdue";
        });
      wait_retry();
      continue;
    }
  }
  if (mosq) {
    mosquitto_disconnect(mosq);
    mosquitto_loop(mosq, 50, 1);
    mosquitto_destroy(mosq);
  }
  std::lock_guard lock(shared->m);
  shared->done = true;
  shared->cv.notify_all();
}

}  // namespace

MqttClient::MqttClient(MqttOptions options, std::function<void()> wake) : shared_(std::make_shared<Shared>()) {
  shared_->options = std::move(options);
  shared_->wake = std::move(wake);
}

MqttClient::~MqttClient() {
  std::unique_lock lock(shared_->m);
  if (shared_->done) return;
  shared_->stop = true;
  shared_->wake = nullptr;
  shared_->cv.notify_all();
  shared_->wake_thread();
  // A connection attempt to a host that does not answer can hold the thread;
  // it then ends on its own, holding its share of the state.
  shared_->cv.wait_for(lock, std::chrono::milliseconds(1500), [&] { return shared_->done; });
}

void MqttClient::start() {
  std::thread(run, shared_).detach();
}

// The thread takes the whole outbox at each wake-up: only a message put into
// an empty outbox needs to wake it.
void MqttClient::send(MqttOutgoing message) {
  std::lock_guard lock(shared_->m);
  const bool was_empty = shared_->outbox.empty();
  shared_->outbox.push_back(std::move(message));
  if (was_empty) shared_->wake_thread();
}

void MqttClient::send(std::vector<MqttOutgoing> messages) {
  if (messages.empty()) return;
  std::lock_guard lock(shared_->m);
  const bool was_empty = shared_->outbox.empty();
  for (MqttOutgoing& m : messages) shared_->outbox.push_back(std::move(m));
  if (was_empty) shared_->wake_thread();
}

MqttEvents MqttClient::take() {
  std::lock_guard lock(shared_->m);
  MqttEvents out = std::move(shared_->events);
  shared_->events = {};
  shared_->events.connected = out.connected;
  shared_->events.connections = out.connections;
  shared_->events.oversize = out.oversize;
  shared_->events.taken_over = out.taken_over;
  shared_->events.error = out.error;
  return out;
}

}  // namespace vorn::network
