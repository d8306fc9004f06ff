#pragma once
// The window's side of the amateur tracking network: with [sondehub]
// upload=on, the payload's accepted positions of the link go to the
// network's uploader (its own thread, its queue on disk), the station's own
// position as a listener when [sondehub] position says so, and once a second
// what the uploader tells goes to its status panel and the page "Vol"
// ("SondeHub: envoyé 1234, en attente 56, hors ligne depuis 12 min").
//
// A replay uploads nothing: a flight is uploaded afterwards with
// vorn-decode --upload.
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "decoders/measure_names.h"
#include "station/station_core.h"

namespace vorn {

namespace network {
class SondehubFeed;
class SondehubUploader;
}  // namespace network
namespace station {
class OwnPosition;
}

class EnvoiSondehub : public QObject {
  Q_OBJECT

 public:
  EnvoiSondehub(station::StationCore& core, QObject* parent = nullptr);
  ~EnvoiSondehub() override;

  // Start-up: reads [sondehub] (a bad value is told and nothing is sent),
  // reads the queue an earlier run left, and starts sending.
  void demarrer(const MeasureNames& noms);
  bool actif() const { return uploader_ != nullptr; }
  // The station's own position, from the page "Vol"'s once-a-second refresh.
  void position_station(const station::OwnPosition& own);
  // What the status panel shows (UTF-8); empty when not uploading.
  const std::string& texte() const { return texte_; }

  // A new text for the status panel and the page.
  std::function<void(const std::string&)> OnTexte;

 private:
  void rafraichir();

  station::StationCore& core_;
  std::unique_ptr<network::SondehubUploader> uploader_;
  std::unique_ptr<network::SondehubFeed> feed_;
  QTimer minuterie_;
  std::string texte_;
  int position_ = 0;  // network::ListenerPosition
  bool dev_ = false;
  std::string uploader_callsign_;
  std::optional<std::array<double, 3>> envoyee_;  // the last listener position handed over
};

}  // namespace vorn
