/*
 * Beeps at once on an alarm, then at each timer tick while the page still has one to acknowledge.
 */
#include "app/flight_alarm.h"

#include "app/page_vol.h"
#include "text/errors.h"

namespace vorn {

AlarmeVol::AlarmeVol(PageVol& page, QObject* parent) : QObject(parent), page_(page) {
  repetition.setSingleShot(false);
  connect(&repetition, &QTimer::timeout, this, [this] {
    vcl::guarded([this] {
      if (page_.alarme_a_acquitter()) son.jouer();
    });
  });
}

void AlarmeVol::jouer() {
  page_.attendre_acquittement();
  son.jouer();
  if (!son.note().empty()) page_.Label_vol_son->SetCaption(vcl::from_qt(QString::fromStdString(son.note())));
  // Calling start() on a running timer restarts the full minute.
  repetition.start(kRepetitionMs);
}

}  // namespace vorn
