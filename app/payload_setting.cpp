#include "app/payload_setting.h"

#include "platform/comport/station_settings.h"
#include "platform/vcl/widgets/dialogs.h"
#include "text/errors.h"

namespace vorn {

station::PayloadSettings lire_charge_utile() {
  try {
    station::PayloadSettings s = station::payload_settings(comport::read_station_setting("payload", "callsign"));
    for (const std::string& error : s.errors) vcl::ShowException(error);
    return s;
  } catch (const vcl::EInOutError&) {
    // The settings file's own error is told where the file is read for the link.
    return {};
  }
}

}  // namespace vorn
