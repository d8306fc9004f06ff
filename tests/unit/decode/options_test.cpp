// vorn-decode's command line read into its options: what an option given
// twice, "--", a wrong value and an unknown option do, and the dates.
#include "tools/vorn-decode/options.h"

#include <gtest/gtest.h>

namespace vorn::decode {
namespace {

using Args = std::vector<std::string>;

TEST(Options, LastValueWinsAndEveryValueIsChecked) {
  // The second argument, 8, is the default thread count. `-j 5` and `--jobs 3` fill the same
  // field, as do `--format gpx` and `--format=kml`, and no option's value may slip in among the
  // inputs.
  Options o = parse_options({"--jobs", "3", "a", "-j", "5", "--format", "gpx", "b", "--format=kml", "-o", "x"}, 8);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.jobs, 5);
  EXPECT_EQ(o.format, Format::Kml);
  EXPECT_EQ(o.output, "x");
  EXPECT_EQ(o.inputs, (Args{"a", "b"}));

  EXPECT_EQ(parse_options({}, 8).jobs, 8) << "the default";
  EXPECT_EQ(parse_options({}, 8).inputs, Args{"-"}) << "standard input when no file is named";

  // A wrong value is an error even when a later one would do.
  EXPECT_EQ(parse_options({"--jobs", "0", "--jobs", "2"}, 8).error,
            "--jobs wants a number of threads from 1 to 1024, not '0'");
  // `sqlite` is a field apart from `format`, so the later csv must leave no trace of the earlier
  // value there either.
  EXPECT_EQ(parse_options({"--format", "sqlite", "--format", "csv"}, 8).sqlite, false);
}

TEST(Options, InputsThatLookLikeOptions) {
  const Options o = parse_options({"-", "", "--", "-q", "--format", "-"}, 1);
  EXPECT_EQ(o.error, "");
  // Were options still read after `--`, `-q` would set quiet and `--format` would take `-` as its
  // value.
  EXPECT_FALSE(o.quiet);
  EXPECT_FALSE(o.format_given);
  EXPECT_EQ(o.inputs, (Args{"-", "", "-q", "--format", "-"}));
  EXPECT_EQ(parse_options({"a", "--", "b", "--"}, 1).inputs, (Args{"a", "b", "--"})) << "a second \"--\" is a file";
  // A value that starts with '-' is still the option's value.
  EXPECT_EQ(parse_options({"-o", "-", "--chunk-bytes", "-3"}, 1).error,
            "--chunk-bytes wants a number of bytes from 1 to 1073741824, not '-3'");
  EXPECT_EQ(parse_options({"-o", "-"}, 1).output, "-");
}

TEST(Options, WrongCommandLines) {
  // An empty argument after `--split` counts as a value and is refused as a folder, whereas
  // nothing after `--split=` counts as a value missing.
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"a", "--frobnicate", "b"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--jobs=2", "--nope=3"}, "unknown option '--nope=3'"},
      {{"--summary=false"}, "summary was given a disallowed flag override"},
      {{"--split", ""}, "--split needs a folder"},
      {{"--split="}, "--split: 1 required TEXT missing"},
      {{"--date", "2023-02-29"}, "--date wants YYYY-MM-DD, not '2023-02-29'"},
      {{"--summary", "--format", "csv"}, "--summary, --events and --format do not go together"},
      {{"--settings", "s.ini"}, "--settings goes with --predict, --summary or --events"},
  };
  // The whole message is compared, so any rewording shows here. `args.front()` labels a failure
  // and needs at least one argument in each case.
  for (const auto& [args, error] : cases) EXPECT_EQ(parse_options(args, 1).error, error) << args.front();
  EXPECT_TRUE(parse_options({"-h"}, 1).help);
  // Short flags may share one dash: the h is still seen behind the q.
  EXPECT_TRUE(parse_options({"-qh"}, 1).help);
}

TEST(Options, DatesOfTheGregorianCalendar) {
  // Days count from 1970-01-01 and go negative before it. Year 0 is a leap year: its February 29
  // lies 59 days after January 1, -719528 + 59 = -719469. `+026-01-01` has the right length and
  // dashes, so only a check of each digit refuses it.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"1970-01-01", 0},          {"1969-12-31", -1},         {"2000-02-29", 11016},
      {"2024-02-29", 19782},      {"2024-03-01", 19783},      {"2026-12-31", 20818},
      {"0000-01-01", -719528},    {"0000-02-29", -719469},    {"9999-12-31", 2932896},
      {"2100-02-29", std::nullopt}, {"2023-02-29", std::nullopt}, {"2026-02-30", std::nullopt},
      {"2026-04-31", std::nullopt}, {"2026-13-01", std::nullopt}, {"2026-00-10", std::nullopt},
      {"2026-01-00", std::nullopt}, {"2026-1-01", std::nullopt},  {"2026/01/01", std::nullopt},
      {"+026-01-01", std::nullopt}, {"2026-01-01 ", std::nullopt},
  };
  // -1 is a valid day, so a refused date has to be an empty optional, not a special number.
  for (const auto& [text, days] : cases) EXPECT_EQ(parse_date(text), days) << text;
}

}  // namespace
}  // namespace vorn::decode
