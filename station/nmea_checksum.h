#pragma once
// The checksum that ends an NMEA sentence: "*hh" after the sentence, hh the
// exclusive OR of every byte between the '$' and the '*', in hexadecimal. The
// GGA decoder reads its fields at fixed offsets and never looks at it; the
// trackers that must not be fooled by a damaged line check it here.
#include <cstddef>
#include <string_view>

#include "station/records.h"

namespace vorn::station {

enum class ChecksumCheck {
  Right,
  Missing,  // no '*' followed by two hexadecimal digits after the '$'
  Wrong,
};

// The sentence whose '$' is at index `dollar` of `line` (the first '*' after
// it ends the sentence; what follows the two digits is not part of it).
// Upper- and lower-case digits are both read.
ChecksumCheck nmea_checksum(std::string_view line, std::size_t dollar);

// The same for the GGA sentence of a record that passed the layout check
// (end other than Rejected): its '$' is found from its fields, which point
// into the record's line. Missing for a Rejected record.
ChecksumCheck gga_checksum(const GgaRecord& r);

}  // namespace vorn::station
