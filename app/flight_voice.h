#pragma once
// The page "Vol"'s voice: the events said as they come ("données GPS
// perdues", "lâcher"), and a read-out of the altitude and the vertical speed
// (or of their loss) at the interval of the settings. [voix] intervalle_s:
// seconds between two read-outs (60 by default; 0: none, the events are
// still said); [voix] active=0 silences the voice altogether. The page's
// Label_vol_voix says what the voice does, or why it is off.
#include <QObject>
#include <QTimer>
#include <string>

#include "station/flight_events.h"

namespace vorn {

class AnnoncesVocales;
class PageVol;

class AnnoncesVol : public QObject {
 public:
  explicit AnnoncesVol(PageVol& page, QObject* parent = nullptr);

  // Reads [voix], writes the page's note and starts the read-outs (start-up).
  void regler();
  // An event of the trackers, said.
  void evenement(const station::FlightEvent& e);
  // A read-out now, from the page's view model.
  void annoncer();
  std::string texte_annonce() const;  // UTF-8; empty while there is nothing to say

  AnnoncesVocales& voix() { return *voix_; }
  QTimer minuterie;  // the read-outs

 private:
  PageVol& page_;
  AnnoncesVocales* voix_;
};

}  // namespace vorn
