#pragma once
// The sequence of one GGA sentence, in two halves: what the line alone gives
// (no state, so lines may be decoded in any order or in parallel), then the
// fix-group step that carries the state from one fix to the next, in the
// station's fixed order: counters, elapsed time, current point, vertical
// speed, UTM projection, distances.
#include <optional>
#include <string_view>

#include "gps/fix_group.h"
#include "gps/gga.h"
#include "gps/utm.h"
#include "station/records.h"

namespace vorn::station {

// The sentence as the line alone gives it: its fields, and the values
// worked out from them (quality, time, position, altitude; zeros and nothing
// when the layout check fails).
struct GgaSentence : gps::GgaValues {
  std::optional<gps::GgaFields> fields;  // nothing when the layout check fails
  // The UTM projection of the signed position, when worked out ahead
  // (project_gga): it depends on the sentence alone, so a decoder running on
  // several threads projects there and leaves only the steps that carry the
  // state from one fix to the next to its sequential pass.
  std::optional<gps::UtmPoint> utm;
};

// `debut_GPGGA`: number of characters of `trame` before the '$'.
GgaSentence parse_gga(std::string_view trame, int debut_GPGGA);

// Sets `utm` for a sentence that reaches the projection (layout, quality
// other than "0", altitude): the projection the fix-group step would make.
void project_gga(GgaSentence& sentence);

// The fix-group step: updates `fix` in place and fills `out` (whose line is
// already set) with every value the sentence gave before its sequence ended.
// Without `projection` a complete fix skips the UTM projection and the
// distances, for a reader that needs neither: `out` keeps zeros there, and
// the UTM values and the total distance of `fix` are left as they were.
void gga_fix_step(gps::FixGroup& fix, const GgaSentence& sentence, GgaRecord& out, bool projection = true);

// The same step for a sentence decoded straight into `out.fields`
// (gps::gga_decode): `layout` whether it passed the layout check, `values`
// what it gave, `utm` its projection when worked out ahead (or null).
void gga_fix_step(gps::FixGroup& fix, bool layout, const gps::GgaValues& values, const gps::UtmPoint* utm,
                  GgaRecord& out, bool projection);

// The step for a fix of the merged stream of a receiving network:
// `latest_fix_time` is the UTC time (seconds of the day) of the latest fix
// taken from that stream, -1 for none. A complete fix whose time is not
// after it is late (GgaRecord::late): it is counted and placed, but the
// vertical speed goes on from the later fix.
void merged_fix_step(gps::FixGroup& fix, bool layout, const gps::GgaValues& values, const gps::UtmPoint* utm,
                     GgaRecord& out, bool projection, double& latest_fix_time);

}  // namespace vorn::station
