#pragma once
// A journal's lines cut from a block of its bytes held in memory, by the very
// rules its reader follows (TextReader under kJournalRules: seek_eof, then
// read_line): the bytes of code 32 or less at the start of a line are skipped
// (the line feed after a CR, blanks, empty lines, a byte 26 there too), a line
// runs up to its CR or to the end of the bytes, and every other byte, a byte
// 26 included, is a byte of its line.
//
// Right after a CR the reader is at the start of a line whatever came before,
// so a journal cut right after a CR gives, block by block, the lines the
// reader gives from the whole: no block boundary can change a line.
#include <cstddef>
#include <cstring>
#include <string_view>

namespace vcl {

// Where `bytes` may be cut: just past its last CR, or 0 when it holds none
// (the line goes on past these bytes).
inline std::size_t journal_cut(std::string_view bytes) {
  const std::size_t cr = bytes.rfind('\r');
  return cr == std::string_view::npos ? 0 : cr + 1;
}

// Calls on_line(std::string_view) for each line of `bytes`, in order, without
// its line end; the views point into `bytes`.
template <class OnLine>
void for_each_journal_line(std::string_view bytes, OnLine&& on_line) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  for (;;) {
    while (p != end && static_cast<unsigned char>(*p) <= 32) ++p;
    if (p == end) return;
    const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
    const char* const line_end = cr ? static_cast<const char*>(cr) : end;
    on_line(std::string_view(p, static_cast<std::size_t>(line_end - p)));
    if (!cr) return;
    p = line_end + 1;
  }
}

}  // namespace vcl
