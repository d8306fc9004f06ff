// The one reader of settings files: groups, keys and values as the window,
// vorn-net and vorn-decode all read them, a repeated key (the last counts),
// quotes and comments; and a value written reads back the same.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "settings/ini_text.h"

namespace vorn::settings {
namespace {

// Parses small settings texts held in memory with IniText and checks what value and group give
// back. The table runs one lookup per row, by group and key, each on a freshly parsed text.
// Separate tests then cover a whole group read as a map, and the round trip from ini_value_text
// back through the parser.
struct Case {
  const char* name;
  std::string text;
  const char* group;
  const char* key;
  // nullopt means the key was not found; an empty string means it is there with nothing after the
  // equals sign.
  std::optional<std::string> value;
};
// Found by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class IniValue : public ::testing::TestWithParam<Case> {};

TEST_P(IniValue, IsReadAsEveryReaderOfTheStationReadsIt) {
  const Case& c = GetParam();
  EXPECT_EQ(IniText(c.text).value(c.group, c.key), c.value);
}

// An empty group name asks for keys standing before any header, and also for those under
// [General]. Backslashes escape only inside quotes: C:\tiles\osm comes back untouched, while a
// quoted \" gives a plain quote. The row names become test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniValue,
    ::testing::Values(
        Case{"plain", "[ports]\nCOM1=/dev/ttyUSB0\n", "ports", "COM1", "/dev/ttyUSB0"},
        Case{"blanks_around_key_and_value", "[ports]\n  COM2 = /tmp/my link \t\n", "ports", "COM2", "/tmp/my link"},
        Case{"crlf_and_cr_line_ends", "[a]\r\nx=1\r\n[b]\ry=2\r", "b", "y", "2"},
        Case{"before_any_group", "mot_de_passe_commandes=\"$argon2id$v=19$m=65536,t=2,p=1$s$h\"\n[a]\nx=1\n", "",
             "mot_de_passe_commandes", "$argon2id$v=19$m=65536,t=2,p=1$s$h"},
        Case{"general_is_the_group_before_any", "[ports]\nCOM2=/dev/null\n[General]\nk=\"v\"\n", "", "k", "v"},
        Case{"commas_unquoted_are_text", "[link]\nuplink_path=WIDE1-1, WIDE2-1\n", "link", "uplink_path",
             "WIDE1-1, WIDE2-1"},
        Case{"comment_after_a_value", "[voix]\nintervalle_s=60   ; seconds between two read-outs\n", "voix",
             "intervalle_s", "60"},
        Case{"semicolon_in_quotes_is_text", "[a]\nx=\"a;b\" ; comment\n", "a", "x", "a;b"},
        Case{"escapes_in_quotes", "[a]\nx=\"say \\\"hi\\\" \\\\ \"\n", "a", "x", "say \"hi\" \\ "},
        Case{"backslash_unquoted_as_written", "[map]\ntiles=C:\\tiles\\osm\n", "map", "tiles", "C:\\tiles\\osm"},
        Case{"empty_value", "[ports]\nCOM3=\n", "ports", "COM3", ""},
        Case{"repeated_key_the_last_counts", "[a]\nk=1\nk=2\n", "a", "k", "2"},
        Case{"group_coming_back_the_last_counts", "[a]\nk=1\n[b]\nk=9\n[a]\nk=3\n", "a", "k", "3"},
        Case{"another_group_is_not_read", "[other]\nCOM1=/dev/ttyUSB9\n", "ports", "COM1", std::nullopt},
        Case{"keys_are_written_as_they_are", "[ports]\ncom1=/dev/ttyUSB9\n", "ports", "COM1", std::nullopt},
        Case{"comment_lines", "[a]\n; k=1\n# k=2\n", "a", "k", std::nullopt},
        Case{"line_without_equals_is_skipped", "[a]\nk\nj=1\n", "a", "k", std::nullopt},
        Case{"group_name_with_blanks", "[ alarms ]\nmeasure1_max=3\n", "alarms", "measure1_max", "3"},
        Case{"empty_text", "", "a", "k", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniText, AGroupHoldsItsKeysWithTheirLastValues) {
  const IniText ini("[alarms]\nmeasure1_max=1\n[x]\ny=2\n[alarms]\nmeasure1_max=5\naltitude_m_min=-10\n");
  // The whole map is compared, so a key leaking in from [x] would fail. The two [alarms] sections
  // merge, and 5 replaces 1.
  EXPECT_EQ(ini.group("alarms"),
            (std::map<std::string, std::string>{{"altitude_m_min", "-10"}, {"measure1_max", "5"}}));
  // An unknown group gives an empty map, not an error.
  EXPECT_TRUE(ini.group("none").empty());
}

TEST(IniText, AWrittenValueReadsBackTheSame) {
  // Most of these would be damaged if written bare: blanks at the ends would be trimmed and a
  // semicolon could start a comment. The last one holds bytes above 127 that are not valid UTF-8,
  // and must pass through unchanged.
  for (const std::string value : {"", "plain", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA", " lead", "trail ",
                                  "semi;colon", "quote\"d", "back\\slash", "C:\\tiles", "\xE9t\xE9"}) {
    SCOPED_TRACE(value);
    // The empty value must come back as a present, empty string; nullopt would not compare equal
    // to it.
    EXPECT_EQ(IniText("[g]\nk=" + ini_value_text(value) + "\n").value("g", "k"), value);
  }
}

}  // namespace
}  // namespace vorn::settings
