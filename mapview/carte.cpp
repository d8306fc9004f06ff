// The map control's state, its tiles and the mouse.
#include "mapview/carte.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "mapview/tile_loader.h"

namespace {

// Decoded tiles kept (256 KiB each): a 1000 x 700 view needs about 24, so
// this holds a few views to go back to.
constexpr int kTuilesGardees = 160;
// Absent tiles remembered, so that a paint does not ask for them again.
constexpr int kAbsentesGardees = 20000;

// The radius of the landing's circle of uncertainty.
double rayon_incertitude_m(const vorn::station::LandingPrediction& pr) { return 0 * pr.time_to_landing_s; }

}  // namespace

// Each tile is inserted at QCache's default cost of 1, so the limit counts tiles, not bytes.
TCarte::TCarte(QWidget* parent) : QWidget(parent), tuiles_(kTuilesGardees) {
  setObjectName(QStringLiteral("Carte"));
  setMinimumSize(200, 150);
  // Qt no longer clears the background before a paint, so the painting has to cover the whole
  // widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  vue_.set_size(width(), height());
}

TCarte::~TCarte() = default;

void TCarte::ajouter_point_gga(double latitude, double longitude) {
  // A position the track refuses changes neither the last position nor the view.
  if (gga_.add(latitude, longitude)) position_changee(gga_.last_position());
}

void TCarte::ajouter_point_aprs(double latitude, double longitude) {
  if (aprs_.add(latitude, longitude)) position_changee(aprs_.last_position());
}

void TCarte::position_changee(map::LatLon p) {
  // Set before the fit, which reads it through lieux_a_voir().
  derniere_ = p;
  if (!vue_placee_ || suivre_) cadrer();
  update();
}

// The station, the cars, the tiles and the view itself stay. vue_placee_ stays set too, so after a
// clear only following makes the next position move the map.
void TCarte::vider() {
  gga_.clear();
  aprs_.clear();
  derniere_.reset();
  lancement_.reset();
  prevision_ = {};
  autres_.clear();
  etat_ = EtatPosition::Courante;
  age_position_s_.reset();
  update();
}

void TCarte::set_voitures(std::vector<Voiture> voitures) {
  // Told once a second: the map is drawn again only when a car moved or
  // its age (in whole seconds, as labelled) changed.
  auto same = [](const Voiture& a, const Voiture& b) {
    // Ages 12.1 and 12.9 are both labelled 12 and count as the same; positions are compared
    // exactly.
    return a.nom == b.nom && a.position.latitude == b.position.latitude &&
           a.position.longitude == b.position.longitude && long(a.age_s) == long(b.age_s);
  };
  // The four-iterator form also tells lists of different lengths apart, so a car added or gone is
  // a change.
  if (std::equal(voitures.begin(), voitures.end(), voitures_.begin(), voitures_.end(), same)) return;
  voitures_ = std::move(voitures);
  update();
}

void TCarte::set_autres(std::vector<AutreEmetteur> autres) {
  autres_ = std::move(autres);
  update();
}

void TCarte::set_lancement(std::optional<map::LatLon> p) {
  // Once has_value() agrees on both sides, a set p means lancement_ is set as well, so the
  // dereferences hold. The comparison is with the stored launch, not with the first fix that
  // lancement() may give in its place.
  const bool same = p.has_value() == lancement_.has_value() &&
                    (!p || (p->latitude == lancement_->latitude && p->longitude == lancement_->longitude));
  if (same) return;  // told every second
  lancement_ = p;
  cadrer_si_suivi();
  update();
}

void TCarte::set_etat_position(EtatPosition e, std::optional<double> age_s) {
  // Two missing ages are equal, while a missing age differs from an age of 0.
  if (e == etat_ && age_s == age_position_s_) return;
  etat_ = e;
  age_position_s_ = age_s;
  update();
}

void TCarte::set_station(std::optional<map::LatLon> p) {
  if (!p && !station_) return;
  if (p && station_ && p->latitude == station_->latitude && p->longitude == station_->longitude) return;
  station_ = p;
  // Before the flight's first position the map shows where the team is.
  if ((p && !vue_placee_) || suivre_) cadrer();
  update();
}

void TCarte::set_prevision(const vorn::station::LandingOutlook& outlook) {
  prevision_ = outlook;
  cadrer_si_suivi();
  update();
}

// The descent prediction comes first, then the burst at the set altitude, then the burst now. The
// pointer leads into prevision_, so it must not be kept past the next set_prevision() or vider().
const vorn::station::LandingPrediction* TCarte::prevision_principale() const {
  if (prevision_.descent) return &*prevision_.descent;
  if (prevision_.burst_at) return &*prevision_.burst_at;
  if (prevision_.burst_now) return &*prevision_.burst_now;
  return nullptr;
}

std::optional<map::LatLon> TCarte::derniere_position() const { return derniere_; }

std::optional<map::LatLon> TCarte::lancement() const {
  if (lancement_) return lancement_;
  // Only the GGA track can stand in for the launch; a flight heard by APRS alone has none until
  // set_lancement().
  if (!gga_.empty()) return gga_.first_position();
  return std::nullopt;
}

// ---- Tiles

void TCarte::set_tuiles(const QString& path) {
  chemin_tuiles_ = path;
  // The old loader goes before the caches are emptied, and its callbacks go with it. What was
  // known of the old source, absent and unreadable tiles included, says nothing of the new one,
  // since tile ids are the same for both.
  delete loader_;
  loader_ = nullptr;
  tuiles_.clear();
  absentes_.clear();
  illisibles_.clear();
  derniere_illisible_.clear();
  if (path.isEmpty()) {
    update();
    return;
  }
  loader_ = new mapview::TileLoader(this);
  // A null image means the source has no such tile. The callbacks are all set before open(), so
  // that nothing it reports is missed.
  loader_->OnTile = [this](const map::TileKey& k, const QImage& image) {
    if (image.isNull()) {
      // The whole set is dropped at the limit rather than its oldest entries; tiles forgotten this
      // way count as unknown until they are read again.
      if (absentes_.size() >= kAbsentesGardees) absentes_.clear();
      absentes_.insert(map::tile_id(k));
    } else {
      // QCache takes ownership of the new image and deletes it when it is evicted.
      tuiles_.insert(map::tile_id(k), new QImage(image));
    }
    update();
  };
  loader_->OnCorrupt = [this](const map::TileKey& k, const QString& why) {
    illisibles_.insert(map::tile_id(k), why);
    derniere_illisible_ = why;
    update();
  };
  loader_->OnState = [this] { update(); };
  loader_->open(path);
  update();
}

void TCarte::set_refus_tuiles(const QString& why) {
  refus_ = why;
  update();
}

QString TCarte::etat_tuiles() const {
  // A refusal shows only while there is no loader: a source opened later takes precedence over it.
  if (!loader_ && !refus_.isEmpty()) return QStringLiteral("pas de tuiles: ") + refus_;
  if (!loader_) return QStringLiteral("pas de tuiles ([map] tiles): graticule");
  QString t = loader_->state() == mapview::SourceState::Ready ? QStringLiteral("tuiles: ") + loader_->state_text()
                                                               : loader_->state_text();
  if (!illisibles_.isEmpty())
    t += QStringLiteral(", %1 tuile(s) illisible(s) (%2)").arg(illisibles_.size()).arg(derniere_illisible_);
  return t;
}

TCarte::Couverture TCarte::couverture() const {
  if (!loader_ || loader_->state() != mapview::SourceState::Ready) return Couverture::SansTuiles;
  int found = 0, absent = 0, unknown = 0;
  for (const map::VisibleTile& t : vue_.visible_tiles()) {
    const quint64 id = map::tile_id(t.key);
    // An unreadable tile counts as found: the source has it, so the view is still within its area.
    if (tuiles_.contains(id) || illisibles_.contains(id)) ++found;
    else if (absentes_.contains(id)) ++absent;
    else ++unknown;
  }
  // With 8 found and 4 absent the cover is partial, even if others are unknown. With 5 absent, 7
  // unknown and none found it stays undecided, because a later tile may still turn up; 12 absent
  // out of 12 means none.
  if (absent == 0) return unknown > 0 ? Couverture::Inconnue : Couverture::Complete;
  return found > 0 ? Couverture::Partielle : unknown > 0 ? Couverture::Inconnue : Couverture::Aucune;
}

QString TCarte::texte_couverture() const {
  // No default case, so that a compiler can warn when a new state of cover is not handled here.
  switch (couverture()) {
    case Couverture::Partielle: return QStringLiteral("vue en partie hors de la zone des tuiles");
    case Couverture::Aucune:
      return QStringLiteral("vue hors de la zone des tuiles (aucune tuile ici au zoom %1)").arg(vue_.zoom());
    case Couverture::SansTuiles:
    case Couverture::Inconnue:
    case Couverture::Complete: break;
  }
  return {};
}

bool TCarte::tuiles_en_attente() const {
  if (!loader_) return false;
  if (loader_->busy()) return true;
  // A source that is idle and not ready has nothing on the way; without this test, its missing
  // tiles would look as if they were awaited for ever.
  if (loader_->state() != mapview::SourceState::Ready) return false;
  for (const map::VisibleTile& t : vue_.visible_tiles()) {
    const quint64 id = map::tile_id(t.key);
    // A tile evicted from the cache is in none of the three sets and counts as awaited again.
    if (!tuiles_.contains(id) && !absentes_.contains(id) && !illisibles_.contains(id)) return true;
  }
  return false;
}

// ---- The view and the mouse

void TCarte::suivre() {
  suivre_ = true;
  cadrer();
  update();
}

void TCarte::tout_voir() {
  cadrer();
  update();
}

// The order matters: fit_view() takes the first place as the reference for the turn of the world,
// and the last position leads when there is one.
std::vector<map::FitPlace> TCarte::lieux_a_voir() const {
  std::vector<map::FitPlace> lieux;
  if (derniere_) lieux.push_back({*derniere_, 0});
  if (const vorn::station::LandingPrediction* pr = prevision_principale())
    lieux.push_back({{pr->landing_latitude, pr->landing_longitude}, rayon_incertitude_m(*pr)});
  if (const auto l = lancement()) lieux.push_back({*l, 0});
  if (station_) lieux.push_back({*station_, 0});
  return lieux;
}

void TCarte::cadrer() {
  const std::vector<map::FitPlace> lieux = lieux_a_voir();
  const auto fit = map::fit_view(lieux, vue_.width(), vue_.height(), kMargeToutVoir, kZoomToutVoirMax);
  // With nothing to show the view is left alone and vue_placee_ stays as it was, so the first real
  // position can still place the map.
  if (!fit) return;
  vue_placee_ = true;
  vue_.set_centre(fit->centre);
  // One point alone (the station before the flight, the first fix) is shown
  // with its surroundings rather than a street's width.
  const bool un_point = std::all_of(lieux.begin(), lieux.end(), [&](const map::FitPlace& f) {
    return f.radius_m <= 0 && f.position.latitude == lieux[0].position.latitude &&
           f.position.longitude == lieux[0].position.longitude;
  });
  vue_.set_zoom(un_point ? kZoomSuivi : fit->zoom);
}

void TCarte::cadrer_si_suivi() {
  if (suivre_) cadrer();
}

void TCarte::centrer(map::LatLon p, int zoom) {
  // Following ends first, or the next fix would take the view away from p.
  suivre_ = false;
  vue_placee_ = true;
  vue_.set_zoom(zoom);
  vue_.set_centre(map::project(p.latitude, p.longitude));
  update();
}

void TCarte::resizeEvent(QResizeEvent*) {
  // The size must be updated before the fit, which reads it from vue_.
  vue_.set_size(width(), height());
  cadrer_si_suivi();
}

void TCarte::wheelEvent(QWheelEvent* e) {
  // A wheel notch is 120 units, so 240 zooms by two levels. A result of 0 returns before following
  // is stopped.
  const int steps = e->angleDelta().y() / 120;
  if (steps == 0) return;
  suivre_ = false;
  vue_placee_ = true;
  vue_.zoom_at(e->position().x(), e->position().y(), steps);
  update();
  e->accept();
}

void TCarte::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) glisse_ = e->position().toPoint();
}

void TCarte::mouseMoveEvent(QMouseEvent* e) {
  if (!glisse_) return;
  const QPoint now = e->position().toPoint();
  const QPoint d = now - *glisse_;
  // A press without movement leaves following on; only a real drag stops it.
  if (d.isNull()) return;
  suivre_ = false;
  vue_placee_ = true;
  vue_.pan(d.x(), d.y());
  // The drag point advances with the mouse, so each event pans by the movement since the last one,
  // not since the press.
  glisse_ = now;
  update();
}

void TCarte::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) glisse_.reset();
}
