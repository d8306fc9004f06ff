// The landing prediction on the page "Vol": after a replay the outlook of the
// last fix is shown (and read by prevision_atterrissage()), with its limits
// in words; the [prediction] settings are read at start-up, a bad value told.
#include <cmath>
#include <cstdio>

#include "app/prevision_texts.h"
#include "station/landing_uncertainty.h"
#include "station_fixture.h"
#include "tests/support/synthetic_flight.h"
#include "text/ansi.h"

namespace vorn::testing {
namespace {

using PredictionPageTest = StationTest;

std::string hms(double utc) {
  const long s = std::lround(std::fmod(utc, 86400.0));
  char b[64];
  std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return b;
}

// The journal of the reference flight up to the first fix at or below `down_to`
// on the way down (or, when `rising`, the first at or above it on the way up).
std::string journal(const test::SyntheticFlight& f, double to, bool rising) {
  std::string j = "Fichier de telemesure  station sol VORN\r\n";
  for (const test::TruthSample& s : f.samples) {
    const double utc = 36000 + s.t;
    j += hms(utc) + " " + test::gga_sentence(utc, s.latitude, s.longitude, s.altitude) + "\r\n";
    if (rising ? (!s.descending && s.altitude >= to) : (s.descending && s.altitude <= to)) break;
  }
  return j;
}

TEST_F(PredictionPageTest, AfterAReplayTheDescentIsPredictedWithTheMeasuredRate) {
  const test::SyntheticFlight f = test::make_flight();
  write_file("vol.1", journal(f, 10000, false));
  TForm1& w = form();
  EXPECT_EQ(w.page_vol().Label_vol_prediction->Caption(), vcl::ansi(u8"Prévision: pas de position valide"));
  replay("vol.1");
  const station::LandingOutlook& o = w.page_vol().prevision_atterrissage();
  ASSERT_TRUE(o.descent) << o.status;
  EXPECT_FALSE(o.burst_now);
  EXPECT_LT(test::distance_m(o.descent->landing_latitude, o.descent->landing_longitude, f.landing_latitude,
                             f.landing_longitude),
            50.0);
  EXPECT_EQ(w.page_vol().Label_vol_prediction->Caption().rfind(vcl::ansi(u8"Posé prévu: 45."), 0), 0u)
      << w.page_vol().Label_vol_prediction->Caption();
  // The radius of the real flights' errors 10 km above the pad, told last.
  EXPECT_EQ(o.descent->uncertainty_m, station::landing_uncertainty_m(station::PredictionKind::Descent, 10000 - 150));
  EXPECT_TRUE(w.page_vol().Label_vol_prediction->Caption().ends_with(vcl::ansi(u8" (± 1,4 km)")))
      << w.page_vol().Label_vol_prediction->Caption();
  EXPECT_EQ(w.page_vol().Label_vol_prediction_details->Caption(),
            vcl::ansi(u8"vitesse de descente au niveau de la mer: 5.0 m/s (mesurée), vents mesurés jusqu'à 30000 m"));
  EXPECT_EQ(w.page_vol().Label_vol_prediction_limites->Caption(), vcl::ansi(u8"vents mesurés à la montée, supposés inchangés depuis"));
  EXPECT_EQ(w.page_vol().Label_vol_prediction_autre->Caption(), "");
  // The law measured, how sure, and the winds (unchanged on this flight).
  const std::string loi = w.page_vol().Label_vol_prediction_loi->Caption();
  EXPECT_EQ(loi.rfind(vcl::ansi(u8"descente v0 5.00 m/s x (rho0/rho)^0.50, mesurée sur "), 0), 0u) << loi;
  EXPECT_NE(loi.find(vcl::ansi(u8"; vents: montée (écart mesuré à la descente +0.0 m/s E, +0.0 m/s N)")),
            std::string::npos)
      << loi;
}

TEST_F(PredictionPageTest, SettingsAreReadAtStartUpAndABadValueIsTold) {
  write_file("vorn-station.ini", "[prediction]\ndescent_rate=vite\nburst_altitude=25000\n");
  const test::SyntheticFlight f = test::make_flight();
  write_file("vol.1", journal(f, 12000, true));
  TForm1& w = form();
  bool told = false;
  for (const auto& m : dialogs->messages)
    told = told || m.text.find("[prediction] descent_rate=\"vite\"") != std::string::npos;
  EXPECT_TRUE(told) << "the bad value is told";
  replay("vol.1");
  const station::LandingOutlook& o = w.page_vol().prevision_atterrissage();
  ASSERT_TRUE(o.burst_now && o.burst_at) << o.status;
  EXPECT_EQ(o.burst_now->v0_m_s, 5.0);  // the default kept
  EXPECT_EQ(w.page_vol().Label_vol_prediction->Caption().rfind(vcl::ansi(u8"Éclatement maintenant: posé 45."), 0), 0u)
      << w.page_vol().Label_vol_prediction->Caption();
  EXPECT_EQ(w.page_vol().Label_vol_prediction_autre->Caption().rfind(vcl::ansi(u8"Éclatement à 25000 m: posé "), 0), 0u)
      << w.page_vol().Label_vol_prediction_autre->Caption();
  const std::string limits = w.page_vol().Label_vol_prediction_limites->Caption();
  EXPECT_NE(limits.find(vcl::ansi(u8"vitesse de descente au niveau de la mer configurée (5.0 m/s), pas encore mesurée")),
            std::string::npos)
      << limits;
  EXPECT_NE(limits.find(vcl::ansi(u8"m non mesurés")), std::string::npos) << limits;
}

TEST(PredictionTexts, TheRadiusInKilometresToAHundredMetresOrInMetresToTen) {
  struct Case {
    double metres;
    const char8_t* text;
  };
  for (const Case& c : {Case{1234, u8"± 1,2 km"}, Case{23456, u8"± 23,5 km"}, Case{995, u8"± 1,0 km"},
                        Case{994, u8"± 990 m"}, Case{191, u8"± 190 m"}, Case{0, u8""}, Case{-5, u8""},
                        Case{std::nan(""), u8""}}) {
    SCOPED_TRACE(c.metres);
    EXPECT_EQ(texte_incertitude(c.metres), vcl::ansi(c.text));
  }
}

}  // namespace
}  // namespace vorn::testing
