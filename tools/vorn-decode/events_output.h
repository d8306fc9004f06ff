#pragma once
// The events of the trackers of the stream (data age, alarms, flight phases)
// as JSON lines: one object an event, written as it is told,
//   {"journal_time":"10:16:29","event":"lost","source":"gga","age_s":30,"detail":"..."}
// with journal_time, event and source always, then what the event carries:
// age_s (stale, lost, silence: the age at the time-out, seconds) or value
// (an alarm's value, or what another event measures), utc_seconds,
// altitude_m, latitude, longitude, detail (the operator's text).
#include <ostream>
#include <string>

#include "station/flight_events.h"

namespace vorn::decode {

class EventsOutput : public station::EventSink {
 public:
  explicit EventsOutput(std::ostream& out) : out_(out) {}
  void event(const station::FlightEvent& e) override;

 private:
  std::ostream& out_;
  std::string line_;
};

}  // namespace vorn::decode
