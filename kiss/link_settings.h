#pragma once
// The [link] group of the settings file: how the downlink reaches the
// station (text lines, or KISS frames from a serial device, a
// pseudo-terminal or TCP) and who the uplink's UI frames come from. Plain
// C++, no Qt; the texts are French, in UTF-8.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

enum class ModeLien { texte, kiss };

// What the link reads, taken at each click on "Port serie".
struct ReglagesLien {
  ModeLien mode = ModeLien::texte;
  std::vector<int> ports_kiss{0};  // the KISS ports accepted, in the file's order
  std::string hote_tcp;            // with port_tcp: KISS over TCP instead of the serial port
  int port_tcp = 0;
  bool tcp() const { return !hote_tcp.empty(); }
  std::string adresse_tcp() const { return hote_tcp + ":" + std::to_string(port_tcp); }
};

// Reads mode, kiss_ports and kiss_tcp from the group's keys. A bad value
// gives nothing, with `erreur` naming the key ("[link] kiss_ports: ...").
// The keys of the uplink are not looked at.
std::optional<ReglagesLien> lire_reglages_lien(const std::map<std::string, std::string>& groupe,
                                               std::string& erreur);

// Who the uplink's UI frames are from and to.
struct ReglagesEmission {
  std::string indicatif;               // callsign: the frames' source
  std::string destination = "APZVRN";  // uplink_destination (an experimental destination by default)
  std::vector<std::string> chemin;     // uplink_path, "WIDE1-1,WIDE2-1": at most 8 digipeaters
};

// Reads callsign, uplink_destination and uplink_path. Without a callsign, or
// with a value that is not an address ("F4ABC", "F4ABC-7": 1 to 6 capital
// letters or digits, an SSID 0 to 15), gives nothing with `erreur` naming the key.
std::optional<ReglagesEmission> lire_reglages_emission(const std::map<std::string, std::string>& groupe,
                                                       std::string& erreur);

// True when `texte` is an AX.25 address as the settings write it.
bool adresse_ax25_valide(const std::string& texte);

}  // namespace vorn
