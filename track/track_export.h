#pragma once
// GPX 1.1 and KML 2.2 writers for the flight track, plain C++ without Qt,
// shared by vorn-decode and the window.
//
// Both come in two forms: a streaming writer that emits each point as it is
// given (memory does not grow with the track), and a one-call function over a
// vector for a track held whole. Output is UTF-8; names and descriptions are
// Latin-1 byte strings (one character a byte, as the station's texts are) and
// are converted and escaped here.
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace track {

struct TrackPoint {
  double latitude = 0;             // decimal degrees, north positive
  double longitude = 0;            // decimal degrees, east positive
  std::optional<double> altitude;  // metres above mean sea level
  std::optional<double> time;      // UTC, seconds since 1970-01-01T00:00:00Z
};

struct Placemark {
  std::string name;         // Latin-1
  std::string description;  // Latin-1, may be empty
  double latitude = 0;      // decimal degrees, north positive
  double longitude = 0;     // decimal degrees, east positive
  std::optional<double> altitude;  // metres above mean sea level
};

// The UTC time as xsd:dateTime: "2026-12-21T10:15:30.25Z" (hundredths shown
// only when not zero).
std::string iso8601_utc(double seconds_since_epoch);

// Latin-1 bytes as XML character data in UTF-8: &, <, >, " escaped, control
// characters other than tab, line feed and carriage return (not allowed in
// XML 1.0) replaced by '?'.
std::string xml_text(std::string_view latin1);

// Coordinates are written with 8 decimals (about a millimetre), altitudes
// with 2, times as above.

// The date part of the ISO 8601 time of the last day written ("2026-12-21T"),
// kept from point to point: a track's points are mostly of one day.
struct IsoDay {
  bool known = false;
  long long day = 0;  // days since 1970-01-01
  char text[24] = {};
  unsigned char size = 0;
};

class GpxWriter {
 public:
  // Writes the document's opening; the track's opening comes with its first
  // point (or at the end). With `hold_track`, the track is held aside (in a
  // temporary file) until finish(), so that waypoints given at any time come
  // before it, as GPX wants them.
  GpxWriter(std::ostream& out, std::string_view creator, std::string_view track_name, bool hold_track = false);
  GpxWriter(const GpxWriter&) = delete;
  GpxWriter& operator=(const GpxWriter&) = delete;
  ~GpxWriter();  // finishes the document if finish() was not called

  // Ends the current segment, if any; the next point opens a new one.
  void end_segment();
  void point(const TrackPoint& p);
  // A waypoint (name, description, position). Before the first point, or
  // at any time when the track is held; otherwise std::logic_error. Waypoints
  // are written at once, routes once the waypoints are done.
  void waypoint(const Placemark& p);
  // A route (a predicted path), under the same rule as a waypoint (GPX puts
  // routes after the waypoints and before the tracks).
  void route(std::string_view name, const std::vector<TrackPoint>& points);
  // Closes the segment, the track and the document. Further calls do nothing.
  void finish();

 private:
  void open_track();
  void write_routes();

  std::ostream& out_;
  std::string track_name_;
  bool hold_ = false;
  bool track_open_ = false;
  bool in_segment_ = false;
  bool finished_ = false;
  std::FILE* held_ = nullptr;     // the held track
  std::string held_memory_;       // when no temporary file can be made
  std::string routes_;            // written after the waypoints, before the track
  IsoDay day_;                    // the date of the last point's time
};

class KmlWriter {
 public:
  // Writes the document's opening and the style of the track line.
  KmlWriter(std::ostream& out, std::string_view document_name);
  KmlWriter(const KmlWriter&) = delete;
  KmlWriter& operator=(const KmlWriter&) = delete;
  ~KmlWriter();  // finishes the document if finish() was not called

  // Ends the current line, if any; the next point opens a new line placemark
  // named `name` (empty: "Trajectoire").
  void end_line();
  void set_next_line_name(std::string_view name);
  // Adds a point to the current line: longitude, latitude and altitude
  // above sea level (absolute altitude mode).
  void point(const TrackPoint& p);
  // A point placemark. Placemarks are held aside (in a temporary file, so
  // that memory does not grow) and written after the lines.
  void placemark(const Placemark& p);
  // Closes the line, writes the placemarks and closes the document.
  void finish();

 private:
  std::ostream& out_;
  std::string next_line_name_;
  bool in_line_ = false;
  bool finished_ = false;
  std::FILE* aside_ = nullptr;  // placemarks waiting for the end of the lines
  std::string aside_memory_;    // used only when no temporary file can be made
};

// The one-call forms. A GPX track of one segment; a KML document with the
// track as one line, then the placemarks in the order given.
void write_gpx(std::ostream& out, const std::vector<TrackPoint>& track, std::string_view creator = "VORN",
               std::string_view track_name = "VORN");
void write_kml(std::ostream& out, const std::vector<TrackPoint>& track, const std::vector<Placemark>& placemarks = {},
               std::string_view document_name = "VORN");

}  // namespace track
