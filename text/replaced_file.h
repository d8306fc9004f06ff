#pragma once
// An output file written whole beside its place, then put there: the bytes go
// to a new file of a name of its own in the same folder (created
// create-only), and commit() renames it over the file's name. A reader never
// sees half an output, and a file already there is replaced whole, never
// appended to. A name that stands for a symbolic link, or for anything but a
// regular file (a FIFO, a device, a folder), is refused as the journal's
// rules refuse it: nothing is written there, and the link is never followed.
#include <string>
#include <string_view>

#include "text_file.h"

namespace vcl {

// The name of an output refused: a link, or not a regular file.
class EOutputRefused : public EFileRefused {
 public:
  EOutputRefused(const std::string& message, Why why, std::string path)
      : EFileRefused(message, why), path(std::move(path)) {}
  std::string path;
};

class ReplacedFile {
 public:
  // Refuses `path` (EOutputRefused: Why::Link or Why::NotRegular) or makes the
  // new file beside it (EInOutError when it cannot).
  explicit ReplacedFile(std::string path);
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  // Removes the new file unless it was committed.
  ~ReplacedFile();

  const std::string& path() const { return path_; }
  // The new file's name, for a writer that opens it by name itself (after
  // close()).
  const std::string& temporary_path() const { return temporary_; }
  // Appends to the new file; raises EInOutError (a full disk, a size limit).
  void write(std::string_view bytes);
  // Closes the new file; raises EInOutError when its last bytes cannot be
  // written.
  void close();
  // Closes the new file and renames it over path(); raises EInOutError.
  void commit();

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace vcl
