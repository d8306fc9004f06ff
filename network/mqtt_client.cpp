#include "network/mqtt_client.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>
#include <set>
#include <thread>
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
};

namespace {

std::once_flag library_ready;

// The client thread's own state; libmosquitto's callbacks reach it as their
// user data.
struct Connection {
  MqttClient::Shared& shared;
  std::deque<MqttOutgoing> pending;  // in order, not yet acknowledged
  std::size_t sent = 0;              // pending[0, sent) went out on this connection
  std::unordered_map<int, std::uint64_t> in_flight;  // message id of libmosquitto -> ours
  std::set<std::uint64_t> acknowledged;               // out of order, past the first unacknowledged
  bool connected = false;
  bool refused = false;
  SteadyClock::time_point connected_at{};

  template <class F>
  void report(F&& change) {
    // The wake-up is posted under the lock: once the owner has cleared it,
    // no call reaches the owner any more.
    std::lock_guard lock(shared.m);
    change(shared.events);
    if (shared.wake) shared.wake();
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
  if (!c.shared.options.subscription.empty())
    mosquitto_subscribe_v5(mosq, nullptr, c.shared.options.subscription.c_str(), 1, MQTT_SUB_OPT_NO_LOCAL, nullptr);
  c.report([](MqttEvents& e) {
    e.connected = true;
    ++e.connections;
    e.error.clear();
  });
}

void on_disconnect(mosquitto*, void* user, int) { static_cast<Connection*>(user)->connected = false; }

void on_publish(mosquitto*, void* user, int mid) {
  auto& c = *static_cast<Connection*>(user);
  const auto it = c.in_flight.find(mid);
  if (it == c.in_flight.end()) return;
  c.acknowledged.insert(it->second);
  c.in_flight.erase(it);
  std::uint64_t last = 0;
  while (!c.pending.empty() && c.acknowledged.erase(c.pending.front().id)) {
    last = c.pending.front().id;
    c.pending.pop_front();
    --c.sent;
  }
  if (last) c.report([&](MqttEvents& e) { e.acknowledged_up_to = last; });
}

void on_message(mosquitto*, void* user, const mosquitto_message* msg) {
  auto& c = *static_cast<Connection*>(user);
  if (msg->payloadlen < 0 || static_cast<std::size_t>(msg->payloadlen) > c.shared.options.max_incoming) {
    c.report([](MqttEvents& e) { ++e.oversize; });
    return;
  }
  MqttIncoming in{msg->topic ? msg->topic : "",
                  std::string(static_cast<const char*>(msg->payload), static_cast<std::size_t>(msg->payloadlen))};
  c.report([&](MqttEvents& e) { e.messages.push_back(std::move(in)); });
}

mosquitto* new_connection(Connection& c, std::string& error) {
  const MqttOptions& o = c.shared.options;
  mosquitto* mosq = mosquitto_new(o.client_id.empty() ? nullptr : o.client_id.c_str(), o.client_id.empty(), &c);
  if (!mosq) {
    error = "client MQTT impossible à créer";
    return nullptr;
  }
  mosquitto_connect_callback_set(mosq, on_connect);
  mosquitto_disconnect_callback_set(mosq, on_disconnect);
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

void run(std::shared_ptr<MqttClient::Shared> shared) {
  std::call_once(library_ready, [] { mosquitto_lib_init(); });
  Connection c{*shared, {}, 0, {}, {}};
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
  for (;;) {
    {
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
    const int rc = mosquitto_loop(mosq, 20, 1);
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
    if (c.connected && SteadyClock::now() - c.connected_at >= settle) {
      while (c.sent < c.pending.size() && c.in_flight.size() < shared->options.window) {
        const MqttOutgoing& m = c.pending[c.sent];
        int mid = 0;
        if (mosquitto_publish(mosq, &mid, m.topic.c_str(), static_cast<int>(m.payload.size()), m.payload.data(), 1,
                              false) != MOSQ_ERR_SUCCESS)
          break;
        c.in_flight[mid] = m.id;
        ++c.sent;
      }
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
  // A connection attempt to a host that does not answer can hold the thread;
  // it then ends on its own, holding its share of the state.
  shared_->cv.wait_for(lock, std::chrono::milliseconds(1500), [&] { return shared_->done; });
}

void MqttClient::start() {
  std::thread(run, shared_).detach();
}

void MqttClient::send(MqttOutgoing message) {
  std::lock_guard lock(shared_->m);
  shared_->outbox.push_back(std::move(message));
}

void MqttClient::send(std::vector<MqttOutgoing> messages) {
  std::lock_guard lock(shared_->m);
  for (MqttOutgoing& m : messages) shared_->outbox.push_back(std::move(m));
}

MqttEvents MqttClient::take() {
  std::lock_guard lock(shared_->m);
  MqttEvents out = std::move(shared_->events);
  shared_->events = {};
  shared_->events.connected = out.connected;
  shared_->events.connections = out.connections;
  shared_->events.oversize = out.oversize;
  shared_->events.error = out.error;
  return out;
}

}  // namespace vorn::network
