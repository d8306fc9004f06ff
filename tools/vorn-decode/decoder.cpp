#include "tools/vorn-decode/decoder.h"

#include "app/frame_classifier.h"
#include "gps/gga_decoder.h"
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
  if (!digit(line[0]) || !digit(line[1]) || !digit(line[3]) || !digit(line[4]) || !digit(line[6]) ||
      !digit(line[7]))
    return {};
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
// shown: the GGA core's value-only sequence, on the same fix group.
void Decoder::gga(const FrameInfo& info) {
  gps::FixGroup& s = etat_;
  const gps::GgaValues v = gps::decode_gga_values(s, etat_.trame, etat_.debut_GPGGA);
  switch (v.end) {
    case gps::GgaEnd::Rejected:
    case gps::GgaEnd::QualityNotANumber: ++summary_.gga_rejected; return;
    case gps::GgaEnd::NoFix: ++summary_.gga_no_fix; return;
    case gps::GgaEnd::AltitudeNotANumber:
    case gps::GgaEnd::Complete: break;
  }
  const gps::GgaFields& f = v.fields;
  GgaFix fix;
  fix.quality = f.q;
  fix.hh = f.hh;
  fix.mm = f.mm;
  fix.ss = f.ss;
  fix.cc = f.cc;
  fix.utc_seconds = v.time;
  fix.temps_ecoule = s.temps_ecoule;
  fix.latitude = s.lat_point_courant;
  fix.longitude = s.long_point_courant;
  // conversion_XY_metres: the first valid fix is the start point.
  fix.start_point = s.nb_trames_GPGGA_valides == 1;
  fix.satellites = f.sats;
  fix.hdop = f.hdop;
  fix.nb_trames_GPGGA_valides = s.nb_trames_GPGGA_valides;
  if (v.end == gps::GgaEnd::AltitudeNotANumber) {
    ++summary_.gga_no_altitude;
    sink_.gga(info, fix);
    return;
  }
  fix.altitude = v.altitude;
  fix.vitesse_verticale = v.vitesse_verticale;
  fix.utm = v.utm;
  fix.distance_du_point_de_depart = v.distance_du_point_de_depart;
  fix.distance_point_precedent = v.distance_point_precedent;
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
