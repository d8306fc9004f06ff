// One AX.25 UI frame as the monitor line "SRC>DEST,DIGI1,DIGI2*:info" that
// TNCs print: the receive path reads it as any other line of the downlink.
#include <algorithm>

#include "kiss/kiss.h"

namespace vorn::kiss {

namespace {

constexpr std::size_t kSubfield = 7;
constexpr std::size_t kMaxAddresses = 10;  // destination, source, 8 digipeaters

// A byte the receive path would act on (CR ends a line, LF is dropped, BS
// erases) or that a display cannot show: written as <0xNN>, lower-case hex.
void append_control(std::string& line, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  const char text[6] = {'<', '0', 'x', hex[c >> 4], hex[c & 0x0F], '>'};
  line.append(text, sizeof text);
}

void append_visible(std::string& line, const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    const unsigned char* q = p;
    while (q < end && *q >= 32) ++q;
    line.append(reinterpret_cast<const char*>(p), std::size_t(q - p));
    if (q == end) break;
    append_control(line, *q);
    p = q + 1;
  }
}

// "CALL" or "CALL-SSID" of one subfield: the six characters shifted left by
// one, blank-padded on the right; SSID in bits 1-4 of the seventh byte.
void append_address(std::string& line, const unsigned char* a) {
  char call[6];
  std::size_t n = 0;
  for (std::size_t i = 0; i < 6; ++i) call[i] = char(a[i] >> 1);
  for (std::size_t i = 0; i < 6; ++i) {
    if (call[i] != ' ') n = i + 1;  // trailing blanks are padding
  }
  const auto* c = reinterpret_cast<const unsigned char*>(call);
  append_visible(line, c, c + n);
  const int ssid = (a[6] >> 1) & 0x0F;
  if (ssid != 0) {
    line += '-';
    if (ssid >= 10) line += '1';
    line += char('0' + ssid % 10);
  }
}

}  // namespace

FrameFault append_monitor_line(std::string_view ax25, std::string& line) {
  const auto* f = reinterpret_cast<const unsigned char*>(ax25.data());
  const std::size_t size = ax25.size();

  // The address field ends at the first byte with the extension bit (bit 0).
  const std::size_t limit = std::min(size, kSubfield * kMaxAddresses);
  std::size_t last = 0;
  while (last < limit && (f[last] & 1) == 0) ++last;
  if (last == limit) return FrameFault::address;
  const std::size_t address_size = last + 1;
  if (address_size % kSubfield != 0 || address_size < 2 * kSubfield) return FrameFault::address;
  if (size < address_size + 2) return FrameFault::not_ui;
  if ((f[address_size] & 0xEF) != 0x03) return FrameFault::not_ui;  // UI, P/F bit either way
  if (f[address_size + 1] != 0xF0) return FrameFault::not_ui;        // no layer 3

  const std::size_t count = address_size / kSubfield;
  // Only the last digipeater whose H bit ("has been repeated") is set gets
  // the star; the C bits of destination and source are never read as H.
  std::size_t starred = 0;
  for (std::size_t i = 2; i < count; ++i) {
    if (f[i * kSubfield + 6] & 0x80) starred = i;
  }

  line.reserve(line.size() + size + 16);
  append_address(line, f + kSubfield);  // source
  line += '>';
  append_address(line, f);  // destination
  for (std::size_t i = 2; i < count; ++i) {
    line += ',';
    append_address(line, f + i * kSubfield);
    if (i == starred) line += '*';
  }
  line += ':';

  // The trailing CR and LF a tracker ends its info with are dropped; any
  // other byte below 32 is written out.
  const unsigned char* info = f + address_size + 2;
  const unsigned char* end = f + size;
  while (end > info && (end[-1] == '\r' || end[-1] == '\n')) --end;
  append_visible(line, info, end);
  return FrameFault::none;
}

std::string monitor_line(std::string_view ax25, FrameFault& why) {
  std::string line;
  why = append_monitor_line(ax25, line);
  return line;
}

}  // namespace vorn::kiss
