// The golden replay corpus: every journal of tests/replay, replayed by the
// real station and decoded by the real vorn-decode, gives exactly the outputs
// recorded beside it. Any change of a label, a point, a counter or a decoded
// value fails here, naming the journal and the first place that moved; a
// change that is meant is recorded with scripts/regenerate-replay-corpus and
// reviewed as a diff.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "tests/replay/corpus_compare.h"
#include "tests/replay/corpus_run.h"

namespace {

namespace fs = std::filesystem;
using namespace vorn::replay_corpus;

std::string recorded(const std::string& name) {
  const fs::path path = fs::path(corpus_dir()) / name;
  if (!fs::exists(path)) return {};
  return read_file(path.string());
}

TEST(ReplayCorpus, EveryJournalGivesItsRecordedDisplaysAndDecoding) {
  const std::vector<std::string> names = journals(corpus_dir());
  ASSERT_FALSE(names.empty()) << "no journal in " << corpus_dir();
  for (const std::string& journal : names) {
    SCOPED_TRACE("journal " + journal);
    for (const std::string& f : output_names(journal))
      EXPECT_TRUE(fs::exists(fs::path(corpus_dir()) / f))
          << f << " is missing: record it with scripts/regenerate-replay-corpus";
    Outputs now;
    try {
      now = run_journal(corpus_dir(), journal);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    const std::string dump = first_difference(dump_name(journal), recorded(dump_name(journal)), now.dump, Layout::Json);
    EXPECT_TRUE(dump.empty()) << dump;
    const std::string csv = recorded(csv_name(journal));
    const std::string events = recorded(events_name(journal));
    const std::string jobs = " (eight jobs, chunks of " + std::string(kChunkBytes) + " bytes)";
    for (const std::string& d :
         {first_difference(csv_name(journal), csv, now.csv, Layout::Csv),
          first_difference(csv_name(journal) + jobs, csv, now.csv_jobs, Layout::Csv),
          first_difference(events_name(journal), events, now.events, Layout::Lines),
          first_difference(events_name(journal) + jobs, events, now.events_jobs, Layout::Lines)})
      EXPECT_TRUE(d.empty()) << d;
  }
}

// A recorded output whose journal was renamed or removed would never be
// checked again; it has to go with its journal.
TEST(ReplayCorpus, EveryRecordedOutputHasItsJournal) {
  std::set<std::string> expected_files;
  for (const std::string& journal : journals(corpus_dir())) {
    for (const std::string& f : output_names(journal)) expected_files.insert(f);
  }
  for (const fs::directory_entry& e : fs::directory_iterator(corpus_dir())) {
    const std::string name = e.path().filename().string();
    if (is_output_name(name)) {
      EXPECT_TRUE(expected_files.count(name)) << name << " has no journal beside it";
    }
  }
}

// The normalisation takes out what a run cannot reproduce, and nothing else.
TEST(ReplayCorpus, NormalisationTakesOutTheDateAndTheWorkingFolderOnly) {
  const QByteArray dump =
      "{\"labels\": {\"Label_date\": \"Nous sommes le: 22/12/2026\", \"Label1\": \"nb ligne Memo RX:3\"},"
      " \"status\": [\"rejoue fichier :/tmp/w-1/a.1\", \"/tmp/w-1\"], \"memos\": {\"Memo_RX\": [\"/tmp/w-12\"]}}";
  const std::string n = normalise_dump(dump, {"/tmp/w-1"});
  EXPECT_NE(n.find("\"Label_date\": \"Nous sommes le: <date du jour>\""), std::string::npos) << n;
  EXPECT_NE(n.find("\"Label1\": \"nb ligne Memo RX:3\""), std::string::npos) << n;
  EXPECT_NE(n.find("\"rejoue fichier :<dossier>/a.1\""), std::string::npos) << n;
  EXPECT_NE(n.find("\"<dossier>2\""), std::string::npos) << n;
  // A date label that is not the station's own is left as it is, to show.
  EXPECT_NE(normalise_dump("{\"labels\": {\"Label_date\": \"22/12/2026\"}}", {}).find("22/12/2026"), std::string::npos);
  EXPECT_EQ(normalise_dump("pas du JSON", {}), "pas du JSON");
}

}  // namespace
