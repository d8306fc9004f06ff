#pragma once
// One record of the waiting queue's file, one a line:
//   "e <check> <id> <kind> <payload>"  a message (kind L, R, P or T; no line end in the payload)
//   "a <check> <id>"                    every message up to that id is acknowledged
// where <check> is the CRC-32 of what follows it, in 8 lowercase hexadecimal
// digits, so that a record damaged on the disk is known and costs only
// itself. The records of earlier files, "E <id> <kind> <payload>" and
// "A <id>", are read too (without a check).
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::network {

// The topic a message goes to: the station's lines, their records, its own
// position; T: a telemetry object for the amateur tracking network.
enum class TopicKind : char { Lines = 'L', Records = 'R', Position = 'P', Telemetry = 'T' };

struct QueuedMessage {
  std::uint64_t id = 0;  // increasing in the file, across restarts
  TopicKind kind = TopicKind::Lines;
  std::string payload;
};

std::uint32_t crc32_of(std::string_view bytes, std::uint32_t crc = 0);

struct QueueRecord {
  enum class Type { Bad, Message, Acknowledgement } type = Type::Bad;
  std::uint64_t id = 0;
  char kind = 0;                // Message: 'L', 'R', 'P' or 'T'
  std::string_view payload;     // Message: into the line read
};

// `line` without its line end.
QueueRecord parse_queue_record(std::string_view line);

// The record's line, with its line end, appended to `out`.
void append_message_record(std::string& out, std::uint64_t id, char kind, std::string_view payload);
void append_ack_record(std::string& out, std::uint64_t id);
// The size append_message_record gives.
std::size_t message_record_size(std::uint64_t id, std::size_t payload_size);

}  // namespace vorn::network
