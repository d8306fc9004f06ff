// vorn-net: prints what a flight's topics carry, one line per message, for
// checking a network in the field. It reads the [network] group of the
// station's settings file (vorn-station.ini, or VORN_STATION_SETTINGS, or
// --settings FILE): broker, flight, tls, ca_file, user, password.
//
//   vorn-net [--settings FILE] [--flight NAME] [--count N] [--seconds S]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "net_print.h"
#include "network/mqtt_client.h"
#include "network/network_settings.h"
#include "settings/station_settings.h"
#include "text/errors.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: vorn-net [--settings FICHIER] [--flight NOM] [--count N] [--seconds S]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string flight;
  long count = -1;
  double seconds = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (a == "--settings") ::setenv("VORN_STATION_SETTINGS", v, 1);
    else if (a == "--flight") flight = v;
    else if (a == "--count") count = std::atol(v);
    else if (a == "--seconds") seconds = std::atof(v);
    else return usage();
  }
  vorn::network::NetworkSettings s;
  try {
    const std::map<std::string, std::string> group = vorn::settings::read_station_group("network");
    s = vorn::network::network_settings([&](std::string_view key) -> std::optional<std::string> {
      if (key == "flight" && !flight.empty()) return flight;
      // This tool publishes nothing: it needs no name of its own.
      if (key == "station") return std::string("vorn-net");
      const auto it = group.find(std::string(key));
      if (it == group.end()) return std::nullopt;
      return it->second;
    });
  } catch (const vcl::EInOutError& e) {
    std::fprintf(stderr, "vorn-net: %s\n", e.what());
    return 1;
  }
  if (!s.enabled) {
    std::fprintf(stderr, "vorn-net: pas de [network] broker dans %s\n", vorn::settings::station_settings_path().c_str());
    return 1;
  }
  if (!s.errors.empty()) {
    for (const std::string& e : s.errors) std::fprintf(stderr, "vorn-net: %s\n", e.c_str());
    return 1;
  }
  vorn::network::MqttOptions o;
  o.host = s.host;
  o.port = s.port;
  o.client_id = "vorn-net-" + std::to_string(::getpid());
  o.tls = s.tls;
  o.ca_file = s.ca_file;
  o.user = s.user;
  o.password = s.password;
  o.subscriptions = {"vorn/" + s.flight + "/#"};
  o.max_incoming = 1 << 20;  // larger ones are told refused by the printer, not dropped unseen
  vorn::network::MqttClient client(o, [] {});
  client.start();
  const auto start = std::chrono::steady_clock::now();
  long printed = 0;
  std::string last_error;
  bool was_connected = false;
  while (count < 0 || printed < count) {
    if (seconds >= 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
    vorn::network::MqttEvents ev = client.take();
    if (ev.connected != was_connected) {
      was_connected = ev.connected;
      std::fprintf(stderr, ev.connected ? "vorn-net: abonne a %s\n" : "vorn-net: deconnecte\n", o.subscriptions.front().c_str());
    }
    if (!ev.error.empty() && ev.error != last_error) std::fprintf(stderr, "vorn-net: %s\n", ev.error.c_str());
    last_error = ev.error;
    for (const vorn::network::MqttIncoming& m : ev.messages) {
      // A station's message holds one line or record, or several, one a line.
      std::string_view rest = m.payload;
      bool enough = false;
      do {
        const std::size_t end = rest.find('\n');
        const std::string_view one = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::printf("%s\n", vorn::net_print::describe_message(m.topic, one, s.flight).c_str());
        enough = count >= 0 && ++printed >= count;
      } while (!rest.empty() && !enough);
      std::fflush(stdout);
      if (enough) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}
