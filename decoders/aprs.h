#pragma once
// The APRS position report the station follows: no timestamp ('!'),
// uncompressed, balloon symbol of the primary table, course/speed extension
// and altitude comment. Offsets count from the '!' (offset 0):
//
//   1-4 digits, 5 '.', 6-7 digits, 8 hemisphere (any)   latitude ddmm.mmN
//   9 '/'                                                symbol table
//   10-14 digits, 15 '.', 16-17 digits, 18 hemisphere    longitude dddmm.mmE
//   19 'O'                                               symbol code
//   20-22 digits, 23 '/', 24-26 digits                   course / speed
//   27-29 "/A=", 30-35 digits                            altitude in feet
//
// Anything from offset 36 on is ignored.
#include <array>
#include <string>
#include <string_view>

namespace vorn {

enum class AprsOutcome {
  NotAReport,  // the line does not hold the report: nothing is shown
  NoFix,       // offsets 1 to 8 read "0000.000": only the latitude is shown
  Position,    // a position report
};

struct AprsReport {
  AprsOutcome outcome = AprsOutcome::NotAReport;

  // Display texts, the received characters rearranged (NoFix and Position):
  std::array<char, 8> latitude_chars{};   // offsets 1, 2, 8, 3, 4, 5, 6, 7
  // Position only:
  std::array<char, 9> longitude_chars{};  // offsets 10, 11, 12, 18, 13 to 17
  std::array<char, 3> course_chars{};     // offsets 20 to 22, as received
  std::array<char, 3> speed_chars{};      // offsets 24 to 26, as received
  std::array<char, 6> altitude_chars{};   // offsets 30 to 35, as received

  int course = 0;          // degrees, 0 to 999
  int speed = 0;           // knots, 0 to 999
  int altitude_ft = 0;     // feet, 0 to 999999
  double altitude_m = 0;   // metres, altitude_ft x 0.3048

  std::string_view latitude() const noexcept { return {latitude_chars.data(), latitude_chars.size()}; }
  std::string_view longitude() const noexcept { return {longitude_chars.data(), longitude_chars.size()}; }
  std::string_view course_digits() const noexcept { return {course_chars.data(), course_chars.size()}; }
  std::string_view speed_digits() const noexcept { return {speed_chars.data(), speed_chars.size()}; }
  std::string_view altitude_digits() const noexcept { return {altitude_chars.data(), altitude_chars.size()}; }
};

inline constexpr double kMetresPerFoot = 0.3048;

// Decodes the report whose '!' stands at 1-based position debut_APRS of
// trame. NotAReport when a tested offset (1 to 35 except 8 and 18) lies
// outside the line or does not hold what the layout requires. Allocates
// nothing.
AprsReport decode_aprs(std::string_view trame, int debut_APRS) noexcept;

// Texts of the window's controls, in the order they are written:
std::string aprs_latitude_text(const AprsReport& r);       // "Latitude APRS: 45N12.34"
std::string aprs_validity_text(const AprsReport& r);       // "pas de trame valide" for NoFix, else empty
std::string aprs_longitude_text(const AprsReport& r);      // "Longitude APRS: 001E23.45"
std::string aprs_course_text(const AprsReport& r);         // "Cap APRS: 045"
std::string aprs_route_text(const AprsReport& r);          // "Route: 045"
std::string aprs_speed_text(const AprsReport& r);          // "Vitesse APRS (Noeuds): 012"
std::string aprs_altitude_ft_text(const AprsReport& r);    // "Altitude APRS (pieds): 001234"
std::string aprs_altitude_m_text(const AprsReport& r);     // "Altitude APRS (m): " + whole metres, width 5
std::string aprs_count_text(int nb_trames_APRS);           // "Nb trames APRS : 1"
std::string aprs_horizontal_speed_text(const AprsReport& r);  // "V Horizontale:12N"

}  // namespace vorn
