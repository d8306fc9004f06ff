/*
 * Turns one received message into one line of text. The topic chooses the path: a lines topic has
 * its payload decoded and its fields laid out, a records topic has its payload shown whole, and
 * the rest ends in a refusal with its reason.
 */
#include "net_print.h"

#include <cstdio>
#include <ctime>

#include "network/net_line.h"
#include "network/network_node.h"
#include "network/network_settings.h"
#include "network/station_name.h"

namespace vorn::net_print {
namespace {

std::string utc_text(std::int64_t ms) {
  // Rounds down, not towards zero, so that times before 1970 stay right: -1 ms gives second (-1 -
  // 999) / 1000 = -1 and, below, 999 ms.
  const std::time_t s = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, int(((ms % 1000) + 1000) % 1000));
  return buf;
}

// "vorn/<flight>/<station>/records" gives its station.
bool records_topic_of(std::string_view topic, std::string_view flight) {
  const std::string head = "vorn/" + std::string(flight) + "/";
  constexpr std::string_view tail = "/records";
  // The <= also refuses an empty station, and keeps head and tail from sharing characters.
  if (topic.size() <= head.size() + tail.size() || topic.substr(0, head.size()) != head ||
      topic.substr(topic.size() - tail.size()) != tail)
    return false;
  return network::valid_station_name(topic.substr(head.size(), topic.size() - head.size() - tail.size()));
}

}  // namespace

std::string visible_bytes(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    // The backslash is escaped too, so a literal \x41 in the input comes out as \x5Cx41 and cannot
    // pass for an escaped byte.
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(c));
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string describe_message(std::string_view topic, std::string_view payload, std::string_view flight) {
  std::string out = visible_bytes(topic) + " ";
  if (const std::optional<std::string_view> station = network::station_of_lines_topic(topic, flight)) {
    std::string why;
    const std::optional<network::NetLine> l = network::decode_net_line(payload, network::kMaxLineMessageBytes, why);
    if (!l) return out + "refuse: " + why;
    // The station is named twice, in the topic and in the message, and both must agree.
    if (l->station != *station) return out + "refuse: station " + visible_bytes(l->station) + " sur le sujet d'une autre";
    return out + l->station + " " + visible_bytes(l->session) + "#" + std::to_string(l->sequence) + " " +
           utc_text(l->utc_ms) + " " + visible_bytes(l->journal_time) + " " + visible_bytes(l->bytes);
  }
  if (records_topic_of(topic, flight)) {
    if (payload.size() > network::kMaxLineMessageBytes) return out + "refuse: message trop long";
    return out + visible_bytes(payload);
  }
  return out + "refuse: pas un sujet de lignes ou d'enregistrements du vol";
}

}  // namespace vorn::net_print
