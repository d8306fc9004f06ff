/*
 * Turns the growing age of four sources into state changes and events. Session lines, ticks and
 * byte counts move the clock through advance(), which finds the time-outs. Records of accepted
 * frames go through accept_into(), which measures the gap since the previous frame, counts missed
 * ones and restores a quiet source. Advancing comes before accepting, so a frame that ends a long
 * gap still has that gap's time-outs told first. A line and its records share one LineTime from
 * time_of(), and stamp_at() turns clock times into journal times for the events.
 */
#include "station/data_age.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "text/number_text.h"
#include "station/time_of_day.h"

namespace vorn::station {
namespace {

constexpr double kDay = 86400;
constexpr double kMinute = 60;
// An interval this short is lines coming in bursts, not a rate: no frame is
// counted missed from it.
constexpr double kShortestRate = 0.1;

double seconds_of(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// Reads two characters without testing the length, so the caller must have checked it. `limit` is
// exclusive.
bool two_digits(std::string_view s, std::size_t at, int limit, int& v) {
  const char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  v = (a - '0') * 10 + (b - '0');
  return v < limit;
}

// Seconds of the day of "hh:mm:ss"; nothing for another text.
std::optional<int> seconds_of_day(std::string_view t) {
  // The size test has to come first: the fixed indices after it rely on eight characters.
  // "23:59:59" gives 86399, "24:00:00" gives nothing.
  int h = 0, m = 0, s = 0;
  if (t.size() != 8 || t[2] != ':' || t[5] != ':' || !two_digits(t, 0, 24, h) || !two_digits(t, 3, 60, m) ||
      !two_digits(t, 6, 60, s))
    return std::nullopt;
  return h * 3600 + m * 60 + s;
}

std::string time_of_day_text(double seconds) {
  // Rounds half up, then folds unwrapped stamps back into one day: 86405 becomes "00:00:05".
  long long s = static_cast<long long>(std::floor(seconds + 0.5)) % 86400;
  // The remainder of a negative number is negative in C++: -5 becomes 86395, "23:59:55".
  if (s < 0) s += 86400;
  const int h = static_cast<int>(s / 3600), m = static_cast<int>(s / 60 % 60), sec = static_cast<int>(s % 60);
  std::string t = "00:00:00";
  t[0] = static_cast<char>('0' + h / 10), t[1] = static_cast<char>('0' + h % 10);
  t[3] = static_cast<char>('0' + m / 10), t[4] = static_cast<char>('0' + m % 10);
  t[6] = static_cast<char>('0' + sec / 10), t[7] = static_cast<char>('0' + sec % 10);
  return t;
}

double whole(double v) { return std::floor(v + 0.5); }

// The operator's wording, used in an event's detail only; its source field takes age_source_name.
std::string_view operator_label(AgeSource s) {
  switch (s) {
    case AgeSource::Telemetry: return "telemetrie";
    case AgeSource::Gga: return "GGA";
    case AgeSource::Aprs: return "APRS";
    case AgeSource::Link: return "liaison";
  }
  return "";
}

// With these defaults APRS goes STALE after 90 s and LOST after 300 s, the other sources after 5 s
// and 30 s.
double default_interval(AgeSource s) { return s == AgeSource::Aprs ? 30 : 1; }

}  // namespace

std::string_view age_source_name(AgeSource s) {
  switch (s) {
    case AgeSource::Telemetry: return "telemetry";
    case AgeSource::Gga: return "gga";
    case AgeSource::Aprs: return "aprs";
    case AgeSource::Link: return "link";
  }
  return "";
}

// The floor rules for short intervals: T = 1 gives 5 s rather than 3 s, T = 4 gives 12 s. The LOST
// threshold always lies above the STALE one, so advance() can leave a source alone once its age is
// within the latter.
double DataAgeTracker::Track::stale_after() const { return std::max(kStaleIntervals * interval.value, kStaleFloor); }
double DataAgeTracker::Track::lost_after() const { return std::max(kLostIntervals * interval.value, kLostFloor); }

void DataAgeTracker::GapMedian::add(double gap) {
  // The window is kept sorted as it slides: the oldest gap out, the new one
  // in, a few moves each instead of a sort.
  std::size_t n = static_cast<std::size_t>(std::min(count, kGaps));
  // Once the window is full, `count % kGaps` is both the oldest gap's place and the place to
  // write, which is why count keeps growing past kGaps.
  double& slot = gaps[static_cast<std::size_t>(count % kGaps)];
  if (count >= kGaps) {
    // The oldest value is certain to be found, since `sorted` holds the same values as `gaps`;
    // among duplicates it does not matter which one goes. This must happen before `slot` is
    // overwritten, as `slot` refers to the old value.
    double* at = std::lower_bound(sorted.data(), sorted.data() + n, slot);
    std::copy(at + 1, sorted.data() + n, at);
    --n;
  }
  slot = gap;
  double* at = std::upper_bound(sorted.data(), sorted.data() + n, gap);
  // Shifts the larger gaps up by one. At most kGaps - 1 values are left here, so the last one
  // still fits.
  std::copy_backward(at, sorted.data() + n, sorted.data() + n + 1);
  *at = gap;
  ++n;
  ++count;
  if (count < kGapsToMeasure) return;
  // Gaps 1, 1, 60 give 1, so one long outage does not stretch the thresholds; 1, 2, 4, 30 give (2
  // + 4) / 2 = 3.
  value = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// A time-out found by advance, told once all of them are known.
struct DataAgeTracker::Due {
  std::optional<double> stamp;  // its journal time
  long seq;                     // the line (or bytes) it counts from
  AgeSource source;
  EventKind kind;
  double age;

  bool operator<(const Due& o) const {
    // Compares the rounded stamps, the seconds the events will show, so that fractions on a live
    // clock do not change the order. Time-outs without a stamp sort first.
    const double a = stamp ? whole(*stamp) : -1, b = o.stamp ? whole(*o.stamp) : -1;
    if (a != b) return a < b;
    if (seq != o.seq) return seq < o.seq;
    if (source != o.source) return source < o.source;
    return kind < o.kind;
  }
};

DataAgeTracker::DataAgeTracker(EventSink& sink) : sink_(sink) { reset(SessionStart::Connection); }

void DataAgeTracker::reset(SessionStart s) {
  replay_ = s == SessionStart::Replay;
  payload_.restart();
  for (int i = 0; i < kAgeSources; ++i) tracks_[i] = Track(default_interval(static_cast<AgeSource>(i)));
  started_ = false;
  now_ = 0;
  seq_ = 0;
  // Back to number -1, so that a line number left from the previous session is not taken for a
  // line already dated.
  line_time_ = LineTime{};
  days_ = 0;
  last_raw_stamp_.reset();
  anchor_from_line_ = false;
  anchor_time_.reset();
  anchor_stamp_.reset();
  last_byte_.reset();
  quiet_since_ = 0;
  quiet_seq_ = 0;
  silent_ = false;
  silence_acknowledged_ = false;
}

void DataAgeTracker::on_session(SessionStart s) { reset(s); }

std::optional<double> DataAgeTracker::unwrap(std::string_view journal_time) {
  const std::optional<int> raw = seconds_of_day(journal_time);
  if (!raw) return std::nullopt;
  double u = days_ * kDay + *raw;
  if (last_raw_stamp_) {
    // The reference is kept as day count plus raw seconds and rebuilt here: one day and 3 s stand
    // for 86403.
    const double last = days_ * kDay + *last_raw_stamp_;
    u = carry_past_midnight(*raw, last);
    // Time going backwards (over midnight too): the latest stamp stays the reference.
    if (u < last) return u;
    days_ = static_cast<int>(std::floor(u / kDay));
  }
  last_raw_stamp_ = *raw;
  return u;
}

const DataAgeTracker::LineTime& DataAgeTracker::time_of(const LineRecord& l) {
  // The records of a line come back here with the same number. Dating them again would raise seq_
  // and run the unwrapping twice.
  if (l.number == line_time_.number) return line_time_;
  line_time_.number = l.number;
  line_time_.seq = ++seq_;
  line_time_.stamp = unwrap(l.journal_time);
  if (replay_) {
    // A replayed line without a stamp takes the time already reached, so it moves nothing forward.
    line_time_.time = line_time_.stamp ? *line_time_.stamp : now_;
  } else {
    line_time_.time = seconds_of(l.received);
  }
  return line_time_;
}

std::optional<double> DataAgeTracker::stamp_at(double time) const {
  if (replay_) return time;
  if (!anchor_time_) return std::nullopt;
  // With the anchor at clock 500 and stamp 43200, clock 507.4 gives 43207.4. Both anchor fields
  // are set and cleared together, so testing one is enough.
  return *anchor_stamp_ + (time - *anchor_time_);
}

// Callers raise seq_ first, so that quiet_seq_ names the line or bytes just heard. Ending a
// silence tells no event.
void DataAgeTracker::heard(double time) {
  last_byte_ = time;
  quiet_since_ = time;
  quiet_seq_ = seq_;
  silent_ = false;
}

void DataAgeTracker::advance(double now) {
  if (!started_) {
    // The first time of the session: frames accepted before it (a replay's
    // lines without stamps) date from here, and so does the silence.
    started_ = true;
    now_ = now;
    quiet_since_ = now;
    for (Track& t : tracks_) {
      if (t.state == AgeState::Waiting) continue;
      t.last = now;
      t.last_stamp = stamp_at(now);
    }
    return;
  }
  // The clock does not run backwards: a line dated earlier than now_ changes no age.
  if (now <= now_) return;
  now_ = now;
  // Room for STALE and LOST from each source in one call, plus the silence.
  std::array<Due, 2 * kAgeSources + 1> due;
  std::size_t n = 0;
  for (int i = 0; i < kAgeSources; ++i) {
    Track& t = tracks_[i];
    if (t.state == AgeState::Waiting) continue;
    const double age = now - t.last;
    const double stale_after = t.stale_after(), lost_after = t.lost_after();
    if (age <= stale_after) continue;
    // Frames count towards a recovery only if no STALE threshold passes between them; a lone frame
    // followed by a long gap starts the count again.
    t.fresh = 0;
    // Dates the event at the threshold, not at the moment it was found: last stamp 100 and
    // threshold 7.5 give 108, however late the call.
    auto at = [&](double after) {
      return t.last_stamp ? std::optional<double>(*t.last_stamp + whole(after)) : std::nullopt;
    };
    if (t.state == AgeState::Ok) {
      t.state = AgeState::Stale;
      t.acknowledged = false;
      due[n++] = Due{at(stale_after), t.last_seq, static_cast<AgeSource>(i), EventKind::Stale, whole(stale_after)};
    }
    // Not an else: when the clock jumps 40 s at T = 1, the source passes through STALE to LOST
    // here and both events are told.
    if (age > lost_after && t.state != AgeState::Lost) {
      t.state = AgeState::Lost;
      t.acknowledged = false;
      due[n++] = Due{at(lost_after), t.last_seq, static_cast<AgeSource>(i), EventKind::Lost, whole(lost_after)};
    }
  }
  if (!silent_ && now - quiet_since_ > kSilence) {
    silent_ = true;
    silence_acknowledged_ = false;
    const std::optional<double> from = stamp_at(quiet_since_);
    due[n++] = Due{from ? std::optional<double>(*from + kSilence) : std::nullopt, quiet_seq_, AgeSource::Link,
                   EventKind::Silence, kSilence};
  }
  std::sort(due.begin(), due.begin() + static_cast<long>(n));
  for (std::size_t i = 0; i < n; ++i) tell(due[i].kind, due[i].source, due[i].stamp, due[i].age);
}

void DataAgeTracker::on_line(const LineRecord& l) {
  if (foreign(l)) return;
  const LineTime& lt = time_of(l);
  if (replay_ && !lt.stamp) {
    if (started_) heard(now_);  // a line without a stamp: proof of bytes at the time reached
    return;
  }
  // Must run before heard(), which would reset quiet_since_ and hide a silence that this line
  // ends.
  advance(lt.time);
  // Each stamped live line renews the anchor, after the time-outs it revealed were dated with the
  // earlier one.
  if (!replay_ && lt.stamp) {
    anchor_time_ = lt.time;
    anchor_stamp_ = lt.stamp;
    anchor_from_line_ = true;
  }
  heard(std::max(lt.time, now_));
}

void DataAgeTracker::tick(Clock::time_point now, std::string_view time_of_day) {
  if (replay_) return;
  const double t = seconds_of(now);
  // The caller's time of day serves only until a stamped line gives an anchor; from then on the
  // journal's stamps rule.
  if (!anchor_from_line_) {
    if (const std::optional<int> s = seconds_of_day(time_of_day)) {
      anchor_time_ = t;
      anchor_stamp_ = *s;
    }
  }
  advance(t);
}

void DataAgeTracker::bytes_received(std::size_t count, Clock::time_point time) {
  // An empty read proves nothing was heard, so it must not end a silence.
  if (replay_ || count == 0) return;
  const double t = seconds_of(time);
  advance(t);
  ++seq_;
  heard(std::max(t, now_));
}

void DataAgeTracker::on_telemetry(const TelemetryRecord& r) {
  if (!foreign(r.line)) accept(AgeSource::Telemetry, r.line);
}

void DataAgeTracker::on_gga(const GgaRecord& r) {
  if (foreign(r.line)) return;
  // Fed before the position test, so payload_ also sees the sentences that are counted as rejected
  // below.
  payload_.on_gga(r);
  if (r.has_position()) {
    accept(AgeSource::Gga, r.line, r.time);
  } else {
    ++track(AgeSource::Gga).rejected;
  }
}

void DataAgeTracker::on_aprs(const AprsRecord& r) {
  if (r.report.outcome != AprsOutcome::Position || foreign(r.line)) return;
  payload_.on_aprs(r);
  const std::string payload = payload_.payload().callsign();
  // While no payload callsign is known, a report counts for the link alone.
  if (!payload.empty() && aprs_source(r.line) == payload) {
    accept(AgeSource::Aprs, r.line);
    return;
  }
  // Another transmitter: heard on the link, no data of the payload's.
  const LineTime& lt = time_of(r.line);
  // An unstamped replay line may come before any time is known; advancing with it would start the
  // session's clock at 0.
  if (!replay_ || lt.stamp) advance(lt.time);
  accept_into(track(AgeSource::Link), AgeSource::Link, lt, std::nullopt);
}

void DataAgeTracker::on_rejected(const LineRecord& l, FrameKind k) {
  if (foreign(l)) return;
  // GGA is left out because on_gga counts its own rejects.
  if (k == FrameKind::Telemetry) ++track(AgeSource::Telemetry).rejected;
  if (k == FrameKind::Aprs) ++track(AgeSource::Aprs).rejected;
}

void DataAgeTracker::accept(AgeSource s, const LineRecord& l, std::optional<double> utc) {
  const LineTime& lt = time_of(l);
  if (!replay_ || lt.stamp) advance(lt.time);
  accept_into(track(s), s, lt, utc);
  accept_into(track(AgeSource::Link), AgeSource::Link, lt, std::nullopt);
}

void DataAgeTracker::accept_into(Track& t, AgeSource s, const LineTime& lt, std::optional<double> utc) {
  // Before the clock starts, the frame gets 0 as a placeholder; the first advance() replaces
  // `last` and `last_stamp`.
  const double time = started_ ? std::max(lt.time, now_) : 0;
  const std::optional<double> stamp = replay_ || !lt.stamp ? stamp_at(time) : lt.stamp;
  if (t.state != AgeState::Waiting) {
    // The gaps are measured on the journal's stamps, live too: whole seconds
    // that the replay finds again, so that the thresholds, and with them the
    // journal times of the time-outs, are the same live and replayed.
    const double gap = stamp && t.last_stamp ? std::max(0.0, *stamp - *t.last_stamp) : time - t.last;
    if (utc && t.last_utc) {
      const double dt = time_of_day_step(*t.last_utc, *utc);
      // A fix whose UTC time has not moved on adds neither a missed frame nor a gap.
      if (dt > 0) {
        if (t.utc_interval.value >= kShortestRate)
          t.missed += std::max(0L, std::lround(dt / t.utc_interval.value) - 1);
        t.utc_interval.add(dt);
      }
    } else if (s != AgeSource::Gga && s != AgeSource::Link && t.interval.value >= kShortestRate) {
      // Judged against T before this gap joins the median: at T = 1 a gap of 5 s means 4 missed,
      // one of 1.4 s none. GGA without UTC times and the link are not estimated here.
      t.missed += std::max(0L, std::lround(gap / t.interval.value) - 1);
    }
    t.interval.add(gap);
  }
  if (utc) t.last_utc = utc;
  while (!t.recent.empty() && t.recent.front() < time - kMinute) t.recent.pop_front();
  // `time` does not decrease from frame to frame, so the deque stays in ascending order, which the
  // binary search in source() needs.
  t.recent.push_back(time);
  ++t.accepted;
  t.last = time;
  t.last_stamp = stamp;
  t.last_seq = lt.seq;
  switch (t.state) {
    // The first frame of a session makes a source OK at once and tells no event; only a STALE or
    // LOST source has to earn it with kFramesToRestore frames.
    case AgeState::Waiting: t.state = AgeState::Ok; break;
    case AgeState::Ok: break;
    case AgeState::Stale:
    case AgeState::Lost:
      if (++t.fresh >= kFramesToRestore) {
        t.state = AgeState::Ok;
        t.acknowledged = false;
        tell(EventKind::Restored, s, stamp, std::nullopt);
      }
      break;
  }
}

void DataAgeTracker::tell(EventKind kind, AgeSource s, std::optional<double> stamp, std::optional<double> age) {
  FlightEvent e;
  e.kind = kind;
  // Without an anchor the event goes out with its journal time left as constructed.
  if (stamp) e.journal_time = time_of_day_text(*stamp);
  e.source = age_source_name(s);
  e.value = age;
  const std::string label(operator_label(s));
  const std::string seconds = age ? vcl::int_text(static_cast<long long>(*age)) : "";
  switch (kind) {
    case EventKind::Stale: e.detail = label + " : aucune trame acceptee depuis " + seconds + " s"; break;
    case EventKind::Lost: e.detail = label + " : donnees perdues, aucune trame acceptee depuis " + seconds + " s"; break;
    case EventKind::Restored: e.detail = label + " : donnees retablies"; break;
    case EventKind::Silence: e.detail = label + " : aucun octet recu depuis " + seconds + " s"; break;
    default: break;
  }
  sink_.event(e);
}

void DataAgeTracker::acknowledge() {
  // A source that is only STALE is skipped, so going LOST later still raises the alarm.
  for (Track& t : tracks_)
    if (t.state == AgeState::Lost) t.acknowledged = true;
  if (silent_) silence_acknowledged_ = true;
}

SourceAge DataAgeTracker::source(AgeSource s) const {
  const Track& t = tracks_[static_cast<int>(s)];
  SourceAge a;
  a.state = t.state;
  if (t.state != AgeState::Waiting && started_) a.age_s = std::max(0.0, now_ - t.last);
  a.interval_s = t.interval.value;
  a.interval_measured = t.interval.measured();
  // Old entries leave the deque only when a frame arrives, so a quiet source still holds them; the
  // search counts those from the last 60 s, the limit included.
  a.accepted_last_minute = static_cast<int>(
      t.recent.end() - std::lower_bound(t.recent.begin(), t.recent.end(), now_ - kMinute));
  a.accepted = t.accepted;
  a.acknowledged = t.acknowledged;
  if (s == AgeSource::Link) {
    // Link is the last enumerator, so stopping one short sums the other three. Its own two
    // counters stay at zero.
    for (int i = 0; i < kAgeSources - 1; ++i) {
      a.missed += tracks_[i].missed;
      a.rejected += tracks_[i].rejected;
    }
  } else {
    a.missed = t.missed;
    a.rejected = t.rejected;
  }
  return a;
}

DataAgeSnapshot DataAgeTracker::snapshot() const {
  DataAgeSnapshot snap;
  for (int i = 0; i < kAgeSources; ++i) snap.sources[i] = source(static_cast<AgeSource>(i));
  const Track& link = tracks_[static_cast<int>(AgeSource::Link)];
  if (last_byte_) snap.since_last_byte_s = std::max(0.0, now_ - *last_byte_);
  if (silent_) {
    snap.hearing = LinkHearing::Silence;
  } else if (link.state == AgeState::Stale || link.state == AgeState::Lost) {
    // With a link threshold of 5 s, bytes heard 2 s ago mean Noise, and 12 s ago Quiet.
    snap.hearing = now_ - quiet_since_ <= link.stale_after() ? LinkHearing::Noise : LinkHearing::Quiet;
  }
  snap.silence_acknowledged = silence_acknowledged_;
  // Silence and each LOST source carry their own acknowledgement; one that is still open keeps the
  // alarm on.
  snap.alarm = silent_ && !silence_acknowledged_;
  for (const Track& t : tracks_)
    if (t.state == AgeState::Lost && !t.acknowledged) snap.alarm = true;
  return snap;
}

}  // namespace vorn::station
