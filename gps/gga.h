#pragma once
// GGA sentence decoding: the layout check, the fields taken at fixed offsets
// and by scanning, the values derived from them and the label texts.
//
// Offsets count from the '$' of the sentence: with `debut_GPGGA` characters
// before the '$', offset k is the 0-based index debut_GPGGA + k of the line.
// Every field is a view into the line; it stays valid while the line does.
//
// Texts are Latin-1 byte strings, as the controls receive them.
#include <optional>
#include <string>
#include <string_view>

namespace gps {

// The pieces of one sentence that passed the layout check, as the sentence
// wrote them (leading zeros kept).
struct GgaFields {
  char q = '0';                  // fix quality character, offset 42 (not checked)
  std::string_view hh, mm, ss;   // UTC time hhmmss, offsets 7-12
  std::string_view cc;           // hundredths of a second, offsets 14-15
  std::string_view lat_dd, lat_mm, lat_mmmm;  // ddmm.mmmm, offsets 17-25
  char lat_hemisphere = 'N';                  // 'N' or 'S', offset 27
  std::string_view lon_ddd, lon_mm, lon_mmmm;  // dddmm.mmmm, offsets 29-38
  char lon_hemisphere = 'E';                   // 'E' or 'W', offset 40
  std::string_view sats;      // two digits, offsets 44-45
  std::string_view hdop;      // from offset 47 up to the next ',' or the end of the line
  std::string_view altitude;  // after that ',' up to the next ',' or the end of the line
};

// The layout check: the commas first, then the other tested positions by
// increasing offset; a position beyond either end of the line does not match.
bool gga_layout_matches(std::string_view trame, int debut_GPGGA);

// The fields of the sentence, or nothing when the layout check fails.
std::optional<GgaFields> gga_fields(std::string_view trame, int debut_GPGGA);

// The values worked out from the fields of a sentence that passed the layout
// check (see the functions below, whose results they are, bit for bit).
struct GgaValues {
  std::optional<int> quality;          // fix_quality
  double time = 0;                     // gga_time
  double latitude = 0, longitude = 0;  // gga_latitude, gga_longitude
  double signed_latitude = 0, signed_longitude = 0;  // signed_latitude, signed_longitude
  std::optional<double> altitude;      // altitude_metres of the altitude field
};

// The layout check, the fields and their values in one pass over the
// sentence, for a reader of every sentence (gga_fields, then each value from
// the fields, read the line again for each). False, with `fields` and
// `values` untouched, when the layout check fails.
bool gga_decode(std::string_view trame, int debut_GPGGA, GgaFields& fields, GgaValues& values);

// The fix quality as an integer: its digit's value, or nothing (a conversion
// error) when the character is not a digit.
std::optional<int> fix_quality(char q);

// Time of the fix, seconds of the UTC day: hh*3600 + mm*60 + ss summed as
// integers, then cc*0.01 added.
double gga_time(const GgaFields& f);

// Latitude and longitude in decimal degrees, without sign:
// degrees + (minutes + decimals*0.0001) * (1/60).
double gga_latitude(const GgaFields& f);
double gga_longitude(const GgaFields& f);

// The same with the sign of the hemisphere (south and west negative).
double signed_latitude(const GgaFields& f);
double signed_longitude(const GgaFields& f);

// The decimal part of the minutes in seconds: decimals * 0.0001 * 60.
double minute_decimals_in_seconds(std::string_view mmmm);

// The altitude in metres from its text. The text carries one digit after its
// point: the characters before the last two form a signed integer (an
// optional '+' or '-' then decimal digits, within 32 bits), the character
// before the last is skipped unread, the last is the tenths digit; the sign of
// the text applies to the whole value ("-0.5" gives -0.5). Any other text
// (empty, shorter than three characters, no integer, last character not a
// digit) is a conversion error: nothing.
std::optional<double> altitude_metres(std::string_view text);

// The label texts, one per control, built as the window shows them.
namespace texts {
std::string label_validite_point(const GgaFields& f);   // "Validité point: " + q
std::string Label_nb_trames_GPGGA(int nb_trames_GPGGA_valides);
std::string Label_heure_GPS(const GgaFields& f);         // "Heure GPS:10H15mn30.25s"
std::string Label_Lat(const GgaFields& f);               // "Lat: 48°N51.2345mn"
std::string Label_lat_point_courant(const GgaFields& f); // " Latitude: 48°N51mn14.07sec"
std::string Label_Long(const GgaFields& f);              // "Long: 002°E21.5678mn"
std::string Label_Long_Point_courant(const GgaFields& f);  // " Longitude: 002°E21mn34.07sec"
std::string Label_nb_sat(const GgaFields& f);            // "Nb sat: 07"
std::string Label_HDOP(const GgaFields& f);              // "HDOP: 1.2"
std::string Label_Altitude(const GgaFields& f);          // "altitude:135.6M"
}  // namespace texts

}  // namespace gps
