/*
 * Turns the state of the flight and the board into the text lines of the downlink: a GPS sentence,
 * a telemetry frame and a position report. Angles pass through deg_min, which rounds them to whole
 * units before they are split, and measures pass through raw_of_measure, which turns physical
 * values back into 12-bit readings. gga_sentence and telemetry_frame take a Flight they may
 * change, because they add its gauss() noise to some values.
 */
#include "tools/vorn-sim/sentences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vornsim {
namespace {

constexpr double kPi = 3.14159265358979323846;
const char* kHex = "0123456789ABCDEF";

// An angle as whole degrees and minutes with `decimals` decimals, rounded
// once on the whole so that 59.99995 minutes carries into the degrees.
struct DegMin {
  long deg;
  long min_units;  // minutes x 10^decimals
};

DegMin deg_min(double angle, int decimals) {
  const long scale = decimals == 4 ? 10000 : 100;
  // The sign is dropped here, so callers add the hemisphere letter. For 48.5 with 4 decimals total
  // is 29100000, which splits into 48 degrees and 300000 units, or 30.0000 minutes.
  const long total = std::lround(std::fabs(angle) * 60.0 * static_cast<double>(scale));
  return {total / (60 * scale), total % (60 * scale)};
}

std::string format(const char* fmt, auto... args) {
  char buf[160];
  const int n = std::snprintf(buf, sizeof buf, fmt, args...);
  // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
  // error; the clamp keeps 0 to 159 characters.
  return std::string(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

// Factor and constant of the board's fixed conversion of each measure:
// value = r x 4.883 x factor + constant.
struct Conversion {
  double factor;
  double constant;
};
constexpr Conversion kConversion[8] = {
    {0.32, 90.0}, {0.085, -231.0}, {0.085, -228.8}, {1.0, 0.0},
    {0.085, -230.0}, {1.0, 0.0}, {1.0, 0.0}, {5.64, 0.0},
};

}  // namespace

std::string nmea_checksum(std::string_view body) {
  unsigned char x = 0;
  for (char c : body) x ^= static_cast<unsigned char>(c);
  return {kHex[x >> 4], kHex[x & 15]};
}

std::string gga_sentence(Flight& f, double utc) {
  double day = std::fmod(utc, 86400.0);
  if (day < 0) day += 86400.0;
  // The modulo follows the rounding: 86399.996 s rounds to 8640000 hundredths, which must become
  // 00:00:00.00 and not hour 24.
  const long cs = std::lround(day * 100.0) % 8640000;
  const long secs = cs / 100;
  const DegMin la = deg_min(f.lat, 4);
  const DegMin lo = deg_min(f.lon, 4);
  // GPS altitude jitters by a few metres around the true one.
  const double alt = std::round((f.alt + f.gauss(1.5)) * 10.0) / 10.0;
  // The test alt == 0 also catches a negative zero, which would print as -0.0.
  std::string body = format("GPGGA,%02ld%02ld%02ld.%02ld,%02ld%02ld.%04ld,%c,%03ld%02ld.%04ld,%c,1,%02d,%.1f,%.1f,M,%.1f,M,,",
                            secs / 3600, secs / 60 % 60, secs % 60, cs % 100, la.deg, la.min_units / 10000,
                            la.min_units % 10000, f.lat < 0 ? 'S' : 'N', lo.deg, lo.min_units / 10000,
                            lo.min_units % 10000, f.lon < 0 ? 'W' : 'E', f.satellites, f.hdop,
                            alt == 0 ? 0.0 : alt, 47.3);
  return "$" + body + "*" + nmea_checksum(body);
}

int raw_of_measure(int measure, double v) {
  const Conversion& c = kConversion[measure - 1];
  // Inverts the conversion: 1013.25 for measure 1 gives 923.25 / 1.56256 = 590.86, so 591, sent as
  // 24F. The clamp keeps the result within three hex digits.
  const long r = std::lround((v - c.constant) / (4.883 * c.factor));
  return static_cast<int>(std::clamp(r, 0L, 4095L));
}

std::string telemetry_frame(Flight& f, const BoardState& board, unsigned seq) {
  const double values[8] = {
      f.pressure_hpa,
      f.outside_temp_c,
      f.inside_temp_c,
      f.battery_mv,
      f.battery_temp_c,
      BoardState::servo_feedback_mv(board.servo1) + f.gauss(4.0),
      BoardState::servo_feedback_mv(board.servo2) + f.gauss(4.0),
      f.baro_alt,
  };
  std::string s = "{{";
  s += kHex[(seq >> 4) & 15];
  s += kHex[seq & 15];
  s += ' ';
  for (int i = 0; i < 8; ++i) {
    const int r = raw_of_measure(i + 1, values[i]);
    s += kHex[r >> 8];
    s += kHex[(r >> 4) & 15];
    s += kHex[r & 15];
    s += i < 7 ? "  " : " ";
  }
  s += board.status();
  return s;
}

std::string aprs_report(const Flight& f, std::string_view callsign) {
  const DegMin la = deg_min(f.lat, 2);
  const DegMin lo = deg_min(f.lon, 2);
  const double ground_speed = std::hypot(f.v_east, f.v_north);
  const long knots = std::min(999L, std::lround(ground_speed * 3600.0 / 1852.0));
  long course = 0;  // 000: no course known
  if (knots > 0) {
    // The east component goes first, so the angle runs clockwise from north: due west gives -90,
    // which becomes 270.
    course = std::lround(std::atan2(f.v_east, f.v_north) * 180.0 / kPi);
    if (course <= 0) course += 360;  // 001 to 360, north being 360
  }
  const long feet = std::clamp(std::lround(f.alt / 0.3048), 0L, 999999L);
  const char* phase = f.phase == Phase::Ascent ? "montee" : f.phase == Phase::Descent ? "descente" : "au sol";
  return std::string(callsign) +
         format(">APRS,WIDE2-1:!%02ld%02ld.%02ld%c/%03ld%02ld.%02ld%cO%03ld/%03ld/A=%06ld VORN %s", la.deg,
                la.min_units / 100, la.min_units % 100, f.lat < 0 ? 'S' : 'N', lo.deg, lo.min_units / 100,
                lo.min_units % 100, f.lon < 0 ? 'W' : 'E', course, knots, feet, phase);
}

}  // namespace vornsim
