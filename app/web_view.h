#pragma once
// The window's side of the live view for the team's phones (web/): it reads
// the merged stream for the accepted track, takes what the page "Vol" shows
// (the sources' states, the phase, the last fix, the landing prediction, the
// station's position, the other transmitters) and hands the server a new
// snapshot at each accepted fix (at most five a second), at each outlook of
// the predictor and at the page's once-a-second refresh. The page "Vol" shows
// the view's address and its QR code.
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "station/accepted_positions.h"
#include "station/consumer.h"
#include "web/web_state.h"

namespace vorn {
namespace station {
struct DataAgeSnapshot;
struct FlightSummary;
class OwnPosition;
struct LandingOutlook;
}  // namespace station
namespace web {
class WebService;
}
class PageVol;

class VueWeb : public QObject, public station::Consumer, private station::PositionListener {
 public:
  VueWeb(PageVol& vol, QObject* parent = nullptr);
  ~VueWeb() override;

  // Starts the server from [web] (off when `listen` is not set); the
  // operator's text when it cannot start, else empty.
  QString demarrer();
  bool en_service() const;

  // The track: the payload's accepted positions (as the map draws them).
  void on_session(station::SessionStart s) override;
  void on_gga(const station::GgaRecord& r) override { positions_.on_gga(r); }
  void on_aprs(const station::AprsRecord& r) override { positions_.on_aprs(r); }
  void set_payload(const station::PayloadSettings& s) { positions_.set_payload(s); }

  // From the page "Vol"'s hooks.
  void suivis(const station::DataAgeSnapshot& age, const station::FlightSummary& summary,
              const station::OwnPosition& own);
  void prevision(const station::LandingOutlook& outlook);
  // The chase cars of the network (their stations' own positions), once a second.
  void voitures(std::vector<web::OtherPosition> cars) { voitures_ = std::move(cars); }

 private:
  void position(const station::AcceptedPosition& p) override;
  void publier();
  void montrer_adresse();

  PageVol& vol_;
  std::unique_ptr<web::WebService> service_;
  station::AcceptedPositions positions_{this};
  std::vector<web::TrackPoint> trace_;
  std::shared_ptr<const std::vector<web::TrackPoint>> trace_publiee_;
  std::optional<web::LatLon> station_, lancement_;
  std::vector<web::OtherPosition> voitures_;
  QTimer differe_;  // the fixes of a flood published together
};

}  // namespace vorn
