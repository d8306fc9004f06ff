// Opening the serial link: the journal, the resets, RS232.cfg, the port and
// its settings, the status panels, the beep; and the link's recovery when
// the device goes away while open.
#include <QRegularExpression>

#include "app/display_dump.h"
#include "platform/comport/comm_port_driver.h"
#include "text/ansi.h"
#include "text/text_file.h"
#include "platform/vcl/widgets/regional.h"
#include "station_fixture.h"
#include "tests/support/case_print.h"

namespace vorn::testing {
namespace {

using comport::TParity;

constexpr const char* kNoConfigWarning = "fichier\"RS232.cfg\" Introuvable, utilisation parametres par default";
// The panels hold text in the ANSI code page, so expected texts with accents go through vcl::ansi
// before a comparison.
const std::string kOpenError = vcl::ansi(u8"Erreur: ne peut ouvrir le port série. Vérifier configuration");
const std::string kClosed = vcl::ansi(u8"fermé");
const std::string kOpenErrorRetrying = kOpenError + "; nouvel essai toutes les 2 s";

// Journals are named after the date, with a number that goes up at each click: the first click of
// a test gives .1, the second .2, even when the port then fails to open.
std::string journal_name(int n) { return Journal::name_base(vcl::DateToStr()) + "." + std::to_string(n); }

bool is_time_of_day(const std::string& s) {
  return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(QString::fromLatin1(s.c_str())).hasMatch();
}

class LinkTest : public StationTest {
 protected:
  // Makes the window at the first call, whether from here, click() or panel(), so files read at
  // start-up have to be written before any of them. The name hides the fixture's member `window`,
  // hence the qualified access. Later calls must not clear the messages again, because the tests
  // count the boxes a click brings up.
  TForm1& window() {
    if (window_made_) return *StationTest::window;
    TForm1& f = form();
    dialogs->messages.clear();  // the start-up warning of the missing names file
    f.OnBip = [this] { ++beeps; };
    window_made_ = true;
    return f;
  }
  void click() { window().Button_ouverture_port_serie->Click(); }
  std::string panel(int i) { return window().StatusBar->Text(i); }
  int beeps = 0;
  bool window_made_ = false;
};

TEST_F(LinkTest, WithoutConfigFileWarnsThenOpensWithTheWindowSettings) {
  TForm1& f = window();
  click();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].type, vcl::MsgDlgType::Warning);
  EXPECT_EQ(dialogs->messages[0].caption, "Avertissement");
  EXPECT_EQ(dialogs->messages[0].text, kNoConfigWarning);

  ASSERT_TRUE(line->is_open());
  const comport::PortSettings& s = line->last_settings();
  EXPECT_EQ(s.device, "/dev/ttyS0");  // COM1 without a mapping
  EXPECT_EQ(s.speed, 9600);
  EXPECT_EQ(s.parity, TParity::None);
  EXPECT_EQ(s.data_bits, 8);
  EXPECT_EQ(s.stop_bits, 1);
  EXPECT_EQ(s.hw_handshaking, comport::THwHandshaking::RtsCts);
  EXPECT_EQ(s.sw_handshaking, comport::TSwHandshaking::None);
  EXPECT_FALSE(s.dtr_on_open);
  EXPECT_EQ(s.out_buf_size, 2048);

  EXPECT_EQ(panel(0), "port serie:");
  EXPECT_EQ(panel(1), "ouvert");
  // Without the file, panel 2 lists the defaults as port, speed, parity, data bits and stop bits.
  EXPECT_EQ(panel(2), "1,9600,N,8,1");
  EXPECT_EQ(panel(3), " fichier d'enregistrement: " + journal_name(1));
  EXPECT_EQ(f.etat.nom_fichier_TLM, journal_name(1));
  EXPECT_EQ(beeps, 0);

  const std::string start = f.Label_heure_debut->Caption();
  const std::string prefix = vcl::ansi(u8"heure début:  ");
  ASSERT_EQ(start.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(is_time_of_day(start.substr(prefix.size()))) << start;
  EXPECT_EQ(start.substr(prefix.size()), f.etat.heure_trame);
  EXPECT_EQ(f.Label_temps_ecoule->Caption(), vcl::ansi(u8"Temps ecoulé: 0 secondes"));
}

TEST_F(LinkTest, TheClickWorksInTheStationsOrder) {
  // Journal, start time and resets come before the warning; the port opens after it.
  TForm1& f = window();
  // Dirties things the click resets, plus the APRS count, which it must leave alone; starting from
  // clean values the checks would prove nothing.
  receive("old partial line");
  f.etat.nb_trames_TLM = 7;
  f.etat.nb_trames_GPGGA_valides = 5;
  f.etat.distance_totale_parcourue = 1234.5;
  f.etat.nb_trames_APRS = 3;
  f.Label_Lat->SetCaption("Lat: 48 N");
  // The flags start as false, so the checks fail if the box never comes up.
  struct Seen {
    bool journal = false, memo_empty = false, counters_reset = false, lat_reset = false, port_closed = false;
    std::string start, panel1;
  } seen;
  // The callback runs while the warning box is up, in the middle of the click, and records the
  // window at that moment. What is done by then came before the box; the port, still closed here
  // and open after the click, came after it.
  dialogs->on_message = [&](const vcl::ScriptedDialogs::Message&) {
    seen.journal = vcl::file_exists(journal_name(1));
    seen.memo_empty = f.Memo_RX->Count() == 0;
    seen.counters_reset =
        f.etat.nb_trames_TLM == 0 && f.etat.nb_trames_GPGGA_valides == 0 && f.etat.distance_totale_parcourue == 0;
    seen.lat_reset = f.Label_Lat->Caption() == "Lat:    ";
    seen.port_closed = !line->is_open();
    seen.start = f.Label_heure_debut->Caption();
    seen.panel1 = panel(1);
  };
  click();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_TRUE(seen.journal);
  EXPECT_TRUE(seen.memo_empty);
  EXPECT_TRUE(seen.counters_reset);
  EXPECT_TRUE(seen.lat_reset);
  EXPECT_TRUE(seen.port_closed) << "the port opens only once the warning is closed";
  EXPECT_EQ(seen.panel1, kClosed);
  EXPECT_NE(seen.start.find(vcl::ansi(u8"heure début:  ")), std::string::npos);
  EXPECT_EQ(f.etat.nb_trames_APRS, 3) << "a new connection keeps the APRS count";
  EXPECT_TRUE(line->is_open());
}

// `file` is the text of RS232.cfg and the other fields are what the port must be opened with.
// `port` is the COM number, so 2 stands for /dev/ttyS1.
struct ConfigCase {
  const char* name;
  std::string file;
  int port;
  int speed;
  TParity parity;
  int data_bits;
  int stop_bits;
};
// GoogleTest finds this overload through the argument's namespace and uses it to print a failing
// case by its fields; without it the structure would be shown as raw bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("file", c.file)("port", c.port)("speed", c.speed)("parity", c.parity)(
      "data_bits", c.data_bits)("stop_bits", c.stop_bits);
}


class ConfigFileTest : public LinkTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigFileTest, OpensThePortWithTheFileSettings) {
  const ConfigCase& c = GetParam();
  write_file("RS232.cfg", c.file);
  // Marks panel 2 so that a rewrite would be seen: when a file is read and the port opens, the
  // click leaves this text, unlike the case without a file.
  window().StatusBar->SetText(2, "before");
  click();
  EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front().text;
  ASSERT_TRUE(line->is_open());
  const comport::PortSettings& s = line->last_settings();
  EXPECT_EQ(s.device, "/dev/ttyS" + std::to_string(c.port - 1));
  EXPECT_EQ(s.speed, c.speed);
  EXPECT_EQ(s.parity, c.parity);
  EXPECT_EQ(s.data_bits, c.data_bits);
  EXPECT_EQ(s.stop_bits, c.stop_bits);
  EXPECT_EQ(s.hw_handshaking, comport::THwHandshaking::RtsCts);  // not in the file
  EXPECT_EQ(panel(1), "ouvert");
  EXPECT_EQ(panel(2), "before") << "panel 2 keeps its text when the file is read";
  EXPECT_EQ(beeps, 0);
}

// Five values, one to a line: port, speed, parity, data bits, stop bits. The parity is the first
// character of its line, so "Space" gives S and "N parity" gives N. In the row with blanks, "  2
// port" reads as 2 and the tab before 38400 is skipped.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileTest,
    ::testing::Values(
        ConfigCase{"Com2At19200", "2\r\n19200\r\nN\r\n8\r\n1\r\n", 2, 19200, TParity::None, 8, 1},
        ConfigCase{"OddParitySevenDataTwoStop", "1\r\n4800\r\nO\r\n7\r\n2\r\n", 1, 4800, TParity::Odd, 7, 2},
        ConfigCase{"EvenParity", "3\r\n115200\r\nE\r\n8\r\n1\r\n", 3, 115200, TParity::Even, 8, 1},
        ConfigCase{"MarkParityFiveDataBits", "4\r\n110\r\nM\r\n5\r\n1\r\n", 4, 110, TParity::Mark, 5, 1},
        ConfigCase{"SpaceParity", "1\r\n56000\r\nSpace\r\n6\r\n2\r\n", 1, 56000, TParity::Space, 6, 2},
        // Integers skip blanks and tabs before them, end at a blank, and the rest of their line is skipped.
        ConfigCase{"BlanksAndCommentsAroundValues", "  2 port\r\n\t38400 bauds\r\nN parity\r\n 8\r\n1 stop\r\n", 2,
                   38400, TParity::None, 8, 1},
        // Without a CR at the end, and with a byte 26 ending the file.
        ConfigCase{"NoFinalLineEnd", "1\r\n9600\r\nN\r\n8\r\n2", 1, 9600, TParity::None, 8, 2},
        ConfigCase{"EndOfFileByte", "1\r\n1200\r\nE\r\n7\r\n1\r\n\x1A" "garbage", 1, 1200, TParity::Even, 7, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// `panel2` leaves out the prefix "Erreur RS232.cfg: ", which the test adds.
struct RefusedCase {
  const char* name;
  std::string file;
  const char8_t* panel2;  // the refusal, naming the value
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("file", c.file)("panel2", c.panel2);
}


class RefusedConfigTest : public LinkTest, public ::testing::WithParamInterface<RefusedCase> {};

// A well-formed number that is not offered is refused in panel 2 with one beep and no box. Text
// that is not a number takes the other way, tested in NotANumberTest, with an error box and panel
// 2 left empty.
TEST_P(RefusedConfigTest, RefusesByNameAndLeavesThePortClosed) {
  const RefusedCase& c = GetParam();
  write_file("RS232.cfg", c.file);
  click();
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_EQ(line->open_count(), 0);
  EXPECT_FALSE(window().CommPortDriver->Connected());
  EXPECT_EQ(panel(1), kClosed);
  EXPECT_EQ(panel(2), "Erreur RS232.cfg: " + vcl::ansi(c.panel2));
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(vcl::file_exists(journal_name(1))) << "the journal comes first";
}

// The parity is taken as one character, blanks included: on an empty line that is the CR, code 13,
// and in " N" it is the blank, code 32; the printable ones, X and n, are quoted instead. An empty
// file has no valid value at all, and the message names the port, so the port is checked first.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedConfigTest,
    ::testing::Values(
        RefusedCase{"PortZero", "0\r\n9600\r\nN\r\n8\r\n1\r\n", u8"port COM0 non disponible"},
        RefusedCase{"PortFiveNotMapped", "5\r\n9600\r\nN\r\n8\r\n1\r\n", u8"port COM5 non disponible"},
        RefusedCase{"NegativePort", "-1\r\n9600\r\nN\r\n8\r\n1\r\n", u8"port COM-1 non disponible"},
        RefusedCase{"Speed12345", "1\r\n12345\r\nN\r\n8\r\n1\r\n", u8"vitesse 12345 bauds non disponible"},
        RefusedCase{"Speed230400", "1\r\n230400\r\nN\r\n8\r\n1\r\n", u8"vitesse 230400 bauds non disponible"},
        RefusedCase{"ParityX", "1\r\n9600\r\nX\r\n8\r\n1\r\n", u8"parité \"X\" inconnue (N, O, E, M ou S)"},
        RefusedCase{"LowerCaseParity", "1\r\n9600\r\nn\r\n8\r\n1\r\n", u8"parité \"n\" inconnue (N, O, E, M ou S)"},
        RefusedCase{"EmptyParityLine", "1\r\n9600\r\n\r\n8\r\n1\r\n",
                    u8"parité de code 13 inconnue (N, O, E, M ou S)"},
        RefusedCase{"BlankBeforeParity", "1\r\n9600\r\n N\r\n8\r\n1\r\n",
                    u8"parité de code 32 inconnue (N, O, E, M ou S)"},
        RefusedCase{"FourDataBits", "1\r\n9600\r\nN\r\n4\r\n1\r\n", u8"4 bits de données non disponible (5 à 8)"},
        RefusedCase{"NineDataBits", "1\r\n9600\r\nN\r\n9\r\n1\r\n", u8"9 bits de données non disponible (5 à 8)"},
        RefusedCase{"ZeroStopBits", "1\r\n9600\r\nN\r\n8\r\n0\r\n", u8"0 bits de stop non disponible (1 ou 2)"},
        RefusedCase{"ThreeStopBits", "1\r\n9600\r\nN\r\n8\r\n3\r\n", u8"3 bits de stop non disponible (1 ou 2)"},
        // A value missing at the end of the file reads as 0.
        RefusedCase{"MissingStopBits", "1\r\n9600\r\nN\r\n8\r\n", u8"0 bits de stop non disponible (1 ou 2)"},
        RefusedCase{"EmptyFile", "", u8"port COM0 non disponible"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, APortMappedInTheSettingsFileIsOffered) {
  // COM5 is refused above for want of a mapping. With one, COM7 is accepted, and its device name
  // is taken from this file as written, not worked out from the number.
  write_file("vorn-station.ini", "[ports]\nCOM7=/dev/ttyVORN7\n");
  write_file("RS232.cfg", "7\r\n9600\r\nN\r\n8\r\n1\r\n");
  click();
  ASSERT_TRUE(line->is_open()) << panel(2);
  EXPECT_EQ(line->last_settings().device, "/dev/ttyVORN7");
  EXPECT_EQ(panel(1), "ouvert");
}

class NotANumberTest : public LinkTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(NotANumberTest, EndsTheClickWithTheInputErrorAndNoPort) {
  write_file("RS232.cfg", GetParam());
  TForm1& f = window();
  // A partial line in the memo and a count of 4 show afterwards that the resets took place
  // although the click ended in an error.
  receive("partial");
  f.etat.nb_trames_TLM = 4;
  click();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].type, vcl::MsgDlgType::Error);
  EXPECT_EQ(dialogs->messages[0].text, vcl::ansi(u8"Saisie numérique incorrecte."));
  EXPECT_EQ(line->open_count(), 0);
  EXPECT_EQ(panel(1), kClosed);
  EXPECT_EQ(panel(2), "");
  // Done before the file was read: the journal and the resets.
  EXPECT_TRUE(vcl::file_exists(journal_name(1)));
  EXPECT_EQ(f.Memo_RX->Count(), 0);
  EXPECT_EQ(f.etat.nb_trames_TLM, 0);
}

// Each row breaks one number. The blank after a number matters: "9600bauds" is an error where
// "38400 bauds" above is read as 38400. 99999999999 is all digits but larger than 2147483647, the
// most a signed 32-bit integer holds.
INSTANTIATE_TEST_SUITE_P(Files, NotANumberTest,
                         ::testing::Values("COM1\r\n9600\r\nN\r\n8\r\n1\r\n",   // port
                                           "1\r\n96OO\r\nN\r\n8\r\n1\r\n",      // speed with letters O
                                           "1\r\n9600bauds\r\nN\r\n8\r\n1\r\n", // no blank after the number
                                           "1\r\n9600\r\nN\r\n8.0\r\n1\r\n",    // data bits
                                           "1\r\n9600\r\nN\r\n8\r\n-\r\n",      // a sign alone
                                           "1\r\n99999999999\r\nN\r\n8\r\n1\r\n"));  // beyond 32 bits

TEST_F(LinkTest, APortThatCannotBeOpenedBeepsAndSaysSo) {
  write_file("RS232.cfg", "2\r\n19200\r\nN\r\n8\r\n1\r\n");
  // The device is there but refuses. The reason "busy" does not appear in panel 2, which says only
  // that the port cannot be opened and will be tried again.
  line->refuse_open("busy");
  click();
  EXPECT_EQ(panel(1), kClosed);
  EXPECT_EQ(panel(2), kOpenErrorRetrying);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(LinkTest, WithoutConfigFileAFailedOpenShowsOnlyTheDefaultsInPanel2) {
  line->refuse_open("busy");
  click();
  // The one message is the warning about the missing file. Panel 2 keeps the defaults and shows no
  // error, so the beep and panel 1 have to tell of the failure.
  EXPECT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(panel(1), kClosed);
  EXPECT_EQ(panel(2), "1,9600,N,8,1");
  EXPECT_EQ(beeps, 1);
}

TEST_F(LinkTest, ASecondClickStartsTheNextJournalAndKeepsThePortOpen) {
  TForm1& f = window();
  click();
  receive("$GPGGA,101530.00,4851.2345,N,00221.5678,E,1,08,1.1,140.7,M,47.3,M,,*65\r");
  // The APRS line ends with CR and is counted; "partial" has no CR and stays pending, to be thrown
  // away by the next click.
  receive("F6XYZ-11>APRS:!4851.35N/00221.78EO050/012/A=000545\rpartial");
  const int aprs = f.etat.nb_trames_APRS;
  ASSERT_EQ(aprs, 1);
  click();
  EXPECT_EQ(f.etat.nom_fichier_TLM, journal_name(2));
  EXPECT_EQ(panel(3), " fichier d'enregistrement: " + journal_name(2));
  EXPECT_EQ(line->open_count(), 1) << "same settings: the open port is kept";
  EXPECT_TRUE(line->is_open());
  EXPECT_EQ(panel(1), "ouvert");
  EXPECT_EQ(f.Memo_RX->Count(), 0);
  EXPECT_EQ(f.etat.nb_trames_GPGGA_valides, 0);
  EXPECT_EQ(f.etat.nb_trames_APRS, aprs);
  // The first journal keeps what it got; the new one starts with its header.
  EXPECT_NE(read_file(journal_name(1)).find("!4851.35N"), std::string::npos);
  EXPECT_EQ(read_file(journal_name(2)), "Fichier de telemesure  station sol VORN\r\n");
  // The partial line went with the reset: the next bytes start a new line.
  receive("X\r");
  // Had the partial line survived, this would read partialX.
  EXPECT_EQ(f.etat.trame, "X");
}

TEST_F(LinkTest, NewSettingsApplyToAnOpenPort) {
  click();
  ASSERT_EQ(line->last_settings().speed, 9600);
  write_file("RS232.cfg", "1\r\n19200\r\nE\r\n7\r\n1\r\n");
  click();
  // The count goes up only when an opening succeeds, as the tests with a missing device show, so 2
  // means that the port was closed and opened again to change its settings.
  EXPECT_EQ(line->open_count(), 2);
  EXPECT_EQ(line->last_settings().speed, 19200);
  EXPECT_EQ(line->last_settings().parity, TParity::Even);
  EXPECT_EQ(panel(1), "ouvert");
  // Back to the window's settings when the file goes away.
  std::remove("RS232.cfg");
  click();
  EXPECT_EQ(line->open_count(), 3);
  EXPECT_EQ(line->last_settings().speed, 9600);
  EXPECT_EQ(line->last_settings().parity, TParity::None);
  EXPECT_EQ(line->last_settings().data_bits, 8);
}

TEST_F(LinkTest, PanelOneSaysClosedWhenNewSettingsCannotBeOpened) {
  click();
  ASSERT_EQ(panel(1), "ouvert");
  write_file("RS232.cfg", "1\r\n19200\r\nN\r\n8\r\n1\r\n");
  // The port is open when the refusal is set, and the refusal concerns later openings only: the
  // click closes the port for the new speed and then cannot get it back.
  line->refuse_open("busy");
  click();
  EXPECT_FALSE(line->is_open());
  EXPECT_EQ(panel(1), kClosed) << "the port was closed to take the new settings";
  EXPECT_EQ(panel(2), kOpenErrorRetrying);
  EXPECT_EQ(beeps, 1);
}

// ---- A device that is not there at the click (the TNC plugged in later).

TEST_F(LinkTest, ADeviceMissingAtTheClickIsTriedEveryTwoSecondsAndOpensAsTheClickWould) {
  write_file("RS232.cfg", "2\r\n19200\r\nE\r\n7\r\n2\r\n");
  TForm1& f = window();
  line->disappear();  // not plugged in yet
  click();
  EXPECT_EQ(panel(1), kClosed);
  EXPECT_EQ(panel(2), kOpenErrorRetrying);
  EXPECT_EQ(beeps, 1);
  // The start time and the line received next are the witnesses: an opening by the retry must
  // change neither, while a click would reset both.
  const std::string started = f.Label_heure_debut->Caption();
  receive("{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\r");  // shown since the click: no further reset
  ASSERT_EQ(f.etat.nb_trames_TLM, 1);

  pump(2300);  // one try while the device is still missing: silent
  EXPECT_EQ(panel(1), kClosed);
  EXPECT_EQ(panel(2), kOpenErrorRetrying);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(line->open_count(), 0);

  line->reappear();
  // The next try falls about 4 s after the click, and the two waits add up to 4.6 s, so it is
  // inside this one.
  pump(2300);
  ASSERT_EQ(panel(1), "ouvert");
  EXPECT_EQ(panel(2), "2,19200,E,7,2") << "the settings in use replace the error";
  EXPECT_EQ(line->open_count(), 1);
  EXPECT_EQ(line->last_settings().device, "/dev/ttyS1");
  EXPECT_EQ(line->last_settings().speed, 19200);
  EXPECT_EQ(line->last_settings().parity, TParity::Even);
  EXPECT_EQ(f.etat.nom_fichier_TLM, journal_name(1)) << "the journal of the click";
  EXPECT_FALSE(vcl::file_exists(journal_name(2)));
  EXPECT_EQ(f.Label_heure_debut->Caption(), started);
  EXPECT_EQ(f.etat.nb_trames_TLM, 1);
  EXPECT_EQ(f.Memo_RX->Line(0), "{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK");
  EXPECT_TRUE(dialogs->messages.empty());

  // receive() worked above while the port was closed; this goes through the line itself and shows
  // that the opened port is being read.
  line->feed("after\r");
  pump(120);
  EXPECT_EQ(f.etat.trame, "after");
  EXPECT_NE(read_file(journal_name(1)).find(" after\r\n"), std::string::npos);
  pump(2300);  // the retrying ended with the opening
  EXPECT_EQ(line->open_count(), 1);
  EXPECT_EQ(beeps, 1);
}

TEST_F(LinkTest, WithoutConfigFileADeviceMissingAtTheClickIsRetriedBehindTheDefaults) {
  line->disappear();
  click();
  EXPECT_EQ(panel(1), kClosed);
  // Without the file, a missing device leaves the same panel 2 as a refusing one: the defaults and
  // no error text. The later opening has no error to replace, so the text stays the same.
  EXPECT_EQ(panel(2), "1,9600,N,8,1");
  EXPECT_EQ(beeps, 1);
  line->reappear();
  pump(2300);
  EXPECT_EQ(panel(1), "ouvert");
  EXPECT_EQ(panel(2), "1,9600,N,8,1");
  EXPECT_EQ(line->last_settings().device, "/dev/ttyS0");
  EXPECT_EQ(dialogs->messages.size(), 1u) << "the warning of the click only";
}

TEST_F(LinkTest, ANewClickStopsTheRetryingOfTheEarlierOne) {
  write_file("RS232.cfg", "1\r\n9600\r\nN\r\n8\r\n1\r\n");
  line->disappear();
  click();
  ASSERT_EQ(panel(2), kOpenErrorRetrying);
  // The second click refuses its settings: nothing may open the port now.
  write_file("RS232.cfg", "1\r\n12345\r\nN\r\n8\r\n1\r\n");
  click();
  line->reappear();
  // The wait is longer than the retry period and the device is back, so a retry left over from the
  // first click would open the port here.
  pump(2300);
  EXPECT_EQ(line->open_count(), 0);
  EXPECT_EQ(panel(1), kClosed);
  EXPECT_EQ(panel(2), "Erreur RS232.cfg: vitesse 12345 bauds non disponible");

  // A third click that fails again tries again, with its own journal.
  write_file("RS232.cfg", "3\r\n4800\r\nN\r\n8\r\n1\r\n");
  // From here the device is present but refuses; the empty reason given below lifts the refusal,
  // so the next try succeeds.
  line->refuse_open("busy");
  click();
  EXPECT_EQ(panel(2), kOpenErrorRetrying);
  line->refuse_open("");
  pump(2300);
  EXPECT_EQ(panel(1), "ouvert");
  EXPECT_EQ(panel(2), "3,4800,N,8,1");
  // Three clicks made three journals: the refused second one took number 2.
  EXPECT_EQ(window().etat.nom_fichier_TLM, journal_name(3));
  EXPECT_EQ(line->last_settings().device, "/dev/ttyS2");
}

// A successful opening puts the settings in use in place of an error in
// panel 2, and leaves any other text there.
struct Panel2Case {
  // `before` is planted in panel 2 and `after` is what must stand there once the port is open.
  const char* name;
  std::string before;
  std::string after;
};
void PrintTo(const Panel2Case& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("before", c.before)("after", c.after);
}


class Panel2AtOpeningTest : public LinkTest, public ::testing::WithParamInterface<Panel2Case> {};

TEST_P(Panel2AtOpeningTest, ByAClickAndByAReopening) {
  const Panel2Case& c = GetParam();
  write_file("RS232.cfg", "4\r\n57600\r\nO\r\n8\r\n1\r\n");
  window().StatusBar->SetText(2, c.before);
  click();
  ASSERT_EQ(panel(1), "ouvert");
  EXPECT_EQ(panel(2), c.after) << "after the click";

  // The same text in panel 2 when the device goes away, then comes back.
  window().StatusBar->SetText(2, c.before);
  line->disappear("gone");
  pump(20);
  ASSERT_EQ(panel(2).rfind("Port perdu: ", 0), 0u) << panel(2);
  line->reappear();
  pump(2300);
  ASSERT_EQ(panel(1), "ouvert");
  EXPECT_EQ(panel(2), c.after) << "after the reopening";
}

// The open error is recognised with and without its retry ending. An empty panel stays empty: the
// settings take the place of an error and are not written otherwise.
INSTANTIATE_TEST_SUITE_P(
    Texts, Panel2AtOpeningTest,
    ::testing::Values(Panel2Case{"Empty", "", ""}, Panel2Case{"OtherText", "reglage manuel", "reglage manuel"},
                      Panel2Case{"OpenError", kOpenError, "4,57600,O,8,1"},
                      Panel2Case{"OpenErrorRetrying", kOpenErrorRetrying, "4,57600,O,8,1"},
                      Panel2Case{"LostPort", "Port perdu: COM4 (/dev/ttyS3): gone", "4,57600,O,8,1"},
                      Panel2Case{"RefusedConfig", "Erreur RS232.cfg: vitesse 12345 bauds non disponible",
                                 "4,57600,O,8,1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, AClickAfterAFailedOneShowsTheSettingsInPlaceOfTheError) {
  write_file("RS232.cfg", "2\r\n19200\r\nN\r\n8\r\n1\r\n");
  line->refuse_open("busy");
  click();
  ASSERT_EQ(panel(2), kOpenErrorRetrying);
  // Only the refusal is lifted and no time is pumped, so it is the click and not the retry that
  // opens the port.
  line->refuse_open("");
  click();
  EXPECT_EQ(panel(1), "ouvert");
  EXPECT_EQ(panel(2), "2,19200,N,8,1");
  EXPECT_EQ(window().etat.nom_fichier_TLM, journal_name(2));
}

// ---- The device goes away while open, and comes back.

TEST_F(LinkTest, ALostDeviceIsReopenedWithTheSameJournalAndNoReset) {
  TForm1& f = window();
  click();
  const std::string journal = f.etat.nom_fichier_TLM;
  const std::string started = f.Label_heure_debut->Caption();
  // "half" comes without its CR, so it is still an unfinished line when the device goes.
  line->feed("{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK\rbefore\rhalf");
  pump(120);
  ASSERT_EQ(f.etat.nb_trames_TLM, 1);

  line->disappear("unplugged");
  pump(20);
  EXPECT_EQ(panel(1), kClosed);
  EXPECT_NE(panel(2).find("unplugged"), std::string::npos) << panel(2);
  EXPECT_FALSE(line->is_open());
  pump(2300);  // tries while the device is gone change nothing
  EXPECT_EQ(panel(1), kClosed);
  EXPECT_EQ(line->open_count(), 1);

  line->reappear();
  pump(2300);
  EXPECT_EQ(panel(1), "ouvert");
  EXPECT_EQ(panel(2), "1,9600,N,8,1");
  EXPECT_EQ(line->open_count(), 2);
  EXPECT_EQ(line->last_settings().speed, 9600);

  line->feed("-way\r");
  pump(120);
  EXPECT_EQ(f.etat.trame, "-way") << "the line the loss cut short ended there";
  EXPECT_EQ(f.etat.nom_fichier_TLM, journal);
  EXPECT_FALSE(vcl::file_exists(journal_name(2)));
  EXPECT_EQ(f.Label_heure_debut->Caption(), started);
  EXPECT_EQ(f.etat.nb_trames_TLM, 1);
  EXPECT_EQ(dialogs->messages.size(), 1u) << "only the missing RS232.cfg warning";
  // Five rows for four lines: the telemetry line, before, half, -way and the empty working row.
  ASSERT_EQ(f.Memo_RX->Count(), 5);
  EXPECT_EQ(f.Memo_RX->Line(1), "before");
  EXPECT_EQ(f.Memo_RX->Line(2), "half");
  EXPECT_EQ(f.Memo_RX->Line(3), "-way");

  // The journal is read as raw bytes, to show that the loss and the reopening wrote no second
  // header and no line of their own.
  const std::string text = read_file(journal);
  const auto header = std::string("Fichier de telemesure  station sol VORN\r\n");
  ASSERT_EQ(text.substr(0, header.size()), header);
  std::vector<std::string> records;
  for (std::size_t at = header.size(); at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    // Nine characters are the stamp and its blank. In "10:15:30 half" the record is 13 long, so 4
    // remain.
    records.push_back(text.substr(at + 9, end - at - 9));
    at = end + 2;
  }
  EXPECT_EQ(records,
            (std::vector<std::string>{"{{A1 800  CEE  D53  8D3  390  261  65C  BD9 OK", "before", "half", "-way"}));
}

TEST_F(LinkTest, AClickWhileTheDeviceIsLostStartsANewConnection) {
  write_file("RS232.cfg", "1\r\n9600\r\nN\r\n8\r\n1\r\n");
  TForm1& f = window();
  click();
  line->disappear();
  // Long enough for the loss to be noticed but far short of the two-second retry, so the click
  // comes first.
  pump(20);
  ASSERT_EQ(panel(1), kClosed);
  line->reappear();
  click();
  EXPECT_EQ(panel(1), "ouvert");
  EXPECT_EQ(panel(2), "1,9600,N,8,1") << "not the loss beside \"ouvert\"";
  EXPECT_EQ(f.etat.nom_fichier_TLM, journal_name(2));
  EXPECT_EQ(line->open_count(), 2);
  pump(2300);  // no reopening of the lost connection on top of it
  EXPECT_EQ(line->open_count(), 2);
  EXPECT_TRUE(line->is_open());
}

}  // namespace
}  // namespace vorn::testing
