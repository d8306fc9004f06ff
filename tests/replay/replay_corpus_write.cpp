// replay-corpus-write [DIR]: records the outputs of every journal of the
// replay corpus (DIR, by default the corpus of the source tree) from the
// programs of this build, and removes recorded outputs whose journal is gone.
// Run through scripts/regenerate-replay-corpus; what it changes is a change
// of behaviour, to be reviewed with git diff before it is committed.
#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>

#include "tests/replay/corpus_run.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace vorn::replay_corpus;
  if (argc > 2 || (argc == 2 && std::string(argv[1]).starts_with("-"))) {
    std::cerr << "usage: replay-corpus-write [DIR]\n";
    return 2;
  }
  const std::string dir = argc == 2 ? argv[1] : corpus_dir();
  try {
    std::set<std::string> kept;
    for (const std::string& journal : journals(dir)) {
      const Outputs o = run_journal(dir, journal);
      // One recording for one job and eight: when they differ, that is a
      // fault to mend, not an output to record.
      if (o.csv_jobs != o.csv || o.events_jobs != o.events)
        throw std::runtime_error(journal + ": vorn-decode with eight jobs differs from one job");
      write_file((fs::path(dir) / dump_name(journal)).string(), o.dump);
      write_file((fs::path(dir) / csv_name(journal)).string(), o.csv);
      write_file((fs::path(dir) / events_name(journal)).string(), o.events);
      for (const std::string& f : output_names(journal)) kept.insert(f);
      std::cout << journal << ": " << dump_name(journal) << ", " << csv_name(journal) << ", "
                << events_name(journal) << "\n";
    }
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (is_output_name(name) && !kept.count(name)) {
        fs::remove(e.path());
        std::cout << "removed " << name << " (no journal)\n";
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "replay-corpus-write: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
