// Timing of the GPS core for one sentence: the layout check alone, the
// projection alone, the steps the window runs for one accepted fix (every
// label text, the conversions, the projection and the flight-path steps,
// without the controls), and the headless decoder that records all of it.
#include <benchmark/benchmark.h>

#include <string>

#include "gps/flight_path.h"
#include "gps/gga.h"
#include "gps/gga_decoder.h"
#include "gps/utm.h"
#include "platform/vcl/text/number_text.h"

namespace {

const std::string kLine = "$GPGGA,101530.25,4851.2345,N,00221.5678,E,1,07,1.2,135.6,M,47.3,M,,*6D";

void BM_LayoutCheckAndFields(benchmark::State& st) {
  for (auto _ : st) {
    auto f = gps::gga_fields(kLine, 0);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_LayoutCheckAndFields);

void BM_UtmProject(benchmark::State& st) {
  double lat = 48.8539083;
  for (auto _ : st) {
    benchmark::DoNotOptimize(lat);
    auto p = gps::utm_project(lat, 2.3594633);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_UtmProject);

// The window's sequence for one accepted fix, with the texts it writes.
void BM_WindowSteps(benchmark::State& st) {
  gps::FixGroup s;
  for (auto _ : st) {
    s.nb_trames_GPGGA_recues += 1;
    auto f = gps::gga_fields(kLine, 0);
    if (!f) continue;
    s.nb_trames_GPGGA_conformes += 1;
    std::string validite = gps::texts::label_validite_point(*f);
    auto q = gps::fix_quality(f->q);
    std::string conformes = vcl::int_text(s.nb_trames_GPGGA_conformes);
    if (f->q == '1') s.nb_trames_GPGGA_valides += 1;
    std::string valides = gps::texts::Label_nb_trames_GPGGA(s.nb_trames_GPGGA_valides);
    std::string heure = gps::texts::Label_heure_GPS(*f);
    double t = gps::gga_time(*f);
    auto elapsed = gps::elapsed_time_step(s, *f, t);
    s = elapsed.state;
    std::string lat = gps::texts::Label_Lat(*f);
    double latitude = gps::gga_latitude(*f);
    std::string point_label = vcl::int_text(s.nb_trames_GPGGA_valides);
    s.lat_point_courant = gps::signed_latitude(*f);
    std::string lat_courant = gps::texts::Label_lat_point_courant(*f);
    std::string lon = gps::texts::Label_Long(*f);
    double longitude = gps::gga_longitude(*f);
    s.long_point_courant = gps::signed_longitude(*f);
    std::string lon_courant = gps::texts::Label_Long_Point_courant(*f);
    std::string sat = gps::texts::Label_nb_sat(*f);
    std::string hdop = gps::texts::Label_HDOP(*f);
    std::string alt = gps::texts::Label_Altitude(*f);
    auto altitude = gps::altitude_metres(f->altitude);
    auto vertical = gps::vertical_speed_step(s, t, *altitude);
    s = vertical.state;
    auto utm = gps::calcul_UTM(s);
    s = utm.state;
    auto distance = gps::utm_distance_step(s);
    s = distance.state;
    benchmark::DoNotOptimize(q);
    benchmark::DoNotOptimize(latitude);
    benchmark::DoNotOptimize(longitude);
    benchmark::DoNotOptimize(validite.data());
    benchmark::DoNotOptimize(conformes.data());
    benchmark::DoNotOptimize(valides.data());
    benchmark::DoNotOptimize(heure.data());
    benchmark::DoNotOptimize(lat.data());
    benchmark::DoNotOptimize(point_label.data());
    benchmark::DoNotOptimize(lat_courant.data());
    benchmark::DoNotOptimize(lon.data());
    benchmark::DoNotOptimize(lon_courant.data());
    benchmark::DoNotOptimize(sat.data());
    benchmark::DoNotOptimize(hdop.data());
    benchmark::DoNotOptimize(alt.data());
    benchmark::DoNotOptimize(distance);
  }
}
BENCHMARK(BM_WindowSteps);

void BM_HeadlessDecoder(benchmark::State& st) {
  gps::FixGroup s;
  for (auto _ : st) {
    gps::GgaDecoding d = gps::decode_gga(s, kLine, 0);
    s = d.state;
    benchmark::DoNotOptimize(d.effects.data());
  }
}
BENCHMARK(BM_HeadlessDecoder);

}  // namespace
