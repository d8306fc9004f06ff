#pragma once
// Which APRS transmitter is the payload. The settings may name it:
//
//   [payload]
//   callsign=F4ABC-11,F4ABC-12   one or more sources, SSID included, comma-separated
//
// Without them, the payload is recognised from the stream: the source of the
// first APRS position that agrees with the accepted GGA track (within 1 km of
// a fix taken less than 60 s from it); with no GGA track, the one source whose
// reports move like a balloon (a climb or fall of a balloon sustained over a
// minute), taken once every source heard in the last ten minutes was heard
// long enough to judge, none while several could be it. Every other source is someone
// else's (another balloon, a chase car, a digipeater). Plain C++, no Qt.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/records.h"

namespace vorn::station {

struct PayloadSettings {
  std::vector<std::string> callsigns;  // as written, upper case
  std::vector<std::string> errors;     // French (Latin-1), one per value that could not be taken
};

// From the text of [payload] callsign (nothing: the key is absent).
PayloadSettings payload_settings(const std::optional<std::string>& callsign);
// The same from the text of a settings file (its [payload] group).
PayloadSettings payload_settings_from_ini(std::string_view text);

// The source of an APRS line ("F4ABC-11>APRS,WIDE2-1:!..."): up to nine
// letters, digits and '-' before the '>', after the journal's time stamp for
// a replayed line; empty when the line does not start so.
std::string_view aprs_source(const LineRecord& line);

enum class PayloadKnown {
  Unknown,     // no APRS source is the payload yet
  Setting,     // named by [payload] callsign
  Recognised,  // its position agreed with the GGA track
  Moving,      // no GGA track: the one source that moves like a balloon
  Ambiguous,   // no GGA track and several sources move like balloons: none taken
};

class PayloadIdentity {
 public:
  explicit PayloadIdentity(const PayloadSettings& settings = {});
  void set_settings(const PayloadSettings& settings);
  void restart();

  // An accepted GGA fix of the payload, at `journal_s` (seconds of the day of
  // its line; nothing when the line had no time).
  void gga_fix(std::optional<double> journal_s, double latitude, double longitude);
  // Whether an APRS position from `source` at `journal_s` is the payload's
  // (the report counts for the recognition first).
  bool is_payload(std::string_view source, double journal_s, double latitude, double longitude, double altitude);

  PayloadKnown known() const { return known_; }
  // The payload's callsign, when known (the first named by the settings
  // before any is heard).
  std::string callsign() const;
  // What the page says of it, in French (Latin-1): "charge utile: F4ABC-11
  // (reconnue)", or why no APRS report feeds the payload's features.
  std::string text() const;

 private:
  struct Heard {
    double first_s = 0, first_altitude = 0;
    double last_s = 0, last_altitude = 0;
    int reports = 0;
  };
  bool named(std::string_view source) const;
  bool agrees_with_gga(double journal_s, double latitude, double longitude) const;
  bool moves_like_a_balloon(const Heard& h) const;

  std::vector<std::string> settings_;
  PayloadKnown known_ = PayloadKnown::Unknown;
  std::string callsign_;
  struct GgaPoint {
    double journal_s, latitude, longitude;
  };
  std::deque<GgaPoint> gga_;  // the accepted GGA fixes of the last two minutes
  bool gga_seen_ = false;
  std::map<std::string, Heard, std::less<>> heard_;  // without a GGA track: each source's reports
};

}  // namespace vorn::station
