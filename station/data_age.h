#pragma once
// How old the data is: for the telemetry frames, the GGA fixes, the APRS
// reports and the link as a whole, the time since the last frame the decoder
// accepted, the interval the source keeps, and what became of the frames
// (accepted in the last minute, missed, rejected). A source is OK, STALE
// (quiet for longer than max(3 T, 5 s)) or LOST (longer than max(10 T, 30 s)),
// and OK again after two accepted frames; each change away from OK and back
// is told once per episode as a FlightEvent.
//
// Accepted frames: every telemetry record; a GGA sentence that carried a
// position (GgaRecord::has_position()); an APRS Position report of the
// payload (payload_identity.h: named by set_payload, or recognised; another
// balloon's or a chase car's report makes only the link younger). Raw bytes,
// lines without a frame, rejected frames do not make a source younger.
//
// The clock. A connection's lines are dated by the monotonic time at which
// the core took them (LineRecord::received), and time also moves forward by
// tick() (the window calls it from a timer) and bytes_received(). A replay's
// lines are dated by their journal time stamps (unwrapped at midnight), and
// ticks and bytes are ignored, so that a loss replays as it happened. The
// kind of session (on_session) chooses the clock. In a replay session the
// lines of the link (those that arrive meanwhile, and their records decoded
// after it) are left out: their stamps are of another time. A window that
// shows the live link again after a replay starts the tracker on a new
// connection session itself (on_session(SessionStart::Connection)).
//
// The journal time of a time-out is the journal time stamp of the last
// accepted frame plus the threshold, rounded to the second, whether it is
// found by a tick (live) or by the first line past it (replay, where there
// are no ticks): a live run and the replay of its journal tell the same
// events at the same journal times. For the same reason the interval T is
// measured on the gaps between the journal stamps of the accepted frames,
// live too (the age itself runs on the session's clock). Time-outs found
// together are told in the order of their journal times, then of the lines
// that started them.
//
// Silence is no byte at all for 30 s on an open connection: bytes_received
// (the window's receive path) and every line (a line is proof of bytes)
// count. Noise is bytes that arrive while nothing decodes: the link is STALE
// or LOST but not silent.
#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>

#include "station/accepted_positions.h"
#include "station/consumer.h"
#include "station/flight_events.h"

namespace vorn::station {

enum class AgeSource { Telemetry, Gga, Aprs, Link };
inline constexpr int kAgeSources = 4;

// "telemetry", "gga", "aprs", "link": the source of the events.
std::string_view age_source_name(AgeSource s);

enum class AgeState {
  Waiting,  // nothing accepted yet since the connection or the replay began
  Ok,
  Stale,
  Lost,
};

// What the link hears.
enum class LinkHearing {
  Decoding,  // frames are accepted (or none was expected yet)
  Noise,     // the link is STALE or LOST, yet bytes came in within its STALE threshold: nothing decodes
  Quiet,     // the link is STALE or LOST and no byte came in since, but not yet for 30 s
  Silence,   // no byte at all for 30 s
};

// One source as the window shows it.
struct SourceAge {
  AgeState state = AgeState::Waiting;
  std::optional<double> age_s;   // seconds since the last accepted frame; none before the first
  double interval_s = 1;         // T: the median of the last 20 gaps, or the default until 3 are known
  bool interval_measured = false;
  int accepted_last_minute = 0;  // accepted frames of the last 60 s
  long accepted = 0;             // since the connection or the replay began
  long missed = 0;               // GGA: from the UTC times; the others: from the arrival gaps
  long rejected = 0;             // telemetry and APRS: marker found, frame did not decode; GGA: no position
  // The alarm of the current episode (LOST, or the link's silence) was
  // acknowledged: the window keeps it red but silent.
  bool acknowledged = false;
};

struct DataAgeSnapshot {
  std::array<SourceAge, kAgeSources> sources;  // indexed by AgeSource; the link's missed and rejected are the
                                               // sums of the three sources'
  LinkHearing hearing = LinkHearing::Decoding;
  std::optional<double> since_last_byte_s;     // none before the first byte or line
  bool silence_acknowledged = false;          // the current silence's alarm was acknowledged
  bool alarm = false;  // a source LOST or the link silent, and not acknowledged

  const SourceAge& of(AgeSource s) const { return sources[static_cast<int>(s)]; }
};

class DataAgeTracker : public Consumer {
 public:
  // Thresholds, in seconds.
  static constexpr double kStaleFloor = 5, kLostFloor = 30;
  static constexpr double kStaleIntervals = 3, kLostIntervals = 10;
  static constexpr double kSilence = 30;
  static constexpr int kGaps = 20;           // gaps in the median
  static constexpr int kGapsToMeasure = 3;   // gaps before the median replaces the default interval
  static constexpr int kFramesToRestore = 2;

  explicit DataAgeTracker(EventSink& sink);
  // The payload's APRS sources ([payload] callsign).
  void set_payload(const PayloadSettings& payload) { payload_.set_payload(payload); }

  // Starts afresh: a connection dates by the monotonic clock, a replay by the
  // journal's stamps.
  void on_session(SessionStart s) override;
  void on_line(const LineRecord& l) override;
  void on_telemetry(const TelemetryRecord& r) override;
  void on_gga(const GgaRecord& r) override;
  void on_aprs(const AprsRecord& r) override;
  void on_rejected(const LineRecord& l, FrameKind k) override;

  // Time moves on without a line (live only). `time_of_day` ("hh:mm:ss", may
  // be empty) dates the events of a connection that has had no line yet.
  void tick(Clock::time_point now, std::string_view time_of_day = {});
  // `count` bytes came in on the open port at `time` (live only).
  void bytes_received(std::size_t count, Clock::time_point time);

  // Silences the current alarms (each LOST source, the link's silence); a new
  // episode raises its alarm again.
  void acknowledge();

  // The sources at the time the tracker has reached (the latest line, tick
  // or bytes).
  DataAgeSnapshot snapshot() const;
  SourceAge source(AgeSource s) const;

 private:
  // The median of the last kGaps gaps, or a default until kGapsToMeasure are known.
  struct GapMedian {
    std::array<double, kGaps> gaps{};    // in the order they came, the oldest replaced first
    std::array<double, kGaps> sorted{};  // the same, in ascending order
    int count = 0;
    double value = 1;
    void add(double gap);
    bool measured() const { return count >= kGapsToMeasure; }
  };
  struct Track {
    AgeState state = AgeState::Waiting;
    double last = 0;                   // clock time of the last accepted frame (when state is not Waiting)
    std::optional<double> last_stamp;  // its journal time, seconds, unwrapped
    long last_seq = 0;      // the line that brought it
    GapMedian interval;  // T, of the arrival gaps (on the stamps)
    std::deque<double> recent;  // clock times of the accepted frames of the last minute
    long accepted = 0, missed = 0, rejected = 0;
    int fresh = 0;  // accepted frames since the age last passed the STALE threshold
    bool acknowledged = false;
    std::optional<double> last_utc;  // GGA: UTC seconds of the last fix
    GapMedian utc_interval;          // GGA: the interval of the fixes' UTC times, for the missed ones

    explicit Track(double interval_s = 1) { interval.value = interval_s; }
    double stale_after() const;
    double lost_after() const;
  };
  struct LineTime {
    long number = -1;
    long seq = 0;                 // order of the lines and bytes of the session
    double time = 0;              // on the session's clock (0 when a replay has no stamp yet)
    std::optional<double> stamp;  // journal time, seconds, unwrapped
  };
  struct Due;

  const LineTime& time_of(const LineRecord& l);
  void advance(double now);
  void accept(AgeSource s, const LineRecord& l, std::optional<double> utc = std::nullopt);
  void accept_into(Track& t, AgeSource s, const LineTime& lt, std::optional<double> utc);
  void heard(double time);
  std::optional<double> stamp_at(double time) const;
  std::optional<double> unwrap(std::string_view journal_time);
  void tell(EventKind kind, AgeSource s, std::optional<double> stamp, std::optional<double> age);
  Track& track(AgeSource s) { return tracks_[static_cast<int>(s)]; }
  void reset(SessionStart s);
  // A link line in a replay session.
  bool foreign(const LineRecord& l) const { return replay_ && l.source == LineSource::Link; }
  // Which APRS source is the payload, told as the accepted positions tell it.
  AcceptedPositions payload_;

  EventSink& sink_;
  bool replay_ = false;
  std::array<Track, kAgeSources> tracks_;
  bool started_ = false;  // the clock has a time (a line, tick or bytes since the session began)
  double now_ = 0;
  long seq_ = 0;
  LineTime line_time_;
  // Journal stamps: the unwrapping, and the anchor that turns clock times into journal times.
  int days_ = 0;
  std::optional<int> last_raw_stamp_;
  bool anchor_from_line_ = false;
  std::optional<double> anchor_time_, anchor_stamp_;
  // Bytes (and lines, which are proof of bytes).
  std::optional<double> last_byte_;
  double quiet_since_ = 0;  // the last byte, or the session's first time
  long quiet_seq_ = 0;
  bool silent_ = false;
  bool silence_acknowledged_ = false;
};

}  // namespace vorn::station
