#pragma once
// vorn-decode --upload: the payload's accepted positions of the journals
// sent to the amateur tracking network after the flight, through the
// station's own uploader and its queue on disk, with a progress line.
#include <functional>
#include <ostream>
#include <string>

#include "rows/frame_sink.h"
#include "tools/vorn-decode/options.h"

namespace vcl {
class TextReader;
}

namespace vorn::decode {

using JournalDecode = std::function<void(vcl::TextReader&, const JournalInfo&, const std::string&)>;
// Reads every journal of the command line into `decode`; true when one could not be read.
using JournalReading = std::function<bool(const JournalDecode& decode)>;

// The exit status: 0 when everything went (or was refused by the network and
// set aside), 1 when a journal could not be read or positions still wait
// (they go at the next run), 2 when the settings cannot be used.
int run_upload(const Options& o, std::ostream& err, const JournalReading& read_journals);

}  // namespace vorn::decode
