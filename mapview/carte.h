#pragma once
// TCarte: the map of the page "Carte", in Web Mercator. The background is
// made of tiles stored on the laptop beforehand (a folder z/x/y.png or an
// MBTiles file, read on a thread of their own; see tile_loader.h), or,
// without any, a graticule labelled in degrees. Over it: the track of the
// accepted fixes (GGA) and the APRS positions, the launch point, the last
// position (marked as such once the signal is lost), the predicted landing
// and its path (in ascent: burst at the set altitude, and burst now), the
// station's own position with a line to the payload and one to the landing,
// each with its range and bearing, and a scale bar.
//
// tout_voir() fits the view to the payload's last position, the predicted
// landing with the circle of its uncertainty, the launch and the station;
// following (suivre(), and from the flight's first position on) fits it
// again as they move. The wheel zooms around the mouse, a drag with the left
// button pans; either stops following. The labels are placed so that none
// covers another or a marker (map/label_layout.h): the least important are
// left out of a crowded view. Nothing is network: tiles come from the disk or
// not at all.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QSet>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "map/fit_view.h"
#include "map/label_layout.h"
#include "map/map_view.h"
#include "map/mercator_track.h"
#include "station/landing_prediction.h"

namespace mapview {
class TileLoader;
}

class TCarte : public QWidget {
  Q_OBJECT

 public:
  explicit TCarte(QWidget* parent = nullptr);
  ~TCarte() override;

  // ---- What the map shows
  // A fix the station accepted (GGA), or an APRS position.
  void ajouter_point_gga(double latitude, double longitude);
  void ajouter_point_aprs(double latitude, double longitude);
  // A new connection or replay: the track, the markers and the prediction go.
  void vider();
  // Where the flight started (nothing: its first accepted fix stands for it).
  void set_lancement(std::optional<map::LatLon> p);
  // How current the last position is.
  enum class EtatPosition { Courante, Ancienne, Perdue };
  void set_etat_position(EtatPosition e, std::optional<double> age_s);
  // The station's own position (nothing when it is not known).
  void set_station(std::optional<map::LatLon> p);
  // The predictor's latest outlook.
  void set_prevision(const vorn::station::LandingOutlook& outlook);
  // The other APRS transmitters heard (another balloon, a chase car): grey
  // points with their callsign, apart from the payload's track.
  struct AutreEmetteur {
    QString indicatif;
    map::LatLon position;
  };
  void set_autres(std::vector<AutreEmetteur> autres);
  const std::vector<AutreEmetteur>& autres() const { return autres_; }
  // The other stations of the network where they last told they stood (the
  // chase cars): violet squares with their name and the age of the position.
  struct Voiture {
    QString nom;
    map::LatLon position;
    double age_s = 0;
  };
  void set_voitures(std::vector<Voiture> voitures);
  const std::vector<Voiture>& voitures() const { return voitures_; }

  // ---- Tiles
  // The folder or .mbtiles file of the settings ([map] tiles); empty: none.
  void set_tuiles(const QString& path);
  // Why the setting could not be read (the settings file refused): shown
  // in place of the tiles' state.
  void set_refus_tuiles(const QString& why);
  // What the operator reads of the tiles: where they come from, or why there are none.
  QString etat_tuiles() const;
  // Tiles of the view asked for and not read yet.
  bool tuiles_en_attente() const;
  // Tiles drawn at the last paint.
  int tuiles_dessinees() const { return tuiles_dessinees_; }
  // How much of the view the tiles cover, from the view's tiles read so far
  // (a folder is never listed: its area is what its tiles tell).
  enum class Couverture {
    SansTuiles,  // no tile source, or not open
    Inconnue,    // the view's tiles are still being read
    Complete,
    Partielle,   // some of the view has no tile
    Aucune,      // the view has left the tiles' area (or their zoom levels)
  };
  Couverture couverture() const;
  // What the map says of it ("" while the tiles cover the view).
  QString texte_couverture() const;
  // The graticule's lines at the last paint (none when tiles covered the view).
  struct LigneGraticule {
    bool meridien;  // a meridian (vertical), else a parallel
    double degres;
    double pixel;   // x of a meridian, y of a parallel
    QString texte;
  };
  const std::vector<LigneGraticule>& graticule() const { return graticule_; }

  // ---- The view
  const map::MapView& vue() const { return vue_; }
  bool suivi() const { return suivre_; }
  void suivre();     // fits the view to what tout_voir() shows, and keeps doing so as it moves
  void tout_voir();  // fits the view once to the payload, the landing, the launch and the station
  // What tout_voir() and following keep in view.
  std::vector<map::FitPlace> lieux_a_voir() const;
  void centrer(map::LatLon p, int zoom);  // shows p at that zoom, and stops following
  map::LatLon centre() const { return map::unproject(vue_.centre()); }

  // ---- What it holds (for the dump and the tests)
  const map::MercatorTrack& trace_gga() const { return gga_; }
  const map::MercatorTrack& trace_aprs() const { return aprs_; }
  std::optional<map::LatLon> derniere_position() const;
  std::optional<map::LatLon> lancement() const;
  const vorn::station::LandingOutlook& prevision() const { return prevision_; }
  EtatPosition etat_position() const { return etat_; }
  std::optional<map::LatLon> station() const { return station_; }
  // The prediction drawn: the descent one, else burst at the set altitude.
  const vorn::station::LandingPrediction* prevision_principale() const;
  // The labels of the last paint: those drawn with their boxes, and the
  // texts left out for want of room.
  struct EtiquetteDessinee {
    QString texte;
    QRectF boite;
  };
  const std::vector<EtiquetteDessinee>& etiquettes() const { return etiquettes_dessinees_; }
  const QStringList& etiquettes_omises() const { return etiquettes_omises_; }

  // The colours the map draws with (tests look for them).
  static constexpr QRgb kCouleurTrace = qRgb(230, 0, 200);
  static constexpr QRgb kCouleurAprs = qRgb(255, 140, 0);
  static constexpr QRgb kCouleurLancement = qRgb(0, 170, 0);
  static constexpr QRgb kCouleurPosition = qRgb(220, 0, 0);
  static constexpr QRgb kCouleurAtterrissage = qRgb(0, 90, 255);
  static constexpr QRgb kCouleurIncertitude = qRgb(0, 60, 170);  // the circle of the landing's uncertainty
  static constexpr QRgb kCouleurStation = qRgb(0, 200, 220);
  static constexpr QRgb kCouleurAutres = qRgb(128, 128, 128);
  static constexpr QRgb kCouleurVoitures = qRgb(140, 40, 200);
  static constexpr int kZoomSuivi = 11;       // the zoom of the first view of the station alone
  static constexpr int kZoomToutVoirMax = 15;  // the closest tout_voir() goes (the places a street apart)
  static constexpr int kMargeToutVoir = 48;    // pixels kept round the places for their markers and labels

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void position_changee(map::LatLon p);
  void peindre_tuiles(class QPainter& p);
  void peindre_graticule(QPainter& p);
  void peindre_trace(QPainter& p, const map::MercatorTrack& t, QRgb couleur, bool points);
  void peindre_prevision(QPainter& p);
  void peindre_marqueurs(QPainter& p);
  void peindre_station(QPainter& p);
  void peindre_autres(QPainter& p);
  void peindre_voitures(QPainter& p);
  void peindre_echelle(QPainter& p);
  void peindre_etat(QPainter& p);
  void peindre_etiquettes(QPainter& p);
  QPointF ecran(map::LatLon p) const;
  void cadrer();             // fits the view to lieux_a_voir()
  void cadrer_si_suivi();
  // Labels, placed once everything is drawn: AT is where the text's baseline
  // starts by preference (right of its point); the label may go below,
  // above or on the left of it. Lower priorities are placed first. A fixed
  // label (the graticule's) keeps its place or is left out.
  enum PrioriteEtiquette {
    kPrioritePosition = 0,
    kPrioriteAtterrissage = 1,
    kPrioriteStation = 2,
    kPrioriteLancement = 3,
    kPrioriteDistance = 4,
    kPrioriteVoiture = 5,  // the other chase cars of the network
    kPrioriteAutre = 6,
    kPrioriteGraticule = 100,
  };
  void etiquette(QPainter& p, QPointF at, const QString& t, Qt::Alignment align = Qt::AlignLeft,
                 int priorite = kPrioriteAutre, bool fixe = false);
  void obstacle(QRectF r);  // a marker no label may cover

  map::MapView vue_;
  bool suivre_ = true;
  bool vue_placee_ = false;  // the first position has set the view
  map::MercatorTrack gga_, aprs_;
  std::optional<map::LatLon> derniere_;  // the newest point of either track
  std::optional<map::LatLon> lancement_;
  std::optional<map::LatLon> station_;
  std::vector<AutreEmetteur> autres_;
  std::vector<Voiture> voitures_;
  EtatPosition etat_ = EtatPosition::Courante;
  std::optional<double> age_position_s_;
  vorn::station::LandingOutlook prevision_;

  mapview::TileLoader* loader_ = nullptr;
  QString chemin_tuiles_;
  QString refus_;
  QCache<quint64, QImage> tuiles_;  // decoded tiles, the least recently drawn dropped first
  QSet<quint64> absentes_;          // tiles the source does not have
  QHash<quint64, QString> illisibles_;
  QString derniere_illisible_;
  int tuiles_dessinees_ = 0;
  std::vector<LigneGraticule> graticule_;
  std::optional<QPoint> glisse_;  // where the drag is

  struct EtiquetteDemandee {
    QString texte;
    QRectF premiere;  // the preferred box (the text and its halo)
    QPointF origine;  // the text's baseline in that box
    double decalage_gauche = 0;  // how far left of the preferred box the label's point is
    int priorite = 0;
    bool fixe = false;
  };
  std::vector<EtiquetteDemandee> demandees_;
  std::vector<map::LabelBox> obstacles_;
  std::vector<EtiquetteDessinee> etiquettes_dessinees_;
  QStringList etiquettes_omises_;
};
