/*
 * Collects measure names from four-line records and forms label captions from a name.
 */
#include "decoders/measure_names.h"

namespace vorn {

void read_measure_names(vcl::TextReader& in, MeasureNames& names) {
  std::string unused;
  for (auto& name : names) {
    in.read_line(name);
    in.read_line(unused);
    // Without these two reads the next name would be taken from an integer line.
    in.read_integer_line();
    in.read_integer_line();
  }
}

std::string measure_name_caption(std::string_view name) {
  std::string s;
  s.reserve(name.size() + 2);
  s.append(name);
  s.append(": ");
  return s;
}

}  // namespace vorn
