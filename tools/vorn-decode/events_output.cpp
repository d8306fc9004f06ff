/*
 * Writes each event as one newline-terminated line, assembled in a member string before a single
 * write.
 */
#include "tools/vorn-decode/events_output.h"

#include "station/event_line.h"

namespace vorn::decode {

void EventsOutput::event(const station::FlightEvent& e) {
  line_ = station::event_line(e);
  line_.push_back('\n');
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

}  // namespace vorn::decode
