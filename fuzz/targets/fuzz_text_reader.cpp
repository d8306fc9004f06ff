// The 8-bit text reading rules. The first byte of the input says how many
// operation codes follow (1 to 16); the codes choose, in turn and over and
// over, the reader's operations on the rest of the input, until both the
// reader and the model stand at the end. Then the same bytes are read as the
// measure names file and as the port settings file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoders/measure_names.h"
#include "fuzz/targets/station_checks.h"
#include "fuzz/targets/text_model.h"
#include "fuzz/targets/text_ops.h"
#include "text/errors.h"
#include "text/text_file.h"

using vorn::fuzz::TextModel;
using vorn::fuzz::read_integer;

namespace {

// The measure names file: sixteen records of a name, a text line and two
// integers; an integer that does not read ends the reading with the names read
// so far kept.
void run_measure_names(std::string_view content) {
  vorn::MeasureNames names;
  for (std::size_t k = 0; k < names.size(); ++k) names[k] = "unread " + std::to_string(k);
  vorn::MeasureNames expected = names;

  bool failed = false;
  vcl::TextReader r = vcl::TextReader::from_bytes(std::string(content));
  try {
    vorn::read_measure_names(r, names);
  } catch (const vcl::EInOutError& e) {
    VORN_FUZZ_CHECK(std::string_view(e.what()) == vcl::kInvalidNumericInput);
    failed = true;
  }

  bool model_failed = false;
  TextModel m(content);
  for (std::size_t k = 0; k < expected.size() && !model_failed; ++k) {
    expected[k] = m.read_line();
    m.read_line();
    model_failed = !m.read_integer_line() || !m.read_integer_line();
  }
  VORN_FUZZ_CHECK(failed == model_failed);
  VORN_FUZZ_CHECK(names == expected);
  for (const std::string& name : names) (void)vorn::measure_name_caption(name);
}

// The port settings file: port, speed, the parity's first character, data
// bits, stop bits, in that order; the first integer that does not read ends it.
void run_port_settings(std::string_view content) {
  vcl::TextReader r = vcl::TextReader::from_bytes(std::string(content));
  TextModel m(content);
  for (int k = 0; k < 5; ++k) {
    if (k == 2) {
      VORN_FUZZ_CHECK(r.read_char_line() == m.read_char_line());
      continue;
    }
    const std::optional<int> got = read_integer(r);
    VORN_FUZZ_CHECK(got == m.read_integer_line());
    if (!got) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t nops = 1 + data[0] % 16;
  if (size < 1 + nops) return 0;
  const std::string_view ops(reinterpret_cast<const char*>(data) + 1, nops);
  const std::string_view content(reinterpret_cast<const char*>(data) + 1 + nops, size - 1 - nops);
  vcl::TextReader r = vcl::TextReader::from_bytes(std::string(content));
  vorn::fuzz::run_ops(r, ops, content);
  run_measure_names(content);
  run_port_settings(content);
  return 0;
}
