#pragma once
// What vorn-net prints of one message of a flight's topics: one line, for a
// person checking a network in the field. Plain C++, no Qt.
#include <string>
#include <string_view>

namespace vorn::net_print {

// A line message: "vorn/F/car/lines car 4f2a#42 2026-12-22T10:15:00.123Z 10:15:00 <the line>", the
// line's bytes below 0x20 and from 0x7F on as \xNN; a record: the topic and
// its JSON; anything else: the topic and "refuse: " with the reason.
std::string describe_message(std::string_view topic, std::string_view payload, std::string_view flight);

// A line's bytes, those a terminal would not show as \xNN.
std::string visible_bytes(std::string_view bytes);

}  // namespace vorn::net_print
