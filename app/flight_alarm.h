#pragma once
// The page "Vol"'s alarm sound: one beep when a loss or a silence starts,
// again every minute until the operator acknowledges on the page; one beep
// whenever the alarms on values ask for it (their tracker repeats itself). A
// machine without a sound output plays nothing, and the page says why.
#include <QObject>
#include <QTimer>

#include "app/alarm_sound.h"

namespace vorn {

class PageVol;

class AlarmeVol : public QObject {
 public:
  explicit AlarmeVol(PageVol& page, QObject* parent = nullptr);

  SonAlarme son;
  QTimer repetition;  // every minute while an alarm waits for its acknowledge
  static constexpr int kRepetitionMs = 60 * 1000;

  // A loss or a silence: the page waits for the acknowledge, the sound plays
  // now and every minute until then.
  void jouer();
  // The alarms on values ask for their sound.
  void jouer_valeur() { son.jouer(); }
  // Acknowledged, or a new session: no more repeats.
  void arreter() { repetition.stop(); }

 private:
  PageVol& page_;
};

}  // namespace vorn
