#pragma once
// The journal of a serial connection: a text file in the working directory
// holding a header line and one record per received line ("hh:mm:ss line"),
// every line ended by CR LF. The file is opened, appended and closed for each
// record, so that everything received so far is on disk at any moment.
//
// A record that cannot be written never stops the receive path: the journal
// counts the lines it missed and tries again with the next line, so it
// resumes by itself when the file can be written again.
#include <string>
#include <string_view>

namespace vorn {

class Journal {
 public:
  enum class Outcome {
    Written,         // the record is on disk
    Resumed,         // the record is on disk, after one or more failures
    FailureStarted,  // the record could not be written, the first since the last success
    StillFailing,    // the record could not be written, again
    NoJournal,       // no journal is open (no connection yet)
  };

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
  // created. Returns the name (without the directory).
  std::string create(std::string_view short_date, std::string_view header, const std::string& directory = {});

  // Journals into an existing file (or none when `name` is empty).
  void open_existing(std::string name, std::string directory = {});

  // Appends the record "time line" and says how it went; never raises.
  Outcome append(std::string_view time_of_day, std::string_view line);

  const std::string& name() const { return name_; }
  bool failing() const { return failing_; }
  long missed_lines() const { return missed_; }          // since the connection began
  const std::string& last_error() const { return last_error_; }

 private:
  std::string path() const { return directory_.empty() ? name_ : directory_ + "/" + name_; }
  std::string name_;
  std::string directory_;
  std::string record_;
  bool failing_ = false;
  long missed_ = 0;
  std::string last_error_;
};

}  // namespace vorn
