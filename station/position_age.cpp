/*
 * Folds the states of the GGA and APRS sources into one verdict, in which the better source wins.
 */
#include "station/position_age.h"

namespace vorn::station {

PositionAgeState position_age(const DataAgeSnapshot& snapshot) {
  bool any = false, current = false, old = false;
  std::optional<double> youngest;
  for (AgeSource s : {AgeSource::Gga, AgeSource::Aprs}) {
    const SourceAge& a = snapshot.of(s);
    if (a.state == AgeState::Waiting) continue;
    any = true;
    current = current || a.state == AgeState::Ok;
    old = old || a.state == AgeState::Stale;
    if (a.age_s && (!youngest || *a.age_s < *youngest)) youngest = a.age_s;
  }
  // With both sources Waiting, or one Ok, the default Current goes back without an age.
  if (!any || current) return {};
  return {old ? PositionAge::Old : PositionAge::Lost, youngest};
}

}  // namespace vorn::station
