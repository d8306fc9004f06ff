// Writes a synthetic journal for timing vorn-decode: the header line, then
// records of a flight in groups of eight lines (six telemetry frames, one GGA
// sentence, one APRS position report), each "hh:mm:ss line" with CR LF.
//
//   vorn-bench-journal LINES FILE         the journal, LINES records
//   vorn-bench-journal --gga LINES FILE   bare GGA sentences only, CR LF, with
//                                         their checksums, one fix a second
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A small deterministic generator, so that every run writes the same file.
struct Lcg {
  unsigned long long s = 0x9E3779B97F4A7C15ULL;
  unsigned next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(s >> 33);
  }
};

std::string gga_sentence(long i) {
  const long t = 36000 + i;  // seconds of the day from 10:00:00
  const long day_seconds = t % 86400;
  const int hh = static_cast<int>(day_seconds / 3600), mm = static_cast<int>(day_seconds / 60 % 60),
            ss = static_cast<int>(day_seconds % 60);
  // A slow drift north-east and a climb, wrapping so the fields keep their widths.
  const long lat_units = 512345 + (i * 240) % 400000;  // minutes x 10000 within 48 deg
  const long lon_units = 215678 + (i * 420) % 300000;  // minutes x 10000 within 2 deg
  const double alt = 140.7 + static_cast<double>(i % 300000) * 0.1;
  char body[128];
  std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.00,48%02ld.%04ld,N,002%02ld.%04ld,E,1,08,1.1,%.1f,M,47.3,M,,",
                hh, mm, ss, lat_units / 10000 % 60, lat_units % 10000, lon_units / 10000 % 60, lon_units % 10000,
                alt);
  unsigned char sum = 0;
  for (const char* p = body; *p; ++p) sum ^= static_cast<unsigned char>(*p);
  char out[160];
  std::snprintf(out, sizeof out, "$%s*%02X", body, sum);
  return out;
}

std::string telemetry_frame(Lcg& rng) {
  std::string f = "{{A1";
  for (int m = 0; m < 8; ++m) {
    char field[8];
    std::snprintf(field, sizeof field, " %03X ", rng.next() % 4096);
    f += field;
  }
  f += "OK";
  return f;
}

std::string aprs_report(long i) {
  char out[96];
  std::snprintf(out, sizeof out, "F6XYZ-11>APRS:!48%02ld.%02ldN/002%02ld.%02ldEO%03ld/%03ld/A=%06ld", (51 + i / 6000) % 60,
                i % 100, (21 + i / 4000) % 60, (i * 7) % 100, (i * 3) % 360, i % 40, (i * 5) % 120000);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool gga_only = argc == 4 && std::strcmp(argv[1], "--gga") == 0;
  if (argc != 3 && !gga_only) {
    std::fprintf(stderr, "usage: %s [--gga] LINES FILE\n", argv[0]);
    return 2;
  }
  const long lines = std::atol(argv[gga_only ? 2 : 1]);
  std::FILE* f = std::fopen(argv[gga_only ? 3 : 2], "wb");
  if (f == nullptr) {
    std::perror(argv[gga_only ? 3 : 2]);
    return 1;
  }
  if (gga_only) {
    for (long i = 0; i < lines; ++i) std::fprintf(f, "%s\r\n", gga_sentence(i).c_str());
  } else {
    Lcg rng;
    std::fprintf(f, "Fichier de telemesure  station sol VORN\r\n");
    for (long i = 0; i < lines; ++i) {
      const long t = 40000 + i / 8;
      std::string line;
      switch (i % 8) {
        case 0: line = gga_sentence(i / 8); break;
        case 4: line = aprs_report(i / 8); break;
        default: line = telemetry_frame(rng);
      }
      std::fprintf(f, "%02ld:%02ld:%02ld %s\r\n", t / 3600 % 24, t / 60 % 60, t % 60, line.c_str());
    }
  }
  if (std::fclose(f) != 0) {
    std::perror("close");
    return 1;
  }
  return 0;
}
