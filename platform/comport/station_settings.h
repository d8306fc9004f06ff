#pragma once
// The station's settings file, under the names the window uses: the one
// reader of settings is settings/station_settings.h (Qt-free, also vorn-net's).
#include "settings/station_settings.h"

namespace comport {

using vorn::settings::device_for_com_port;
using vorn::settings::look_up_station_setting;
using vorn::settings::mapped_com_ports;
using vorn::settings::read_station_group;
using vorn::settings::read_station_setting;
using vorn::settings::station_settings_path;
using vorn::settings::StationSettingLookup;
using vorn::settings::write_station_setting;

}  // namespace comport
