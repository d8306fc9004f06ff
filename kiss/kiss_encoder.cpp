// The uplink's UI frames, as one KISS data frame each.
#include "kiss/kiss.h"
#include "text/ansi.h"

namespace vorn::kiss {

namespace {

constexpr std::size_t kMaxPath = 8;

struct Address {
  char call[6];
  int ssid = 0;
};

bool call_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "CALL" or "CALL-SSID": 1 to 6 capital letters or digits, an SSID of 0 to 15
// without a leading zero.
bool parse_address(std::string_view text, Address& a) {
  const std::size_t dash = text.find('-');
  const std::string_view call = text.substr(0, dash);
  if (call.empty() || call.size() > 6) return false;
  // A short call is filled with blanks up to six characters because put_address sends all six:
  // "F4A" is stored as F4A and three blanks.
  for (std::size_t i = 0; i < 6; ++i) {
    if (i < call.size() && !call_char(call[i])) return false;
    a.call[i] = i < call.size() ? call[i] : ' ';
  }
  a.ssid = 0;
  if (dash == std::string_view::npos) return true;
  const std::string_view ssid = text.substr(dash + 1);
  // Each SSID has one accepted spelling: "CALL-" and "CALL-07" are refused, while "CALL-0" passes
  // and encodes the same as "CALL".
  if (ssid.empty() || ssid.size() > 2 || (ssid.size() == 2 && ssid[0] == '0')) return false;
  for (char c : ssid) {
    if (c < '0' || c > '9') return false;
    a.ssid = a.ssid * 10 + (c - '0');
  }
  // Two digits can reach 99, so the range is tested here. By then the address is already filled
  // in, so a caller must not use it after a false.
  return a.ssid <= 15;
}

// Bits 5-6 of the SSID byte are reserved and sent as 1.
void put_address(std::string& ax25, const Address& a, bool high_bit, bool last) {
  // The shift leaves bit 0 clear, as it must be before the end of the address field: 'A' (0x41)
  // goes out as 0x82, a blank as 0x40.
  for (char c : a.call) ax25 += char(static_cast<unsigned char>(c) << 1);
  // SSID 7 on the last address gives 0x60 | 0x0E | 1 = 0x6F. The final 1 is the extension bit at
  // which append_monitor_line stops reading addresses.
  ax25 += char(0x60 | (a.ssid << 1) | (high_bit ? 0x80 : 0) | (last ? 1 : 0));
}

std::string bad_call(const char8_t* which, std::string_view text) {
  return vcl::ansi(which) + " \"" + std::string(text) + "\"" +
         vcl::ansi(u8" invalide (1 à 6 lettres majuscules ou chiffres, puis -SSID de 0 à 15)");
}

}  // namespace

// Appends without clearing, so a frame can be built in several calls. The bytes must not be a view
// of the output string itself, which may reallocate as it grows.
void append_escaped(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == FEND) {
      out += char(FESC);
      out += char(TFEND);
    } else if (b == FESC) {
      out += char(FESC);
      out += char(TFESC);
    } else {
      out += c;
    }
  }
}

bool encode_ui_frame(std::string_view source, std::string_view destination,
                     const std::vector<std::string>& path, std::string_view info, int port,
                     std::string& out, std::string& error) {
  // Emptied before the arguments are read, so none of the views may point into these two strings.
  // Every refusal below returns before anything is written to the output.
  out.clear();
  error.clear();
  Address src, dst;
  if (!parse_address(source, src)) {
    error = bad_call(u8"indicatif source", source);
    return false;
  }
  if (!parse_address(destination, dst)) {
    error = bad_call(u8"destination", destination);
    return false;
  }
  // Must come before the loop below, which fills an array of exactly kMaxPath addresses.
  if (path.size() > kMaxPath) {
    error = vcl::ansi(u8"chemin de ") + std::to_string(path.size()) + vcl::ansi(u8" relais (8 au plus)");
    return false;
  }
  Address digis[kMaxPath];
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!parse_address(path[i], digis[i])) {
      error = bad_call(u8"relais du chemin", path[i]);
      return false;
    }
  }
  // The port has to fit the high four bits of the type byte.
  if (port < 0 || port > 15) {
    error = vcl::ansi(u8"port KISS ") + std::to_string(port) + vcl::ansi(u8" invalide (0 à 15)");
    return false;
  }
  if (info.size() > kMaxEncodedInfo) {
    error = vcl::ansi(u8"texte de ") + std::to_string(info.size()) + vcl::ansi(u8" octets, trop long (") +
            std::to_string(kMaxEncodedInfo) + vcl::ansi(u8" au plus)");
    return false;
  }

  // A command frame: destination's C bit set, source's clear; no digipeater
  // has repeated it yet.
  std::string ax25;
  ax25.reserve((2 + path.size()) * 7 + 2 + info.size());
  put_address(ax25, dst, true, false);
  // The source closes the address field only when there is no path; otherwise the last digipeater
  // does. Exactly one address may carry the extension bit.
  put_address(ax25, src, false, path.empty());
  for (std::size_t i = 0; i < path.size(); ++i) put_address(ax25, digis[i], false, i + 1 == path.size());
  ax25 += char(0x03);  // UI
  ax25 += char(0xF0);  // no layer 3
  ax25 += info;

  // Worst case: every byte escaped to two, a type byte that takes two as well, and the two FEND.
  out.reserve(2 * ax25.size() + 4);
  out += char(FEND);
  append_escaped(out, std::string(1, char(port << 4)));  // data frame; port 12 is 0xC0, escaped
  append_escaped(out, ax25);
  out += char(FEND);
  return true;
}

}  // namespace vorn::kiss
