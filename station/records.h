#pragma once
// What the station core makes of each line: the line itself as it came in,
// then one typed record for each frame of it that decoded. Consumers receive
// them in that order (see station_core.h).
//
// Views (std::string_view, GgaFields) point into the line held by the core;
// they are valid while the record is being delivered. A consumer that keeps
// something for later copies it.
#include <chrono>
#include <ctime>
#include <optional>
#include <string_view>

#include "decoders/aprs.h"
#include "decoders/telemetry.h"
#include "gps/fix_group.h"
#include "gps/gga.h"
#include "gps/utm.h"

namespace vorn::station {

// The monotonic clock of receive times. A time is taken for every line, and
// a precise read of the monotonic clock costs about as much as classifying
// the line; the kernel's coarse monotonic clock (a few milliseconds of
// resolution, all that the age of a line needs) costs a fifth of it.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<Clock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
#else
    return time_point(std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
#endif
  }
};

enum class LineSource {
  Link,    // completed on the serial link: journalled, then decoded
  Replay,  // read back from a file: decoded only
};

struct LineRecord {
  std::string_view line;          // the line as received (link) or as read, time stamp included (replay)
  std::string_view journal_time;  // "hh:mm:ss": the link line's time stamp, or that of a journal record read back;
                                  // empty when a replayed line has none
  Clock::time_point received;     // monotonic time at which the core took the line; a replayed line
                                  // carries the time its replay started (its journal_time tells the rest)
  LineSource source = LineSource::Link;
  long number = 0;                // lines taken since the program started, from 1
  long session_line = 0;          // lines taken since the connection or the replay began, from 1 (a link
                                  // line decoded after a replay: the count as it then stands)
};

struct TelemetryRecord {
  const LineRecord& line;
  const TelemetryFrame& frame;  // raw values, physical values, status characters
  int nb_trames_TLM;     // frames decoded since the connection or the replay began, this one included
};

// Where the sequence of a GGA sentence ended.
enum class GgaEnd {
  Rejected,            // the layout check failed: only nb_trames_GPGGA_recues moved
  QualityNotANumber,   // the quality character is not a digit: a conversion error after its label
  NoFix,               // quality "0": its label and the Series3 point only
  AltitudeNotANumber,  // the altitude text does not convert: a conversion error after its label
  Complete,
};

struct GgaRecord {
  const LineRecord& line;
  GgaEnd end = GgaEnd::Rejected;
  gps::GgaFields fields{};  // views into the line; meaningful unless end is Rejected
  // From NoFix on:
  int quality = 0;  // the Series3 point
  // From AltitudeNotANumber on:
  double time = 0;                // seconds of the UTC day
  bool start_time_taken = false;  // this fix gave the start time (heure_debut)
  double latitude = 0;            // unsigned decimal degrees: the Series22 point and the XY plot feed
  double longitude = 0;           // unsigned decimal degrees: the Series23 point and the XY plot feed
  double signed_latitude = 0;     // decimal degrees, north positive
  double signed_longitude = 0;    // decimal degrees, east positive
  // Complete only:
  double altitude = 0;           // metres: the Series20 point
  double vitesse_verticale = 0;  // metres per second: the Series19 point
  gps::UtmPoint utm{};           // the projection stored in long_UTM, lat_UTM, lettre_UTM
  bool start_point = false;      // the fix became the UTM start point
  double distance_du_point_de_depart = 0;  // metres
  double distance_point_precedent = 0;     // metres
  // The fix group after this sentence (counters, start time and point, total distance).
  gps::FixGroup fix{};
  // A fix of the merged stream of a receiving network whose UTC time is not
  // after that of a fix already taken (another station's queue drained
  // late): it counts for the track, but its vitesse_verticale is 0 and the
  // fix group's vertical speed goes on from the later fix.
  bool late = false;

  bool has_position() const { return end == GgaEnd::AltitudeNotANumber || end == GgaEnd::Complete; }
  // The fix is the first valid one of the connection or replay: the window
  // shows it as the start of the XY track.
  bool first_valid_fix() const { return fix.nb_trames_GPGGA_valides == 1; }
  std::optional<double> known_altitude() const {
    return end == GgaEnd::Complete ? std::optional<double>(altitude) : std::nullopt;
  }
};

struct AprsRecord {
  const LineRecord& line;
  AprsReport report;   // outcome NoFix or Position
  int nb_trames_APRS;  // reports decoded since the replay began (a connection keeps it), this one included;
                       // for NoFix, the count as it stands
  // The position as numbers where the hemisphere letters say which way
  // (Position only; the window shows the texts).
  std::optional<double> latitude;   // decimal degrees, north positive
  std::optional<double> longitude;  // decimal degrees, east positive
};

}  // namespace vorn::station
