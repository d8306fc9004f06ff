// Timing of the GPS core for one sentence: the layout check alone, the
// projection alone, the station core's sequence for one accepted fix with
// every label text the window makes of it (without the controls), and the
// sequence alone as vorn-decode runs it.
#include <benchmark/benchmark.h>

#include <string>

#include "gps/flight_path.h"
#include "gps/gga.h"
#include "gps/utm.h"
#include "text/number_text.h"
#include "station/gga_sequence.h"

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

// The core's sequence for one accepted fix, then every text the window
// writes from its record (without the controls).
void BM_WindowSteps(benchmark::State& st) {
  gps::FixGroup s;
  vorn::station::LineRecord line;
  line.line = kLine;
  for (auto _ : st) {
    vorn::station::GgaRecord r{line};
    vorn::station::gga_fix_step(s, vorn::station::parse_gga(kLine, 0), r);
    const gps::GgaFields& f = r.fields;
    std::string texts[] = {
        gps::texts::label_validite_point(f),
        vcl::int_text(r.fix.nb_trames_GPGGA_conformes),
        gps::texts::Label_nb_trames_GPGGA(r.fix.nb_trames_GPGGA_valides),
        vcl::int_text(r.fix.nb_trames_GPGGA_valides),
        gps::texts::Label_heure_GPS(f),
        r.start_time_taken ? gps::texts::Label_heure_debut(f) : std::string(),
        gps::texts::Label_temps_ecoule(r.fix.temps_ecoule),
        gps::texts::Label_Lat(f),
        gps::texts::Label_lat_point_courant(f),
        gps::texts::Label_Long(f),
        gps::texts::Label_Long_Point_courant(f),
        gps::texts::Label_nb_sat(f),
        gps::texts::Label_HDOP(f),
        gps::texts::Label_Altitude(f),
        gps::texts::Label_V_V(r.vitesse_verticale),
        gps::texts::Label_Long_UTM(r.utm),
        gps::texts::Label_Lat_UTM(r.utm),
        gps::texts::utm_series_label(r.utm.easting),
        r.start_point ? gps::texts::Label_lat_UTM_debut(r.fix.lat_UTM_debut) : std::string(),
        r.start_point ? gps::texts::Label_long_UTM_debut(r.fix.long_UTM_debut) : std::string(),
        gps::texts::Label_distance_du_point_de_depart(r.distance_du_point_de_depart),
        gps::texts::Label_distance_point_precedent(r.distance_point_precedent),
        gps::texts::Label_distance_totale_parcourue(r.fix.distance_totale_parcourue),
    };
    benchmark::DoNotOptimize(texts);
  }
}
BENCHMARK(BM_WindowSteps);

// The core's sequence alone, as vorn-decode runs it: the values, no text.
void BM_CoreSequence(benchmark::State& st) {
  gps::FixGroup s;
  vorn::station::LineRecord line;
  line.line = kLine;
  for (auto _ : st) {
    vorn::station::GgaRecord r{line};
    vorn::station::gga_fix_step(s, vorn::station::parse_gga(kLine, 0), r);
    benchmark::DoNotOptimize(r.fix);
  }
}
BENCHMARK(BM_CoreSequence);

}  // namespace
