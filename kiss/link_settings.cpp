/*
 * Turns the text settings of the [link] group into checked values for the link and for KISS
 * transmission. Each reader starts from a default-constructed settings struct, overwrites a field
 * only when its key holds something other than blanks, and stops at the first fault with a French
 * message in erreur and an empty optional. On success erreur is left untouched, so the returned
 * optional is what tells success from failure. Nothing is kept between calls.
 */
#include "kiss/link_settings.h"

#include <algorithm>
#include <cctype>

namespace vorn {
namespace {

// Blanks around a value or a list entry carry no meaning.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// An absent key gives nullopt and a blank one an empty string; the readers below treat both as not
// set.
std::optional<std::string> value_of(const std::map<std::string, std::string>& group, const std::string& key) {
  const auto it = group.find(key);
  if (it == group.end()) return std::nullopt;
  return trimmed(it->second);
}

// Empty entries are kept: "0,,1" gives "0", "" and "1", and a trailing comma adds a last empty
// entry. The callers' checks then refuse these instead of skipping them.
std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = s.find(',', from);
    out.push_back(trimmed(s.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
    if (comma == std::string::npos) return out;
    from = comma + 1;
  }
}

// A decimal number of at most `max_digits` digits, nothing else.
std::optional<int> small_number(const std::string& s, std::size_t max_digits) {
  // The length cap also keeps v from overflowing: the callers here ask for at most 5 digits, so
  // 99999 is the largest result. Leading zeros count as digits.
  if (s.empty() || s.size() > max_digits) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string quoted(const std::string& s) { return "\u00ab " + s + " \u00bb"; }

}  // namespace

bool adresse_ax25_valide(const std::string& texte) {
  const std::size_t dash = texte.find('-');
  // Without a dash, dash is npos and substr takes the whole text.
  const std::string call = texte.substr(0, dash);
  if (call.empty() || call.size() > 6) return false;
  for (char c : call)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  if (dash == std::string::npos) return true;
  const std::string digits = texte.substr(dash + 1);
  const std::optional<int> ssid = small_number(digits, 2);
  // "-0" and "-15" pass; "-16", "-07" and a dash with nothing after it do not. A second dash lands
  // in digits and is refused there.
  return ssid && *ssid <= 15 && !(digits.size() > 1 && digits[0] == '0');
}

std::optional<ReglagesLien> lire_reglages_lien(const std::map<std::string, std::string>& groupe, std::string& erreur) {
  ReglagesLien r;
  if (const auto mode = value_of(groupe, "mode"); mode && !mode->empty()) {
    if (*mode == "text") {
      r.mode = ModeLien::texte;
    } else if (*mode == "kiss") {
      r.mode = ModeLien::kiss;
    } else {
      erreur = "[link] mode: " + quoted(*mode) + " inconnu (text ou kiss)";
      return std::nullopt;
    }
  }
  if (r.mode == ModeLien::texte) return r;  // the KISS keys mean nothing to a text link
  if (const auto ports = value_of(groupe, "kiss_ports"); ports && !ports->empty()) {
    // The listed ports replace the default ones instead of adding to them.
    r.ports_kiss.clear();
    for (const std::string& entry : split_commas(*ports)) {
      const std::optional<int> n = small_number(entry, 2);
      if (!n || *n > 15) {
        erreur = "[link] kiss_ports: " + quoted(entry) + " n'est pas un port KISS (0 \u00e0 15, s\u00e9par\u00e9s par des virgules)";
        return std::nullopt;
      }
      // Numbers are compared, not texts, so "1,01" is a duplicate.
      if (std::find(r.ports_kiss.begin(), r.ports_kiss.end(), *n) != r.ports_kiss.end()) {
        erreur = "[link] kiss_ports: le port " + entry + " est donn\u00e9 deux fois";
        return std::nullopt;
      }
      r.ports_kiss.push_back(*n);
    }
  }
  if (const auto tcp = value_of(groupe, "kiss_tcp"); tcp && !tcp->empty()) {
    // Splitting at the last colon leaves any earlier one in the host, where the check below
    // refuses it: "::1:8001" fails.
    const std::size_t colon = tcp->rfind(':');
    const std::string host = colon == std::string::npos ? std::string() : trimmed(tcp->substr(0, colon));
    const std::optional<int> port =
        colon == std::string::npos ? std::nullopt : small_number(trimmed(tcp->substr(colon + 1)), 5);
    // Only the form is checked, with no name lookup: blanks inside the name, control characters
    // and non-ASCII bytes are refused.
    const bool host_ok = !host.empty() && std::none_of(host.begin(), host.end(), [](unsigned char c) {
      return c <= ' ' || c == ':' || c >= 127;
    });
    if (!host_ok || !port || *port < 1 || *port > 65535) {
      erreur = "[link] kiss_tcp: " + quoted(*tcp) + " n'est pas une adresse h\u00f4te:port (par exemple 127.0.0.1:8001)";
      return std::nullopt;
    }
    r.hote_tcp = host;
    r.port_tcp = *port;
  }
  return r;
}

std::optional<ReglagesEmission> lire_reglages_emission(const std::map<std::string, std::string>& groupe,
                                                       std::string& erreur) {
  ReglagesEmission r;
  const auto call = value_of(groupe, "callsign");
  // This is the only required key; the others may be left out.
  if (!call || call->empty()) {
    erreur = "[link] callsign: indicatif de l'op\u00e9rateur absent, n\u00e9cessaire pour \u00e9mettre en KISS";
    return std::nullopt;
  }
  if (!adresse_ax25_valide(*call)) {
    erreur = "[link] callsign: " + quoted(*call) +
             " n'est pas un indicatif (1 \u00e0 6 majuscules ou chiffres, SSID -0 \u00e0 -15)";
    return std::nullopt;
  }
  r.indicatif = *call;
  if (const auto dest = value_of(groupe, "uplink_destination"); dest && !dest->empty()) {
    if (!adresse_ax25_valide(*dest)) {
      erreur = "[link] uplink_destination: " + quoted(*dest) +
               " n'est pas une adresse (1 \u00e0 6 majuscules ou chiffres, SSID -0 \u00e0 -15)";
      return std::nullopt;
    }
    r.destination = *dest;
  }
  if (const auto path = value_of(groupe, "uplink_path"); path && !path->empty()) {
    for (const std::string& digi : split_commas(*path)) {
      if (!adresse_ax25_valide(digi)) {
        erreur = "[link] uplink_path: " + quoted(digi) + " n'est pas une adresse de relais";
        return std::nullopt;
      }
      r.chemin.push_back(digi);
    }
    // Counted after the loop, so a malformed relay is reported before an excess, and the message
    // gives the full count.
    if (r.chemin.size() > 8) {
      erreur = "[link] uplink_path: " + std::to_string(r.chemin.size()) + " relais, 8 au plus";
      return std::nullopt;
    }
  }
  return r;
}

}  // namespace vorn
