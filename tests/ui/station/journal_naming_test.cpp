// The journal's name: the first free number of the day, never a name that is
// taken in any way, and a creation failure that ends the link opening before
// anything else is done.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/comport/comm_port_driver.h"
#include "text/ansi.h"
#include "text/text_file.h"
#include "platform/vcl/widgets/regional.h"
#include "station_fixture.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "Fichier de telemesure  station sol VORN\r\n";

std::string name(int n) { return Journal::name_base(vcl::DateToStr()) + "." + std::to_string(n); }

class JournalNamingTest : public StationTest {
 protected:
  TForm1& window() {
    TForm1& f = form();
    dialogs->messages.clear();  // start-up warning of the missing names file
    return f;
  }
  void click(TForm1& f) {
    f.Button_ouverture_port_serie->Click();
    dialogs->messages.clear();  // the RS232.cfg warning
  }
};

TEST_F(JournalNamingTest, NamesTakenInAnyWayAreSkippedAndKeptAsTheyAre) {
  // An ordinary file, one nobody may read, a dangling link, a directory.
  write_file(name(1), "first");
  write_file(name(2), "secret");
  ASSERT_EQ(::chmod(name(2).c_str(), 0), 0);
  ASSERT_EQ(::symlink("nowhere/target", name(3).c_str()), 0);
  fs::create_directory(name(4));
  TForm1& f = window();
  click(f);
  EXPECT_EQ(f.etat.nom_fichier_TLM, name(5));
  EXPECT_EQ(f.StatusBar->Text(3), " fichier d'enregistrement: " + name(5));
  EXPECT_EQ(read_file(name(5)), kHeader);
  EXPECT_EQ(read_file(name(1)), "first");
  ::chmod(name(2).c_str(), 0644);
  EXPECT_EQ(read_file(name(2)), "secret") << "a journal that cannot be read is not overwritten";
  EXPECT_FALSE(fs::exists("nowhere")) << "a dangling link is not followed";
  EXPECT_TRUE(fs::is_directory(name(4)));
}

TEST_F(JournalNamingTest, TheThirteenthJournalOfTheDayIsNumbered13) {
  for (int n = 1; n <= 12; ++n) write_file(name(n), kHeader);
  TForm1& f = window();
  click(f);
  EXPECT_EQ(f.etat.nom_fichier_TLM, name(13));
  EXPECT_EQ(read_file(name(13)), kHeader);
}

TEST_F(JournalNamingTest, ARestartOnTheSameDayGoesOnWithTheNextNumber) {
  click(window());
  click(*StationTest::window);
  EXPECT_EQ(StationTest::window->etat.nom_fichier_TLM, name(2));
  StationTest::window.reset();  // the program ends
  TForm1& again = window();
  EXPECT_EQ(again.etat.nom_fichier_TLM, "") << "no journal before the first opening";
  click(again);
  EXPECT_EQ(again.etat.nom_fichier_TLM, name(3));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(read_file(name(n)), kHeader) << n;
}

TEST_F(JournalNamingTest, TheBaseTakesSixCharactersOfTheShortDate) {
  EXPECT_EQ(Journal::name_base("21/12/2026"), "211220");
  EXPECT_EQ(Journal::name_base("05/01/2027"), "050120");
  const std::string today = vcl::DateToStr();
  const std::string base = Journal::name_base(today);
  ASSERT_EQ(base.size(), 6u);
  EXPECT_EQ(base, today.substr(0, 2) + today.substr(3, 2) + today.substr(6, 2));
}

// Sets a file size limit of 0 for the scope: a file can be created, nothing
// can be written into it (the write fails, no signal).
class NoRoomToWrite {
 public:
  NoRoomToWrite() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomToWrite() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(JournalNamingTest, AJournalThatCannotBeWrittenRaisesOnceAndTriesNoOtherName) {
  // In a child, so that a creation that went on trying names for ever would
  // show as a timeout here, not as a hung test.
  const std::string dir = fs::current_path().string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(10);
    NoRoomToWrite limit;
    Journal j;
    int code = 3;
    try {
      j.create("21/12/2026", "Fichier de telemesure  x", dir);
      code = 1;  // created although nothing can be written
    } catch (const vcl::EInOutError&) {
      code = 0;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the creation did not end (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(dir + "/211220.2")) << "only the first free name is tried";
}

TEST_F(JournalNamingTest, ACreationFailureEndsTheOpeningBeforeAnythingElse) {
  TForm1& f = window();
  f.OnBip = [] {};
  receive("partial");
  f.etat.nb_trames_TLM = 9;
  f.Label_heure_debut->SetCaption("before");
  const std::string panel3 = f.StatusBar->Text(3);
  {
    NoRoomToWrite limit;
    f.Button_ouverture_port_serie->Click();
  }
  ASSERT_EQ(dialogs->messages.size(), 1u) << "the error, and no RS232.cfg warning";
  EXPECT_EQ(dialogs->messages[0].type, vcl::MsgDlgType::Error);
  EXPECT_NE(dialogs->messages[0].text.find(name(1)), std::string::npos) << dialogs->messages[0].text;
  EXPECT_EQ(f.etat.nom_fichier_TLM, "");
  EXPECT_EQ(f.StatusBar->Text(3), panel3);
  EXPECT_EQ(f.Label_heure_debut->Caption(), "before");
  EXPECT_EQ(f.etat.nb_trames_TLM, 9);
  EXPECT_EQ(f.Memo_RX->Count(), 1);
  EXPECT_EQ(line->open_count(), 0);
  // Once the disk takes writes again, the next click opens normally.
  f.Button_ouverture_port_serie->Click();
  EXPECT_TRUE(line->is_open());
  EXPECT_EQ(read_file(f.etat.nom_fichier_TLM), kHeader);
}

}  // namespace
}  // namespace vorn::testing
