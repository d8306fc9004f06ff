/*
 * Turns a flight track and its named points into GPX or KML text on a stream that the caller owns.
 * Both writers put out the document's opening when constructed and close it in finish(), which the
 * destructor calls too; flags for the open track, segment or line tell which tags are due. What
 * the format wants later than it is given waits aside: GPX routes in memory, a held GPX track and
 * the KML placemarks in a temporary file or, without one, in memory. Points are formatted in stack
 * buffers that need spare room, since the number and time helpers may overwrite bytes past their
 * end.
 */
#include "track/track_export.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "text/digit_writer.h"
#include "text/number_text.h"

namespace track {
namespace {

// Civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
// std::chrono's years end at 32767: the count is first brought within 400
// years of 1970 (the calendar repeats every 400 years, 146097 days), so that
// every day count a double's time can hold has its date.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  constexpr std::int64_t kDaysIn400Years = 146097;
  // Integer division rounds toward zero, so a negative count is moved down first to get the floor.
  // Day -1 gives era -1 and day 146096 of the cycle, 2369-12-31, which less 400 years is
  // 1969-12-31.
  const std::int64_t eras = (z >= 0 ? z : z - (kDaysIn400Years - 1)) / kDaysIn400Years;
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(z - eras * kDaysIn400Years))};
  y = static_cast<int>(date.year()) + eras * 400;
  m = static_cast<unsigned>(date.month());
  d = static_cast<unsigned>(date.day());
}

// Fixed-point numbers, correctly rounded (the texts of std::to_chars).
void append_coordinate(std::string& out, double degrees) { vcl::append_fixed_nearest(out, degrees, 8); }
void append_altitude(std::string& out, double metres) { vcl::append_fixed_nearest(out, metres, 2); }
std::string coordinate(double degrees) {
  std::string s;
  append_coordinate(s, degrees);
  return s;
}
std::string altitude_text(double metres) {
  std::string s;
  append_altitude(s, metres);
  return s;
}

void append_utf8_of_latin1(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else {
    // The top two bits go in the first byte and the low six in the second: 0xE9 becomes 0xC3 0xA9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The placemark element, complete.
std::string kml_placemark(const Placemark& p) {
  std::string s = "  <Placemark>\n    <name>" + xml_text(p.name) + "</name>\n";
  if (!p.description.empty()) s += "    <description>" + xml_text(p.description) + "</description>\n";
  s += "    <Point>\n";
  // Without an altitude the mode is left out too, and KML's default, clamped to the ground,
  // applies.
  if (p.altitude) s += "      <altitudeMode>absolute</altitudeMode>\n";
  // KML takes the longitude before the latitude.
  s += "      <coordinates>" + coordinate(p.longitude) + "," + coordinate(p.latitude);
  if (p.altitude) s += "," + altitude_text(*p.altitude);
  s += "</coordinates>\n    </Point>\n  </Placemark>\n";
  return s;
}

// The "YYYY-MM-DDT" of a day (years before 1000 zero-filled to four digits,
// negative years with their '-'), at most 20 characters.
void set_day_text(IsoDay& day, long long days) {
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  char* p = day.text;
  // std::to_chars does not pad, so the zeros go in first: year 50 gets two and becomes 0050. The
  // test scale > 1 stops year 0 at three zeros, as its last digit comes from to_chars.
  if (y >= 0 && y < 1000) {
    for (std::int64_t scale = 1000; scale > y && scale > 1; scale /= 10) *p++ = '0';
  }
  p = std::to_chars(p, day.text + sizeof day.text, y).ptr;
  *p++ = '-';
  p = vcl::store(p, vcl::pair_word(m), 2);
  *p++ = '-';
  p = vcl::store(p, vcl::pair_word(d), 2);
  *p++ = 'T';
  day.size = static_cast<unsigned char>(p - day.text);
  day.day = days;
}

// The text of iso8601_utc written at p; `day` keeps the date part of the
// day before. Up to 24 bytes past the end may be overwritten.
char* write_iso8601_utc(char* p, double seconds_since_epoch, IsoDay& day) {
  // Rounded to hundredths before the split, so that a carry reaches the minutes and the date:
  // 59.996 s is 6000 hundredths and gives 00:01:00, not 00:00:60.
  const long long centis = std::llround(seconds_since_epoch * 100.0);
  long long days = centis / 8640000;
  long long rest = centis % 8640000;
  // The remainder takes the sign of the time, so a time before 1970 borrows a day. For -0.5 s,
  // rest goes from -50 to 8639950 and the day from 0 to -1: 1969-12-31T23:59:59.50Z.
  if (rest < 0) {
    rest += 8640000;
    days -= 1;
  }
  // The known flag is needed because 0 is a real day, 1970-01-01: a fresh IsoDay would otherwise
  // pass for one that holds its text.
  if (!day.known || day.day != days) {
    set_day_text(day, days);
    day.known = true;
  }
  // All 24 bytes are copied whatever the text's length. Only day.size of them count, and the time
  // is written over the rest.
  std::memcpy(p, day.text, sizeof day.text);
  p += day.size;
  const auto secs = static_cast<std::uint32_t>(rest / 100);
  const auto cs = static_cast<std::uint32_t>(rest % 100);
  // "hh:mm:ss" as one word, then ".cc" when the hundredths are not 0, and 'Z'.
  const std::uint64_t hms = vcl::pair_word(secs / 3600) | std::uint64_t{':'} << 16 |
                            vcl::pair_word(secs / 60 % 60) << 24 | std::uint64_t{':'} << 40 |
                            vcl::pair_word(secs % 60) << 48;
  p = vcl::store(p, hms, 8);
  if (cs != 0) return vcl::store(p, '.' | vcl::pair_word(cs) << 8 | std::uint64_t{'Z'} << 24, 4);
  *p++ = 'Z';
  return p;
}

// Fixed texts through the pointer.
char* put(char* p, std::string_view s) {
  // No terminating null is written: the returned pointer is the only mark of the end, and the
  // caller must have made the room.
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

}  // namespace

std::string iso8601_utc(double seconds_since_epoch) {
  char buf[64];
  // A fresh IsoDay, so the date is worked out at each call. The 64 bytes hold the text, at most
  // 32, and the 24 that may be overwritten after it.
  IsoDay day;
  return std::string(buf, write_iso8601_utc(buf, seconds_since_epoch, day));
}

std::string xml_text(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out.push_back('?');
        } else if (c >= 0x7F && c < 0xA0) {
          // C1 controls and DEL are allowed in XML but mean nothing in a name.
          out.push_back('?');
        } else {
          append_utf8_of_latin1(out, c);
        }
    }
  }
  return out;
}

// ---------------------------------------------------------------- GPX

GpxWriter::GpxWriter(std::ostream& out, std::string_view creator, std::string_view track_name, bool hold_track)
    : out_(out), track_name_(track_name), hold_(hold_track) {
  out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<gpx version=\"1.1\" creator=\"" << xml_text(creator) << "\"\n"
       << "     xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
       << "     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
       << "     xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
          "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
  // Null when no temporary file can be made; the track then gathers in held_memory_.
  if (hold_) held_ = std::tmpfile();
}

GpxWriter::~GpxWriter() {
  // A stream set to throw on errors must not let an exception out of a destructor. The file is
  // closed only afterwards, since finish() reads it back.
  try {
    finish();
  } catch (...) {
  }
  if (held_ != nullptr) std::fclose(held_);
}

namespace {

// What a held track's text goes through: the temporary file, or memory.
class HeldOut {
 public:
  HeldOut(std::FILE* file, std::string& memory) : file_(file), memory_(memory) {}
  void write(const char* s, std::size_t size) {
    if (file_ != nullptr && std::fwrite(s, 1, size, file_) == size) return;
    memory_.append(s, size);
  }
  void write(const std::string& s) { write(s.data(), s.size()); }

 private:
  std::FILE* file_;
  std::string& memory_;
};

// The room of a point's element (with the segment's opening before it): the
// room of its numbers' texts, and 192 bytes for the markup (about 80), the
// time (at most 32) and the bytes that the writers overwrite past the end.
constexpr std::size_t kPointRoom = 2 * vcl::fixed_nearest_room(8) + vcl::fixed_nearest_room(2) + 192;

// A track or route point's element, written whole at p.
char* put_gpx_point(char* p, const TrackPoint& pt, std::string_view element, std::string_view indent, IsoDay& day) {
  p = put(p, indent);
  *p++ = '<';
  p = put(p, element);
  p = put(p, " lat=\"");
  p = vcl::write_fixed_nearest(p, pt.latitude, 8);
  p = put(p, "\" lon=\"");
  p = vcl::write_fixed_nearest(p, pt.longitude, 8);
  p = put(p, "\">");
  // GPX 1.1 fixes the order of the children: ele comes before time.
  if (pt.altitude) {
    p = put(p, "<ele>");
    p = vcl::write_fixed_nearest(p, *pt.altitude, 2);
    p = put(p, "</ele>");
  }
  if (pt.time) {
    p = put(p, "<time>");
    p = write_iso8601_utc(p, *pt.time, day);
    p = put(p, "</time>");
  }
  p = put(p, "</");
  p = put(p, element);
  return put(p, ">\n");
}

}  // namespace

void GpxWriter::open_track() {
  // Called for each point and again by finish(), so that a document without points still gets its
  // trk element and name.
  if (track_open_) return;
  // With a streamed track this is the last moment at which routes can go out before the trk tag. A
  // held track leaves them to finish().
  if (!hold_) write_routes();
  track_open_ = true;
  const std::string s = "  <trk>\n    <name>" + xml_text(track_name_) + "</name>\n";
  if (hold_) HeldOut(held_, held_memory_).write(s);
  else out_ << s;
}

void GpxWriter::end_segment() {
  // A segment is opened by its first point, so repeated calls here write neither a stray closing
  // tag nor an empty segment.
  if (!in_segment_) return;
  if (hold_) HeldOut(held_, held_memory_).write("    </trkseg>\n");
  else out_ << "    </trkseg>\n";
  in_segment_ = false;
}

void GpxWriter::point(const TrackPoint& p) {
  if (finished_) return;
  open_track();
  // The element built whole, then handed to the stream in one piece.
  char buf[kPointRoom];
  char* end = buf;
  if (!in_segment_) {
    end = put(end, "    <trkseg>\n");
    in_segment_ = true;
  }
  // day_ carries the date text from one point to the next; it is worked out again only when the
  // day changes.
  end = put_gpx_point(end, p, "trkpt", "      ", day_);
  const auto size = static_cast<std::size_t>(end - buf);
  if (hold_) HeldOut(held_, held_memory_).write(buf, size);
  else out_.write(buf, static_cast<std::streamsize>(size));
}

void GpxWriter::waypoint(const Placemark& p) {
  if (finished_) return;
  // The trk tag of a streamed track is already in the output by now, and GPX wants waypoints
  // before it. A held track has not reached the output yet.
  if (track_open_ && !hold_) throw std::logic_error("GpxWriter: a waypoint after the track's first point");
  std::string s = "  <wpt lat=\"" + coordinate(p.latitude) + "\" lon=\"" + coordinate(p.longitude) + "\">";
  if (p.altitude) s += "<ele>" + altitude_text(*p.altitude) + "</ele>";
  s += "<name>" + xml_text(p.name) + "</name>";
  if (!p.description.empty()) s += "<desc>" + xml_text(p.description) + "</desc>";
  s += "</wpt>\n";
  if (!routes_.empty()) throw std::logic_error("GpxWriter: a waypoint after a route");
  out_ << s;
}

void GpxWriter::route(std::string_view name, const std::vector<TrackPoint>& points) {
  if (finished_) return;
  if (track_open_ && !hold_) throw std::logic_error("GpxWriter: a route after the track's first point");
  routes_ += "  <rte>\n    <name>" + xml_text(name) + "</name>\n";
  // A date of its own, so that the route's times do not displace the day that the track's points
  // keep in day_.
  IsoDay day;
  for (const TrackPoint& p : points) {
    char buf[kPointRoom];
    routes_.append(buf, put_gpx_point(buf, p, "rtept", "    ", day));
  }
  routes_ += "  </rte>\n";
}

// Reached from open_track() when the track is streamed and from finish() when it is held; both
// times the trk tag has not yet gone to the output.
void GpxWriter::write_routes() {
  out_ << routes_;
  routes_.clear();
}

void GpxWriter::finish() {
  if (finished_) return;
  // Opens the track if no point did, then closes the segment, so that the closing tags below
  // always have their opening ones.
  open_track();
  end_segment();
  if (hold_) {
    // The routes go straight to the output, ahead of the held track. The track's closing tag joins
    // the held text before that is read back.
    write_routes();
    HeldOut(held_, held_memory_).write("  </trk>\n");
    if (held_ != nullptr) {
      // A C stream opened for both needs a flush or a seek between writing and reading; the rewind
      // also returns to the start of the track.
      std::fflush(held_);
      std::rewind(held_);
      char buf[16384];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, held_)) > 0;)
        out_.write(buf, static_cast<std::streamsize>(n));
    }
    // The whole track is here when there was no temporary file.
    out_ << held_memory_;
  } else {
    out_ << "  </trk>\n";
  }
  out_ << "</gpx>\n";
  out_.flush();
  finished_ = true;
}

// ---------------------------------------------------------------- KML

KmlWriter::KmlWriter(std::ostream& out, std::string_view document_name) : out_(out) {
  aside_ = std::tmpfile();
  // KML colours are written alpha, blue, green, red, so ff0000ff is an opaque red. The style's id
  // is what each line's styleUrl refers to.
  out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
       << "  <name>" << xml_text(document_name) << "</name>\n"
       << "  <Style id=\"trajectoire\">\n    <LineStyle><color>ff0000ff</color><width>2</width></LineStyle>\n"
       << "  </Style>\n";
}

KmlWriter::~KmlWriter() {
  try {
    finish();
  } catch (...) {
  }
  if (aside_ != nullptr) std::fclose(aside_);
}

// Read only when a line opens: a call in the middle of a line leaves that line's name alone. The
// name stays in force for later lines until it is set again.
void KmlWriter::set_next_line_name(std::string_view name) { next_line_name_ = std::string(name); }

void KmlWriter::end_line() {
  if (!in_line_) return;
  out_ << "        </coordinates>\n      </LineString>\n  </Placemark>\n";
  in_line_ = false;
}

void KmlWriter::point(const TrackPoint& p) {
  if (finished_) return;
  if (!in_line_) {
    out_ << "  <Placemark>\n    <name>" << xml_text(next_line_name_.empty() ? "Trajectoire" : next_line_name_)
         << "</name>\n    <styleUrl>#trajectoire</styleUrl>\n      <LineString>\n"
         << "        <altitudeMode>absolute</altitudeMode>\n        <coordinates>\n";
    in_line_ = true;
  }
  // The coordinates' line built whole, then handed to the stream in one piece.
  char buf[kPointRoom];
  // One tuple a line, longitude first: longitude -1.5, latitude 47.2 and altitude 1234.5 give
  // "-1.50000000,47.20000000,1234.50". Without an altitude the tuple has two numbers.
  char* end = put(buf, "          ");
  end = vcl::write_fixed_nearest(end, p.longitude, 8);
  *end++ = ',';
  end = vcl::write_fixed_nearest(end, p.latitude, 8);
  if (p.altitude) {
    *end++ = ',';
    end = vcl::write_fixed_nearest(end, *p.altitude, 2);
  }
  *end++ = '\n';
  out_.write(buf, static_cast<std::streamsize>(end - buf));
}

void KmlWriter::placemark(const Placemark& p) {
  if (finished_) return;
  // Never sent to the output from here: in the middle of a line it would land inside the
  // coordinates element.
  const std::string s = kml_placemark(p);
  if (aside_ != nullptr && std::fwrite(s.data(), 1, s.size(), aside_) == s.size()) return;
  aside_memory_ += s;
}

void KmlWriter::finish() {
  if (finished_) return;
  // The line has to be closed before the placemarks, which are its siblings in the document.
  end_line();
  if (aside_ != nullptr) {
    std::fflush(aside_);
    std::rewind(aside_);
    char buf[16384];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, aside_)) > 0;) out_.write(buf, static_cast<std::streamsize>(n));
  }
  out_ << aside_memory_;
  out_ << "</Document>\n</kml>\n";
  out_.flush();
  finished_ = true;
}

void write_gpx(std::ostream& out, const std::vector<TrackPoint>& points, std::string_view creator,
               std::string_view track_name) {
  GpxWriter w(out, creator, track_name);
  for (const TrackPoint& p : points) w.point(p);
  // Called here rather than left to the destructor, which would swallow an exception from the
  // stream.
  w.finish();
}

void write_kml(std::ostream& out, const std::vector<TrackPoint>& points, const std::vector<Placemark>& placemarks,
               std::string_view document_name) {
  KmlWriter w(out, document_name);
  for (const TrackPoint& p : points) w.point(p);
  for (const Placemark& p : placemarks) w.placemark(p);
  w.finish();
}

}  // namespace track
