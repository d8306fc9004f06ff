#pragma once
// The names that make MQTT topics (vorn/<flight>/<station>/...) and the disk
// queue's file names: 1 to 64 characters of A-Z a-z 0-9 '_' '-' '.', not
// starting with '.', so that no name can hold a topic's '/', '+' or '#', a
// path's separator, or be "." or "..". Plain C++.
#include <string_view>

namespace vorn::network {

bool valid_station_name(std::string_view name);

}  // namespace vorn::network
