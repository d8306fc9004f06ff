// The window in KISS mode ([link] mode=kiss): a TNC's frames become lines of
// the receive path (journal, memo, decoders) whatever the split of the
// stream, a lost port drops the frame it cut, and the command page sends one
// UI frame per command and nothing else; over TCP too.
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <random>

#include "kiss/kiss.h"
#include "link_session.h"
#include "platform/comport/comm_port_driver.h"
#include "tests/support/json_difference.h"
#include "text/ansi.h"

namespace vorn::testing {
namespace {

// Builds AX.25 UI frames byte by byte, wraps them in KISS and checks what the station window makes
// of them in its journal, memo, counters and status bar. Received frames reach the window in three
// ways: straight into its receive handler through deliver, over a simulated serial line, or over a
// local TCP socket. For the uplink, a recording port or that socket captures what the command
// buttons write, and a KissDeframer turns it back into text to compare. Link settings are written
// before the port is opened, so that the opening sees them.
constexpr int kHangMs = 300000;  // a bound on a wait for an event that only a hang reaches

// One AX.25 address subfield: the call shifted left, then the SSID byte with
// its C or H bit (bit 7) and the extension bit on the last address.
std::string address(const std::string& call, int ssid, bool bit7, bool last) {
  std::string out;
  // Short calls are padded with spaces to six characters, and anything past the sixth is dropped.
  for (std::size_t i = 0; i < 6; ++i) out.push_back(char((i < call.size() ? call[i] : ' ') << 1));
  // 0x60 sets the two reserved bits. F1ZZZ-3, repeated and not last, gives 0x60 | 0x06 | 0x80 =
  // 0xE6; as the last address it would be 0xE7.
  out.push_back(char(0x60 | (ssid << 1) | (bit7 ? 0x80 : 0) | (last ? 1 : 0)));
  return out;
}

// One digipeater of the path. The repeated flag becomes bit 7 of its SSID byte and shows as "*" in
// the expected lines.
struct Digi {
  std::string call;
  int ssid;
  bool repeated;
};

// A KISS data frame on `port` holding a UI frame.
std::string kiss_ui(const std::string& src, int src_ssid, const std::string& dest, const std::vector<Digi>& path,
                    const std::string& info, int port = 0) {
  // The destination comes first, with its C bit set and the source's clear, which marks a command
  // frame. The source closes the address field only when no digipeater follows.
  std::string ax = address(dest, 0, true, false) + address(src, src_ssid, false, path.empty());
  for (std::size_t i = 0; i < path.size(); ++i)
    ax += address(path[i].call, path[i].ssid, path[i].repeated, i + 1 == path.size());
  // 0x03 is the control byte of a UI frame and 0xF0 the PID for no layer 3 protocol.
  ax += "\x03\xf0" + info;
  // The port sits in the high nibble and the low nibble 0 means data, so port 1 gives 0x10.
  std::string out = "\xc0" + std::string(1, char(port << 4));  // the type byte as it is
  // Only the AX.25 part is escaped; the two FENDs around it must stay bare to delimit the frame.
  kiss::append_escaped(out, ax);
  return out + "\xc0";
}

const std::string kAprs = "!4512.34N/00123.45EO045/012/A=001234";
// The two digits after "*" are the NMEA checksum, so a change to any field needs a new one.
const std::string kGga = "$GPGGA,213000.00,4851.0000,N,00221.5700,E,1,07,1.2,100.0,M,47.3,M,,*62";

class KissLinkTest : public LinkedStationTest {
 protected:
  // The keys land in the [link] section after mode=kiss, so each must be a full line with its
  // newline.
  void settings(const std::string& link_keys) {
    write_file("vorn-station.ini", "[link]\nmode=kiss\n" + link_keys);
  }
  // The bytes as the serial component hands them over, in blocks of `block`.
  void deliver(const std::string& bytes, std::size_t block) {
    TForm1& f = form();
    // The last block may be shorter, as substr stops at the end. A block of 0 would loop for ever.
    for (std::size_t at = 0; at < bytes.size(); at += block) {
      const std::string part = bytes.substr(at, block);
      f.recevoir_lien(f.CommPortDriver, part.data(), int(part.size()));
    }
  }
  // Reads the file whose name the current window holds, so the window must still exist.
  std::vector<std::string> journal_lines() { return record_lines(read_file(form().etat.nom_fichier_TLM)); }
  QJsonObject link_dump() { return display_dump(form()).value(QStringLiteral("link")).toObject(); }
};

// A direwolf-like stream: its text banner before the first FEND, a position
// with a repeated digipeater, a fix, a frame with CR and LF and a backspace
// inside and CR LF at its end, FEND FEND, frames sharing one FEND, an escape
// error, an I frame, a command frame, and a frame on another port.
std::string mixed_stream() {
  const std::string shared_a = kiss_ui("F4ABC", 11, "APRS", {}, kAprs);
  const std::string shared_b = kiss_ui("F4ABC", 11, "APRS", {{"WIDE2", 1, false}}, "{{ shared");
  std::string bad_escape = kiss_ui("F4ABC", 0, "APRS", {}, "lost");
  // Three bytes from the end is between "lo" and "st", before the closing FEND. 0xDB must be
  // followed by 0xDC or 0xDD, so 0x41 there spoils the frame.
  bad_escape.insert(bad_escape.size() - 3, "\xdb\x41");
  std::string i_frame = kiss_ui("F4ABC", 0, "APRS", {}, "iframe");
  i_frame[2 + 14] = 0x00;
  // The banner is 6 bytes of noise: CR, LF and "cmd:". Cutting the last byte of shared_a leaves
  // the opening FEND of shared_b to end one frame and start the next. Type 0x06 has a low nibble
  // other than 0, so that frame is a command and not data.
  return std::string("\r\ncmd:") + kiss_ui("F4ABC", 11, "APRS", {{"F1ZZZ", 3, true}, {"WIDE2", 1, false}}, kAprs) +
         kiss_ui("N0CALL", 11, "APRS", {}, kGga + "\n") +
         kiss_ui("F4ABC", 0, "APRS", {}, std::string("line1\rline2\nx\by\r\n")) + "\xc0\xc0" +
         shared_a.substr(0, shared_a.size() - 1) + shared_b + bad_escape + i_frame + "\xc0\x06\x41\x42\xc0" +
         kiss_ui("F4ABC", 0, "APRS", {}, "port 1", 1) + kiss_ui("F4ABC", 0, "APRS", {}, "");
}

// The six accepted frames in stream order; the four rejected ones leave no line. Control
// characters inside the text appear as <0x..>, while a CR or LF at its end is dropped. The list
// must stay below kAprs and kGga, because these constants are initialized in the order they are
// written.
const std::vector<std::string> kMixedLines{
    "F4ABC-11>APRS,F1ZZZ-3*,WIDE2-1:" + kAprs,
    "N0CALL-11>APRS:" + kGga,
    "F4ABC>APRS:line1<0x0d>line2<0x0a>x<0x08>y",
    "F4ABC-11>APRS:" + kAprs,
    "F4ABC-11>APRS,WIDE2-1:{{ shared",
    "F4ABC>APRS:",
};

TEST_F(KissLinkTest, FramesBecomeWholeLinesOfTheJournalMemoAndDecodersInAnySplit) {
  settings("");
  const std::string stream = mixed_stream();
  // One-byte blocks cut at every possible place, including between an escape byte and the one
  // after it; the full size delivers the stream in one call.
  for (std::size_t block : {stream.size(), std::size_t(1), std::size_t(2), std::size_t(7), std::size_t(64)}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    // The counts below are totals from zero, so each split needs a new window.
    window.reset();
    TForm1& f = open_link();
    deliver(stream, block);
    EXPECT_EQ(first_difference(journal_lines(), kMixedLines), "");
    // Only the two frames carrying kAprs count here; "{{ shared" and the plain texts do not.
    EXPECT_EQ(f.etat.nb_trames_APRS, 2);
    EXPECT_EQ(f.etat.nb_trames_GPGGA_valides, 1);
    // The memo shows the completed lines and an empty working row.
    ASSERT_GE(f.Memo_RX->Count(), 2);
    EXPECT_EQ(f.Memo_RX->Line(f.Memo_RX->Count() - 2), "F4ABC>APRS:");
    EXPECT_EQ(f.Memo_RX->Line(f.Memo_RX->Count() - 1), "");
    const QJsonObject link = link_dump();
    EXPECT_EQ(link.value(QStringLiteral("mode")).toString(), QStringLiteral("kiss"));
    EXPECT_EQ(link.value(QStringLiteral("frames")).toInt(), 6);
    EXPECT_EQ(link.value(QStringLiteral("noise_bytes")).toInt(), 6);
    EXPECT_EQ(link.value(QStringLiteral("escape_errors")).toInt(), 1);
    EXPECT_EQ(link.value(QStringLiteral("not_ui")).toInt(), 1);
    EXPECT_EQ(link.value(QStringLiteral("not_data")).toInt(), 1);
    EXPECT_EQ(link.value(QStringLiteral("other_port")).toInt(), 1);
    // The sum of the four kinds of rejection above; the noise bytes are counted apart.
    EXPECT_EQ(link.value(QStringLiteral("bad_frames")).toInt(), 4);
    EXPECT_EQ(f.StatusBar->Text(LienKiss::kPanneauLien),
              vcl::ansi(u8"KISS: 6 trames, rejets 4 (échappement 1, non UI 1, hors données 1, autre port 1), "
                        u8"bruit 6 octets"));
  }
}

TEST_F(KissLinkTest, AKissJournalReplaysToTheSameDisplays) {
  settings("");
  TForm1& f = open_link();
  deliver(mixed_stream(), 5);
  f.page_vol().mettre_a_jour();  // the page's once-a-second refresh
  // Copied, as are the two dumps below, because f dangles once the window is reset.
  const std::string journal = f.etat.nom_fichier_TLM;
  const QJsonObject live_state = comparable_dump(f).value(QStringLiteral("state")).toObject();
  const QJsonObject live_labels = comparable_dump(f).value(QStringLiteral("labels")).toObject();
  window.reset();
  replay(journal);
  const QJsonObject replayed = comparable_dump(form());
  EXPECT_EQ(first_difference(replayed.value(QStringLiteral("state")).toObject(), live_state), "");
  const QJsonObject labels = replayed.value(QStringLiteral("labels")).toObject();
  std::string differences;
  // Walks the live labels, so one missing from the replay gives an undefined value and is reported
  // as a difference. Labels that belong only to a live session are skipped.
  for (auto it = live_labels.begin(); it != live_labels.end(); ++it)
    if (!live_only_label(it.key()) && labels.value(it.key()) != it.value())
      differences += it.key().toStdString() + ": " + it.value().toString().toStdString() + " / " +
                     labels.value(it.key()).toString().toStdString() + "\n";
  EXPECT_EQ(differences, "");
}

TEST_F(KissLinkTest, ThroughTheSerialComponentAndALostPortDropsTheFrameItCut) {
  settings("");
  TForm1& f = open_link();
  const std::string first = kiss_ui("F4ABC", 0, "APRS", {}, "first");
  const std::string cut = kiss_ui("F4ABC", 0, "APRS", {}, "cut short by the loss");
  // Twelve bytes are the FEND, the type byte and 10 of the 14 address bytes. If the deframer kept
  // them across the loss, the rest of the frame would complete them and a third line would reach
  // the journal.
  line->feed(first + cut.substr(0, 12));
  pump(150);
  line->disappear();
  pump(100);
  EXPECT_EQ(f.StatusBar->Text(1), vcl::ansi(u8"fermé"));
  line->reappear();
  // After the reopening the rest of the cut frame is noise up to its FEND,
  // which starts the next frame.
  line->feed(cut.substr(12) + kiss_ui("F4ABC", 0, "APRS", {}, "after"));
  // Nothing here presses the open button, so the wait has to outlast the station's own reopening
  // of the port.
  pump(2300);
  EXPECT_EQ(f.StatusBar->Text(1), "ouvert");
  EXPECT_EQ(first_difference(journal_lines(), (std::vector<std::string>{"F4ABC>APRS:first", "F4ABC>APRS:after"})), "");
}

TEST_F(KissLinkTest, ABadLinkSettingIsRefusedByNameAndOpensNothing) {
  struct Case {
    std::string keys;
    const char8_t* panel;
  };
  // A KISS port is a 4-bit number, hence 16 is the first one out of range; the message names it
  // and not the valid 0 before it.
  const Case cases[] = {
      {"[link]\nmode=ax25\n", u8"Erreur vorn-station.ini [link] mode: « ax25 » inconnu (text ou kiss)"},
      {"[link]\nmode=kiss\nkiss_ports=0,16\n",
       u8"Erreur vorn-station.ini [link] kiss_ports: « 16 » n'est pas un port KISS (0 à 15, séparés par des virgules)"},
      {"[link]\nmode=kiss\nkiss_tcp=localhost\n", u8"Erreur vorn-station.ini [link] kiss_tcp: « localhost » n'est pas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    window.reset();
    write_file("vorn-station.ini", c.keys);
    int beeps = 0;
    // Set before the opening, since the beep comes from the refusal during open_link.
    form().OnBip = [&] { ++beeps; };
    TForm1& f = open_link();
    // rfind from position 0 tests for a prefix, which lets the third case give only the start of
    // its message.
    EXPECT_EQ(f.StatusBar->Text(2).rfind(vcl::ansi(c.panel), 0), 0u) << f.StatusBar->Text(2);
    EXPECT_EQ(f.StatusBar->Text(1), vcl::ansi(u8"fermé"));
    EXPECT_FALSE(line->is_open());
    EXPECT_EQ(beeps, 1);
  }
}

TEST_F(KissLinkTest, TextModeShowsItsModeAndTheDumpSaysText) {
  TForm1& f = open_link();
  EXPECT_EQ(f.StatusBar->Text(LienKiss::kPanneauLien), "liaison: texte");
  // The whole object is compared, so a KISS counter appearing in text mode would fail here.
  EXPECT_EQ(link_dump(), QJsonObject({{QStringLiteral("mode"), QStringLiteral("text")}}));
  receive("VORN-11>APRS:" + kAprs + "\r");
  EXPECT_EQ(journal_lines(), (std::vector<std::string>{"VORN-11>APRS:" + kAprs}));
}

// ---- The uplink

class KissUplinkTest : public KissLinkTest {
 protected:
  // Makes the window itself so that its port factory can wrap the simulated line in a port that
  // records into writes. It must come before open_link, which then opens this window.
  TForm1& window_with_writes() {
    auto l = line;
    window = std::make_unique<TForm1>([l, this] { return std::make_unique<comport::RecordingBytePort>(l, writes); });
    window->OnBip = [this] { ++beeps; };
    return open_link();
  }
  // Goes through the operator's steps that enable the command buttons; the port must already be
  // open, as in the callers.
  void unlock() {
    window->Edit1->SetText("MELQ4");
    window->Button9->Click();
    window->Button10->Click();
  }
  // The order matters: the uplink test pairs the buttons with its list of commands by index.
  std::vector<vcl::TButton*> command_buttons() {
    TForm1& w = *window;
    std::vector<vcl::TButton*> b{w.Button_envoie_servo1, w.Button_envoie_servo2, w.Button_ON, w.Button_OFF};
    b.insert(b.end(), w.Button_port.begin(), w.Button_port.end());
    return b;
  }
  std::vector<std::string> writes;
  int beeps = 0;
};

TEST_F(KissUplinkTest, EachCommandIsOneUiFrameAndConvSendsNothing) {
  settings("callsign=F4XYZ-7\nuplink_destination=APZ123\nuplink_path=WIDE1-1\n");
  TForm1& f = window_with_writes();
  for (vcl::TButton* b : command_buttons()) EXPECT_FALSE(b->Enabled()) << "the gate stays";
  unlock();
  EXPECT_TRUE(writes.empty()) << "conv sends nothing in KISS mode";
  EXPECT_EQ(f.StatusBar->Text(LienKiss::kPanneauEmission),
            vcl::ansi(u8"KISS: \"conv\" n'envoie rien (pas de mode conversation en KISS)"));
  for (vcl::TButton* b : command_buttons()) {
    EXPECT_TRUE(b->Enabled()) << b->Name();
    b->Click();
  }
  const std::vector<std::string> commands{"!S1100!", "!S2090!", "!C10!", "!C11!", "!C21!", "!C20!",
                                          "!C31!",   "!C30!",   "!C41!", "!C40!", "!C51!", "!C50!"};
  // Stops the test on a mismatch, as commands[i] below would otherwise run past the list.
  ASSERT_EQ(writes.size(), commands.size());
  // One deframer takes all the writes, so its count of bad frames at the end covers the whole
  // series.
  kiss::KissDeframer tnc;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const std::string& w = writes[i];
    EXPECT_EQ(w.front(), '\xc0');
    EXPECT_EQ(w.back(), '\xc0');
    // A type byte of 0xFF is the KISS command to leave KISS mode, after which the TNC would no
    // longer take frames.
    EXPECT_EQ(w.find("\xc0\xff"), std::string::npos);
    std::vector<std::string> lines;
    tnc.feed(w.data(), w.size(), [&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"F4XYZ-7>APZ123,WIDE1-1:" + commands[i]}));
  }
  EXPECT_EQ(tnc.counters().bad_frames(), 0u);
  // The memo keeps the bare command, while the status bar shows the full frame with its addresses.
  EXPECT_EQ(f.Memo_TX->Line(f.Memo_TX->Count() - 1), "!C50!");
  EXPECT_EQ(f.StatusBar->Text(LienKiss::kPanneauEmission), vcl::ansi(u8"KISS émis: F4XYZ-7>APZ123,WIDE1-1:!C50!"));
}

TEST_F(KissUplinkTest, WithoutAUsableCallsignACommandIsRefusedAndNothingIsWritten) {
  struct Case {
    std::string keys;
    const char8_t* panel;
  };
  const Case cases[] = {
      {"", u8"commande refusée: [link] callsign: indicatif de l'opérateur absent, nécessaire pour émettre en KISS"},
      {"callsign=f4xyz\n", u8"commande refusée: [link] callsign: « f4xyz » n'est pas un indicatif"},
      {"callsign=F4XYZ\nuplink_path=WIDE1-1,,\n", u8"commande refusée: [link] uplink_path: "},
  };
  // The port opens and the buttons unlock even with a bad callsign or path; the refusal comes only
  // at the command.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    writes.clear();
    beeps = 0;
    settings(c.keys);
    TForm1& f = window_with_writes();
    unlock();
    // Taken after unlock, so rows added up to then do not count.
    const int memo_rows = f.Memo_TX->Count();
    f.Button_ON->Click();
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(f.Memo_TX->Count(), memo_rows);
    const std::string want = vcl::ansi(c.panel);
    EXPECT_EQ(f.StatusBar->Text(LienKiss::kPanneauEmission).rfind(want, 0), 0u)
        << f.StatusBar->Text(LienKiss::kPanneauEmission);
    // The count starts before the window is made, so opening and unlocking must not beep either.
    EXPECT_EQ(beeps, 1);
  }
  // The setting is read at every command: corrected, the next one goes.
  settings("callsign=F4XYZ\n");
  // The same window is used without reopening its port. The last refused case left writes empty,
  // so the one entry comes from this click.
  window->Button_ON->Click();
  EXPECT_EQ(writes.size(), 1u);
}

// ---- KISS over TCP

TEST_F(KissLinkTest, OverTcpWithoutRs232CfgAndReconnectingInTheSameJournal) {
  // Port 0 lets the system pick a free one, which is then written into the settings.
  QTcpServer tnc;
  ASSERT_TRUE(tnc.listen(QHostAddress::LocalHost, 0));
  settings("kiss_tcp=127.0.0.1:" + std::to_string(tnc.serverPort()) + "\ncallsign=F4XYZ\n");
  TForm1& f = form();
  // Drops any start-up message, so that the check below sees only those of the opening.
  dialogs->messages.clear();
  f.Button_ouverture_port_serieClick();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(dialogs->messages.empty()) << "RS232.cfg is not read: " << dialogs->messages.front().text;
  ASSERT_TRUE(tnc.waitForNewConnection(kHangMs));
  // The socket is also a child of the server; declared after it, the pointer deletes the socket
  // first.
  std::unique_ptr<QTcpSocket> client(tnc.nextPendingConnection());
  EXPECT_EQ(f.StatusBar->Text(1), "ouvert");
  EXPECT_EQ(f.StatusBar->Text(2), "KISS TCP 127.0.0.1:" + std::to_string(tnc.serverPort()));
  const std::string one = kiss_ui("F4ABC", 0, "APRS", {}, "one");
  client->write(one.data(), qint64(one.size()));
  client->flush();
  pump(200);
  EXPECT_EQ(journal_lines(), (std::vector<std::string>{"F4ABC>APRS:one"}));

  // A command goes to the TNC as a frame.
  f.Edit1->SetText("MELQ4");
  f.Button9->Click();
  f.Button10->Click();
  f.Button_ON->Click();
  ASSERT_TRUE(client->waitForReadyRead(kHangMs));
  const QByteArray sent = client->readAll();
  std::vector<std::string> lines;
  // The temporary deframer listens to port 0 and is fed once, so the whole frame has to be in that
  // single read.
  kiss::KissDeframer(std::vector<int>{0}).feed(sent.constData(), std::size_t(sent.size()),
                                               [&](std::string_view l) { lines.emplace_back(l); });
  // The settings give only a callsign, so this line shows the default destination and an empty
  // path.
  EXPECT_EQ(lines, (std::vector<std::string>{"F4XYZ>APZVRN:!C10!"}));

  // The TNC goes away and comes back: the station connects again by itself.
  const std::string journal = f.etat.nom_fichier_TLM;
  // abort closes the connection at once, while the server goes on listening for the station to
  // return.
  client->abort();
  client.reset();
  pump(200);
  EXPECT_EQ(f.StatusBar->Text(1), vcl::ansi(u8"fermé"));
  bool again = false;
  // 40 turns of 100 ms make the 4 s of the message; the loop ends at the first pending connection.
  for (int i = 0; i < 40 && !again; ++i) {
    pump(100);
    again = tnc.hasPendingConnections();
  }
  ASSERT_TRUE(again) << "no reconnection within 4 s";
  client.reset(tnc.nextPendingConnection());
  pump(100);
  EXPECT_EQ(f.StatusBar->Text(1), "ouvert");
  const std::string two = kiss_ui("F4ABC", 0, "APRS", {}, "two");
  client->write(two.data(), qint64(two.size()));
  client->flush();
  pump(200);
  // Reconnecting must not start a new journal: the name is unchanged and the line from before the
  // loss is still in it.
  EXPECT_EQ(f.etat.nom_fichier_TLM, journal);
  EXPECT_EQ(journal_lines(), (std::vector<std::string>{"F4ABC>APRS:one", "F4ABC>APRS:two"}));
}

}  // namespace
}  // namespace vorn::testing
