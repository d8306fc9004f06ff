// The [prediction] group: the values taken, and those refused with a text
// that names the key while the setting keeps its default.
#include <gtest/gtest.h>

#include <map>

#include "station/prediction_settings.h"
#include "text/ansi.h"

namespace vorn::station {
namespace {

// An absent key comes back as nullopt, which is not the same as a key present with an empty text,
// so only the keys a test leaves out of the map are asked for and found missing.
PredictionSettings read(const std::map<std::string, std::string>& file) {
  return prediction_settings([&](std::string_view key) -> std::optional<std::string> {
    const auto it = file.find(std::string(key));
    if (it == file.end()) return std::nullopt;
    return it->second;
  });
}

TEST(PredictionSettings, DefaultsAndValuesTaken) {
  const PredictionSettings none = read({});
  EXPECT_EQ(none.descent_rate_m_s, 5.0);
  EXPECT_EQ(none.burst_altitude_m, 30000.0);
  EXPECT_FALSE(none.landing_height_m);
  EXPECT_EQ(none.descent_wind_fade_m, kDefaultDescentWindFade);
  EXPECT_TRUE(none.errors.empty());
  // A leading blank and an explicit plus sign both convert, and the landing height may be
  // negative: the sign alone does not refuse a value there.
  const PredictionSettings set =
      read({{"descent_rate", " 6.5"}, {"burst_altitude", "+28000"}, {"landing_height", "-20"},
            {"descent_wind_fade", "2500"}});
  EXPECT_EQ(set.descent_wind_fade_m, 2500.0);
  EXPECT_EQ(set.descent_rate_m_s, 6.5);
  EXPECT_EQ(set.burst_altitude_m, 28000.0);
  EXPECT_EQ(set.landing_height_m, -20.0);
  EXPECT_TRUE(set.errors.empty());
}

TEST(PredictionSettings, BadValuesAreNamedAndLeftAtTheirDefault) {
  const PredictionSettings s = read({{"descent_rate", "0"}, {"burst_altitude", "30 km"}, {"landing_height", "nan"},
                                     {"descent_wind_fade", "-1"}});
  EXPECT_EQ(s.descent_wind_fade_m, kDefaultDescentWindFade);
  EXPECT_EQ(s.descent_rate_m_s, 5.0);
  EXPECT_EQ(s.burst_altitude_m, 30000.0);
  EXPECT_FALSE(s.landing_height_m);
  // One error for each refused key, in the order in which the reader asks for the keys, not the
  // alphabetical order of the map, where burst_altitude would come first.
  ASSERT_EQ(s.errors.size(), 4u);
  EXPECT_EQ(s.errors[0], "[prediction] descent_rate=\"0\": une vitesse en m/s entre 0.5 et 100 est attendue");
  // The accented text is compared byte for byte, so the UTF-8 literal is converted first; the
  // message above is plain ASCII and needs no conversion.
  EXPECT_EQ(s.errors[1], vcl::ansi(u8"[prediction] burst_altitude=\"30 km\": une altitude en mètres entre 100 et "
                                   u8"60000 est attendue"));
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the message free.
  EXPECT_EQ(s.errors[2].rfind("[prediction] landing_height=\"nan\": ", 0), 0u);
  EXPECT_EQ(s.errors[3].rfind("[prediction] descent_wind_fade=\"-1\": ", 0), 0u);
}

}  // namespace
}  // namespace vorn::station
