/*
 * Writes each event to the stream in one call, as its JSON object plus a line feed.
 */
#include "tools/vorn-decode/events_output.h"

#include "tools/vorn-decode/event_lines.h"

namespace vorn::decode {

void EventsOutput::event(const station::FlightEvent& e) {
  line_ = event_json(e);
  line_.push_back('\n');
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

}  // namespace vorn::decode
