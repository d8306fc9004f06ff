#pragma once
// The payload's APRS sources from the settings file ([payload] callsign=),
// read once where a tracker of the payload is made; a value that cannot be
// taken is told as the station tells its errors, and the payload is then
// recognised from the stream.
#include "station/payload_identity.h"

namespace vorn {

station::PayloadSettings lire_charge_utile();

}  // namespace vorn
