// The [link] group: the link's mode, the KISS ports, KISS over TCP, and the
// uplink's addresses; every bad value refused with the key it belongs to.
#include "kiss/link_settings.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using Group = std::map<std::string, std::string>;

// An empty group is valid input: the reader returns settings rather than an error, and the port
// list still holds port 0 instead of being empty.
TEST(LinkSettings, WithoutTheGroupTheLinkIsTextAsEver) {
  std::string error;
  const auto r = lire_reglages_lien({}, error);
  // ASSERT stops the test here when nothing was returned, so the lines below never dereference an
  // empty result.
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->mode, ModeLien::texte);
  EXPECT_EQ(r->ports_kiss, std::vector<int>{0});
  EXPECT_FALSE(r->tcp());
}

TEST(LinkSettings, TextModeLooksAtNoKissKey) {
  // Text mode stays what it was: keys it does not use cannot stop the link.
  std::string error;
  // Both KISS values are malformed, and a kiss_tcp without a port is refused in KISS mode below,
  // so success here shows that the mode decides whether they are checked.
  const auto r = lire_reglages_lien({{"mode", "text"}, {"kiss_ports", "x"}, {"kiss_tcp", "nowhere"}}, error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->mode, ModeLien::texte);
  EXPECT_FALSE(r->tcp());
}

TEST(LinkSettings, KissModeReadsItsPortsAndTcpAddress) {
  struct Case {
    Group group;
    std::vector<int> ports;
    std::string tcp;  // "" for the serial port
  };
  // Spaces around the mode and around each port are dropped, and an empty kiss_ports counts as
  // absent and gives port 0. The ports keep the order written: "0, 15,2" gives 0, 15, 2, not a
  // sorted list. TCP ports are tried at both ends, 1 and 65535.
  const Case cases[] = {
      {{{"mode", "kiss"}}, {0}, ""},
      {{{"mode", " kiss "}, {"kiss_ports", ""}}, {0}, ""},
      {{{"mode", "kiss"}, {"kiss_ports", "3"}}, {3}, ""},
      {{{"mode", "kiss"}, {"kiss_ports", "0, 15,2"}}, {0, 15, 2}, ""},
      {{{"mode", "kiss"}, {"kiss_tcp", "127.0.0.1:8001"}}, {0}, "127.0.0.1:8001"},
      {{{"mode", "kiss"}, {"kiss_tcp", "localhost:1"}}, {0}, "localhost:1"},
      {{{"mode", "kiss"}, {"kiss_tcp", "tnc.local:65535"}}, {0}, "tnc.local:65535"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto r = lire_reglages_lien(c.group, error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->mode, ModeLien::kiss);
    EXPECT_EQ(r->ports_kiss, c.ports);
    // The address is asked for only when tcp() is true; an expected "" therefore means that no TCP
    // address was set.
    EXPECT_EQ(r->tcp() ? r->adresse_tcp() : "", c.tcp);
  }
}

TEST(LinkSettings, BadValuesAreRefusedNamingTheirKey) {
  struct Case {
    Group group;
    std::string error_start;
  };
  // The mode is case-sensitive. Ports 16 and -1 lie just outside 0 to 15, as TCP ports 0 and 65536
  // lie just outside 1 to 65535. An empty item inside a list, as in "0,,1", is refused, although a
  // wholly empty list is accepted.
  const Case cases[] = {
      {{{"mode", "KISS"}}, "[link] mode: \u00ab KISS \u00bb inconnu (text ou kiss)"},
      {{{"mode", "ax25"}}, "[link] mode: "},
      {{{"mode", "kiss"}, {"kiss_ports", "16"}}, "[link] kiss_ports: \u00ab 16 \u00bb n'est pas un port KISS"},
      {{{"mode", "kiss"}, {"kiss_ports", "-1"}}, "[link] kiss_ports: \u00ab -1 \u00bb"},
      {{{"mode", "kiss"}, {"kiss_ports", "0,,1"}}, "[link] kiss_ports: \u00ab  \u00bb"},
      {{{"mode", "kiss"}, {"kiss_ports", "1,1"}}, "[link] kiss_ports: le port 1 est donn\u00e9 deux fois"},
      {{{"mode", "kiss"}, {"kiss_ports", "0x1"}}, "[link] kiss_ports: "},
      {{{"mode", "kiss"}, {"kiss_tcp", "127.0.0.1"}}, "[link] kiss_tcp: \u00ab 127.0.0.1 \u00bb n'est pas une adresse"},
      {{{"mode", "kiss"}, {"kiss_tcp", ":8001"}}, "[link] kiss_tcp: "},
      {{{"mode", "kiss"}, {"kiss_tcp", "127.0.0.1:0"}}, "[link] kiss_tcp: "},
      {{{"mode", "kiss"}, {"kiss_tcp", "127.0.0.1:65536"}}, "[link] kiss_tcp: "},
      {{{"mode", "kiss"}, {"kiss_tcp", "127.0.0.1:80a"}}, "[link] kiss_tcp: "},
      {{{"mode", "kiss"}, {"kiss_tcp", "my host:80"}}, "[link] kiss_tcp: "},
      {{{"mode", "kiss"}, {"kiss_tcp", "::1:80"}}, "[link] kiss_tcp: "},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(lire_reglages_lien(c.group, error)) << c.error_start;
    // rfind starting at 0 can match only at the very start, so this is a prefix test: cases that
    // give just the key leave the rest of the wording free.
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
  }
}

TEST(UplinkSettings, TheCallsignIsNeededAndTheRestHasDefaults) {
  std::string error;
  EXPECT_FALSE(lire_reglages_emission({{"mode", "kiss"}}, error));
  EXPECT_EQ(error, "[link] callsign: indicatif de l'op\u00e9rateur absent, n\u00e9cessaire pour \u00e9mettre en KISS");
  // Cleared so that the refusal expected above is not printed as the reason if the next read
  // fails.
  error.clear();
  // No mode is given here, yet the read succeeds: only the callsign is required.
  const auto r = lire_reglages_emission({{"callsign", "F4XYZ-7"}}, error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->indicatif, "F4XYZ-7");
  EXPECT_EQ(r->destination, "APZVRN");
  EXPECT_TRUE(r->chemin.empty());
  const auto p = lire_reglages_emission(
      {{"callsign", "F4XYZ"}, {"uplink_destination", "APRS"}, {"uplink_path", "WIDE1-1, WIDE2-2"}}, error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->destination, "APRS");
  // The outer parentheses keep the macro from taking the comma inside the braces as an argument
  // separator.
  EXPECT_EQ(p->chemin, (std::vector<std::string>{"WIDE1-1", "WIDE2-2"}));
}

TEST(UplinkSettings, BadAddressesAreRefusedNamingTheirKey) {
  struct Case {
    Group group;
    std::string error_start;
  };
  // Cases about the destination or the path carry a valid callsign, so only the key under test can
  // be at fault. A trailing comma leaves an empty last relay, which is refused. The nine single
  // letters are each valid addresses, so that case fails on the count alone.
  const Case cases[] = {
      {{{"callsign", "f4xyz"}}, "[link] callsign: \u00ab f4xyz \u00bb n'est pas un indicatif"},
      {{{"callsign", "F4XYZAB"}}, "[link] callsign: "},
      {{{"callsign", "F4XYZ-16"}}, "[link] callsign: "},
      {{{"callsign", "F4XYZ-"}}, "[link] callsign: "},
      {{{"callsign", "-1"}}, "[link] callsign: "},
      {{{"callsign", "F4/XY"}}, "[link] callsign: "},
      {{{"callsign", "F4XYZ"}, {"uplink_destination", "AP ZV"}}, "[link] uplink_destination: "},
      {{{"callsign", "F4XYZ"}, {"uplink_path", "WIDE1-1,"}}, "[link] uplink_path: \u00ab  \u00bb"},
      {{{"callsign", "F4XYZ"}, {"uplink_path", "WIDE1-1*"}}, "[link] uplink_path: "},
      {{{"callsign", "F4XYZ"}, {"uplink_path", "A,B,C,D,E,F,G,H,I"}}, "[link] uplink_path: 9 relais, 8 au plus"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(lire_reglages_emission(c.group, error)) << c.error_start;
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
  }
}

TEST(UplinkSettings, AnAddressIsOneToSixCapitalsOrDigitsWithAnSsidUpTo15) {
  for (const char* ok : {"A", "F4ABC", "ABCDEF", "N0CALL-15", "WIDE2-0", "APZVRN-1"})
    EXPECT_TRUE(adresse_ax25_valide(ok)) << ok;
  // "F4ABC-09" is refused for its leading zero although 9 is within range, while "WIDE2-0" above
  // shows that a lone zero is accepted.
  for (const char* bad : {"", "ABCDEFG", "F4ABC-16", "F4ABC-", "F4ABC-1-2", "F4ABC-100", "F4ABC-09", "f4abc", "F4 ABC", "-3"})
    EXPECT_FALSE(adresse_ax25_valide(bad)) << bad;
}

}  // namespace
}  // namespace vorn
