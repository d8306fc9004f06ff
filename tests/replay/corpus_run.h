#pragma once
// Runs the real programs over one journal of the replay corpus: the station
// replays it and dumps its displays, vorn-decode decodes it to CSV. Each run
// has a fresh working folder of its own holding only a copy of the journal
// and of the corpus's Equation.txt, with the locale, the time zone and the
// settings file pinned, so that the outputs do not depend on the machine.
#include <QByteArray>
#include <string>
#include <vector>

namespace vorn::replay_corpus {

// The folder of the corpus in the source tree.
std::string corpus_dir();

// The journals of a corpus folder: the files whose name ends in a dot and a
// number ("gga_edges.1"), in name order.
std::vector<std::string> journals(const std::string& dir);

// The names of the recorded outputs of a journal.
std::string dump_name(const std::string& journal);  // NAME.1.dump.json
std::string csv_name(const std::string& journal);   // NAME.1.csv
std::string events_name(const std::string& journal);  // NAME.1.events.jsonl
// Every recorded output of a journal, and whether a file name is one (of
// some journal).
std::vector<std::string> output_names(const std::string& journal);
bool is_output_name(const std::string& name);

// vorn-decode runs twice on each journal: with one job (the station core
// line after line) and with eight jobs in chunks of kChunkBytes (the threads'
// path, many chunks even on a small journal); the outputs of both are
// compared with the one recording.
inline constexpr const char* kChunkBytes = "200";

struct Outputs {
  std::string dump;         // the display dump, normalised (see normalise_dump)
  std::string csv;          // vorn-decode's standard output, as it is, one job
  std::string csv_jobs;     // the same with eight jobs
  std::string events;       // vorn-decode --events, one job
  std::string events_jobs;  // the same with eight jobs
};

// Replays and decodes `journal`, a file of `dir`. Throws std::runtime_error,
// with what the program printed, when a program does not start, fails or
// writes no dump.
Outputs run_journal(const std::string& dir, const std::string& journal);

// The dump with what depends on the run left out: today's date in
// Label_date becomes "<date du jour>", and the working folder, wherever it
// stands in a text (the replayed file's full name in status panel 3), becomes
// "<dossier>". Written back in the dump's own layout, so that an unchanged
// dump differs from the station's file only there. A text that is not a JSON
// object is given back unchanged.
std::string normalise_dump(const QByteArray& json, const std::vector<std::string>& working_dir_names);

std::string read_file(const std::string& path);  // throws std::runtime_error
void write_file(const std::string& path, const std::string& data);

}  // namespace vorn::replay_corpus
