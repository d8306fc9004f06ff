// The map control's painting: tiles or graticule, the tracks, the
// prediction, the markers, the station's lines, the scale bar and the state.
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <optional>

#include "geo/compass.h"
#include "geo/geodesy.h"
#include "map/graticule.h"
#include "map/scale_bar.h"
#include "mapview/carte.h"
#include "mapview/tile_loader.h"

namespace {

const QColor kFond(236, 232, 224);
const QColor kGraticule(150, 150, 170);
const QColor kChemin(70, 130, 255);        // the predicted path (the landing marker is kCouleurAtterrissage)
const QColor kCheminMaintenant(130, 90, 200);  // the path of a burst now
const QColor kLigneStation(40, 40, 40);

// The predictor's texts are UTF-8, or Latin-1 as the station's other texts.
QString texte(const std::string& s) {
  // The Stateless flag makes a sequence cut off at the end count as an error too. The decoding
  // happens on conversion to QString, so t must be made before hasError() is asked.
  auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString t = decoder(QByteArrayView(s.data(), qsizetype(s.size())));
  // Latin-1 gives a character to any byte, so this way out cannot fail: a lone 0xE9 is no UTF-8
  // and comes out as "é".
  return decoder.hasError() ? QString::fromLatin1(s.data(), qsizetype(s.size())) : t;
}

// The segment of A-B inside R (Liang-Barsky), or nothing when it misses R.
std::optional<QLineF> dans_la_vue(QPointF a, QPointF b, const QRectF& r) {
  // t0 and t1 bound the part of A-B still inside, as fractions of the way from A to B. For A
  // (-100, 50), B (100, 50) and a view 200 wide by 100 high from (0, 0), the left edge raises t0
  // to 0.5 and t1 stays 1: the result runs from (0, 50) to B.
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: the segment is wholly on one side of it, and dividing by p[i] would
    // be a division by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this edge, a positive one that it leaves.
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  // It would leave before it enters: the line passes beside the rectangle.
  if (t0 > t1) return std::nullopt;
  return QLineF(a + t0 * (b - a), a + t1 * (b - a));
}

QString duree(double s) {
  // Written as a negation so that a NaN gives "?" as a negative duration does.
  if (!(s >= 0)) return QStringLiteral("?");
  // Rounded to whole minutes before the hours are split off, so 3599 s gives "1 h 00 min" and not
  // "60 min"; 3900 s gives "1 h 05 min".
  const long m = long(std::lround(s / 60));
  if (m < 60) return QStringLiteral("%1 min").arg(m);
  return QStringLiteral("%1 h %2 min").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// A position's age in a car's label: "12 s", "4 min", "1 h 05 min".
QString age_court(double s) {
  if (!(s >= 0)) return QStringLiteral("?");
  // Cut, not rounded: 59.9 s reads "59 s", never "60 s".
  if (s < 60) return QStringLiteral("%1 s").arg(long(s));
  return duree(s);
}

// "12.34 km, 45° NE" from the station to a point (geo's geodesic, as the page "Vol").
QString distance_azimut(const map::LatLon& from, const map::LatLon& to) {
  const auto g = geo::geodesic_inverse(from.latitude, from.longitude, to.latitude, to.longitude);
  // Without a geodesic the text is empty, and the line's label keeps its prefix alone.
  if (!g) return {};
  // The modulo comes after the rounding: 359.6° rounds to 360 and must read 0°. The compass point
  // is taken from the unrounded bearing.
  return QStringLiteral("%1 km, %2\u00b0 %3")
      .arg(g->distance_m / 1000, 0, 'f', 2)
      .arg(std::lround(g->initial_bearing_deg) % 360)
      .arg(QString::fromLatin1(geo::compass_point(g->initial_bearing_deg)));
}

}  // namespace

// Latitude and longitude to widget pixels, through vue_ as paintEvent() has just sized it.
QPointF TCarte::ecran(map::LatLon p) const {
  const map::ScreenPoint s = vue_.to_screen(map::project(p.latitude, p.longitude));
  return {s.x, s.y};
}

// The order of the calls is the order of the layers: what is painted later covers what came
// before. The painters do not draw their labels through etiquette() at once; they queue them and
// declare obstacles, and peindre_etiquettes() must come last, when all of both are known.
void TCarte::paintEvent(QPaintEvent*) {
  // Before any painting: the positions on screen and the list of visible tiles are worked out from
  // this view.
  vue_.set_size(width(), height());
  // Labels and obstacles are gathered anew at each painting; left in place, those of the last one
  // would be drawn and avoided again.
  demandees_.clear();
  obstacles_.clear();
  QPainter p(this);
  p.fillRect(rect(), kFond);
  peindre_tuiles(p);
  // Emptied even when tiles hide the graticule, so that the list never describes lines that are
  // not on screen.
  graticule_.clear();
  // Relies on the count that peindre_tuiles() has just made; a single tile drawn is enough to
  // leave the graticule out.
  if (tuiles_dessinees_ == 0) peindre_graticule(p);
  peindre_autres(p);
  peindre_voitures(p);
  peindre_trace(p, aprs_, kCouleurAprs, true);
  peindre_prevision(p);
  peindre_trace(p, gga_, kCouleurTrace, false);
  peindre_station(p);
  peindre_marqueurs(p);
  peindre_echelle(p);
  peindre_etat(p);
  peindre_etiquettes(p);
}

// Measures a label and queues it. `at` is the text's baseline at its left end, right end or
// middle, as `align` says. For a 50 px text offered 10 px right of its marker, the box covers +8
// to +62 px; moved left by 20 + 50 it covers -62 to -8, its mirror image. A label not aligned left
// gets no other place, since that shift would not mirror it.
void TCarte::etiquette(QPainter& p, QPointF at, const QString& t, Qt::Alignment align, int priorite, bool fixe) {
  const QFontMetricsF fm(p.font());
  const double w = fm.horizontalAdvance(t);
  QPointF origin = at;
  if (align & Qt::AlignRight) origin.rx() -= w;
  if (align & Qt::AlignHCenter) origin.rx() -= w / 2;
  const QRectF box(origin.x() - 2, origin.y() - fm.ascent() - 1, w + 4, fm.height() + 2);
  // Labels are offered right of their point, about ten pixels off: the same
  // distance on its left mirrors it.
  demandees_.push_back({t, box, origin - box.topLeft(), 20 + w, priorite, fixe || !(align & Qt::AlignLeft)});
}

// Keeps labels off a rectangle in widget pixels, for this painting only. It does not stop markers
// from covering one another.
void TCarte::obstacle(QRectF r) { obstacles_.push_back({r.left(), r.top(), r.width(), r.height()}); }

// Turns the queued labels into requests, has them placed together, then draws those that found
// room. Requests keep the order of demandees_, so that one index serves demandees_, requests and
// placed.
void TCarte::peindre_etiquettes(QPainter& p) {
  std::vector<map::LabelRequest> requests;
  requests.reserve(demandees_.size());
  for (const EtiquetteDemandee& d : demandees_) {
    const QRectF& b = d.premiere;
    map::LabelRequest r;
    r.priority = d.priorite;
    auto offer = [&](double dx, double dy) { r.boxes.push_back({b.left() + dx, b.top() + dy, b.width(), b.height()}); };
    // The place asked for comes first; a fixed label offers no other.
    offer(0, 0);
    if (!d.fixe) {
      // Nine more places, nearest first: for h = 20, 18 px below and above, then the left side
      // level, below and above, then 40 px below and above on the right, and the same on the left.
      const double h = b.height();
      for (const double dy : {h * 0.9, -h * 0.9}) offer(0, dy);
      for (const double dy : {0.0, h * 0.9, -h * 0.9}) offer(-d.decalage_gauche, dy);
      for (const double dy : {2 * h, -2 * h}) offer(0, dy);
      for (const double dy : {2 * h, -2 * h}) offer(-d.decalage_gauche, dy);
    }
    requests.push_back(std::move(r));
  }
  const auto placed = map::place_labels(width(), height(), obstacles_, requests);
  etiquettes_dessinees_.clear();
  etiquettes_omises_.clear();
  p.setRenderHint(QPainter::TextAntialiasing, true);
  for (std::size_t i = 0; i < demandees_.size(); ++i) {
    const EtiquetteDemandee& d = demandees_[i];
    // No place was found: the text is not drawn but is noted among the omitted ones.
    if (!placed[i]) {
      etiquettes_omises_ << d.texte;
      continue;
    }
    const map::LabelBox& b = requests[i].boxes[*placed[i]];
    const QRectF box(b.left, b.top, b.width, b.height);
    p.fillRect(box, QColor(255, 255, 255, 200));
    p.setPen(Qt::black);
    // origine is the baseline's offset inside the box, so the text follows the box wherever it was
    // placed.
    p.drawText(box.topLeft() + d.origine, d.texte);
    etiquettes_dessinees_.push_back({d.texte, box});
  }
}

void TCarte::peindre_tuiles(QPainter& p) {
  // Set before the early return, so that without a loader the graticule is drawn.
  tuiles_dessinees_ = 0;
  if (!loader_) return;
  std::vector<map::TileKey> manquantes;
  for (const map::VisibleTile& t : vue_.visible_tiles()) {
    const quint64 id = map::tile_id(t.key);
    if (const QImage* image = tuiles_.object(id)) {
      p.drawImage(QPointF(t.left, t.top), *image);
      ++tuiles_dessinees_;
    } else if (!absentes_.contains(id) && !illisibles_.contains(id)) {
      // Tiles already known to be absent or unreadable are not asked for again at each painting.
      manquantes.push_back(t.key);
    }
  }
  // Only what this view still lacks: tiles scrolled away meanwhile are not read.
  loader_->want(std::move(manquantes));
}

void TCarte::peindre_graticule(QPainter& p) {
  const double w = map::world_pixels(vue_.zoom());
  // w / 360 is the pixels in a degree of longitude, which the projection keeps the same at all
  // latitudes.
  const double step = map::graticule_step(w / 360.0, 90);
  const map::LatLon top_left = map::unproject(vue_.to_world(0, 0));
  const map::LatLon bottom_right = map::unproject(vue_.to_world(width(), height()));
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(kGraticule, 1));
  for (double lon : map::graticule_values(top_left.longitude, bottom_right.longitude, step)) {
    // A meridian's x does not depend on the latitude, so 0 serves; likewise longitude 0 for the
    // parallels below.
    const double x = vue_.to_screen_unwrapped(map::project(0, lon)).x;
    p.drawLine(QPointF(x, 0), QPointF(x, height()));
    graticule_.push_back({true, lon, x, QString::fromUtf8(map::degree_label(lon, step, false))});
  }
  // The bottom of the view is its southern end, hence the lower bound. Both ends are held within
  // the latitudes the projection covers, as a view zoomed far out can reach past them.
  for (double lat : map::graticule_values(std::max(bottom_right.latitude, -map::kMaxLatitude),
                                          std::min(top_left.latitude, map::kMaxLatitude), step)) {
    const double y = vue_.to_screen_unwrapped(map::project(lat, 0)).y;
    p.drawLine(QPointF(0, y), QPointF(width(), y));
    graticule_.push_back({false, lat, y, QString::fromUtf8(map::degree_label(lat, step, true))});
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  // Meridians are labelled along the top edge, parallels along the left edge just above their
  // line. All are fixed, as a label moved away would no longer name its line.
  for (const LigneGraticule& l : graticule_) {
    if (l.meridien) etiquette(p, QPointF(l.pixel + 3, 14), l.texte, Qt::AlignLeft, kPrioriteGraticule, true);
    else etiquette(p, QPointF(3, l.pixel - 3), l.texte, Qt::AlignLeft, kPrioriteGraticule, true);
  }
}

// The track (or the APRS positions, as points) as the zoom level's thinned points, cut into the runs that
// cross the view (a long flight seen closely draws only what is in view).
void TCarte::peindre_trace(QPainter& p, const map::MercatorTrack& t, QRgb couleur, bool points) {
  // last() below needs at least one point.
  if (t.empty()) return;
  const std::vector<map::WorldPoint>& kept = t.at_zoom(vue_.zoom());
  const double w = map::world_pixels(vue_.zoom());
  // The whole track on the turn of the world that brings its last point nearest the centre.
  const double ox = vue_.origin_x() + vue_.nearest_turn(t.last().x) * w, oy = vue_.origin_y();
  // A few pixels wider than the widget, so that a square or a thick line centred just outside
  // still shows its part inside.
  const QRectF view = QRectF(rect()).adjusted(-4, -4, 4, 4);
  p.setRenderHint(QPainter::Antialiasing, false);
  if (points) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(couleur));
    // Goes through all the points, not the thinned ones: each report in view gets its square.
    for (const map::WorldPoint& wp : t.points()) {
      const QPointF s(ox + wp.x * w, oy + wp.y * w);
      if (view.contains(s)) p.drawRect(QRectF(s.x() - 2, s.y() - 2, 5, 5));
    }
    return;  // reports tens of seconds apart: points, no line
  }
  p.setPen(QPen(QColor(couleur), 2));
  p.setBrush(Qt::NoBrush);
  // The stretch being gathered. It starts with two points, so flush() finds it either empty or
  // long enough to draw.
  QPolygonF run;
  run.reserve(1024);
  auto flush = [&] {
    if (run.size() >= 2) p.drawPolyline(run);
    run.clear();
  };
  QPointF previous;
  bool have_previous = false;
  auto add = [&](const map::WorldPoint& wp) {
    const QPointF s(ox + wp.x * w, oy + wp.y * w);
    if (have_previous) {
      // A segment is drawn when its box meets the view.
      const QRectF box = QRectF(previous, s).normalized();
      // QRectF::intersects() is false for a box without width or height, as a segment running due
      // north has; the two contains() tests keep such a segment when an end is in view.
      if (box.intersects(view) || view.contains(s) || view.contains(previous)) {
        // A run begins with the point before, often out of view, so that the line comes in from
        // the edge.
        if (run.isEmpty()) run.append(previous);
        run.append(s);
      } else {
        flush();
      }
    }
    // Kept up to date for skipped segments too, as the next run may start from this point.
    previous = s;
    have_previous = true;
  };
  for (const map::WorldPoint& wp : kept) add(wp);
  const map::WorldPoint& last = t.last();
  // The thinned points may stop short of the newest one; adding it makes the line reach the
  // present position. The comparison avoids adding it twice.
  if (kept.empty() || kept.back().x != last.x || kept.back().y != last.y) add(last);
  flush();
}

void TCarte::peindre_prevision(QPainter& p) {
  using vorn::station::LandingPrediction;
  const LandingPrediction* principale = prevision_principale();
  p.setRenderHint(QPainter::Antialiasing, true);
  auto chemin = [&](const LandingPrediction& pr, const QColor& c, Qt::PenStyle style) {
    if (pr.path.empty()) return;
    QPolygonF line;
    line.reserve(qsizetype(pr.path.size()));
    // Unwrapped from its first point on, as the tracks are.
    double previous_lon = pr.path.front().longitude;
    double turns = 0;
    for (const vorn::station::PredictedPoint& pt : pr.path) {
      // A jump of more than 180° is a crossing of the antimeridian: from 179.5 to -179.5, d is
      // -359, turns becomes 360 and the point is drawn at 180.5, beside the one before.
      const double d = pt.longitude - previous_lon;
      if (d > 180) turns -= 360;
      if (d < -180) turns += 360;
      previous_lon = pt.longitude;
      line.append(ecran({pt.latitude, pt.longitude + turns}));
    }
    p.setPen(QPen(c, 2, style));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
  };
  // Compares addresses: when the main prediction is the burst-now one itself, it is drawn once,
  // below, as the main one.
  if (prevision_.burst_now && principale != &*prevision_.burst_now) {
    chemin(*prevision_.burst_now, kCheminMaintenant, Qt::DotLine);
    const QPointF at = ecran({prevision_.burst_now->landing_latitude, prevision_.burst_now->landing_longitude});
    p.setPen(QPen(kCheminMaintenant, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, 6, 6);
    obstacle(QRectF(at.x() - 7, at.y() - 7, 14, 14));
    etiquette(p, at + QPointF(9, 4),
              QStringLiteral("éclatement maintenant: dans %1").arg(duree(prevision_.burst_now->time_to_landing_s)),
              Qt::AlignLeft, kPrioriteAutre);
  }
  if (principale) chemin(*principale, kChemin, Qt::DashLine);
  if (principale && principale->uncertainty_m > 0) {
    // The circle of the uncertainty: its radius in pixels taken north of the
    // landing (Mercator keeps the scale the same both ways at a point).
    const double lat = principale->landing_latitude, lon = principale->landing_longitude;
    const QPointF at = ecran({lat, lon});
    // Metres to degrees of latitude: 1000 m gives about 0.009°.
    const double north = principale->uncertainty_m / 6371008.8 * 180.0 / M_PI;  // the predictor's Earth
    // Held at 85° because Mercator's y grows without bound towards the pole.
    const double r = std::fabs(ecran({std::min(lat + north, 85.0), lon}).y() - at.y());
    // Skips a circle too small to see or absurdly large; a NaN radius fails the test too.
    if (r >= 1 && r < 1e5) {
      // Unsmoothed, so that its pixels keep their colour (the screen tests find it by it).
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(QPen(QColor(kCouleurIncertitude), 2, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(at, r, r);
      p.setRenderHint(QPainter::Antialiasing, true);
    }
  }
}

void TCarte::peindre_marqueurs(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  // The obstacle is one pixel wider than the radius on each side, for the outer half of the 2 px
  // outline: 16 px across for r = 7.
  auto rond = [&](QPointF at, QRgb couleur, double r) {
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(couleur));
    p.drawEllipse(at, r, r);
    obstacle(QRectF(at.x() - r - 1, at.y() - r - 1, 2 * r + 2, 2 * r + 2));
  };
  if (const auto l = lancement()) {
    const QPointF at = ecran(*l);
    rond(at, kCouleurLancement, 6);
    etiquette(p, at + QPointF(9, 4), QStringLiteral("lancement"), Qt::AlignLeft, kPrioriteLancement);
  }
  if (const vorn::station::LandingPrediction* pr = prevision_principale()) {
    const QPointF at = ecran({pr->landing_latitude, pr->landing_longitude});
    rond(at, kCouleurAtterrissage, 7);
    QString t = QStringLiteral("atterrissage prévu dans %1").arg(duree(pr->time_to_landing_s));
    if (pr->kind == vorn::station::PredictionKind::BurstAt) t += QStringLiteral(" (éclatement à l'altitude réglée)");
    etiquette(p, at + QPointF(10, 4), t, Qt::AlignLeft, kPrioriteAtterrissage);
  }
  if (derniere_) {
    const QPointF at = ecran(*derniere_);
    QString t = QStringLiteral("dernière position");
    // Begins with a space so that it can be appended as it is; empty when the age is unknown.
    const QString age = age_position_s_ ? QStringLiteral(" %1 s").arg(std::lround(*age_position_s_)) : QString();
    if (etat_ == EtatPosition::Perdue) {
      // Kept where it was last seen, crossed: the signal is lost.
      rond(at, kCouleurPosition, 7);
      p.setPen(QPen(Qt::black, 2));
      p.drawLine(at + QPointF(-10, -10), at + QPointF(10, 10));
      p.drawLine(at + QPointF(-10, 10), at + QPointF(10, -10));
      t += QStringLiteral(": signal perdu depuis") + age;
    } else {
      rond(at, kCouleurPosition, 7);
      // A position neither lost nor old is labelled without its age.
      if (etat_ == EtatPosition::Ancienne) t += QStringLiteral(", ancienne:") + age;
    }
    etiquette(p, at + QPointF(11, -8), t, Qt::AlignLeft, kPrioritePosition);
  }
}

// The lines come first, so that the station's square covers their start; peindre_marqueurs(),
// called later, covers their far ends.
void TCarte::peindre_station(QPainter& p) {
  if (!station_) return;
  const QPointF at = ecran(*station_);
  p.setRenderHint(QPainter::Antialiasing, true);
  const vorn::station::LandingPrediction* pr = prevision_principale();
  auto ligne = [&](const map::LatLon& to, const QString& quoi) {
    const QPointF end = ecran(to);
    p.setPen(QPen(kLigneStation, 1.5, Qt::DashLine));
    p.drawLine(at, end);
    // The label at the middle of what is in view of the line, so that it
    // stays while either end is out of view.
    if (const auto seen = dans_la_vue(at, end, QRectF(rect())))
      etiquette(p, seen->center() + QPointF(6, 0), quoi + distance_azimut(*station_, to), Qt::AlignLeft,
                kPrioriteDistance);
  };
  if (derniere_) ligne(*derniere_, QStringLiteral("ballon: "));
  if (pr) ligne({pr->landing_latitude, pr->landing_longitude}, QStringLiteral("atterrissage: "));
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(QColor(kCouleurStation));
  p.drawRect(QRectF(at.x() - 6, at.y() - 6, 12, 12));
  obstacle(QRectF(at.x() - 7, at.y() - 7, 14, 14));
  etiquette(p, at + QPointF(9, 14), QStringLiteral("station"), Qt::AlignLeft, kPrioriteStation);
}

void TCarte::peindre_autres(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  for (const AutreEmetteur& a : autres_) {
    const QPointF at = ecran(a.position);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(kCouleurAutres));
    p.drawEllipse(at, 5, 5);
    obstacle(QRectF(at.x() - 6, at.y() - 6, 12, 12));
    etiquette(p, at + QPointF(8, 4), a.indicatif, Qt::AlignLeft, kPrioriteAutre);
  }
}

void TCarte::peindre_voitures(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  for (const Voiture& v : voitures_) {
    const QPointF at = ecran(v.position);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(kCouleurVoitures));
    p.drawRect(QRectF(at.x() - 5, at.y() - 5, 10, 10));
    obstacle(QRectF(at.x() - 6, at.y() - 6, 12, 12));
    etiquette(p, at + QPointF(8, 4), v.nom + QStringLiteral(" (") + age_court(v.age_s) + QStringLiteral(")"),
              Qt::AlignLeft, kPrioriteVoiture);
  }
}

void TCarte::peindre_echelle(QPainter& p) {
  // Mercator's scale changes with latitude, so the bar holds for the centre of the view.
  const map::LatLon c = centre();
  const map::ScaleBar bar = map::scale_bar(map::metres_per_pixel(c.latitude, vue_.zoom()), 150);
  if (bar.metres <= 0) return;
  p.setRenderHint(QPainter::Antialiasing, false);
  const double x = 10, y = height() - 14;
  p.fillRect(QRectF(x - 4, y - 18, bar.pixels + 8, 24), QColor(255, 255, 255, 200));
  // The bar and its text are drawn here directly and cannot move, so the labels have to avoid
  // them.
  obstacle(QRectF(x - 4, y - 18, bar.pixels + 8, 24));
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(QPointF(x, y), QPointF(x + bar.pixels, y));
  p.drawLine(QPointF(x, y - 5), QPointF(x, y));
  p.drawLine(QPointF(x + bar.pixels, y - 5), QPointF(x + bar.pixels, y));
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.drawText(QPointF(x + 2, y - 5), QString::fromStdString(bar.text));
}

void TCarte::peindre_etat(QPainter& p) {
  QStringList lines;
  if (const QString hors = texte_couverture(); !hors.isEmpty()) lines << hors;
  lines << etat_tuiles();
  // The predictor's status is shown only while there is no prediction at all.
  if (!prevision_.any() && !prevision_.status.empty()) lines << QStringLiteral("prévision: ") + texte(prevision_.status);
  if (const vorn::station::LandingPrediction* pr = prevision_principale())
    for (const std::string& l : pr->limits) lines << texte(l);
  // Drawn where they are, over any marker, and kept free of labels.
  const QFontMetricsF fm(p.font());
  // The first baseline, counted up from the bottom so that the last one falls 8 px above the edge:
  // three lines of 15 px in a height of 400 go at 362, 377 and 392.
  double y = height() - 8 - fm.height() * (lines.size() - 1);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  for (const QString& l : lines) {
    const double w = fm.horizontalAdvance(l);
    const QPointF origin(width() - 8 - w, y);
    const QRectF box(origin.x() - 2, origin.y() - fm.ascent() - 1, w + 4, fm.height() + 2);
    p.fillRect(box, QColor(255, 255, 255, 200));
    p.setPen(Qt::black);
    p.drawText(origin, l);
    obstacle(box);
    y += fm.height();
  }
}
