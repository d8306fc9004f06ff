#pragma once
// Headless decoding of journals: every line goes through the station's own
// classifier and decoders, in the order of a replay, and each decoded frame
// is handed to a sink as values instead of being written to controls.
//
// One Decoder is one run of the station: each journal starts like a replay
// (frame counters, valid-fix count and total distance back to 0, so its
// first valid fix is the start point again), while what a run keeps across
// replays (the start time, the received and conforming sentence counts) is
// kept from one journal to the next.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/station_state.h"
#include "decoders/aprs.h"
#include "decoders/telemetry.h"
#include "gps/utm.h"

namespace vcl {
class TextReader;
}

namespace vorn::decode {

struct JournalInfo {
  int index = 0;          // order of the input, from 0
  std::string name;       // as given on the command line ("-" for standard input)
  std::int64_t utc_day = 0;  // UTC date of the journal's first fix, days since 1970-01-01
};

struct FrameInfo {
  long line = 0;                  // 1-based number of the line in its journal
  std::string_view journal_time;  // "hh:mm:ss" of the record, empty when the line has no time stamp
};

// One GGA sentence that carried a position (quality other than "0").
struct GgaFix {
  char quality = '1';
  std::string_view hh, mm, ss, cc;  // UTC time as the sentence wrote it
  double utc_seconds = 0;           // seconds of the UTC day
  double latitude = 0;              // decimal degrees, north positive
  double longitude = 0;             // decimal degrees, east positive
  std::string_view satellites;      // two digits
  std::string_view hdop;            // text, as the sentence wrote it
  bool start_point = false;         // this fix was taken as the start point
  int nb_trames_GPGGA_valides = 0;  // after this fix
  // Present when the altitude text converts; the station stops before the
  // steps below otherwise, and so do these values.
  std::optional<double> altitude;  // metres
  double temps_ecoule = 0;         // seconds since the start time
  double vitesse_verticale = 0;    // metres per second
  gps::UtmPoint utm;               // zone, band, easting and northing (metres)
  double distance_du_point_de_depart = 0;  // metres
  double distance_point_precedent = 0;     // metres
  double distance_totale_parcourue = 0;    // metres
};

// One APRS position report, with its position as numbers where the
// hemisphere letters say which way (the station itself only shows the text).
struct AprsPosition {
  const AprsReport* report = nullptr;
  int nb_trames_APRS = 0;          // after this report
  std::optional<double> latitude;  // decimal degrees, north positive; nothing unless N or S
  std::optional<double> longitude; // decimal degrees, east positive; nothing unless E or W
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void begin_journal(const JournalInfo&) {}
  virtual void telemetry(const FrameInfo&, const TelemetryFrame&) {}
  virtual void gga(const FrameInfo&, const GgaFix&) {}
  virtual void aprs(const FrameInfo&, const AprsPosition&) {}
  virtual void end_journal() {}
  virtual void finish() {}
};

struct Summary {
  long lines = 0;  // lines read, headers included
  long tlm_decoded = 0, tlm_rejected = 0;
  long gga_decoded = 0;      // with position and altitude
  long gga_no_fix = 0;       // quality "0"
  long gga_no_altitude = 0;  // position decoded, altitude text does not convert
  long gga_rejected = 0;     // layout check failed, or quality not a digit
  long aprs_decoded = 0, aprs_no_fix = 0, aprs_rejected = 0;
};

// The time stamp of a journal record: "hh:mm:ss" followed by a blank at the
// start of the line, or nothing.
std::string_view journal_time_of(std::string_view line);

// Degrees of the APRS position texts as the report decoder keeps them
// ("45N12.34", "001E23.45"); nothing for a hemisphere letter other than
// N/S or E/W.
std::optional<double> aprs_latitude(const AprsReport& r);
std::optional<double> aprs_longitude(const AprsReport& r);

class Decoder {
 public:
  explicit Decoder(FrameSink& sink) : sink_(sink) {}

  // Starts a journal, with the resets of a replay start.
  void begin_journal(const JournalInfo& info);
  // Decodes one line read from the journal (without its line end).
  void decode_line(std::string_view line);
  void end_journal();
  // Reads a whole journal with the station's reading rules, between
  // begin_journal and end_journal. A read error (vcl::EInOutError) goes up
  // after end_journal; the lines read so far stay decoded.
  void decode(vcl::TextReader& reader, const JournalInfo& info);
  void finish() { sink_.finish(); }

  const Summary& summary() const { return summary_; }
  const StationState& state() const { return etat_; }

 private:
  void decode_current();  // etat_.trame holds the line
  void telemetry(const FrameInfo& info);
  void gga(const FrameInfo& info);
  void aprs(const FrameInfo& info);

  FrameSink& sink_;
  StationState etat_;
  Summary summary_;
  long line_in_journal_ = 0;
  bool in_journal_ = false;
};

}  // namespace vorn::decode
