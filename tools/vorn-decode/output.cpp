/*
 * Writes decoded frames as CSV, JSON lines, GPX or KML, with one sink for each format, made by
 * make_sink(). The two text sinks format rows straight into the memory of Buffered, where row()
 * has to reserve the space before the unchecked put calls, and end_row() passes full buffers to
 * the stream. The two track sinks hand GGA fixes, dated by a FixClock, to the writers of
 * track-export. A sink keeps state from begin_journal() for the rows of that journal, and finish()
 * has to be called for the last output to reach the stream.
 */
#include "tools/vorn-decode/output.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/vcl/text/ansi.h"
#include "tools/track-export/track_export.h"

namespace vorn::decode {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;
constexpr int kDegreeDecimals = 9;  // about 0.1 mm
constexpr int kValueDecimals = 6;   // the measures' formulas have at most 6 decimals

// Indexed by the number of decimals in write_fixed, so the last entry, 10^9, sets the limit of 9
// to which write_number clamps.
constexpr unsigned long long kPow10[] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL};

// Latin-1 bytes to UTF-8.
void append_latin1(std::string& out, std::string_view s) {
  // A byte from 0x80 up becomes two: 0xE9 gives 0xC3 0xA9. The input is taken as Latin-1 byte by
  // byte, so text that is already UTF-8 would be encoded twice.
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

void append_csv_text(std::string& out, std::string_view s) {
  // Quotes are put only around a text with a comma, a quote, CR or LF, and a quote inside is
  // doubled: a"b becomes "a""b".
  bool quote = false;
  for (char c : s)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
  if (!quote) {
    append_latin1(out, s);
    return;
  }
  out.push_back('"');
  for (char c : s) {
    if (c == '"') out.push_back('"');
    append_latin1(out, std::string_view(&c, 1));
  }
  out.push_back('"');
}

void append_json_string(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      append_latin1(out, std::string_view(&ch, 1));
    }
  }
  out.push_back('"');
}


char* write_uint(char* p, unsigned long long v) {
  char tmp[24];
  int n = 0;
  // The digits come out lowest first and are copied back in reverse. The loop runs at least once,
  // so that 0 gives "0"; 64 bits need at most 20 digits.
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *p++ = tmp[--n];
  return p;
}

char* write_int(char* p, long long v) {
  if (v < 0) {
    *p++ = '-';
    // Negated as unsigned, because the lowest long long has no positive counterpart and -v would
    // overflow.
    return write_uint(p, 0ULL - static_cast<unsigned long long>(v));
  }
  return write_uint(p, static_cast<unsigned long long>(v));
}

// Digits of v, which is below 10^digits, zero-filled to `digits` digits.
template <int Digits>
char* write_fraction(char* p, unsigned long long v) {
  // Filled from the right, so missing leading digits become zeros: 25 in three digits gives 025,
  // as the decimals of 1.025 need.
  for (int i = Digits - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return p + Digits;
}

// v rounded to D decimals, trailing zeros dropped; at most 40 characters.
template <int D>
char* write_fixed(char* p, double v) {
  // The value is scaled to a whole number, which is then split into its integer and fraction
  // digits: 12.5 at 6 decimals is 12500000, giving 12 and 500000, and after the zeros are dropped
  // "12.5".
  constexpr unsigned long long kScale = kPow10[D];
  const double scaled = v * static_cast<double>(kScale);
  // The limit lies just below 2^53, up to which a double holds every whole number, and keeps
  // llround in range. Larger values are written by to_chars in the shortest form that reads back
  // the same, which can have an exponent.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e15) {
    if (!std::isfinite(v)) return p;  // no number: an empty field
    return std::to_chars(p, p + 40, v).ptr;
  }
  const long long n = std::llround(scaled);
  // Tested after rounding and before the sign is written, so that a tiny negative value such as
  // -0.0000004 at 6 decimals gives "0" and not "-0".
  if (n == 0) {
    *p++ = '0';
    return p;
  }
  const unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  if (n < 0) *p++ = '-';
  p = write_uint(p, u / kScale);
  if constexpr (D > 0) {
    unsigned long long frac = u % kScale;
    if (frac == 0) return p;
    *p++ = '.';
    // The fraction is not zero here, so dropping the zeros stops at a digit and never reaches the
    // point.
    char* end = write_fraction<D>(p, frac);
    while (end[-1] == '0') --end;
    return end;
  }
  return p;
}

char* write_number(char* p, double v, int decimals) {
  // Picks the template instance for a number of decimals known at run time. Values outside 0 to 9
  // are clamped: -1 acts as 0 and 12 as 9.
  switch (decimals <= 0 ? 0 : decimals >= 9 ? 9 : decimals) {
    case 0: return write_fixed<0>(p, v);
    case 1: return write_fixed<1>(p, v);
    case 2: return write_fixed<2>(p, v);
    case 3: return write_fixed<3>(p, v);
    case 4: return write_fixed<4>(p, v);
    case 5: return write_fixed<5>(p, v);
    case 6: return write_fixed<6>(p, v);
    case 7: return write_fixed<7>(p, v);
    case 8: return write_fixed<8>(p, v);
    default: return write_fixed<9>(p, v);
  }
}

// Writes rows into a buffer handed to the stream in large pieces. Each row
// first makes room for all it can write (row()), then writes unchecked.
class Buffered : public FrameSink {
 protected:
  // The extra 4096 bytes leave room after a row that ends just below kFlushAt, so an ordinary next
  // row fits without an early flush.
  explicit Buffered(std::ostream& out) : out_(out), buf_(kFlushAt + 4096) {}
  // Room for a row whose variable texts have `text_bytes` bytes in all.
  void row(std::size_t text_bytes) {
    // The 1024 bytes are for the separators, keys and numbers, and each byte of variable text
    // counts six times for its longest escape. With a journal name of 20 bytes and a status of 10,
    // need is 1024 + 20 + 60 = 1104. The put calls check nothing, so a new variable text in a row
    // has to be added to text_bytes.
    const std::size_t need = 1024 + journal_.size() + 6 * text_bytes;
    if (buf_.size() - n_ < need) flush();
    if (buf_.size() < need) buf_.resize(need);
  }
  void end_row() {
    if (n_ >= kFlushAt) flush();
  }
  // Called before a row starts, after one ends or from finish(), so each piece given to the stream
  // ends at the end of a row.
  void flush() {
    out_.write(buf_.data(), static_cast<std::streamsize>(n_));
    n_ = 0;
  }
  void finish() override {
    flush();
    out_.flush();
  }
  char* at() { return buf_.data() + n_; }
  void moved_to(char* p) { n_ = static_cast<std::size_t>(p - buf_.data()); }
  void put(char c) { buf_[n_++] = c; }
  void put(std::string_view s) {
    std::memcpy(at(), s.data(), s.size());
    n_ += s.size();
  }
  void put_int(long long v) { moved_to(write_int(at(), v)); }
  void put_number(double v, int decimals) { moved_to(write_number(at(), v, decimals)); }
  void put_commas(int n) {
    std::memset(at(), ',', static_cast<std::size_t>(n));
    n_ += static_cast<std::size_t>(n);
  }
  // A text through its escaper; the common text that needs no escaping
  // (ASCII, no quote, comma, backslash or control) is copied, in quotes for
  // JSON.
  void put_text(std::string_view s, void (*escape)(std::string&, std::string_view)) {
    // The escaper itself tells the format, as the fast path skips it and has to add JSON's quotes
    // on its own.
    const bool json = escape == append_json_string;
    // One test serves both formats, so it is stricter than either needs: a comma sends a JSON text
    // through the escaper too, with the same result as a copy.
    bool plain = true;
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 0x80 || c == ',' || c == '"' || c == '\\' ||
          static_cast<unsigned char>(c) < 0x20)
        plain = false;
    if (plain) {
      if (json) put('"');
      put(s);
      if (json) put('"');
      return;
    }
    // Reused from text to text, so its memory is kept and the escaping seldom has to allocate.
    scratch_.clear();
    escape(scratch_, s);
    put(scratch_);
  }
  void put_csv(std::string_view s) { put_text(s, append_csv_text); }
  void put_json(std::string_view s) { put_text(s, append_json_string); }
  void put_utc_time(const GgaFix& f) {
    put(f.hh);
    put(':');
    put(f.mm);
    put(':');
    put(f.ss);
    put('.');
    put(f.cc);
  }

  std::ostream& out_;
  std::vector<char> buf_;
  std::size_t n_ = 0;
  std::string scratch_;
  // Escaped once in begin_journal() and then copied into each row as it is, which is why row()
  // counts its size without the factor 6.
  std::string journal_;  // the journal's name as the format writes it
};

// ---------------------------------------------------------------- CSV

constexpr std::string_view kCsvHeader =
    "journal,line,kind,journal_time,"
    "raw1,raw2,raw3,raw4,raw5,raw6,raw7,raw8,"
    "measure1,measure2,measure3,measure4,measure5,measure6,measure7,measure8,status,"
    "quality,utc_time,utc_seconds,latitude,longitude,satellites,hdop,altitude_m,elapsed_s,"
    "vertical_speed_m_s,utm_zone,utm_band,utm_easting,utm_northing,"
    "distance_start_m,distance_previous_m,distance_total_m,start_point,"
    "aprs_latitude,aprs_longitude,aprs_course_deg,aprs_speed_kn,aprs_altitude_ft,aprs_altitude_m";

// Columns after journal_time, by group.
constexpr int kTlmColumns = 17;
// These counts have to match kCsvHeader: a row writes one comma before each column after the
// first, so a group left empty is as many commas as it has columns. The 18 here run from quality
// to start_point.
constexpr int kGgaColumns = 18;
constexpr int kAprsColumns = 6;

class CsvSink : public Buffered {
 public:
  explicit CsvSink(std::ostream& out) : Buffered(out) {
    // Put without row(), since the new buffer is empty and far larger than the header. It is there
    // even when no frame follows, and finish() then writes it alone.
    put(kCsvHeader);
    put("\r\n");
  }
  void begin_journal(const JournalInfo& info) override {
    journal_.clear();
    append_csv_text(journal_, info.name);
  }
  void telemetry(const FrameInfo& info, const TelemetryFrame& f) override {
    start(info, "TLM", f.status().size());
    for (int r : f.raw) {
      put(',');
      put_int(r);
    }
    for (double v : f.value) {
      put(',');
      put_number(v, kValueDecimals);
    }
    put(',');
    put_csv(f.status());
    empty(kGgaColumns + kAprsColumns);
    end();
  }
  void gga(const FrameInfo& info, const GgaFix& f) override {
    start(info, "GGA", f.hdop.size());
    empty(kTlmColumns);
    put(',');
    // Goes through the escaper although it is one character, as a comma or a quote there would
    // break the row.
    put_csv(std::string_view(&f.quality, 1));
    put(',');
    put_utc_time(f);
    put(',');
    put_number(f.utc_seconds, 2);
    put(',');
    put_number(f.latitude, kDegreeDecimals);
    put(',');
    put_number(f.longitude, kDegreeDecimals);
    put(',');
    put(f.satellites);
    put(',');
    put_csv(f.hdop);
    put(',');
    if (f.altitude) put_number(*f.altitude, kValueDecimals);
    put(',');
    put_number(f.temps_ecoule, 2);
    // Both branches write eight columns, from vertical_speed_m_s to distance_total_m, so that
    // start_point keeps its place with or without an altitude.
    if (f.altitude) {
      put(',');
      put_number(f.vitesse_verticale, kValueDecimals);
      put(',');
      put_int(f.utm.zone);
      put(',');
      put(f.utm.band);
      put(',');
      put_number(f.utm.easting, 1);
      put(',');
      put_number(f.utm.northing, 1);
      put(',');
      put_number(f.distance_du_point_de_depart, kValueDecimals);
      put(',');
      put_number(f.distance_point_precedent, kValueDecimals);
      put(',');
      put_number(f.distance_totale_parcourue, kValueDecimals);
    } else {
      empty(8);  // the station stops before the steps that need the altitude
    }
    put(f.start_point ? ",1" : ",");
    empty(kAprsColumns);
    end();
  }
  void aprs(const FrameInfo& info, const AprsPosition& p) override {
    start(info, "APRS", 0);
    // The columns of the other two kinds come first in the header, so 35 commas stand before the
    // six of this kind.
    empty(kTlmColumns + kGgaColumns);
    put(',');
    if (p.latitude) put_number(*p.latitude, kDegreeDecimals);
    put(',');
    if (p.longitude) put_number(*p.longitude, kDegreeDecimals);
    put(',');
    put_int(p.report->course);
    put(',');
    put_int(p.report->speed);
    put(',');
    put_int(p.report->altitude_ft);
    put(',');
    put_number(p.report->altitude_m, kValueDecimals);
    end();
  }

 private:
  void start(const FrameInfo& info, std::string_view kind, std::size_t text_bytes) {
    row(text_bytes);
    put(journal_);
    put(',');
    put_int(info.line);
    put(',');
    put(kind);
    put(',');
    put(info.journal_time);
  }
  void empty(int n) { put_commas(n); }
  void end() {
    put("\r\n");
    end_row();
  }
};

// ---------------------------------------------------------------- JSON lines

class JsonlSink : public Buffered {
 public:
  explicit JsonlSink(std::ostream& out) : Buffered(out) {}
  void begin_journal(const JournalInfo& info) override {
    journal_.clear();
    // The stored name includes its quotes, so start() puts it directly after the key.
    append_json_string(journal_, info.name);
  }
  void telemetry(const FrameInfo& info, const TelemetryFrame& f) override {
    start(info, "TLM", f.status().size());
    put(",\"raw\":[");
    for (int i = 0; i < kTelemetryMeasures; ++i) {
      if (i) put(',');
      put_int(f.raw[i]);
    }
    put("],\"measures\":[");
    for (int i = 0; i < kTelemetryMeasures; ++i) {
      if (i) put(',');
      put_number(f.value[i], kValueDecimals);
    }
    put("],\"status\":");
    put_json(f.status());
    end();
  }
  void gga(const FrameInfo& info, const GgaFix& f) override {
    start(info, "GGA", f.hdop.size());
    put(",\"quality\":");
    put_json(std::string_view(&f.quality, 1));
    put(",\"utc_time\":\"");
    put_utc_time(f);
    put("\",\"utc_seconds\":");
    put_number(f.utc_seconds, 2);
    put(",\"latitude\":");
    put_number(f.latitude, kDegreeDecimals);
    put(",\"longitude\":");
    put_number(f.longitude, kDegreeDecimals);
    put(",\"satellites\":");
    put_json(f.satellites);
    put(",\"hdop\":");
    put_json(f.hdop);
    put(",\"elapsed_s\":");
    put_number(f.temps_ecoule, 2);
    // Where the CSV leaves columns empty, a JSON row leaves the keys out: without an altitude,
    // none of the values in this block appears.
    if (f.altitude) {
      put(",\"altitude_m\":");
      put_number(*f.altitude, kValueDecimals);
      put(",\"vertical_speed_m_s\":");
      put_number(f.vitesse_verticale, kValueDecimals);
      put(",\"utm_zone\":");
      put_int(f.utm.zone);
      put(",\"utm_band\":");
      put_json(std::string_view(&f.utm.band, 1));
      put(",\"utm_easting\":");
      put_number(f.utm.easting, 1);
      put(",\"utm_northing\":");
      put_number(f.utm.northing, 1);
      put(",\"distance_start_m\":");
      put_number(f.distance_du_point_de_depart, kValueDecimals);
      put(",\"distance_previous_m\":");
      put_number(f.distance_point_precedent, kValueDecimals);
      put(",\"distance_total_m\":");
      put_number(f.distance_totale_parcourue, kValueDecimals);
    }
    if (f.start_point) put(",\"start_point\":true");
    end();
  }
  void aprs(const FrameInfo& info, const AprsPosition& p) override {
    start(info, "APRS", 0);
    if (p.latitude) {
      put(",\"latitude\":");
      put_number(*p.latitude, kDegreeDecimals);
    }
    if (p.longitude) {
      put(",\"longitude\":");
      put_number(*p.longitude, kDegreeDecimals);
    }
    put(",\"course_deg\":");
    put_int(p.report->course);
    put(",\"speed_kn\":");
    put_int(p.report->speed);
    put(",\"altitude_ft\":");
    put_int(p.report->altitude_ft);
    put(",\"altitude_m\":");
    put_number(p.report->altitude_m, kValueDecimals);
    end();
  }

 private:
  void start(const FrameInfo& info, std::string_view kind, std::size_t text_bytes) {
    row(text_bytes);
    put("{\"journal\":");
    put(journal_);
    put(",\"line\":");
    put_int(info.line);
    put(",\"kind\":\"");
    put(kind);
    put('"');
    // The key is left out when the frame has no time, so a reader cannot count on it.
    if (!info.journal_time.empty()) {
      put(",\"journal_time\":\"");
      put(info.journal_time);
      put('"');
    }
  }
  void end() {
    put("}\n");
    end_row();
  }
};

// ---------------------------------------------------------------- tracks

// The UTC time of each fix: the journal's date plus the time of day, a day
// later each time the time of day falls back by more than half a day
// (midnight UTC passed).
class FixClock {
 public:
  // Forgets the last time of day, so that a journal that starts earlier in the day than the
  // previous one ended is not taken for a passed midnight.
  void start(std::int64_t utc_day) {
    day_ = utc_day;
    previous_.reset();
  }
  double time_of(double seconds_of_day) {
    // With 86399 and then 1, the limit is 43199 and the day goes up by one. A small step back,
    // such as 100 and then 99, stays on the same day. The day is kept between calls, so the fixes
    // have to come in order and once each.
    if (previous_ && seconds_of_day < *previous_ - 43200) ++day_;
    previous_ = seconds_of_day;
    return static_cast<double>(day_) * 86400.0 + seconds_of_day;
  }

 private:
  std::int64_t day_ = 0;
  std::optional<double> previous_;
};

// Moves the clock on, so it is to be called once for each fix, also for those without an altitude.
track::TrackPoint track_point(const GgaFix& f, FixClock& clock) {
  return track::TrackPoint{f.latitude, f.longitude, f.altitude, clock.time_of(f.utc_seconds)};
}

class GpxSink : public FrameSink {
 public:
  explicit GpxSink(std::ostream& out) : gpx_(out, "vorn-decode", "VORN") {}
  void begin_journal(const JournalInfo& info) override {
    // Closes the segment before the clock takes the new day, so that the points of two journals
    // are not joined by a line.
    gpx_.end_segment();
    clock_.start(info.utc_day);
  }
  void gga(const FrameInfo&, const GgaFix& f) override { gpx_.point(track_point(f, clock_)); }
  void end_journal() override { gpx_.end_segment(); }
  void finish() override { gpx_.finish(); }

 private:
  track::GpxWriter gpx_;
  FixClock clock_;
};

class KmlSink : public FrameSink {
 public:
  explicit KmlSink(std::ostream& out) : kml_(out, "VORN") {}
  void begin_journal(const JournalInfo& info) override {
    kml_.end_line();
    // The name is for the line that the next points open, so it is set after the previous line has
    // ended.
    kml_.set_next_line_name(info.name);
    journal_ = info.name;
    clock_.start(info.utc_day);
    start_.reset();
  }
  void gga(const FrameInfo&, const GgaFix& f) override {
    kml_.point(track_point(f, clock_));
    if (f.start_point) {
      // Kept until end_journal() instead of being written among the points of the line. A later
      // start point in the same journal replaces it.
      start_ = track::Placemark{vcl::ansi(u8"Départ ") + journal_, {}, f.latitude, f.longitude, f.altitude};
    }
  }
  void aprs(const FrameInfo& info, const AprsPosition& p) override {
    // A placemark needs both coordinates, so a report that lacks one is left out here, while the
    // CSV and JSON rows still show the other.
    if (!p.latitude || !p.longitude) return;
    const AprsReport& r = *p.report;
    std::string description = "cap " + std::to_string(r.course) + ", vitesse " + std::to_string(r.speed) +
                              " noeuds, altitude " + std::to_string(r.altitude_ft) + " pieds";
    if (!info.journal_time.empty()) description = std::string(info.journal_time) + " " + description;
    kml_.placemark(track::Placemark{"APRS " + std::to_string(p.nb_trames_APRS), std::move(description),
                                    *p.latitude, *p.longitude, r.altitude_m});
  }
  void end_journal() override {
    kml_.end_line();
    // Written once the line is closed, then cleared so that a journal without a start point does
    // not repeat it.
    if (start_) kml_.placemark(*start_);
    start_.reset();
  }
  void finish() override { kml_.finish(); }

 private:
  track::KmlWriter kml_;
  std::string journal_;
  FixClock clock_;
  std::optional<track::Placemark> start_;
};

}  // namespace

// The names are matched exactly, in lower case. "sqlite" gives nothing here, as parse_options()
// handles it before asking.
std::optional<Format> parse_format(std::string_view name) {
  if (name == "csv") return Format::Csv;
  if (name == "jsonl") return Format::Jsonl;
  if (name == "gpx") return Format::Gpx;
  if (name == "kml") return Format::Kml;
  return std::nullopt;
}

std::string_view csv_header() { return kCsvHeader; }

// The sink goes on writing to `out` until finish(), so the stream has to outlive it. A value
// outside the enumeration gives a null pointer.
std::unique_ptr<FrameSink> make_sink(Format format, std::ostream& out) {
  switch (format) {
    case Format::Csv: return std::make_unique<CsvSink>(out);
    case Format::Jsonl: return std::make_unique<JsonlSink>(out);
    case Format::Gpx: return std::make_unique<GpxSink>(out);
    case Format::Kml: return std::make_unique<KmlSink>(out);
  }
  return nullptr;
}

void append_number(std::string& out, double v, int decimals) {
  // Larger than the 40 characters that write_fixed can write. A value that is not finite appends
  // nothing.
  char buf[48];
  out.append(buf, write_number(buf, v, decimals));
}

}  // namespace vorn::decode
