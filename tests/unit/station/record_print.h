/*
 * Turns the station core's enumerations into words, so that a failed comparison shows "NoFix" and
 * not a number. The operators stand in the enumerations' own namespace, where argument-dependent
 * lookup finds them.
 */
#pragma once
// Names of the station core's enumerations for the tests' failure messages.
#include <ostream>

#include "station/consumer.h"
#include "station/records.h"

namespace vorn::station {

inline const char* name_of(GgaEnd e) {
  switch (e) {
    case GgaEnd::Rejected: return "Rejected";
    case GgaEnd::QualityNotANumber: return "QualityNotANumber";
    case GgaEnd::NoFix: return "NoFix";
    case GgaEnd::AltitudeNotANumber: return "AltitudeNotANumber";
    case GgaEnd::Complete: return "Complete";
  }
  // Reached only by a value outside the enumerators listed; the switch has no default, so
  // compilers can warn when one is added.
  return "GgaEnd(?)";
}

inline std::ostream& operator<<(std::ostream& o, GgaEnd e) { return o << name_of(e); }
inline std::ostream& operator<<(std::ostream& o, LineSource s) {
  return o << (s == LineSource::Link ? "Link" : "Replay");
}
inline std::ostream& operator<<(std::ostream& o, SessionStart s) {
  return o << (s == SessionStart::Connection ? "Connection" : "Replay");
}
inline std::ostream& operator<<(std::ostream& o, FrameKind k) {
  return o << (k == FrameKind::Telemetry ? "Telemetry" : k == FrameKind::Gga ? "Gga" : "Aprs");
}

}  // namespace vorn::station
