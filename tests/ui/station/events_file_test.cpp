// The events file beside a journal, under the journal's rules: created
// create-only, appended line by line, written only while it is the file it
// created; deleted, it is made again; replaced, it is left alone.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "station/events_file.h"
#include "tests/support/test_files.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

// Only the time varies between calls, so a test can tell from the text which of several events
// reached the file. The value 30 comes out as "age_s":30 for this kind.
station::FlightEvent lost(const char* time) {
  station::FlightEvent e;
  e.kind = station::EventKind::Lost;
  e.journal_time = time;
  e.source = "gga";
  e.value = 30;
  return e;
}

// Splits at '\n' only, and a last line without its newline counts as a line too, so the size alone
// doesn't prove that the final record was ended.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(read_file(path));
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class EventsFileTest : public ::testing::Test {
 protected:
  // Only the journal's path is handed over: no journal file is made here, and the events file must
  // not exist yet either.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    journal = dir.path().toStdString() + "/221220.1";
    events = journal + ".events";
    file.ouvrir(journal);
  }
  // Declared before the file object so that it is destroyed after it: the directory is removed
  // only once nothing uses it.
  QTemporaryDir dir;
  std::string journal, events;
  FichierEvenements file;
};

TEST_F(EventsFileTest, CreatedAtTheFirstEventAndAppendedOneObjectALine) {
  EXPECT_FALSE(fs::exists(events)) << "nothing before the first event";
  file.event(lost("12:00:30"));
  station::FlightEvent landing;
  landing.kind = station::EventKind::Landing;
  landing.journal_time = "13:10:02";
  landing.source = "gga";
  // 13:10:02.5 as seconds of the day: 13 * 3600 + 10 * 60 + 2.5 = 47402.5.
  landing.utc_seconds = 47402.5;
  landing.latitude = 48.853;
  landing.longitude = -2.25;
  landing.detail = "pr\xE8s du sol";  // Latin-1 text
  file.event(landing);
  const auto lines = lines_of(events);
  ASSERT_EQ(lines.size(), 2u);
  // Compared as text, which pins the order of the members and shows that the fields left unset are
  // not written.
  EXPECT_EQ(lines[0], "{\"journal_time\":\"12:00:30\",\"event\":\"lost\",\"source\":\"gga\",\"age_s\":30}");
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(lines[1])).object();
  EXPECT_EQ(o[QStringLiteral("event")].toString(), QStringLiteral("landing"));
  EXPECT_EQ(o[QStringLiteral("utc_seconds")].toDouble(), 47402.5);
  EXPECT_EQ(o[QStringLiteral("longitude")].toDouble(), -2.25);
  EXPECT_EQ(o[QStringLiteral("detail")].toString(), QString::fromUtf8("près du sol"));
  EXPECT_EQ(file.ecrits(), 2);
  EXPECT_EQ(file.erreur(), "");
}

TEST_F(EventsFileTest, AFileAlreadyThereIsLeftAsItIs) {
  // Put there after the opening but before the first event, which is when the file would be
  // created.
  write_file(events, "someone else's\n");
  file.event(lost("12:00:30"));
  file.event(lost("12:00:31"));
  EXPECT_EQ(read_file(events), "someone else's\n");
  EXPECT_TRUE(file.refuse());
  EXPECT_NE(file.erreur().find("existe"), std::string::npos) << file.erreur();
  EXPECT_EQ(file.ecrits(), 0);
}

struct Replacement {
  const char* name;
  std::function<void(const std::string& events, const std::string& other)> replace;
};

TEST_F(EventsFileTest, AReplacedFileIsNeverWritten) {
  const std::vector<Replacement> cases = {
      {"another file renamed over it",
       [](const std::string& e, const std::string& o) {
         write_file(o, "other\n");
         fs::rename(o, e);
       }},
      {"a symbolic link",
       [](const std::string& e, const std::string& o) {
         write_file(o, "other\n");
         fs::remove(e);
         fs::create_symlink(o, e);
       }},
      {"a directory",
       [](const std::string& e, const std::string& o) {
         write_file(o, "other\n");
         fs::remove(e);
         fs::create_directory(e);
       }},
  };
  for (const Replacement& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before leaves a file, a link or a directory under this name, and the first event
    // needs the name free.
    fs::remove_all(events);
    FichierEvenements f;
    f.ouvrir(journal);
    f.event(lost("12:00:30"));
    ASSERT_EQ(lines_of(events).size(), 1u);
    const std::string other = dir.path().toStdString() + "/other";
    c.replace(events, other);
    f.event(lost("12:00:31"));
    f.event(lost("12:00:32"));
    // The rename moves this file away, so the check applies to the link and directory cases. For
    // the link, the next check reads the same bytes through it.
    if (fs::exists(other)) EXPECT_EQ(read_file(other), "other\n");
    if (!fs::is_directory(events)) EXPECT_EQ(read_file(events), "other\n");
    EXPECT_TRUE(f.refuse());
    // The one line written before the replacement; the two refused events are not counted.
    EXPECT_EQ(f.ecrits(), 1);
    fs::remove_all(other);
  }
}

TEST_F(EventsFileTest, ADeletedFileIsMadeAgain) {
  file.event(lost("12:00:30"));
  fs::remove(events);
  file.event(lost("12:00:31"));
  const auto lines = lines_of(events);
  // One line, not two: the first event went with the deleted file and is not written again.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("12:00:31"), std::string::npos);
  // And that new file is its own from then on.
  file.event(lost("12:00:32"));
  EXPECT_EQ(lines_of(events).size(), 2u);
}

TEST_F(EventsFileTest, ClosedNothingIsWritten) {
  file.fermer();
  file.event(lost("12:00:30"));
  EXPECT_FALSE(fs::exists(events));
}

}  // namespace
}  // namespace vorn::testing
