/*
 * Checks what the station core and its decoders report about a line by working the same results
 * out again from the raw text. Frame layouts are written as pictures that one small matcher holds
 * against the line, and digits, counters and texts are then compared with the decoded ones.
 * StreamChecks drives this: on_line keeps a copy of the state, each later callback passes through
 * arrive and hands its frame to the matching check, and line_done closes the line. The copy is the
 * "before" side of the counter and fix group comparisons, so on_line has to come first for every
 * line.
 */
#include "fuzz/targets/station_checks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "station/frame_classifier.h"
#include "gps/flight_path.h"
#include "gps/gga.h"

namespace vorn::fuzz {
namespace {

// Pictures of the frames, one character an offset from the marker:
//   '?' not examined, 'd' a decimal digit, 'h' an upper-case hexadecimal
//   digit, 'n' 'N' or 'S', 'e' 'E' or 'W', anything else that very byte.
constexpr std::string_view kTelemetryPicture = "?????hhh??hhh??hhh??hhh??hhh??hhh??hhh??hhh";
// Capitals in a picture stand for themselves, so the 'O' at offset 19 and the "A=" at 28 must be
// in the line. The '?' at offsets 8 and 18 let any hemisphere byte pass.
constexpr std::string_view kAprsPicture = "?dddd.dd?/ddddd.dd?Oddd/ddd/A=dddddd";
// The quality at offset 42 is a '?', so a sentence can fit with a quality that is no digit;
// check_gga deals with that case on its own.
constexpr std::string_view kGgaPicture = "???????dddddd?dd,dddd?dddd,n,ddddd?dddd,e,?,dd,";

// The whole picture must lie inside the line: a 36-character picture at start 0 needs 36 bytes or
// more, and bytes after it are ignored. A negative start, which a 1-based mark of 0 gives, is a
// plain mismatch. Callers rely on a true result to cut pieces out of the line without further
// bounds checks.
bool fits(std::string_view line, long long start, std::string_view picture) {
  if (start < 0 || start + static_cast<long long>(picture.size()) > static_cast<long long>(line.size())) return false;
  for (std::size_t k = 0; k < picture.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(line[static_cast<std::size_t>(start) + k]);
    const bool digit = c >= '0' && c <= '9';
    switch (picture[k]) {
      case '?': break;
      case 'd': if (!digit) return false; break;
      case 'h': if (!digit && !(c >= 'A' && c <= 'F')) return false; break;
      case 'n': if (c != 'N' && c != 'S') return false; break;
      case 'e': if (c != 'E' && c != 'W') return false; break;
      default: if (c != static_cast<unsigned char>(picture[k])) return false;
    }
  }
  return true;
}

// Expects decimal digits only and does not check for them, so call it after the picture has
// matched. The longest run passed is six digits, at most 999999, which an int holds.
int digit_run(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool finite(double v) { return std::isfinite(v); }

// Run on rejected sentences too, so a NaN or an infinity is caught at the first sentence that
// brings it into the group.
void check_fix_group_finite(const gps::FixGroup& g) {
  for (double v : {g.lat_point_courant, g.long_point_courant, g.heure_debut, g.temps_ecoule,
                   g.heure_point_precedent, g.altitude_point_precedent, g.long_UTM, g.lat_UTM,
                   g.long_UTM_debut, g.lat_UTM_debut, g.long_UTM_precedent, g.lat_UTM_precedent,
                   g.distance_totale_parcourue})
    VORN_FUZZ_CHECK(finite(v));
  VORN_FUZZ_CHECK(g.distance_totale_parcourue >= 0);
}

// Compares with exact equality, because an untouched field must keep its very value. A NaN on
// either side makes the groups differ. A field added to the fix group has to be added here, or its
// changes go unnoticed.
bool same_fix_group(const gps::FixGroup& a, const gps::FixGroup& b) {
  return a.nb_trames_GPGGA_recues == b.nb_trames_GPGGA_recues &&
         a.nb_trames_GPGGA_conformes == b.nb_trames_GPGGA_conformes &&
         a.nb_trames_GPGGA_valides == b.nb_trames_GPGGA_valides && a.lat_point_courant == b.lat_point_courant &&
         a.long_point_courant == b.long_point_courant && a.heure_debut == b.heure_debut &&
         a.temps_ecoule == b.temps_ecoule && a.heure_point_precedent == b.heure_point_precedent &&
         a.altitude_point_precedent == b.altitude_point_precedent && a.long_UTM == b.long_UTM &&
         a.lat_UTM == b.lat_UTM && a.lettre_UTM == b.lettre_UTM && a.long_UTM_debut == b.long_UTM_debut &&
         a.lat_UTM_debut == b.lat_UTM_debut && a.long_UTM_precedent == b.long_UTM_precedent &&
         a.lat_UTM_precedent == b.lat_UTM_precedent && a.distance_totale_parcourue == b.distance_totale_parcourue;
}

// The altitude text as the sentence writes it: a signed 32-bit integer, one
// skipped character, the tenths digit.
std::optional<double> expected_altitude(std::string_view text) {
  // Three characters are the least that can hold one digit, the skipped character and the tenths;
  // this also makes head[0] below valid.
  if (text.size() < 3) return std::nullopt;
  const char tenths = text.back();
  if (tenths < '0' || tenths > '9') return std::nullopt;
  std::string_view head = text.substr(0, text.size() - 2);
  double sign = 1;
  if (head[0] == '-' || head[0] == '+') {
    sign = head[0] == '-' ? -1 : 1;
    head.remove_prefix(1);
  }
  // A sign alone is not a number: "-.5" leaves an empty head here.
  if (head.empty()) return std::nullopt;
  long double magnitude = 0;
  for (char c : head) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Stops a long run of digits from growing without bound. Both 32-bit limits lie below 4e9, so
    // no value in range is lost, and leading zeros do no harm.
    if (magnitude > 4e9L) return std::nullopt;
  }
  // The negative side reaches one further, as in a two's complement 32-bit integer: -2147483648 is
  // accepted, +2147483648 is not.
  if (magnitude > (sign < 0 ? 2147483648.0L : 2147483647.0L)) return std::nullopt;
  // The sign is applied after the tenths are added, so "-12.5" gives -(12 + 0.5) = -12.5, and
  // "-0.5" keeps its sign although its whole part is 0.
  return sign * (static_cast<double>(magnitude) + (tenths - '0') / 10.0);
}

}  // namespace

void check_classification(const StationState& s) {
  const std::string& t = s.trame;
  // With overlapping markers the last position counts: in "{{{" the search gives 1, so the
  // expected start is 2.
  const std::size_t tlm = t.rfind("{{");
  VORN_FUZZ_CHECK(s.flag_TLM == (tlm != std::string::npos ? 1 : 0));
  // This start counts from 1, as does the APRS one, while the GPGGA start below counts from 0. A
  // start is compared only when its flag is up.
  if (s.flag_TLM) VORN_FUZZ_CHECK(s.debut_TLM == static_cast<std::int32_t>(tlm + 1));
  const std::size_t gga = t.rfind("$GPGGA");
  VORN_FUZZ_CHECK(s.flag_GPGGA == (gga != std::string::npos ? 1 : 0));
  if (s.flag_GPGGA) VORN_FUZZ_CHECK(s.debut_GPGGA == static_cast<std::int32_t>(gga));
  const std::size_t aprs = t.rfind('!');
  VORN_FUZZ_CHECK(s.flag_APRS == (aprs != std::string::npos ? 1 : 0));
  if (s.flag_APRS) VORN_FUZZ_CHECK(s.debut_APRS == static_cast<std::int32_t>(aprs + 1));
}

void check_telemetry(std::string_view trame, int debut_TLM, const std::optional<TelemetryFrame>& f) {
  // Back to a 0-based offset, in 64 bits so that the subtraction cannot overflow.
  const long long start = static_cast<long long>(debut_TLM) - 1;
  // Works both ways: a frame that fits must be decoded, and one that does not fit must give
  // nothing. on_rejected uses the second half by passing an empty optional.
  VORN_FUZZ_CHECK(f.has_value() == fits(trame, start, kTelemetryPicture));
  if (!f) return;
  for (int i = 1; i <= kTelemetryMeasures; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    // Each measure takes five characters, the last three being its digits: the first is read at
    // offsets 5 to 7, the eighth at 40 to 42.
    const std::string_view digits = trame.substr(static_cast<std::size_t>(start) + 5 * k + 5, 3);
    VORN_FUZZ_CHECK(f->raw[k] == static_cast<int>(std::strtol(std::string(digits).c_str(), nullptr, 16)));
    // Three hexadecimal digits reach FFF at most, which is 4095.
    VORN_FUZZ_CHECK(f->raw[k] >= 0 && f->raw[k] <= 4095);
    VORN_FUZZ_CHECK(finite(f->value[k]));
    VORN_FUZZ_CHECK(f->value[k] == measure_value(i, f->raw[k]));
    // The text reads back as the value to within its one decimal.
    const std::string text = measure_text(i, f->value[k]);
    if (i < kTelemetryMeasures) VORN_FUZZ_CHECK(text.size() >= 5);
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    VORN_FUZZ_CHECK(end != nullptr && *end == '\0');
    // Half of the last printed decimal is 0.05; the relative term leaves room for floating-point
    // error on large values.
    VORN_FUZZ_CHECK(std::fabs(back - f->value[k]) <= 0.05 + 1e-9 * std::fabs(f->value[k]));
    (void)measure_label_text(i, text);
  }
  // The status starts at offset 44, one past the byte that follows the 43-character picture, and
  // holds two characters at most. A frame from offset 0 in a line of 43 bytes gives left = -1 and
  // so length 0, 45 bytes give 1, and 46 or more give 2.
  const long long left = static_cast<long long>(trame.size()) - start - 44;
  const long long status = left < 0 ? 0 : (left > 2 ? 2 : left);
  VORN_FUZZ_CHECK(f->status_length == status);
  // substr throws when its position is past the end, and a line that stops right after the picture
  // puts start + 44 one past it, hence the clamp to the line's size.
  VORN_FUZZ_CHECK(f->status() == trame.substr(static_cast<std::size_t>(start) + 44 > trame.size()
                                                  ? trame.size()
                                                  : static_cast<std::size_t>(start) + 44,
                                              static_cast<std::size_t>(status)));
  // Series numbers above the count of measures must give no value rather than read past the
  // arrays.
  for (int s = 1; s <= 16; ++s) VORN_FUZZ_CHECK(series_value(*f, s).has_value() == (s <= kTelemetryMeasures));
  (void)telemetry_status_text(*f);
}

void check_aprs(std::string_view trame, int debut_APRS, const AprsReport& r) {
  const long long start = static_cast<long long>(debut_APRS) - 1;
  const bool report = fits(trame, start, kAprsPicture);
  VORN_FUZZ_CHECK((r.outcome != AprsOutcome::NotAReport) == report);
  if (!report) return;
  const std::string_view a = trame.substr(static_cast<std::size_t>(start), kAprsPicture.size());
  // The eighth character compared is the hemisphere byte at offset 8, so zero digits followed by
  // 'N' still count as a position.
  const bool no_fix = a.substr(1, 8) == "0000.000";
  VORN_FUZZ_CHECK((r.outcome == AprsOutcome::NoFix) == no_fix);
  // The hemisphere moves between degrees and minutes: "4903.50N" becomes "49N03.50".
  const std::string lat{a[1], a[2], a[8], a[3], a[4], a[5], a[6], a[7]};
  VORN_FUZZ_CHECK(r.latitude() == lat);
  VORN_FUZZ_CHECK(aprs_validity_text(r).empty() == !no_fix);
  (void)aprs_latitude_text(r);
  // A report without a fix has only its latitude and validity texts checked; the fields below are
  // not looked at.
  if (no_fix) return;
  // Same move with three digits of degrees: "07201.75W" becomes "072W01.75".
  const std::string lon{a[10], a[11], a[12], a[18], a[13], a[14], a[15], a[16], a[17]};
  VORN_FUZZ_CHECK(r.longitude() == lon);
  VORN_FUZZ_CHECK(r.course_digits() == a.substr(20, 3));
  VORN_FUZZ_CHECK(r.speed_digits() == a.substr(24, 3));
  VORN_FUZZ_CHECK(r.altitude_digits() == a.substr(30, 6));
  VORN_FUZZ_CHECK(r.course == digit_run(a.substr(20, 3)));
  VORN_FUZZ_CHECK(r.speed == digit_run(a.substr(24, 3)));
  VORN_FUZZ_CHECK(r.altitude_ft == digit_run(a.substr(30, 6)));
  VORN_FUZZ_CHECK(r.altitude_m == r.altitude_ft * kMetresPerFoot);
  // Whole metres, rounded: the text reads back within half a metre.
  const std::string m = aprs_altitude_m_text(r);
  const std::string_view head = "Altitude APRS (m): ";
  // The prefix must be verified before strtod reads at head.size(), as this is what proves the
  // text is long enough. strtod skips leading blanks, so padding does not matter.
  VORN_FUZZ_CHECK(m.compare(0, head.size(), head) == 0);
  VORN_FUZZ_CHECK(m.size() >= head.size() + 5);
  VORN_FUZZ_CHECK(std::fabs(std::strtod(m.c_str() + head.size(), nullptr) - r.altitude_m) <= 0.5 + 1e-9);
  for (const std::string& text : {aprs_longitude_text(r), aprs_course_text(r), aprs_route_text(r),
                                  aprs_speed_text(r), aprs_altitude_ft_text(r), aprs_horizontal_speed_text(r)})
    VORN_FUZZ_CHECK(!text.empty());
}

// The longitude takes no part in the expected values: the zone is only held to its range, not
// worked out from lon_deg.
void check_utm(double lat_deg, double lon_deg, const gps::UtmPoint& p) {
  VORN_FUZZ_CHECK(finite(p.easting) && finite(p.northing));
  VORN_FUZZ_CHECK(p.zone >= 1 && p.zone <= 60);
  // Latitudes beyond the poles are treated as the pole itself, since the input may be any finite
  // number.
  const double lat = lat_deg > 90 ? 90 : (lat_deg < -90 ? -90 : lat_deg);
  const std::string_view table = lat > 0 ? "NPQRSTUVWX" : "MLKJHGFEDC";
  const double band = std::floor(std::fabs(lat) / 8);
  // Bands are 8 degrees high, counted from the equator. Latitude 48.5 gives floor(6.06) = 6, the
  // letter 'U', and -33 gives 4, the letter 'H'. Anything from 72 degrees up takes the last letter
  // of its table, and exactly 0 uses the southern table. The cap is tested before the conversion,
  // which keeps the index within ten letters.
  VORN_FUZZ_CHECK(p.band == table[band < 9 ? static_cast<std::size_t>(band) : 9]);
  // Three degrees of longitude either side of the central meridian at most.
  VORN_FUZZ_CHECK(p.easting >= 160000 && p.easting <= 840000);
  VORN_FUZZ_CHECK(p.northing >= 0 && p.northing <= 10000000);
  (void)gps::texts::Label_Long_UTM(p);
  (void)gps::texts::Label_Lat_UTM(p);
  (void)lon_deg;
}

// Follows the sentence through its possible ends, returning where the core should have stopped;
// each stage needs the earlier ones to have passed.
void check_gga(const gps::FixGroup& before, std::string_view trame, int debut_GPGGA, const station::GgaRecord& r) {
  using station::GgaEnd;
  const gps::FixGroup& after = r.fix;
  // The received counter moves for every sentence, even one whose layout is then rejected.
  VORN_FUZZ_CHECK(after.nb_trames_GPGGA_recues == before.nb_trames_GPGGA_recues + 1);
  const std::optional<gps::GgaFields> f = gps::gga_fields(trame, debut_GPGGA);
  const bool layout = fits(trame, debut_GPGGA, kGgaPicture);
  VORN_FUZZ_CHECK(gps::gga_layout_matches(trame, debut_GPGGA) == layout);
  VORN_FUZZ_CHECK(f.has_value() == layout);
  check_fix_group_finite(after);
  for (double v : {r.time, r.latitude, r.longitude, r.signed_latitude, r.signed_longitude, r.altitude,
                   r.vitesse_verticale, r.utm.easting, r.utm.northing, r.distance_du_point_de_depart,
                   r.distance_point_precedent})
    VORN_FUZZ_CHECK(finite(v));
  if (!f) {
    VORN_FUZZ_CHECK(r.end == GgaEnd::Rejected);
    // A rejected sentence may change the received counter and nothing else in the group.
    gps::FixGroup expected = before;
    expected.nb_trames_GPGGA_recues += 1;
    VORN_FUZZ_CHECK(same_fix_group(after, expected));
    return;
  }
  VORN_FUZZ_CHECK(after.nb_trames_GPGGA_conformes == before.nb_trames_GPGGA_conformes + 1);
  VORN_FUZZ_CHECK(f->lat_hemisphere == 'N' || f->lat_hemisphere == 'S');
  VORN_FUZZ_CHECK(f->lon_hemisphere == 'E' || f->lon_hemisphere == 'W');
  VORN_FUZZ_CHECK(r.fields.q == f->q && r.fields.altitude == f->altitude && r.fields.hdop == f->hdop);
  const double lat = gps::gga_latitude(*f);
  const double lon = gps::gga_longitude(*f);
  // The layout asks only for digits, so degrees can reach 99 and minutes stay just under 100. The
  // bounds here, for the longitude and for the time follow from digit counts, not from real-world
  // ranges.
  VORN_FUZZ_CHECK(lat >= 0 && lat < 100 + 100.0 / 60);
  VORN_FUZZ_CHECK(lon >= 0 && lon < 1000 + 100.0 / 60);
  const double t = gps::gga_time(*f);
  VORN_FUZZ_CHECK(t >= 0 && t < 100 * 3600 + 100 * 60 + 100);
  const std::optional<double> altitude = gps::altitude_metres(f->altitude);
  const std::optional<double> expected = expected_altitude(f->altitude);
  // Must come before the next line, which reads *expected on the strength of altitude alone. The
  // tolerance there allows the two computations to round differently.
  VORN_FUZZ_CHECK(altitude.has_value() == expected.has_value());
  if (altitude) VORN_FUZZ_CHECK(std::fabs(*altitude - *expected) <= 1e-6 * (1 + std::fabs(*expected)));

  const bool digit = f->q >= '0' && f->q <= '9';
  // The order of these tests decides which end is expected when several apply: quality '0' with an
  // unreadable altitude is NoFix, not AltitudeNotANumber.
  GgaEnd end = GgaEnd::Complete;
  if (!digit) end = GgaEnd::QualityNotANumber;
  else if (f->q == '0') end = GgaEnd::NoFix;
  else if (!altitude) end = GgaEnd::AltitudeNotANumber;
  VORN_FUZZ_CHECK(r.end == end);
  // Only quality '1' moves the valid counter. A '2' still goes on to the position checks without
  // being counted, and a '1' is counted even when the altitude cannot be read.
  const bool counted = digit && f->q == '1';
  VORN_FUZZ_CHECK(after.nb_trames_GPGGA_valides == before.nb_trames_GPGGA_valides + (counted ? 1 : 0));
  (void)gps::texts::label_validite_point(r.fields);
  if (!digit) return;
  VORN_FUZZ_CHECK(r.quality == f->q - '0');
  if (f->q == '0') return;

  VORN_FUZZ_CHECK(r.has_position());
  VORN_FUZZ_CHECK(r.time == t && r.latitude == lat && r.longitude == lon);
  VORN_FUZZ_CHECK(after.lat_point_courant == gps::signed_latitude(*f));
  VORN_FUZZ_CHECK(after.long_point_courant == gps::signed_longitude(*f));
  VORN_FUZZ_CHECK(r.signed_latitude == after.lat_point_courant && r.signed_longitude == after.long_point_courant);
  // Depends on the count of sentences received, whereas start_point further down depends on the
  // count of valid ones.
  VORN_FUZZ_CHECK(r.start_time_taken == (after.nb_trames_GPGGA_recues == 1));
  for (const std::string& text :
       {gps::texts::Label_nb_trames_GPGGA(after.nb_trames_GPGGA_valides), gps::texts::Label_heure_GPS(r.fields),
        gps::texts::Label_heure_debut(r.fields), gps::texts::Label_temps_ecoule(after.temps_ecoule),
        gps::texts::Label_Lat(r.fields), gps::texts::Label_lat_point_courant(r.fields),
        gps::texts::Label_Long(r.fields), gps::texts::Label_Long_Point_courant(r.fields),
        gps::texts::Label_nb_sat(r.fields), gps::texts::Label_HDOP(r.fields), gps::texts::Label_Altitude(r.fields)})
    VORN_FUZZ_CHECK(!text.empty());
  // The projection is checked for any sentence with a position, but it is compared with the group
  // only when the altitude was read too.
  const gps::UtmPoint p = gps::utm_project(after.lat_point_courant, after.long_point_courant);
  check_utm(after.lat_point_courant, after.long_point_courant, p);
  if (end != GgaEnd::Complete) return;
  VORN_FUZZ_CHECK(r.altitude == *altitude);
  // Exact equality holds because the same projection is run on the same two stored doubles.
  VORN_FUZZ_CHECK(after.long_UTM == p.easting && after.lat_UTM == p.northing && after.lettre_UTM == p.band);
  VORN_FUZZ_CHECK(r.utm.easting == p.easting && r.utm.northing == p.northing && r.utm.band == p.band &&
                  r.utm.zone == p.zone);
  VORN_FUZZ_CHECK(r.start_point == (after.nb_trames_GPGGA_valides == 1));
  VORN_FUZZ_CHECK(r.distance_du_point_de_depart >= 0 && r.distance_point_precedent >= 0);
  // Compared exactly, so the total must be formed by this single addition; summing in another
  // order could differ in the last bits.
  VORN_FUZZ_CHECK(after.distance_totale_parcourue == before.distance_totale_parcourue + r.distance_point_precedent);
  for (const std::string& text :
       {gps::texts::Label_V_V(r.vitesse_verticale), gps::texts::utm_series_label(r.utm.easting),
        gps::texts::Label_lat_UTM_debut(after.lat_UTM_debut), gps::texts::Label_long_UTM_debut(after.long_UTM_debut),
        gps::texts::Label_distance_du_point_de_depart(r.distance_du_point_de_depart),
        gps::texts::Label_distance_point_precedent(r.distance_point_precedent),
        gps::texts::Label_distance_totale_parcourue(after.distance_totale_parcourue)})
    VORN_FUZZ_CHECK(!text.empty());
}

void StreamChecks::on_line(const station::LineRecord& l) {
  // Only the address is kept, to recognise the record in later callbacks, so the core must pass
  // the same object until the line is done.
  line_ = &l;
  stage_ = 0;
  kinds_ = 0;
  // Taken after classification and before any decoder has run: it holds the line's flags as well
  // as the old counters and fix group.
  before_ = core_.etat;
  VORN_FUZZ_CHECK(l.line == core_.etat.trame);
  check_classification(core_.etat);
}

// Comparing addresses also catches a record sent outside a line, since line_ is then null. The
// stage must strictly rise, which rules out both a repeat and a wrong order.
void StreamChecks::arrive(int stage, const station::LineRecord& l) {
  VORN_FUZZ_CHECK(&l == line_);
  VORN_FUZZ_CHECK(stage > stage_);  // telemetry, GGA, APRS, each at most once
  stage_ = stage;
  kinds_ |= 1 << stage;
}

void StreamChecks::on_telemetry(const station::TelemetryRecord& r) {
  arrive(1, r.line);
  const StationState& s = core_.etat;
  check_telemetry(s.trame, s.debut_TLM, r.frame);
  // The state has to be updated before the record goes out, because both sides are read inside the
  // callback.
  VORN_FUZZ_CHECK(r.nb_trames_TLM == before_.nb_trames_TLM + 1 && s.nb_trames_TLM == r.nb_trames_TLM);
  const auto texts = measure_texts(r.frame);
  for (int i = 1; i <= kTelemetryMeasures; ++i)
    (void)measure_summary_text(s.nom_mesure[static_cast<std::size_t>(i - 1)], texts[static_cast<std::size_t>(i - 1)]);
  (void)telemetry_count_text(r.nb_trames_TLM);
}

void StreamChecks::on_gga(const station::GgaRecord& r) {
  arrive(2, r.line);
  const StationState& s = core_.etat;
  check_gga(before_, s.trame, s.debut_GPGGA, r);
  VORN_FUZZ_CHECK(same_fix_group(s, r.fix));
}

void StreamChecks::on_aprs(const station::AprsRecord& r) {
  arrive(3, r.line);
  const StationState& s = core_.etat;
  check_aprs(s.trame, s.debut_APRS, r.report);
  const bool position = r.report.outcome == AprsOutcome::Position;
  // Only a report with a position is counted; one without a fix arrives here but leaves the
  // counter as it was.
  VORN_FUZZ_CHECK(r.nb_trames_APRS == before_.nb_trames_APRS + (position ? 1 : 0));
  VORN_FUZZ_CHECK(s.nb_trames_APRS == r.nb_trames_APRS);
  VORN_FUZZ_CHECK(r.latitude.has_value() == (position && station::aprs_latitude(r.report).has_value()));
  if (position) (void)aprs_count_text(r.nb_trames_APRS);
}

// Serves telemetry and APRS only. A GGA sentence with a bad layout comes through on_gga with the
// end Rejected.
void StreamChecks::on_rejected(const station::LineRecord& l, station::FrameKind kind) {
  const StationState& s = core_.etat;
  if (kind == station::FrameKind::Telemetry) {
    arrive(1, l);
    check_telemetry(s.trame, s.debut_TLM, std::nullopt);
    VORN_FUZZ_CHECK(s.nb_trames_TLM == before_.nb_trames_TLM);
  } else {
    VORN_FUZZ_CHECK(kind == station::FrameKind::Aprs);
    arrive(3, l);
    // The callback brings no report, so the frame is decoded again here to show that it really is
    // not one.
    check_aprs(s.trame, s.debut_APRS, decode_aprs(s.trame, s.debut_APRS));
    VORN_FUZZ_CHECK(decode_aprs(s.trame, s.debut_APRS).outcome == AprsOutcome::NotAReport);
    VORN_FUZZ_CHECK(s.nb_trames_APRS == before_.nb_trames_APRS);
  }
}

void StreamChecks::line_done() {
  VORN_FUZZ_CHECK(line_ != nullptr);
  // The flags come from the copy because the core has cleared its own by the time this is called.
  // The bits match those set in arrive: a line with telemetry and APRS marks expects 2 | 8 = 10.
  const int expected = (before_.flag_TLM == 1 ? 2 : 0) | (before_.flag_GPGGA == 1 ? 4 : 0) | (before_.flag_APRS == 1 ? 8 : 0);
  VORN_FUZZ_CHECK(kinds_ == expected);
  // Makes a second call for the same line fail, as well as any record that comes before the next
  // on_line.
  line_ = nullptr;
}

}  // namespace vorn::fuzz
