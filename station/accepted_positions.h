#pragma once
// The one rule that says which positions are the payload's and believable,
// for every feature beyond the displays (the flight phases, the landing
// predictor, vorn-decode's reports). Plain C++, no Qt.
//
// A GGA sentence counts when its layout passed, its quality is not 0, its
// checksum is present and right and it has an altitude. An APRS position
// counts when its source is the payload's (payload_identity.h), when its line
// has a journal time (the report has no time of its own: the journal time,
// brought to GPS time by the last GGA fix's offset, dates it), and only while
// no GGA fix came in the last 60 s of journal time (the GGA track is finer).
// Then each position is checked against the track:
//   - an altitude no balloon reaches, or latitude and longitude both 0 (a
//     receiver's empty position), is refused and never starts a track;
//   - a time not after the last accepted one, or one that moved by more than
//     10 s against the journal time of its line (without journal times: more
//     than 10 minutes ahead), is refused;
//   - a position farther from the last accepted one than a balloon goes in the
//     time between them (150 m/s up or down plus 50 m, 250 m/s across plus
//     1 km) is refused;
// and a run of ten refused positions that agree with each other (in time and
// place) becomes the track: either they were wrong, or the ones before.
// Times of day are carried on past midnight.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "station/consumer.h"
#include "station/flight_summary.h"
#include "station/other_transmitters.h"
#include "station/payload_identity.h"

namespace vorn::station {

enum class PositionSource { Gga, Aprs };

struct AcceptedPosition {
  double utc = 0;  // seconds of the UTC day
  double t = 0;    // the same carried on past midnight from the first position's day
  double latitude = 0, longitude = 0;  // decimal degrees, north and east positive
  double altitude = 0;                 // metres
  std::string_view journal_time;       // of its line ("hh:mm:ss"; empty when it had none)
  PositionSource source = PositionSource::Gga;
  bool new_track = false;  // a run of refused positions that became the track starts here
};

// Why a position was refused (the order of the counts).
enum class Refusal { Checksum, NoAltitude, Time, Jump, Altitude, ZeroPosition };
inline constexpr std::size_t kRefusals = 6;
// "checksum", "no_altitude", "time", "jump", "altitude", "zero_position": the names scripts read.
std::string_view refusal_name(Refusal r);

struct PositionRefusals {
  std::array<long, kRefusals> by_reason{};
  long operator[](Refusal r) const { return by_reason[static_cast<std::size_t>(r)]; }
  long total() const {
    long n = 0;
    for (long v : by_reason) n += v;
    return n;
  }
};

// Receives the accepted positions in order.
class PositionListener {
 public:
  virtual ~PositionListener() = default;
  virtual void position(const AcceptedPosition& p) = 0;
};

class AcceptedPositions : public Consumer {
 public:
  explicit AcceptedPositions(PositionListener* listener = nullptr, const PayloadSettings& payload = {});
  void set_listener(PositionListener* listener) { listener_ = listener; }
  void set_payload(const PayloadSettings& payload);
  // Whether a new connection or replay starts afresh (the default).
  void set_restart_at_session(bool restart) { restart_at_session_ = restart; }

  void on_session(SessionStart) override;
  void on_gga(const GgaRecord& r) override;
  void on_aprs(const AprsRecord& r) override;

  // A position whose checksum (GGA) and source (APRS) were checked: the
  // plausibility against the track. Returns whether it was accepted.
  struct Fix {
    double utc = 0;  // seconds of the UTC day
    double latitude = 0, longitude = 0, altitude = 0;
    std::string_view journal_time;
  };
  bool fix(const Fix& f, PositionSource source = PositionSource::Gga);

  void restart();

  long accepted() const { return accepted_; }
  const PositionRefusals& refusals() const { return refusals_; }
  const std::optional<FlightPoint>& last() const { return last_; }
  const PayloadIdentity& payload() const { return payload_; }
  const OtherTransmitters& others() const { return others_; }
  // APRS positions heard from other sources than the payload.
  long other_reports() const { return other_reports_; }
  // Why the last position was not taken, in French (Latin-1); empty when it was.
  std::string problem() const;

 private:
  enum class Problem { None, NoFix, ChecksumMissing, ChecksumWrong, NoAltitude, TimeBackwards, TimeJump, Jump,
                       Altitude, ZeroPosition };
  void refuse(Problem p);
  bool plausible(const FlightPoint& from, const FlightPoint& to) const;

  PositionListener* listener_ = nullptr;
  bool restart_at_session_ = true;
  PayloadIdentity payload_;
  OtherTransmitters others_;
  long other_reports_ = 0;

  Problem problem_ = Problem::None;
  long accepted_ = 0;
  PositionRefusals refusals_;
  double day_offset_ = 0;
  std::optional<FlightPoint> last_;
  // Refused positions that may be a new track.
  std::optional<FlightPoint> jumped_;
  int jumped_count_ = 0;
  // GPS time minus the journal time of the line, of the last accepted
  // position and of the last refused one (nothing when the line had no time).
  std::optional<double> clock_offset_, jumped_clock_;
  // The journal time of the last accepted GGA fix and its GPS time minus it, for the APRS positions.
  std::optional<double> last_gga_journal_, gga_clock_offset_;
};

}  // namespace vorn::station
