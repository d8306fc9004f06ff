#pragma once
// The station-wide variables shared by all methods of the main window. Every
// field is zero, empty or closed at program start. Plain data, no Qt.
#include <array>
#include <cstdint>
#include <string>

#include "station/stream_counters.h"

namespace vorn {

inline constexpr int kMeasureNames = 16;

struct StationState : station::StreamCounters {
  // Core group: the current line, its classification and the journal.
  std::string trame;        // the current line (live: without its CR; replay: the whole journal line)
  std::string heure_trame;  // time of day of the last live line, or of the connection's start
  std::uint8_t flag_TLM = 0;
  std::uint8_t flag_GPGGA = 0;
  std::uint8_t flag_APRS = 0;
  std::int32_t debut_TLM = 0;    // 1-based position of the first '{' of "{{"
  std::int32_t debut_GPGGA = 0;  // number of characters before the '$' of "$GPGGA"
  std::int32_t debut_APRS = 0;   // 1-based position of the '!'
  std::string nom_fichier_TLM;  // current journal, relative to the working directory

  // Measure names, 1 to 16 at index 0 to 15, as read from the names file.
  std::array<std::string, kMeasureNames> nom_mesure;

  // nb_trames_TLM and nb_trames_APRS (the APRS group) are those of
  // StreamCounters.

  void clear_flags() {
    flag_TLM = 0;
    flag_GPGGA = 0;
    flag_APRS = 0;
  }
};

}  // namespace vorn
