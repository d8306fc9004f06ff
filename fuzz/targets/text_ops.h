#pragma once
// The reader's operations, chosen in turn and over and over by operation
// codes, each compared with the model of the reading rules, until both stand
// at the end.
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/targets/station_checks.h"
#include "fuzz/targets/text_model.h"
#include "text/errors.h"
#include "text/text_file.h"

namespace vorn::fuzz {

enum Op { ReadLine, ReadLineInto, ReadInteger, ReadChar, SeekEof, Eof, kOps };

// One integer read of the reader: its value, or nothing for its error (whose
// message must be the station's).
inline std::optional<int> read_integer(vcl::TextReader& r) {
  try {
    return r.read_integer_line();
  } catch (const vcl::EInOutError& e) {
    VORN_FUZZ_CHECK(std::string_view(e.what()) == vcl::kInvalidNumericInput);
    return std::nullopt;
  }
}

inline void check_line(const std::string& line) {
  VORN_FUZZ_CHECK(line.find('\r') == std::string::npos);
  VORN_FUZZ_CHECK(line.find('\x1A') == std::string::npos);
}

inline void run_ops(vcl::TextReader& r, std::string_view ops, std::string_view content) {
  TextModel m(content);
  std::string into = "left over";
  // Each reading operation goes past one line end at least, or reaches the
  // end; a cycle of codes without one goes nowhere after its first turn.
  bool reads = false;
  for (char op : ops) reads |= static_cast<unsigned char>(op) % kOps < SeekEof;
  std::size_t line_ends = 0;
  for (char c : content) line_ends += c == '\r';
  const std::size_t limit = ops.size() * (reads ? line_ends + 2 : 1);
  for (std::size_t step = 0; step < limit; ++step) {
    const int op = static_cast<unsigned char>(ops[step % ops.size()]) % kOps;
    switch (op) {
      case ReadLine: {
        const std::string line = r.read_line();
        check_line(line);
        VORN_FUZZ_CHECK(line == m.read_line());
        break;
      }
      case ReadLineInto:
        r.read_line(into);
        check_line(into);
        VORN_FUZZ_CHECK(into == m.read_line());
        break;
      case ReadInteger:
        VORN_FUZZ_CHECK(read_integer(r) == m.read_integer_line());
        break;
      case ReadChar: {
        const int c = r.read_char_line();
        VORN_FUZZ_CHECK(c >= 0 && c <= 255 && c != 26);
        VORN_FUZZ_CHECK(c == m.read_char_line());
        break;
      }
      case SeekEof:
        VORN_FUZZ_CHECK(r.seek_eof() == m.seek_eof());
        break;
      case Eof:
        VORN_FUZZ_CHECK(r.eof() == m.eof());
        break;
    }
    if (step + 1 >= ops.size() && r.eof() && m.eof()) break;
  }
  VORN_FUZZ_CHECK(r.eof() == m.eof());
}

}  // namespace vorn::fuzz
