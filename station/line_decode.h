#pragma once
// What a line alone gives: the markers the classifier finds in it and the
// frames decoded from them. Nothing here reads or writes what one line hands
// to the next (counters, fix group), so lines may be decoded in any order and
// on any thread; record_stream.h then hands their records on in order.
//
// The station core decodes each line into places of its own; vorn-decode's
// threads decode the lines of a chunk into the chunk's lists. Both go
// through decode_line, so that they classify and decode alike.
#include <cstdint>
#include <string_view>

#include "decoders/aprs.h"
#include "decoders/telemetry.h"
#include "station/frame_classifier.h"
#include "station/gga_sequence.h"
#include "station/station_state.h"

namespace vorn::station {

// What the classifier found in a line, and whether its telemetry frame
// decoded (LineFrames::found).
inline constexpr std::uint8_t kFoundTelemetry = 1;  // a frame marker: decoded, or rejected
inline constexpr std::uint8_t kTelemetryDecoded = 2;
inline constexpr std::uint8_t kFoundGga = 4;
inline constexpr std::uint8_t kFoundAprs = 8;

// Where the frames of one line are decoded to. The places are the caller's
// (they hold views into the line): each is written only when its kind is
// found, so a place may be the next free one of a list.
struct FramePlaces {
  TelemetryFrame* frame;
  GgaSentence* sentence;
  AprsReport* report;
};

// A line's frames as decode_frames left them, for the delivery.
struct LineFrames {
  std::uint8_t found = 0;
  const TelemetryFrame* frame = nullptr;  // with kTelemetryDecoded
  const GgaSentence* sentence = nullptr;  // with kFoundGga
  const AprsReport* report = nullptr;     // with kFoundAprs
};

// The GGA sentence of `line` decoded into `g` (whatever it held before), and
// projected when `projection` (project_gga).
[[gnu::always_inline]] inline void decode_gga_into(std::string_view line, int debut_GPGGA, GgaSentence& g,
                                                   bool projection) {
  g.utm.reset();
  // gga_decode sets every field and value when the layout check passes; the
  // fix step reads none of them when it fails.
  if (!g.fields) g.fields.emplace();
  if (!gps::gga_decode(line, debut_GPGGA, *g.fields, g)) g.fields.reset();
  if (projection) project_gga(g);
}

// The frames whose flags `state`'s classification set, decoded from `line`
// into `places`, in the fixed order telemetry, GGA, APRS. Gives the bits
// kFound... of what was found.
[[gnu::always_inline]] inline std::uint8_t decode_frames(const StationState& state, std::string_view line,
                                                         const FramePlaces& places, bool projection) {
  std::uint8_t found = 0;
  if (state.flag_TLM == 1) {
    found |= kFoundTelemetry;
    if (decode_telemetry(line, state.debut_TLM, *places.frame)) found |= kTelemetryDecoded;
  }
  if (state.flag_GPGGA == 1) {
    found |= kFoundGga;
    decode_gga_into(line, state.debut_GPGGA, *places.sentence, projection);
  }
  if (state.flag_APRS == 1) {
    found |= kFoundAprs;
    *places.report = decode_aprs(line, state.debut_APRS);
  }
  return found;
}

// A line classified afresh (its flags cleared first, the start positions of
// its frames in `state`), then its frames decoded (decode_frames).
[[gnu::always_inline]] inline std::uint8_t decode_line(StationState& state, std::string_view line,
                                                       const FramePlaces& places, bool projection) {
  state.clear_flags();
  classify_frame(state, line);
  return decode_frames(state, line, places, projection);
}

// The LineFrames of what decode_frames wrote into `places`.
inline LineFrames frames_of(std::uint8_t found, const FramePlaces& places) {
  return {found, places.frame, places.sentence, places.report};
}

}  // namespace vorn::station
