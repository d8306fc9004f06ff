#include "app/journal.h"

#include <cerrno>

#include "platform/vcl/text/errors.h"
#include "platform/vcl/text/text_file.h"

namespace vorn {

std::string Journal::name_base(std::string_view d) {
  std::string base;
  bool usable = d.size() >= 8;
  for (std::size_t pos : {1u, 2u, 4u, 5u, 7u, 8u}) {
    if (pos > d.size()) break;
    const unsigned char c = static_cast<unsigned char>(d[pos - 1]);
    if (c < 32 || c == '/' || c == '\\' || c == ':') usable = false;
    base.push_back(static_cast<char>(c));
  }
  if (usable) return base;
  // A short date text of fewer than eight characters, or one whose chosen
  // characters hold a separator that cannot stand in a file name (a date
  // written year first, 2026/12/21): the last six digits of the text.
  std::string digits;
  for (char c : d)
    if (c >= '0' && c <= '9') digits.push_back(c);
  if (digits.size() > 6) digits.erase(0, digits.size() - 6);
  return digits;
}

std::string Journal::create(std::string_view short_date, std::string_view header, const std::string& directory) {
  std::string base = name_base(short_date);
  for (long n = 1;; ++n) {
    std::string name = base + "." + std::to_string(n);
    std::string full = directory.empty() ? name : directory + "/" + name;
    if (vcl::file_exists(full)) continue;
    try {
      vcl::write_lines(full, vcl::WriteMode::CreateNew, {header});
    } catch (const vcl::EInOutError& e) {
      // Another file of that name appeared meanwhile: take the next number.
      // Any other failure (no room, no right to write) is the caller's.
      if (e.error_code == EEXIST) continue;
      throw;
    }
    open_existing(name, directory);
    return name;
  }
}

void Journal::open_existing(std::string name, std::string directory) {
  name_ = std::move(name);
  directory_ = std::move(directory);
  failing_ = false;
  missed_ = 0;
  last_error_.clear();
}

Journal::Outcome Journal::append(std::string_view time_of_day, std::string_view line) {
  if (name_.empty()) return Outcome::NoJournal;
  record_.assign(time_of_day);
  record_.push_back(' ');
  record_.append(line);
  try {
    vcl::write_lines(path(), vcl::WriteMode::Append, {record_});
  } catch (const vcl::EInOutError& e) {
    last_error_ = e.what();
    ++missed_;
    if (failing_) return Outcome::StillFailing;
    failing_ = true;
    return Outcome::FailureStarted;
  }
  if (failing_) {
    failing_ = false;
    return Outcome::Resumed;
  }
  return Outcome::Written;
}

}  // namespace vorn
