#include "tools/vorn-decode/decoder.h"

#include "app/frame_classifier.h"
#include "gps/flight_path.h"
#include "gps/gga.h"
#include "platform/vcl/text/text_file.h"

namespace vorn::decode {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
int digits_value(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Degrees from "dd", "mm" and "mm" (whole minutes, hundredths).
double degrees(std::string_view deg, std::string_view min, std::string_view hundredths) {
  return digits_value(deg) + (digits_value(min) + digits_value(hundredths) * 0.01) / 60.0;
}

}  // namespace

std::string_view journal_time_of(std::string_view line) {
  if (line.size() < 9 || line[8] != ' ' || line[2] != ':' || line[5] != ':') return {};
  for (int i : {0, 1, 3, 4, 6, 7})
    if (!digit(line[i])) return {};
  return line.substr(0, 8);
}

std::optional<double> aprs_latitude(const AprsReport& r) {
  const std::string_view t = r.latitude();  // dd H mm . mm
  const double v = degrees(t.substr(0, 2), t.substr(3, 2), t.substr(6, 2));
  if (t[2] == 'N') return v;
  if (t[2] == 'S') return -v;
  return std::nullopt;
}

std::optional<double> aprs_longitude(const AprsReport& r) {
  const std::string_view t = r.longitude();  // ddd H mm . mm
  const double v = degrees(t.substr(0, 3), t.substr(4, 2), t.substr(7, 2));
  if (t[3] == 'E') return v;
  if (t[3] == 'W') return -v;
  return std::nullopt;
}

void Decoder::begin_journal(const JournalInfo& info) {
  if (in_journal_) end_journal();
  // The resets of a replay start.
  etat_.nb_trames_TLM = 0;
  etat_.nb_trames_GPGGA_valides = 0;
  etat_.nb_trames_APRS = 0;
  etat_.distance_totale_parcourue = 0;
  etat_.clear_flags();
  line_in_journal_ = 0;
  in_journal_ = true;
  sink_.begin_journal(info);
}

void Decoder::end_journal() {
  if (!in_journal_) return;
  in_journal_ = false;
  sink_.end_journal();
}

void Decoder::decode_line(std::string_view line) {
  if (!in_journal_) begin_journal(JournalInfo{0, "-", 0});
  etat_.trame.assign(line);
  decode_current();
}

void Decoder::decode(vcl::TextReader& reader, const JournalInfo& info) {
  begin_journal(info);
  try {
    while (!reader.seek_eof()) {
      reader.read_line(etat_.trame);
      decode_current();
    }
  } catch (...) {
    end_journal();
    throw;
  }
  end_journal();
}

void Decoder::decode_current() {
  ++line_in_journal_;
  ++summary_.lines;
  etat_.clear_flags();
  classify_frame(etat_);
  if ((etat_.flag_TLM | etat_.flag_GPGGA | etat_.flag_APRS) == 0) return;
  const FrameInfo info{line_in_journal_, journal_time_of(etat_.trame)};
  // The fixed order of the dispatch: telemetry, GGA, APRS.
  if (etat_.flag_TLM == 1) telemetry(info);
  if (etat_.flag_GPGGA == 1) gga(info);
  if (etat_.flag_APRS == 1) aprs(info);
  etat_.clear_flags();
}

void Decoder::telemetry(const FrameInfo& info) {
  const std::optional<TelemetryFrame> f = decode_telemetry(etat_.trame, etat_.debut_TLM);
  if (!f) {
    ++summary_.tlm_rejected;
    return;
  }
  ++etat_.nb_trames_TLM;
  ++summary_.tlm_decoded;
  sink_.telemetry(info, *f);
}

// The window's GGA decoder step for step, with the values kept instead of
// shown: the same core calls in the same order on the same fix group.
void Decoder::gga(const FrameInfo& info) {
  using namespace gps;
  FixGroup& s = etat_;
  ++s.nb_trames_GPGGA_recues;
  const std::optional<GgaFields> f = gga_fields(etat_.trame, etat_.debut_GPGGA);
  if (!f) {
    ++summary_.gga_rejected;
    return;
  }
  ++s.nb_trames_GPGGA_conformes;
  if (!fix_quality(f->q)) {
    ++summary_.gga_rejected;
    return;
  }
  if (f->q == '0') {
    ++summary_.gga_no_fix;
    return;
  }
  if (f->q == '1') ++s.nb_trames_GPGGA_valides;

  GgaFix fix;
  fix.quality = f->q;
  fix.hh = f->hh;
  fix.mm = f->mm;
  fix.ss = f->ss;
  fix.cc = f->cc;
  const double t = gga_time(*f);
  fix.utc_seconds = t;
  s = elapsed_time_step(s, *f, t).state;
  fix.temps_ecoule = s.temps_ecoule;

  s.lat_point_courant = signed_latitude(*f);
  s.long_point_courant = signed_longitude(*f);
  fix.latitude = s.lat_point_courant;
  fix.longitude = s.long_point_courant;
  // conversion_XY_metres: the first valid fix is the start point.
  fix.start_point = s.nb_trames_GPGGA_valides == 1;
  fix.satellites = f->sats;
  fix.hdop = f->hdop;
  fix.nb_trames_GPGGA_valides = s.nb_trames_GPGGA_valides;

  fix.altitude = altitude_metres(f->altitude);
  if (!fix.altitude) {
    ++summary_.gga_no_altitude;
    sink_.gga(info, fix);
    return;
  }

  VerticalSpeedStep vertical = vertical_speed_step(s, t, *fix.altitude);
  s = vertical.state;
  fix.vitesse_verticale = vertical.vitesse_verticale;

  UtmStep utm = calcul_UTM(s);
  s = utm.state;
  fix.utm = utm.point;

  UtmDistanceStep distance = utm_distance_step(s);
  s = distance.state;
  fix.distance_du_point_de_depart = distance.distance_du_point_de_depart;
  fix.distance_point_precedent = distance.distance_point_precedent;
  fix.distance_totale_parcourue = s.distance_totale_parcourue;

  ++summary_.gga_decoded;
  sink_.gga(info, fix);
}

void Decoder::aprs(const FrameInfo& info) {
  const AprsReport r = decode_aprs(etat_.trame, etat_.debut_APRS);
  switch (r.outcome) {
    case AprsOutcome::NotAReport: ++summary_.aprs_rejected; return;
    case AprsOutcome::NoFix: ++summary_.aprs_no_fix; return;
    case AprsOutcome::Position: break;
  }
  ++etat_.nb_trames_APRS;
  ++summary_.aprs_decoded;
  AprsPosition p{&r, etat_.nb_trames_APRS, aprs_latitude(r), aprs_longitude(r)};
  sink_.aprs(info, p);
}

}  // namespace vorn::decode
