// The command page: the password and its hash, the locking of the buttons,
// the command texts and how they leave on the line.
#include <QJsonDocument>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTest>

#include <fstream>

#include "app/display_dump.h"
#include "app/password.h"
#include "text/ansi.h"
#include "station_fixture.h"
#include "tests/support/case_print.h"

namespace vorn::testing {
namespace {

// A u8 literal is made of char8_t, which in C++20 is a type of its own and does not turn into a
// std::string; the cast keeps the UTF-8 bytes as they are, up to the terminating zero.
std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Tests reach the window through f() and see what is sent in two ways: `line` holds the bytes
// joined together, `writes` keeps them apart write by write. Unlocking takes two steps, a right
// password and then Button10, and the helpers below follow that order.
class CommandsTest : public StationTest {
 protected:
  // The window is built at the first call and kept, so a test that wants a settings file in place
  // at start-up writes it before calling f() or a helper that uses it.
  TForm1& f() {
    if (!StationTest::window) {
      auto l = line;
      // The ports made by this factory share one line and one `writes` list, so the records carry
      // on if the window asks for another port.
      window = std::make_unique<TForm1>([l, this] { return std::make_unique<comport::RecordingBytePort>(l, writes); });
      dialogs->messages.clear();  // start-up warning of the missing names file
    }
    return *StationTest::window;
  }
  // A failed ASSERT returns from this helper only; the calling test goes on with the port closed.
  void open_link() {
    f().Button_ouverture_port_serie->Click();
    dialogs->messages.clear();  // the RS232.cfg warning
    ASSERT_TRUE(line->is_open());
  }
  // Types `text` into the password field as the operator does, then presses OK.
  void enter_password(const QString& text) {
    QLineEdit* edit = f().Edit1->edit();
    edit->setFocus();
    for (QChar ch : text) {
      // QTest::keyClick works from an ASCII character, so other letters are sent as text without a
      // key code. In "MÉLQ4" the É is U+00C9, 201, and takes the second branch; the other four
      // characters take the first.
      if (ch.unicode() < 128)
        QTest::keyClick(edit, ch.toLatin1());
      else  // what a keyboard layout with that letter types
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    f().Button9->Click();
  }
  // Button10 sends CONV, so unlocking leaves a row in Memo_TX and, with the port open, two entries
  // in `writes`. Tests either clear these or count them in what they expect.
  void unlock() {
    enter_password(QStringLiteral("MELQ4"));
    f().Button10->Click();
  }
  // Button10 is left out on purpose: the password opens it directly, whereas these buttons open
  // only once it has been clicked.
  std::vector<vcl::TButton*> command_buttons() {
    TForm1& w = f();
    std::vector<vcl::TButton*> b{w.Button_envoie_servo1, w.Button_envoie_servo2, w.Button_ON, w.Button_OFF};
    b.insert(b.end(), w.Button_port.begin(), w.Button_port.end());
    return b;
  }
  // One entry for each write on the port, so a command shows as its text and then "\r", a split
  // that line->written() cannot show.
  std::vector<std::string> writes;
};

struct PasswordCase {
  // Also becomes the end of the test's name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* name;
  const char8_t* typed;
  bool accepted;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PasswordCase; without it a failing case would be shown as raw bytes.
void PrintTo(const PasswordCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("typed", c.typed)("accepted", c.accepted);
}


class PasswordTest : public CommandsTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordTest, TheShippedPasswordOnlyAsItIsWritten) {
  const PasswordCase& c = GetParam();
  enter_password(QString::fromUtf8(reinterpret_cast<const char*>(c.typed)));
  EXPECT_EQ(f().Label8->Caption(), c.accepted ? "Mot de passe OK" : "recommencer");
  EXPECT_EQ(f().Button10->Enabled(), c.accepted);
  EXPECT_EQ(f().Edit1->edit()->text(), QString()) << "the field is emptied either way";
  // Even after the right password these stay locked, because Button10 has not been clicked yet.
  for (vcl::TButton* b : command_buttons()) EXPECT_FALSE(b->Enabled()) << b->Name();
}

// Each refused entry stands for one way of being too lenient: ignoring case, trimming blanks,
// comparing only a prefix in either direction, accepting nothing, or dropping an accent.
INSTANTIATE_TEST_SUITE_P(Typed, PasswordTest,
                         ::testing::Values(PasswordCase{"Right", u8"MELQ4", true},
                                           PasswordCase{"LowerCase", u8"melq4", false},
                                           PasswordCase{"OneLetterInAnotherCase", u8"MELq4", false},
                                           PasswordCase{"TrailingBlank", u8"MELQ4 ", false},
                                           PasswordCase{"Prefix", u8"MELQ", false},
                                           PasswordCase{"Longer", u8"MELQ45", false},
                                           PasswordCase{"Empty", u8"", false},
                                           PasswordCase{"Accented", u8"MÉLQ4", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, EveryTypedCharacterShowsAsADash) {
  QLineEdit* edit = f().Edit1->edit();
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  // Qt may leave the style unapplied until a widget is first shown; polishing applies it now, so
  // that the hint read next is the one the operator's field uses.
  edit->ensurePolished();
  EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), int('-'));
  QTest::keyClicks(edit, QStringLiteral("MELQ4"));
  // displayText() gives what is drawn, five dashes for five characters, where text() would give
  // back the typed password.
  EXPECT_EQ(edit->displayText(), QStringLiteral("-----"));
}

TEST_F(CommandsTest, ButtonsUnlockStepByStepAndStayUnlocked) {
  open_link();
  TForm1& w = f();
  EXPECT_FALSE(w.Button10->Enabled());
  for (vcl::TButton* b : command_buttons()) EXPECT_FALSE(b->Enabled());
  EXPECT_TRUE(w.Edit1->Enabled());
  EXPECT_TRUE(w.Button9->Enabled());
  EXPECT_TRUE(w.SpinEdit_servo1->Enabled());
  EXPECT_TRUE(w.SpinEdit_servo2->Enabled());
  w.Button10->Click();  // locked: nothing is sent
  EXPECT_TRUE(writes.empty());

  enter_password(QStringLiteral("MELQ4"));
  ASSERT_TRUE(w.Button10->Enabled());
  w.Button10->Click();
  for (vcl::TButton* b : command_buttons()) EXPECT_TRUE(b->Enabled()) << b->Name();
  // The earlier click on the locked button added nothing, so these two writes come from the one
  // click just made.
  EXPECT_EQ(writes, (std::vector<std::string>{"CONV", "\r"}));

  // A wrong password locks only the converse command again.
  enter_password(QStringLiteral("wrong"));
  EXPECT_EQ(w.Label8->Caption(), "recommencer");
  EXPECT_FALSE(w.Button10->Enabled());
  for (vcl::TButton* b : command_buttons()) EXPECT_TRUE(b->Enabled()) << b->Name();
  enter_password(QStringLiteral("MELQ4"));
  w.Button10->Click();
  w.Button10->Click();
  // One CONV comes from the first unlocking and two from the clicks just above: Button10 stays
  // enabled after its own click and can be sent again.
  EXPECT_EQ(line->written(), "CONV\rCONV\rCONV\r");
  EXPECT_EQ(w.Memo_TX->Lines(), (std::vector<std::string>{"CONV", "CONV", "CONV"}));
}

TEST_F(CommandsTest, EachCommandLeavesAsItsTextThenACarriageReturn) {
  open_link();
  unlock();
  // Both records are emptied because unlock() has just put CONV in them.
  writes.clear();
  line->take_written();
  TForm1& w = f();
  // A servo text is the servo's digit and a three-digit value: "!S2090!" is servo 2 at 90, the
  // value the spin edit starts with. For Button_port[i] the first digit is 2 + i/2 and the second
  // is 1 for even i, 0 for odd: i = 5 gives "!C40!". Button_ON and Button_OFF run the other way
  // round, 0 for ON and 1 for OFF.
  struct {
    vcl::TButton* button;
    const char* text;
  } cases[] = {{w.Button_envoie_servo1, "!S1100!"}, {w.Button_envoie_servo2, "!S2090!"},
               {w.Button_ON, "!C10!"},           {w.Button_OFF, "!C11!"},
               {w.Button_port[0], "!C21!"},      {w.Button_port[1], "!C20!"},
               {w.Button_port[2], "!C31!"},      {w.Button_port[3], "!C30!"},
               {w.Button_port[4], "!C41!"},      {w.Button_port[5], "!C40!"},
               {w.Button_port[6], "!C51!"},      {w.Button_port[7], "!C50!"}};
  // The memo is not emptied with the other records, so it still starts with the row left by
  // unlock(); its rows carry no carriage return.
  std::vector<std::string> rows{"CONV"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button->Name());
    writes.clear();
    c.button->Click();
    EXPECT_EQ(writes, (std::vector<std::string>{c.text, "\r"})) << "the text and its CR are two writes";
    EXPECT_EQ(line->take_written(), std::string(c.text) + "\r");
    rows.push_back(c.text);
  }
  EXPECT_EQ(w.Memo_TX->Lines(), rows);
}

TEST_F(CommandsTest, ServoValuesAreWrittenWithThreeDigits) {
  open_link();
  unlock();
  TForm1& w = f();
  // Values under 100 need the leading zero, as 85 becomes "085". The last two rows go past a
  // bound: 10 is raised to 40 for servo 1, and 200 is lowered to 105 for servo 2.
  struct {
    vcl::TSpinEdit* spin;
    vcl::TButton* button;
    int value;
    const char* text;
  } cases[] = {{w.SpinEdit_servo1, w.Button_envoie_servo1, 85, "!S1085!"},
               {w.SpinEdit_servo1, w.Button_envoie_servo1, 40, "!S1040!"},
               {w.SpinEdit_servo1, w.Button_envoie_servo1, 99, "!S1099!"},
               {w.SpinEdit_servo1, w.Button_envoie_servo1, 140, "!S1140!"},
               {w.SpinEdit_servo2, w.Button_envoie_servo2, 38, "!S2038!"},
               {w.SpinEdit_servo2, w.Button_envoie_servo2, 105, "!S2105!"},
               // The spin edits keep their bounds.
               {w.SpinEdit_servo1, w.Button_envoie_servo1, 10, "!S1040!"},
               {w.SpinEdit_servo2, w.Button_envoie_servo2, 200, "!S2105!"}};
  for (const auto& c : cases) {
    // written() leaves the bytes in place, so the line is drained here to keep the previous
    // command, or the CONV, out of this comparison.
    line->take_written();
    c.spin->SetValue(c.value);
    c.button->Click();
    EXPECT_EQ(line->written(), std::string(c.text) + "\r") << c.value;
    EXPECT_EQ(w.Memo_TX->Lines().back(), c.text);
  }
}

TEST_F(CommandsTest, ASpinTextThatIsNotANumberCountsAsTheLowerBound) {
  open_link();
  unlock();
  TForm1& w = f();
  // Writing to the inner line edit leaves raw text there, as an operator would before clicking,
  // which SetValue with its int could not do.
  QLineEdit* text = w.SpinEdit_servo2->spin()->findChild<QLineEdit*>();
  ASSERT_NE(text, nullptr);
  // Text without a number gives the lower bound, 38, while a number out of range goes to the
  // nearer bound: 12 gives 38 and 150 gives 105. 77 lies within and is sent as it is.
  struct {
    const char* typed;
    const char* sent;
  } cases[] = {{"", "!S2038!"}, {"abc", "!S2038!"}, {"12", "!S2038!"}, {"150", "!S2105!"}, {"77", "!S2077!"}};
  for (const auto& c : cases) {
    line->take_written();
    text->setText(QString::fromLatin1(c.typed));
    w.Button_envoie_servo2->Click();
    EXPECT_EQ(line->written(), std::string(c.sent) + "\r") << c.typed;
  }
}

TEST_F(CommandsTest, WithThePortClosedCommandsAreEchoedOnly) {
  unlock();  // no link opened
  TForm1& w = f();
  w.Button_envoie_servo1->Click();
  w.Button_port[6]->Click();
  // The unlocking does not depend on the link: CONV is echoed and the buttons open although
  // nothing can leave.
  EXPECT_EQ(w.Memo_TX->Lines(), (std::vector<std::string>{"CONV", "!S1100!", "!C51!"}));
  EXPECT_TRUE(writes.empty());
  EXPECT_TRUE(line->written().empty());
  EXPECT_TRUE(dialogs->messages.empty());
  // Nothing else resets the page: a replay and a new connection leave the memo.
  dialogs->file_answers.push_back({false, ""});
  w.Button_start->Click();
  open_link();
  // Still the same three rows: opening the link neither clears the memo nor sends the echoed
  // commands late.
  EXPECT_EQ(w.Memo_TX->Count(), 3);
  EXPECT_TRUE(w.Button_ON->Enabled());
}

TEST_F(CommandsTest, TheSettingsFileHashReplacesTheShippedOne) {
  const std::string hash = hash_password("autre mot");
  // The key counts both above the first group and inside [General]. The window from the first pass
  // serves the second, so the new file has to be taken up without a restart.
  for (const std::string& ini : {"mot_de_passe_commandes=\"" + hash + "\"\n[ports]\nCOM1=/dev/null\n",
                                 "[ports]\nCOM2=/dev/null\n[General]\nmot_de_passe_commandes=\"" + hash + "\"\n"}) {
    SCOPED_TRACE(ini);
    write_file("vorn-station.ini", ini);
    const PasswordSetting setting = read_password_setting();
    EXPECT_EQ(setting.state, PasswordSetting::State::configured);
    // The quotes around the value in the file are not part of the hash.
    EXPECT_EQ(setting.hash, hash);
    enter_password(QStringLiteral("MELQ4"));
    EXPECT_EQ(f().Label8->Caption(), "recommencer");
    enter_password(QStringLiteral("autre mot"));
    EXPECT_EQ(f().Label8->Caption(), "Mot de passe OK");
  }
}

TEST_F(CommandsTest, APasswordOutsideAsciiIsComparedAsTyped) {
  // The euro sign has no Latin-1 code, and a conversion to Latin-1 commonly puts "?" in its place.
  // The two entries below would then look alike, so they show that the comparison keeps the
  // characters apart.
  write_file("vorn-station.ini", "mot_de_passe_commandes=\"" + hash_password(u8s(u8"Mél€4")) + "\"\n");
  enter_password(QString::fromUtf8(u8s(u8"Mél?4").c_str()));
  EXPECT_EQ(f().Label8->Caption(), "recommencer");
  enter_password(QString::fromUtf8(u8s(u8"Mél€4").c_str()));
  EXPECT_EQ(f().Label8->Caption(), "Mot de passe OK");
}

TEST_F(CommandsTest, ThePasswordIsNeverKeptInClear) {
  const std::string shipped = read_password_setting().hash;
  EXPECT_TRUE(verify_password(shipped, "MELQ4")) << "the shipped hash is the shipped password's";
  EXPECT_EQ(shipped.rfind("$argon2id$", 0), 0u);
  // Two hashes of one password differ: they are salted.
  EXPECT_NE(hash_password("MELQ4"), hash_password("MELQ4"));
  EXPECT_FALSE(verify_password("", "MELQ4"));
  EXPECT_FALSE(verify_password("MELQ4", "MELQ4")) << "a clear text in the settings is not a hash";

  open_link();
  unlock();
  f().Button_envoie_servo1->Click();
  // The password is left in the field on purpose, so that the dump is taken at the moment when it
  // could pick it up.
  QTest::keyClicks(f().Edit1->edit(), QStringLiteral("MELQ4"));  // typed again, not confirmed
  const QByteArray dump = QJsonDocument(display_dump(f())).toJson();
  f().Edit1->SetText("");
  EXPECT_FALSE(dump.contains("MELQ4"));
  for (const auto& row : f().Memo_TX->Lines()) EXPECT_EQ(row.find("MELQ4"), std::string::npos);
  // Looks through what is on disk as well: the settings file and the telemetry file named by the
  // window's state.
  for (const char* file : {"vorn-station.ini", f().etat.nom_fichier_TLM.c_str()}) {
    EXPECT_EQ(read_file(file).find("MELQ4"), std::string::npos) << file;
  }
}

TEST_F(CommandsTest, EnterInThePasswordFieldDoesWhatOkDoes) {
  TForm1& w = f();
  QLineEdit* edit = w.Edit1->edit();
  // Qt tells the main Return key from the keypad's Enter, so a handler for one alone would miss
  // the other.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(int(key));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("wrong"));
    QTest::keyClick(edit, key);
    EXPECT_EQ(w.Label8->Caption(), "recommencer");
    EXPECT_EQ(edit->text(), QString());
    QTest::keyClicks(edit, QStringLiteral("MELQ4"));
    QTest::keyClick(edit, key);
    EXPECT_EQ(w.Label8->Caption(), "Mot de passe OK");
    EXPECT_TRUE(w.Button10->Enabled());
    EXPECT_EQ(edit->text(), QString());
    // Locks the button again by hand, so that the second key starts from the same state as the
    // first.
    w.Button10->SetEnabled(false);
  }
}

TEST_F(CommandsTest, ASettingsFileWithoutTheKeyKeepsTheShippedPassword) {
  // An unreadable line matters only when it names the key: the comment line in the second text
  // leaves the shipped password in force, and without any message.
  for (const char* ini : {"[ports]\nCOM1=/dev/null\n[General]\nautre=1\n",
                          "# a line the file format does not read\n[ports]\nCOM1=/dev/null\n", ""}) {
    SCOPED_TRACE(ini);
    write_file("vorn-station.ini", ini);
    EXPECT_EQ(read_password_setting().state, PasswordSetting::State::shipped);
    enter_password(QStringLiteral("MELQ4"));
    EXPECT_EQ(f().Label8->Caption(), "Mot de passe OK");
    EXPECT_TRUE(dialogs->messages.empty());
  }
}

// A setting that is there but cannot be used keeps the gate closed, whatever
// is typed, and says so, naming the setting and the file; it never falls back
// to the shipped password.
struct BrokenSetting {
  const char* name;
  // May hold two lines: OversizedInGeneral puts its group header before the key.
  std::string line;  // the settings file's first line
  PasswordSetting::State state;
  std::string reason;  // a piece of the operator's message
};
void PrintTo(const BrokenSetting& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("line", c.line)("state", c.state)("reason", c.reason);
}


// The memory is counted in KiB: 1048576 = 1024 x 1024 KiB, or 1 GiB. Salt and digest belong to the
// shipped password at m=65536,t=2, so putting that cost back in the header gives a hash that
// verifies.
std::string oversized_hash() {
  // A hash of the shipped password whose header asks for 1 GiB and four
  // passes: checked in full it would take seconds and a gibibyte.
  return "$argon2id$v=19$m=1048576,t=4,p=1$nB/W8egM5LU4eWc7V08b8A$ijXJZOgj5FugQwjQGUnzKZ7+dpZtjL60gf6qHaPwUr8";
}

class BrokenSettingTest : public CommandsTest, public ::testing::WithParamInterface<BrokenSetting> {};

TEST_P(BrokenSettingTest, KeepsTheGateClosedAndSaysWhy) {
  const BrokenSetting& c = GetParam();
  write_file("vorn-station.ini", c.line + "\n[ports]\nCOM1=/dev/null\n");
  const PasswordSetting setting = read_password_setting();
  EXPECT_EQ(setting.state, c.state);
  // The state alone carries the failure; the unusable value is not handed on to callers.
  EXPECT_TRUE(setting.hash.empty());
  TForm1& w = f();
  for (const char* typed : {"MELQ4", "", "autre"}) {
    SCOPED_TRACE(typed);
    dialogs->messages.clear();
    // Sampled before each entry, so an unchanged count shows that this very OK did no hashing.
    const std::uint64_t computed = password_hash_computations();
    enter_password(QString::fromLatin1(typed));
    EXPECT_EQ(password_hash_computations(), computed) << "nothing is hashed for a setting that cannot be used";
    EXPECT_FALSE(w.Button10->Enabled());
    EXPECT_EQ(w.Edit1->edit()->text(), QString());
    EXPECT_EQ(w.Label8->Caption(), vcl::ansi(u8"réglage du mot de passe invalide"));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    // The dialog's text is Latin-1 while the expected pieces are UTF-8; without the conversion,
    // accented ones such as "tronqué" would not be found.
    const std::string text = vcl::latin1_to_utf8(dialogs->messages[0].text);
    EXPECT_EQ(dialogs->messages[0].type, vcl::MsgDlgType::Warning);
    EXPECT_NE(text.find("mot_de_passe_commandes"), std::string::npos) << text;
    EXPECT_NE(text.find(setting.file), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_NE(text.find(u8s(u8"verrouillées")), std::string::npos) << text;
    // The value starts after the first '=', which is the key's own even when [General] comes
    // before it; later ones, as in "v=19", stay in the value. Surrounding quotes are then taken
    // off.
    std::string value = c.line.substr(c.line.find('=') + 1);
    if (!value.empty() && value.front() == '"') value = value.substr(1, value.size() - 2);
    // An empty value is found in any string and a single blank in any sentence, so the check would
    // fail for no reason on those cases. MELQ4, with five characters, is just long enough to be
    // checked.
    if (value.size() >= 5) {
      EXPECT_EQ(text.find(value), std::string::npos) << "the value is not shown";
    }
    // The check on the whole value would miss a message quoting part of it. Some parts are wanted,
    // such as "m=1048576" in the reason, but the salt is not.
    EXPECT_EQ(text.find("nB/W8egM5LU4"), std::string::npos) << "the salt is not shown";
  }
  // The file corrected, the next OK takes it.
  write_file("vorn-station.ini", "mot_de_passe_commandes=\"" + hash_password("neuf") + "\"\n");
  // Drops the warning left by the last refused entry, so that the final check sees only what the
  // corrected setting produces.
  dialogs->messages.clear();
  enter_password(QStringLiteral("neuf"));
  EXPECT_EQ(w.Label8->Caption(), "Mot de passe OK");
  EXPECT_TRUE(w.Button10->Enabled());
  EXPECT_TRUE(dialogs->messages.empty());
}

// A quoted blank counts as a value, hence unreadable_hash and not empty. Truncated is the shipped
// hash without the last two characters of its digest. The two oversized cases look for different
// pieces of the message, one the memory asked for, the other the reason.
INSTANTIATE_TEST_SUITE_P(
    Settings, BrokenSettingTest,
    ::testing::Values(
        BrokenSetting{"Empty", "mot_de_passe_commandes=", PasswordSetting::State::empty, "est vide"},
        BrokenSetting{"EmptyQuoted", "mot_de_passe_commandes=\"\"", PasswordSetting::State::empty, "est vide"},
        BrokenSetting{"Blank", "mot_de_passe_commandes=\" \"", PasswordSetting::State::unreadable_hash,
                      "illisible"},
        BrokenSetting{"ClearPassword", "mot_de_passe_commandes=MELQ4", PasswordSetting::State::unreadable_hash,
                      "pas un hash"},
        BrokenSetting{"Garbage", "mot_de_passe_commandes=\"$argon2id$v=19$n'importe quoi\"",
                      PasswordSetting::State::unreadable_hash, "m, t, p"},
        BrokenSetting{"Truncated",
                      "mot_de_passe_commandes=\"$argon2id$v=19$m=65536,t=2,p=1$nB/W8egM5LU4eWc7V08b8A$ijXJZOgj5F"
                      "ugQwjQGUnzKZ7+dpZtjL60gf6qHaPwU\"",
                      PasswordSetting::State::unreadable_hash, u8s(u8"tronqué")},
        BrokenSetting{"Oversized", "mot_de_passe_commandes=\"" + oversized_hash() + "\"",
                      PasswordSetting::State::unreadable_hash, "m=1048576"},
        BrokenSetting{"OversizedInGeneral", "[General]\nmot_de_passe_commandes=\"" + oversized_hash() + "\"",
                      PasswordSetting::State::unreadable_hash, "trop de calcul"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, ASettingsFileThatCannotBeReadKeepsTheGateClosed) {
  // Shared by the three blocks below, which differ only in what stands in the settings file's
  // place. The setting is read afresh on each call, and a failed ASSERT leaves the lambda but not
  // the test.
  const auto expect_closed = [&] {
    EXPECT_EQ(read_password_setting().state, PasswordSetting::State::unreadable_file);
    dialogs->messages.clear();
    enter_password(QStringLiteral("MELQ4"));
    EXPECT_FALSE(f().Button10->Enabled());
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const std::string text = vcl::latin1_to_utf8(dialogs->messages[0].text);
    EXPECT_NE(text.find(read_password_setting().file), std::string::npos) << text;
    EXPECT_NE(text.find("mot_de_passe_commandes"), std::string::npos) << text;
    EXPECT_NE(text.find(u8s(u8"ne peut pas être lu")), std::string::npos) << text;
  };
  {
    SCOPED_TRACE("a line naming the key that does not read");
    // The '=' is missing, so no value can be read; as the line names the key, it must not pass for
    // a file that has no such setting.
    write_file("vorn-station.ini",
               "mot_de_passe_commandes \"" + hash_password("autre") + "\"\n[ports]\nCOM1=/dev/null\n");
    expect_closed();
  }
  {
    SCOPED_TRACE("the key in a group, where it is not the setting");
    // The line itself is well formed, but in [ports] it is not the setting. It is refused rather
    // than ignored, since ignoring it would bring the shipped password back into force.
    write_file("vorn-station.ini",
               "[ports]\nCOM1=/dev/null\nmot_de_passe_commandes=\"" + hash_password("autre") + "\"\n");
    expect_closed();
  }
  {
    SCOPED_TRACE("a directory in the file's place: it exists, and nothing can be read from it");
    // The file written by the block above has to go first, as a directory cannot be made under a
    // name already taken.
    ASSERT_TRUE(QFile::remove(dir->filePath(QStringLiteral("vorn-station.ini"))));
    ASSERT_TRUE(QDir(dir->path()).mkdir(QStringLiteral("vorn-station.ini")));
    expect_closed();
  }
}

TEST_F(CommandsTest, AnOversizedHashIsRefusedWithoutHashing) {
  const std::uint64_t computed = password_hash_computations();
  EXPECT_EQ(check_password(oversized_hash(), "MELQ4"), PasswordCheck::unreadable);
  EXPECT_EQ(password_hash_computations(), computed) << "the header is refused before any hashing";
  // Within the limits the same salt and digest are checked, and are the
  // shipped password's at the shipped cost only.
  std::string shipped_cost = oversized_hash();
  // 13 is the length of "m=1048576,t=4", so the cost alone is replaced and ",p=1", the salt and
  // the digest stay. A change to the header in oversized_hash() has to be followed here.
  shipped_cost.replace(shipped_cost.find("m=1048576,t=4"), 13, "m=65536,t=2");
  EXPECT_EQ(check_password(shipped_cost, "MELQ4"), PasswordCheck::accepted);
  // One more than at the start: the refused header added nothing and the accepted check added one.
  EXPECT_EQ(password_hash_computations(), computed + 1) << "a readable hash is checked, and counted";
  // A wrong password against a usable hash gives `refused`, kept apart from `unreadable`, which
  // speaks of the hash and not of what was typed.
  EXPECT_EQ(check_password(shipped_cost, "melq4"), PasswordCheck::refused);
}

}  // namespace
}  // namespace vorn::testing
