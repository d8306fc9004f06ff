/*
 * Carries a station's own lines, records and positions to the broker and brings back what the
 * other stations send. Outgoing messages are pushed to queue_ first and then handed to the MQTT
 * client, and poll() removes them from the queue once the broker has acknowledged them. Incoming
 * messages are decoded by take_message() on the client's thread and left in incoming_ under its
 * mutex, where poll() collects them and runs the callbacks. wake_posted_ ties the two sides
 * together, so one wake-up stands for whatever arrives before the next poll(). start() comes
 * first, as it creates the client and fills the session data that take_message() reads without a
 * lock.
 */
#include "network/network_node.h"

#include <chrono>
#include <random>

namespace vorn::network {

std::string new_session_id() {
  std::random_device rd;
  const std::uint64_t v = (std::uint64_t{rd()} << 32) ^ rd() ^
                          static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  static const char hex[] = "0123456789abcdef";
  std::string s(16, '0');
  // Writes the highest four bits first: i = 0 shifts by 60 and i = 15 by 0, so leading zeros stay
  // and the id has a fixed length of 16.
  for (int i = 0; i < 16; ++i) s[static_cast<std::size_t>(i)] = hex[(v >> (60 - 4 * i)) & 15];
  return s;
}

// Members are built in the order of their declaration, so settings_ must stay declared before the
// topics and queue_. They read settings_ and not the parameter, which has been moved from by then.
NetworkNode::NetworkNode(NetworkSettings settings, std::function<void()> wake, const std::string& directory)
    : settings_(std::move(settings)),
      wake_(std::move(wake)),
      session_(new_session_id()),
      lines_topic_(lines_topic(settings_.flight, settings_.station)),
      records_topic_(records_topic(settings_.flight, settings_.station)),
      position_topic_(position_topic(settings_.flight, settings_.station)),
      queue_((directory.empty() ? std::string() : directory + "/") +
             DiskQueue::file_name(settings_.flight, settings_.station)) {
  // Station and session are pasted in without JSON escaping, so the station has to be a name that
  // needs none; the session is plain hexadecimal. record() continues the text right after the last
  // colon.
  record_head_ = "{\"station\":\"" + settings_.station + "\",\"session\":\"" + session_ + "\",\"sequence\":";
  scratch_.station = settings_.station;
  scratch_.session = session_;
}

NetworkNode::~NetworkNode() {
  client_.reset();  // no wake-up after this
  queue_.maintain();
}

// The order matters: the queue is opened before its waiting messages are read, and own_sessions_
// and start_utc_ms_ are complete before client_->start(), since the client's thread reads both
// without a lock.
void NetworkNode::start() {
  queue_.open();
  start_utc_ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  own_sessions_.insert(session_);
  std::string why;
  // Lines left by an earlier run carry that run's session. The subscription brings them back once
  // they are sent, and without these entries they could be taken for another station using the
  // same name.
  for (const QueuedMessage& m : queue_.waiting()) {
    if (m.kind != TopicKind::Lines) continue;
    if (auto line = decode_net_line(m.payload, kMaxLineMessageBytes, why)) own_sessions_.insert(line->session);
  }
  MqttOptions o;
  o.host = settings_.host;
  o.port = settings_.port;
  o.client_id = "vorn-" + settings_.flight + "-" + settings_.station;
  o.tls = settings_.tls;
  o.ca_file = settings_.ca_file;
  o.user = settings_.user;
  o.password = settings_.password;
  // Both filters also match this station's own topics, so what it publishes comes back to
  // take_message(), which sorts it out by name.
  o.subscriptions = {flight_lines_filter(settings_.flight), flight_positions_filter(settings_.flight)};
  o.max_incoming = kMaxLineMessageBytes;
  o.on_message = [this](std::string_view topic, std::string_view payload) { take_message(topic, payload); };
  // The lines (and the records) that wait together go out as one message,
  // one a line: on a busy link a message carries many lines instead of one.
  o.batch_bytes = kMaxLineMessageBytes / 2;
  // exchange() gives the former value, so only the first event after a poll() calls wake_; later
  // ones find the flag set and rely on the call already posted.
  client_ = std::make_unique<MqttClient>(o, [this] {
    if (!wake_posted_.exchange(true) && wake_) wake_();
  });
  for (const QueuedMessage& m : queue_.waiting()) hand_over(m);
  client_->start();
}

// The message goes out under the queue's own id. That lets poll() pass the client's
// acknowledged_up_to straight back to the queue.
void NetworkNode::hand_over(const QueuedMessage& m) {
  const std::string& topic = m.kind == TopicKind::Lines     ? lines_topic_
                             : m.kind == TopicKind::Records ? records_topic_
                                                            : position_topic_;
  // A station's position is kept by the broker: a station that joins later
  // learns where the others stand at once.
  client_->send(MqttOutgoing{m.id, topic, m.payload, m.kind == TopicKind::Position});
}

std::uint64_t NetworkNode::line_received(std::string_view bytes, std::string_view journal_time, std::int64_t utc_ms) {
  scratch_.sequence = ++sequence_;
  scratch_.utc_ms = utc_ms;
  scratch_.journal_time.assign(journal_time);
  scratch_.bytes.assign(bytes);
  ++counters_.lines_published;
  std::string payload = encode_net_line(scratch_);
  // No station would take it (nor the broker, past its packet size).
  if (payload.size() > kMaxLineMessageBytes) {
    ++counters_.too_large;
    return sequence_;
  }
  if (queue_.push(TopicKind::Lines, std::move(payload))) {
    // The message just pushed is the last one waiting. Without a client it simply stays in the
    // queue.
    if (client_) hand_over(queue_.waiting().back());
  } else {
    ++counters_.not_queued;
  }
  return sequence_;
}

// Splices the record into record_head_ by dropping its opening brace. With sequence 7, {"a":1}
// ends as "sequence":7,"a":1} while {} gets no comma and ends as "sequence":7}. Sequence 0 is
// refused because lines are numbered from 1.
void NetworkNode::record(std::string_view json, std::uint64_t sequence) {
  if (sequence == 0 || json.size() < 2 || json.front() != '{') return;
  std::string payload = record_head_;
  payload += std::to_string(sequence);
  if (json.size() > 2) payload.push_back(',');
  payload.append(json.substr(1));
  ++counters_.records_published;
  if (payload.size() > kMaxLineMessageBytes) {
    ++counters_.too_large;
    return;
  }
  if (queue_.push(TopicKind::Records, std::move(payload))) {
    if (client_) hand_over(queue_.waiting().back());
  } else {
    ++counters_.not_queued;
  }
}

void NetworkNode::own_position(StationPosition p) {
  p.station = settings_.station;
  ++counters_.positions_published;
  // Positions share the queue with lines and records, so one acknowledged id covers all three
  // kinds.
  if (queue_.push(TopicKind::Position, encode_station_position(p))) {
    if (client_) hand_over(queue_.waiting().back());
  } else {
    ++counters_.not_queued;
  }
}

void NetworkNode::poll() {
  // Cleared before anything is taken: an event that arrives during this call then posts a new
  // wake-up. Cleared at the end, it could leave such an event waiting with no call to fetch it.
  wake_posted_.store(false);
  // Comes before the test of client_, so that messages queued after the connection was given up
  // are still flushed.
  queue_.flush();
  if (!client_) return;
  MqttEvents e = client_->take();
  connected_ = e.connected;
  connections_ = e.connections;
  error_ = e.error;
  counters_.dropped_oversize = static_cast<std::uint64_t>(e.oversize);
  // Zero means that nothing has been acknowledged yet.
  if (e.acknowledged_up_to) {
    queue_.acknowledge_up_to(e.acknowledged_up_to);
    counters_.acknowledged_up_to = e.acknowledged_up_to;
  }
  {
    // The lock covers only swaps and copies, so the client's thread is not held up by the
    // callbacks below. taken_ and taken_positions_ were cleared by the last call, so incoming_
    // gets empty vectors back.
    std::lock_guard lock(incoming_.m);
    taken_.swap(incoming_.lines);
    taken_positions_.swap(incoming_.positions);
    counters_.positions_received = incoming_.positions_received;
    counters_.positions_dropped = incoming_.positions_dropped;
    counters_.received = incoming_.received;
    counters_.dropped_malformed = incoming_.malformed;
    counters_.dropped_own_name = incoming_.own_name;
    counters_.dropped_overflow = incoming_.overflow;
    if (incoming_.other_session) name_in_use_ = true;
  }
  // Taken over four times within a minute: another client holds the name.
  const auto now = std::chrono::steady_clock::now();
  // taken_over is a running total, and each new one is stamped with the time of this poll.
  // Take-overs at 0, 10, 20 and 30 s make four and settle it; at 0, 25, 50 and 75 s the first has
  // expired and three remain.
  for (; take_overs_seen_ < e.taken_over; ++take_overs_seen_) take_overs_.push_back(now);
  while (!take_overs_.empty() && now - take_overs_.front() > std::chrono::minutes(1)) take_overs_.pop_front();
  if (take_overs_.size() >= 4) name_in_use_ = true;
  // A callback must not call poll() itself, as that would swap taken_ while it is being looped
  // over.
  for (const NetLine& line : taken_)
    if (on_remote_line) on_remote_line(line);
  taken_.clear();
  for (const StationPosition& p : taken_positions_)
    if (on_remote_position) on_remote_position(p);
  taken_positions_.clear();
  // It stops fighting for the name: no more connections (what it hears
  // still waits in the queue for a restart under a name of its own).
  if (name_in_use_ && client_) {
    // Done last, after the lines already taken are delivered. From here on poll() stops after the
    // flush, and nothing in this class sets name_in_use_ back to false.
    client_.reset();
    connected_ = false;
  }
}

std::string NetworkNode::notice() const {
  std::string text;
  auto add = [&](const std::string& s) {
    if (!text.empty()) text += "; ";
    text += s;
  };
  if (name_in_use_) add("le nom « " + settings_.station + " » est déjà utilisé sur le réseau");
  if (queue_.failing()) add(queue_.error());
  if (counters_.dropped_overflow > 0)
    add(std::to_string(counters_.dropped_overflow) + " lignes du réseau écartées (la station ne suivait plus)");
  if (queue_.lost() > 0) add(std::to_string(queue_.lost()) + " messages non envoyés (file d'attente pleine)");
  return text;
}

// A position is taken only from its own station's topic, never under this
// station's name; a message may hold several, one a line (a batch).
void NetworkNode::take_positions(std::string_view station, std::string_view message) {
  // Positions are decoded into this local list first, so the mutex is held only for the moves.
  std::vector<StationPosition> good;
  std::uint64_t dropped = 0;
  std::string why;
  std::string_view rest = message;
  do {
    const std::size_t end = rest.find('\n');
    const std::string_view payload = rest.substr(0, end);
    // rest moves on before any continue, which in a do-while jumps to the test at the bottom; a
    // bad line therefore cannot stall the loop. A final line end adds no empty entry, but an empty
    // message still goes through once.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::optional<StationPosition> p = decode_station_position(payload, why);
    if (!p || p->station != station || p->station == settings_.station) {
      ++dropped;
      continue;
    }
    good.push_back(std::move(*p));
  } while (!rest.empty());
  bool wake = false;
  {
    std::lock_guard lock(incoming_.m);
    for (StationPosition& p : good) {
      // Those already waiting are kept and the newcomer is dropped, so positions_received counts
      // only what was stored.
      if (incoming_.positions.size() >= kMaxWaitingPositions) {
        ++dropped;
        continue;
      }
      ++incoming_.positions_received;
      incoming_.positions.push_back(std::move(p));
      wake = true;
    }
    incoming_.positions_dropped += dropped;
  }
  if (wake && !wake_posted_.exchange(true) && wake_) wake_();
}

void NetworkNode::take_message(std::string_view topic, std::string_view message) {
  if (const auto station = station_of_position_topic(topic, settings_.flight)) {
    take_positions(*station, message);
    return;
  }
  const auto topic_station = station_of_lines_topic(topic, settings_.flight);
  std::uint64_t malformed = 0, own_name = 0;
  bool other_session = false;
  std::vector<NetLine> good;
  std::string why;
  // A message holds one line or several, one a line.
  std::string_view rest = message;
  do {
    const std::size_t end = rest.find('\n');
    const std::string_view payload = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // On a topic that does not fit, each line of the batch counts as malformed: three lines add
    // three.
    if (!topic_station) {
      ++malformed;
      continue;
    }
    std::optional<NetLine> line = decode_net_line(payload, kMaxLineMessageBytes, why);
    if (!line || line->station != *topic_station) {
      ++malformed;
      continue;
    }
    if (line->station == settings_.station) {
      // The station's own lines come back through the subscription, so this count grows in normal
      // use. They are never passed on.
      ++own_name;
      // Lines of an earlier run of this station (sent again from its queue)
      // are no clash; those of a session that began after this one are.
      if (!own_sessions_.count(line->session) && line->utc_ms > start_utc_ms_) other_session = true;
      continue;
    }
    good.push_back(std::move(*line));
  } while (!rest.empty());
  bool wake = false;
  {
    std::lock_guard lock(incoming_.m);
    incoming_.malformed += malformed;
    incoming_.own_name += own_name;
    // A clash wakes the window even when the message held no good line, so that poll() can end the
    // connection.
    if (other_session) {
      incoming_.other_session = true;
      wake = true;
    }
    for (NetLine& l : good) {
      // With 20000 lines waiting, the new one is dropped and the older ones keep their order.
      if (incoming_.lines.size() >= kMaxWaitingRemoteLines) {
        ++incoming_.overflow;
        continue;
      }
      ++incoming_.received;
      incoming_.lines.push_back(std::move(l));
      wake = true;
    }
  }
  if (wake && !wake_posted_.exchange(true) && wake_) wake_();
}

void NetworkNode::maintain() { queue_.maintain(); }

}  // namespace vorn::network
