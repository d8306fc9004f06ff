#include "tools/vorn-decode/output.h"

#include <charconv>
#include <cmath>

#include "platform/vcl/text/ansi.h"
#include "tools/track-export/track_export.h"

namespace vorn::decode {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;
constexpr int kDegreeDecimals = 9;  // about 0.1 mm
constexpr int kValueDecimals = 6;   // the measures' formulas have at most 6 decimals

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

void append_int(std::string& out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Latin-1 bytes to UTF-8.
void append_latin1(std::string& out, std::string_view s) {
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

void append_utc_time(std::string& out, const GgaFix& f) {
  out.append(f.hh);
  out.push_back(':');
  out.append(f.mm);
  out.push_back(':');
  out.append(f.ss);
  out.push_back('.');
  out.append(f.cc);
}

// Writes a buffer to the stream in large pieces.
class Buffered : public FrameSink {
 protected:
  explicit Buffered(std::ostream& out) : out_(out) { buf_.reserve(kFlushAt + 4096); }
  void maybe_flush() {
    if (buf_.size() >= kFlushAt) flush();
  }
  void flush() {
    out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }
  void finish() override {
    flush();
    out_.flush();
  }
  std::ostream& out_;
  std::string buf_;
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
constexpr int kGgaColumns = 18;
constexpr int kAprsColumns = 6;

class CsvSink : public Buffered {
 public:
  explicit CsvSink(std::ostream& out) : Buffered(out) {
    buf_.append(kCsvHeader);
    buf_ += "\r\n";
  }
  void begin_journal(const JournalInfo& info) override {
    journal_.clear();
    append_csv_text(journal_, info.name);
  }
  void telemetry(const FrameInfo& info, const TelemetryFrame& f) override {
    start(info, "TLM");
    for (int r : f.raw) {
      buf_.push_back(',');
      append_int(buf_, r);
    }
    for (double v : f.value) {
      buf_.push_back(',');
      append_number(buf_, v, kValueDecimals);
    }
    buf_.push_back(',');
    append_csv_text(buf_, f.status());
    empty(kGgaColumns + kAprsColumns);
    end();
  }
  void gga(const FrameInfo& info, const GgaFix& f) override {
    start(info, "GGA");
    empty(kTlmColumns);
    buf_.push_back(',');
    append_csv_text(buf_, std::string_view(&f.quality, 1));
    buf_.push_back(',');
    append_utc_time(buf_, f);
    buf_.push_back(',');
    append_number(buf_, f.utc_seconds, 2);
    buf_.push_back(',');
    append_number(buf_, f.latitude, kDegreeDecimals);
    buf_.push_back(',');
    append_number(buf_, f.longitude, kDegreeDecimals);
    buf_.push_back(',');
    buf_.append(f.satellites);
    buf_.push_back(',');
    append_csv_text(buf_, f.hdop);
    buf_.push_back(',');
    if (f.altitude) append_number(buf_, *f.altitude, kValueDecimals);
    buf_.push_back(',');
    append_number(buf_, f.temps_ecoule, 2);
    if (f.altitude) {
      buf_.push_back(',');
      append_number(buf_, f.vitesse_verticale, kValueDecimals);
      buf_.push_back(',');
      append_int(buf_, f.utm.zone);
      buf_.push_back(',');
      buf_.push_back(f.utm.band);
      buf_.push_back(',');
      append_number(buf_, f.utm.easting, 1);
      buf_.push_back(',');
      append_number(buf_, f.utm.northing, 1);
      buf_.push_back(',');
      append_number(buf_, f.distance_du_point_de_depart, kValueDecimals);
      buf_.push_back(',');
      append_number(buf_, f.distance_point_precedent, kValueDecimals);
      buf_.push_back(',');
      append_number(buf_, f.distance_totale_parcourue, kValueDecimals);
    } else {
      empty(8);  // the station stops before the steps that need the altitude
    }
    buf_ += f.start_point ? ",1" : ",";
    empty(kAprsColumns);
    end();
  }
  void aprs(const FrameInfo& info, const AprsPosition& p) override {
    start(info, "APRS");
    empty(kTlmColumns + kGgaColumns);
    buf_.push_back(',');
    if (p.latitude) append_number(buf_, *p.latitude, kDegreeDecimals);
    buf_.push_back(',');
    if (p.longitude) append_number(buf_, *p.longitude, kDegreeDecimals);
    buf_.push_back(',');
    append_int(buf_, p.report->course);
    buf_.push_back(',');
    append_int(buf_, p.report->speed);
    buf_.push_back(',');
    append_int(buf_, p.report->altitude_ft);
    buf_.push_back(',');
    append_number(buf_, p.report->altitude_m, kValueDecimals);
    end();
  }

 private:
  void start(const FrameInfo& info, std::string_view kind) {
    buf_.append(journal_);
    buf_.push_back(',');
    append_int(buf_, info.line);
    buf_.push_back(',');
    buf_.append(kind);
    buf_.push_back(',');
    buf_.append(info.journal_time);
  }
  void empty(int n) { buf_.append(static_cast<std::size_t>(n), ','); }
  void end() {
    buf_ += "\r\n";
    maybe_flush();
  }
};

// ---------------------------------------------------------------- JSON lines

class JsonlSink : public Buffered {
 public:
  explicit JsonlSink(std::ostream& out) : Buffered(out) {}
  void begin_journal(const JournalInfo& info) override {
    journal_.clear();
    append_json_string(journal_, info.name);
  }
  void telemetry(const FrameInfo& info, const TelemetryFrame& f) override {
    start(info, "TLM");
    buf_ += ",\"raw\":[";
    for (int i = 0; i < kTelemetryMeasures; ++i) {
      if (i) buf_.push_back(',');
      append_int(buf_, f.raw[i]);
    }
    buf_ += "],\"measures\":[";
    for (int i = 0; i < kTelemetryMeasures; ++i) {
      if (i) buf_.push_back(',');
      append_number(buf_, f.value[i], kValueDecimals);
    }
    buf_ += "],\"status\":";
    append_json_string(buf_, f.status());
    end();
  }
  void gga(const FrameInfo& info, const GgaFix& f) override {
    start(info, "GGA");
    buf_ += ",\"quality\":";
    append_json_string(buf_, std::string_view(&f.quality, 1));
    buf_ += ",\"utc_time\":\"";
    append_utc_time(buf_, f);
    buf_ += "\",\"utc_seconds\":";
    append_number(buf_, f.utc_seconds, 2);
    buf_ += ",\"latitude\":";
    append_number(buf_, f.latitude, kDegreeDecimals);
    buf_ += ",\"longitude\":";
    append_number(buf_, f.longitude, kDegreeDecimals);
    buf_ += ",\"satellites\":";
    append_json_string(buf_, f.satellites);
    buf_ += ",\"hdop\":";
    append_json_string(buf_, f.hdop);
    buf_ += ",\"elapsed_s\":";
    append_number(buf_, f.temps_ecoule, 2);
    if (f.altitude) {
      buf_ += ",\"altitude_m\":";
      append_number(buf_, *f.altitude, kValueDecimals);
      buf_ += ",\"vertical_speed_m_s\":";
      append_number(buf_, f.vitesse_verticale, kValueDecimals);
      buf_ += ",\"utm_zone\":";
      append_int(buf_, f.utm.zone);
      buf_ += ",\"utm_band\":";
      append_json_string(buf_, std::string_view(&f.utm.band, 1));
      buf_ += ",\"utm_easting\":";
      append_number(buf_, f.utm.easting, 1);
      buf_ += ",\"utm_northing\":";
      append_number(buf_, f.utm.northing, 1);
      buf_ += ",\"distance_start_m\":";
      append_number(buf_, f.distance_du_point_de_depart, kValueDecimals);
      buf_ += ",\"distance_previous_m\":";
      append_number(buf_, f.distance_point_precedent, kValueDecimals);
      buf_ += ",\"distance_total_m\":";
      append_number(buf_, f.distance_totale_parcourue, kValueDecimals);
    }
    if (f.start_point) buf_ += ",\"start_point\":true";
    end();
  }
  void aprs(const FrameInfo& info, const AprsPosition& p) override {
    start(info, "APRS");
    if (p.latitude) {
      buf_ += ",\"latitude\":";
      append_number(buf_, *p.latitude, kDegreeDecimals);
    }
    if (p.longitude) {
      buf_ += ",\"longitude\":";
      append_number(buf_, *p.longitude, kDegreeDecimals);
    }
    buf_ += ",\"course_deg\":";
    append_int(buf_, p.report->course);
    buf_ += ",\"speed_kn\":";
    append_int(buf_, p.report->speed);
    buf_ += ",\"altitude_ft\":";
    append_int(buf_, p.report->altitude_ft);
    buf_ += ",\"altitude_m\":";
    append_number(buf_, p.report->altitude_m, kValueDecimals);
    end();
  }

 private:
  void start(const FrameInfo& info, std::string_view kind) {
    buf_ += "{\"journal\":";
    buf_.append(journal_);
    buf_ += ",\"line\":";
    append_int(buf_, info.line);
    buf_ += ",\"kind\":\"";
    buf_.append(kind);
    buf_.push_back('"');
    if (!info.journal_time.empty()) {
      buf_ += ",\"journal_time\":\"";
      buf_.append(info.journal_time);
      buf_.push_back('"');
    }
  }
  void end() {
    buf_ += "}\n";
    maybe_flush();
  }
};

// ---------------------------------------------------------------- tracks

// The UTC time of each fix: the journal's date plus the time of day, a day
// later each time the time of day falls back by more than half a day
// (midnight UTC passed).
class FixClock {
 public:
  void start(std::int64_t utc_day) {
    day_ = utc_day;
    previous_.reset();
  }
  double time_of(double seconds_of_day) {
    if (previous_ && seconds_of_day < *previous_ - 43200) ++day_;
    previous_ = seconds_of_day;
    return static_cast<double>(day_) * 86400.0 + seconds_of_day;
  }

 private:
  std::int64_t day_ = 0;
  std::optional<double> previous_;
};

track::TrackPoint track_point(const GgaFix& f, FixClock& clock) {
  return track::TrackPoint{f.latitude, f.longitude, f.altitude, clock.time_of(f.utc_seconds)};
}

class GpxSink : public FrameSink {
 public:
  explicit GpxSink(std::ostream& out) : gpx_(out, "vorn-decode", "VORN") {}
  void begin_journal(const JournalInfo& info) override {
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
    kml_.set_next_line_name(info.name);
    journal_ = info.name;
    clock_.start(info.utc_day);
    start_.reset();
  }
  void gga(const FrameInfo&, const GgaFix& f) override {
    kml_.point(track_point(f, clock_));
    if (f.start_point) {
      start_ = track::Placemark{vcl::ansi(u8"Départ ") + journal_, {}, f.latitude, f.longitude, f.altitude};
    }
  }
  void aprs(const FrameInfo& info, const AprsPosition& p) override {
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

std::optional<Format> parse_format(std::string_view name) {
  if (name == "csv") return Format::Csv;
  if (name == "jsonl") return Format::Jsonl;
  if (name == "gpx") return Format::Gpx;
  if (name == "kml") return Format::Kml;
  return std::nullopt;
}

std::string_view csv_header() { return kCsvHeader; }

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
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  const double scaled = v * static_cast<double>(kPow10[decimals]);
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e15) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
    return;
  }
  const long long n = std::llround(scaled);
  if (n == 0) {
    out.push_back('0');
    return;
  }
  unsigned long long u = n < 0 ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
  if (n < 0) out.push_back('-');
  const unsigned long long whole = u / kPow10[decimals];
  unsigned long long frac = u % kPow10[decimals];
  append_int(out, static_cast<long long>(whole));
  if (frac == 0) return;
  int digits = decimals;
  while (frac % 10 == 0) {
    frac /= 10;
    --digits;
  }
  out.push_back('.');
  char buf[12];
  for (int i = digits - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  out.append(buf, static_cast<std::size_t>(digits));
}

}  // namespace vorn::decode
