#pragma once
// The journal of a serial connection: a text file in the working directory
// holding a header line and one record per received line ("hh:mm:ss line"),
// every line ended by CR LF. The file is opened, appended and closed for each
// record, so that everything received so far is on disk at any moment.
//
// Records go only into the file the journal created: it is opened without
// following a symbolic link and recognised by its device and inode. When the
// file has disappeared (deleted, moved away) it is created again under its
// name with its header; when something else stands under its name (a link,
// a directory, another file) the journal goes on in the day's next free
// journal, and never writes into or truncates what took its place.
//
// A record that cannot be written never stops the receive path: it waits in
// memory, in order and with the time stamp of its reception, up to a bound;
// every later append (or flush) tries again, the waiting records first, so
// the journal resumes by itself when the file can be written again. Only the
// lines past the bound are lost, and counted.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vorn {

class Journal {
 public:
  enum class Outcome {
    Written,         // the record is on disk
    Resumed,         // the record is on disk, after one or more failures
    FailureStarted,  // the record could not be written, the first since the last success
    StillFailing,    // the record could not be written, again
    NoJournal,       // no journal is open (no connection yet)
    Moved,           // the record is on disk, in a file created again or in the next journal (see name())
  };

  // The record bytes (CR LF included) a journal keeps in memory while its
  // file cannot be written; a line past it is lost.
  static constexpr std::size_t kWaitingLimitBytes = std::size_t{64} << 20;

  Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  // Tries once more to write what waits in memory.
  ~Journal();

  // The base of a day's journal names: the characters at positions 1, 2, 4,
  // 5, 7 and 8 of the short date text (21/12/2026 gives 211220). A shorter
  // text, or one where those characters hold a '/', '\\' or ':', gives
  // the last six digits of the text instead (2026/12/21 gives 261221).
  static std::string name_base(std::string_view short_date);

  // Creates the first free journal "base.n" (n = 1, 2, ...) of `directory`
  // ("" for the working directory) with its header line, never truncating an
  // existing file: a name is free only when no file of that name exists, and
  // the file is created create-only, so a file that appears meanwhile makes it
  // take the next number. Raises vcl::EInOutError when the file cannot be
  // created. Returns the name (without the directory). Records of the
  // previous journal that still wait in memory keep waiting for that journal.
  std::string create(std::string_view short_date, std::string_view header, const std::string& directory = {});
  // The same for a journal of one given name (a companion of a journal, such
  // as "221220.1.merged"): raises when a file of that name exists. It has no
  // next journal: while something else stands under its name, its records
  // wait in memory (up to the bound) and never go into what stands there.
  std::string create_named(const std::string& name, std::string_view header, const std::string& directory = {});

  // Appends the record "time line" and says how it went; never raises.
  Outcome append(std::string_view time_of_day, std::string_view line);
  // Writes the records waiting in memory, if any (Written when nothing
  // waits and nothing fails); never raises.
  Outcome flush();

  const std::string& name() const { return name_; }
  bool failing() const { return failing_; }
  // Lines received and not yet on disk, and their record bytes (those of an
  // earlier journal of this station included).
  long waiting_lines() const;
  std::size_t waiting_bytes() const;
  long lost_lines() const { return lost_; }  // past the bound, since the connection began
  const std::string& last_error() const { return last_error_; }
  // The current file was created again under its name after it disappeared.
  bool recreated() const { return recreated_; }
  // The journal left because something else took its place ("" when none).
  const std::string& replaced_name() const { return replaced_name_; }

  // The bound of the records kept in memory (tests use a small one).
  void set_waiting_limit(std::size_t bytes) { waiting_limit_ = bytes; }

 private:
  std::string path_of(const std::string& name) const { return directory_.empty() ? name : directory_ + "/" + name; }
  std::string path() const { return path_of(name_); }
  std::string create_as(std::string base, std::string fixed_name, std::string_view header,
                        const std::string& directory);
  int create_file(const std::string& full, int& err);
  int open_own_file();
  int create_first_free(std::string& name, int& err);
  int start_next_journal();
  bool write_batch(int fd, std::string_view record);
  bool write_record(std::string_view record);
  void keep_waiting(std::string_view record);
  void fail(const char* what, const std::string& full, int err);
  Outcome outcome(bool written);
  void flush_earlier();
  void hand_over(Journal& to);

  std::string name_;
  std::string directory_;
  std::string header_;
  std::string base_;
  std::string fixed_name_;  // create_named's: the only name this journal takes
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool header_due_ = false;  // the current file was created again and lacks its header
  std::string record_;
  std::string waiting_;                  // records not yet on disk, one after the other
  std::vector<std::size_t> waiting_ends_;  // where each of them ends in waiting_
  std::size_t waiting_limit_ = kWaitingLimitBytes;
  bool failing_ = false;
  bool moved_now_ = false;
  bool recreated_ = false;
  std::string replaced_name_;
  long lost_ = 0;
  std::string last_error_;
  int last_code_ = 0;  // the system's error number of last_error_
  // The previous connection's journal, while some of its records wait.
  std::unique_ptr<Journal> earlier_;
};

}  // namespace vorn
