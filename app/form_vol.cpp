// The page "Vol" from its view model, the alarm sound and its minute repeat,
// the voice read-outs, and status panel 5.
#include <QLabel>
#include <QPalette>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/TForm1.h"
#include "app/utc_chart.h"
#include "app/voice.h"
#include "app/vol_texts.h"
#include "platform/comport/station_settings.h"
#include "text/ansi.h"
#include "text/errors.h"
#include "text/number_text.h"

namespace vorn {
namespace {

constexpr int kRepetitionAlarmeMs = 60 * 1000;
constexpr int kRafraichissementMs = 1000;
// Kept when [voix] intervalle_s is absent or refused by regler_vol; there it is multiplied by 1000
// for the timer.
constexpr int kIntervalleAnnoncesDefaut = 60;  // seconds

// Unpacks a colour held as 0xRRGGBB: 0xD00000 gives red 208, green 0, blue 0. Bits above the
// lowest 24 are masked off.
QColor rgb(std::uint32_t c) { return QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF); }

// Paints a label's background and text. It stops early when the palette already holds both
// colours, so the refresh of each second sets no palette for an unchanged state. The background
// shows only on labels with autoFillBackground, which build_vol_page sets on the tiles and the
// phase.
void colour(vcl::TLabel* l, const CouleursEtat& c) {
  QLabel* q = l->label();
  QPalette pal = q->palette();
  const QColor bg = rgb(c.fond), fg = rgb(c.texte);
  if (pal.color(QPalette::Window) == bg && pal.color(QPalette::WindowText) == fg) return;
  pal.setColor(QPalette::Window, bg);
  pal.setColor(QPalette::WindowText, fg);
  q->setPalette(pal);
}

// The text colour only (on the page's own background).
void text_colour(vcl::TLabel* l, bool greyed) {
  QLabel* q = l->label();
  QPalette pal = q->palette();
  const QColor fg = greyed ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black);
  if (pal.color(QPalette::WindowText) == fg) return;
  pal.setColor(QPalette::WindowText, fg);
  q->setPalette(pal);
}

// fromStdString reads the bytes as UTF-8. A text that already went through vcl::ansi must not pass
// here, since its accents are no longer UTF-8.
std::string utf8_to_latin1(const std::string& s) { return vcl::from_qt(QString::fromStdString(s)); }

// The age is cut, not rounded, so a second counts only once it is complete: 59.9 gives "59 s". An
// unknown age gives "--", never 0.
std::string age_text(std::optional<double> age) {
  if (!age) return "--";
  return vcl::int_text(vcl::round_to_integer(std::floor(*age))) + " s";
}

std::string speech_number(double v) { return vcl::int_text(vcl::round_to_integer(v)); }

}  // namespace

// Writes the page from one view. It runs at each tick of the refresh timer, at the end of a replay
// and once from regler_vol, so a repeated call with the same view must leave the memos alone.
// Besides v it reads only alarme_a_acquitter_, the window's own flag.
void TForm1::afficher_vol(const VueVol& v) {
  for (std::size_t i = 0; i < kSourcesVol; ++i) {
    const VueSource& src = v.sources[i];
    Label_vol_source[i]->SetCaption(texte_etat_source(SourceVol(i), src));
    colour(Label_vol_source[i], couleurs_etat(src.state));
    // A source still waiting gets an empty line, which also wipes details left by an earlier view.
    Label_vol_source_details[i]->SetCaption(src.state == DataState::Waiting ? std::string() : texte_details_source(src));
  }
  Label_vol_phase->SetCaption(texte_phase(v));
  colour(Label_vol_phase, couleurs_phase(v));

  // The last fix: current only while the GPS is OK; otherwise greyed with its age.
  const VueSource& gps = source_of(v, SourceVol::Gga);
  // Waiting, Stale and Lost all count as not current.
  const bool current = gps.state == DataState::Ok;
  std::string old;
  // The age is added only when there is an old altitude to qualify: with an age of 75.4 s both the
  // altitude and the vertical speed end in " (il y a 75 s)".
  if (!current && gps.age_s && v.altitude_m) old = " (il y a " + age_text(gps.age_s) + ")";
  Label_vol_altitude->SetCaption(texte_valeur(v.altitude_m, 0, "m") + old);
  std::string vs = texte_valeur(v.vertical_speed_m_s, 1, "m/s");
  // A climb gets an explicit plus sign; zero, a descent and a missing value keep the text as
  // texte_valeur made it.
  if (v.vertical_speed_m_s && *v.vertical_speed_m_s > 0) vs = "+" + vs;
  Label_vol_vitesse_verticale->SetCaption(vs + old);
  text_colour(Label_vol_altitude, !current);
  text_colour(Label_vol_vitesse_verticale, !current);

  const std::string perte = texte_perte(v);
  Label_vol_perte->SetCaption(perte);
  StatusBar->SetText(5, perte);

  const VueResume& r = v.summary;
  Label_vol_altitude_max->SetCaption("Altitude max: " + texte_valeur(r.max_altitude_m, 0, "m") +
                                     (r.max_altitude_utc ? vcl::ansi(u8" à ") + texte_utc(r.max_altitude_utc) : ""));
  Label_vol_lancement->SetCaption(vcl::ansi(u8"Lâcher: ") + texte_utc(r.launch_utc) + " UTC");
  Label_vol_eclatement->SetCaption(vcl::ansi(u8"Éclatement: ") + texte_utc(r.burst_utc) + " UTC, " +
                                   texte_valeur(r.burst_altitude_m, 0, "m"));
  std::string landing = "Atterrissage: " + texte_utc(r.landing_utc) + " UTC";
  // Both coordinates are needed, half a position is not shown. Five decimals of a degree are about
  // one metre in latitude.
  if (r.landing_latitude && r.landing_longitude)
    landing += ", " + vcl::fixed_text(*r.landing_latitude, 5) + " " + vcl::fixed_text(*r.landing_longitude, 5);
  Label_vol_atterrissage->SetCaption(landing);
  Label_vol_duree->SetCaption(vcl::ansi(u8"Durée: ") + texte_duree(r.duration_s));
  Label_vol_montee->SetCaption(vcl::ansi(u8"Montée moyenne: ") + texte_valeur(r.ascent_rate_m_s, 1, "m/s"));
  Label_vol_descente->SetCaption(vcl::ansi(u8"Descente près du sol: ") + texte_valeur(r.descent_rate_m_s, 1, "m/s"));
  Label_vol_vitesse_max->SetCaption("Vitesse horizontale max: " + texte_valeur(r.max_horizontal_speed_m_s, 1, "m/s"));
  // The view holds metres and the label shows kilometres: 12340 becomes 12.34. A missing distance
  // stays nullopt through the division, so it is not shown as zero.
  Label_vol_distance_sol->SetCaption(vcl::ansi(u8"Lâcher -> atterrissage: ") +
                                     texte_valeur(r.ground_distance_m ? std::optional<double>(*r.ground_distance_m / 1000)
                                                                      : std::nullopt,
                                                  2, "km"));
  Label_vol_fixes->SetCaption(vcl::ansi(u8"Points GPS acceptés: ") + vcl::int_text(r.fixes_accepted) +
                              vcl::ansi(u8", rejetés: ") + vcl::int_text(r.fixes_rejected));

  const VuePosition& pos = v.position;
  Label_vol_distance->SetCaption("Distance au sol: " +
                                 texte_valeur(pos.range_m ? std::optional<double>(*pos.range_m / 1000) : std::nullopt, 2,
                                              "km"));
  std::string bearing = "Azimut: " + texte_valeur(pos.bearing_deg, 0, vcl::ansi(u8"°").c_str());
  // The compass point only accompanies a known bearing, so no direction stands beside a missing
  // angle.
  if (pos.bearing_deg && !pos.compass_point.empty()) bearing += " (" + pos.compass_point + ")";
  Label_vol_azimut->SetCaption(bearing);
  Label_vol_elevation->SetCaption(vcl::ansi(u8"Élévation: ") + texte_valeur(pos.elevation_deg, 1, vcl::ansi(u8"°").c_str()));
  Label_vol_distance_oblique->SetCaption(
      "Distance directe: " +
      texte_valeur(pos.slant_range_m ? std::optional<double>(*pos.slant_range_m / 1000) : std::nullopt, 2, "km"));
  Label_vol_ages->SetCaption(vcl::ansi(u8"Âge position station: ") + age_text(pos.station_age_s) + ", ballon: " +
                             age_text(pos.balloon_age_s));
  Label_vol_manque->SetCaption(utf8_to_latin1(pos.missing));
  // A range from a fix that is no longer current is greyed like the fix.
  for (vcl::TLabel* l : {Label_vol_distance, Label_vol_azimut, Label_vol_elevation, Label_vol_distance_oblique})
    text_colour(l, !current || !pos.range_m);

  // One pass makes the memo's rows, counts the active alarms and keeps the source of the first
  // one. The count grows only on active rows: with one inactive, then A and B active, first is A
  // and active ends at 2, shown as "ALARMES: 2". A single active alarm is shown by its source
  // instead.
  int active = 0;
  std::string first;
  std::vector<std::string> rows;
  for (const VueAlarme& a : v.alarms) {
    rows.push_back(texte_alarme(a));
    if (a.active && active++ == 0) first = a.source;
  }
  Label_vol_alarme->SetCaption(active == 0   ? std::string("pas d'alarme")
                               : active == 1 ? "ALARME: " + first
                                             : "ALARMES: " + vcl::int_text(active));
  Label_vol_alarme->label()->setStyleSheet(active > 0 ? QStringLiteral("color: #d00000") : QString());
  // Rewritten only when a row differs; clearing the memo each second would disturb someone
  // scrolling or selecting in it.
  if (rows != Memo_vol_alarmes->Lines()) {
    Memo_vol_alarmes->Clear();
    for (std::string& row : rows) Memo_vol_alarmes->Add(std::move(row));
  }
  // Either source keeps the button enabled: the view's own request, or a sound started by
  // jouer_alarme and not yet acknowledged.
  const bool ack = v.needs_acknowledge || alarme_a_acquitter_;
  Button_acquitter->SetEnabled(ack);

  // An empty list leaves the memo as it is; it does not clear it.
  if (!v.stations.empty()) {
    std::vector<std::string> stations;
    for (const VueStation& s : v.stations) stations.push_back(texte_station(s, v.frames_total));
    if (stations != Memo_vol_stations->Lines()) {
      Memo_vol_stations->Clear();
      for (std::string& row : stations) Memo_vol_stations->Add(std::move(row));
    }
  }

  // The events, newest last (only what changed is written).
  const std::size_t from = v.events.size() > kEvenementsMontres ? v.events.size() - kEvenementsMontres : 0;
  const std::size_t shown = v.events.size() - from;
  // The memo is extended in place if it still matches the start of the rows to show: no longer
  // than them, with the same first and last row. With 3 rows in the memo and 5 events from 0, row
  // 2 is compared with event 2 and row 0 with event 0, then events 3 and 4 are added. Once the
  // oldest event drops out of the window, the first row differs and the memo is filled afresh.
  const int have = Memo_vol_evenements->Count();
  bool same = std::size_t(have) <= shown;
  if (same && have > 0) same = Memo_vol_evenements->Line(have - 1) == texte_evenement(v.events[from + std::size_t(have) - 1]);
  if (same && have > 0) same = Memo_vol_evenements->Line(0) == texte_evenement(v.events[from]);
  if (!same) Memo_vol_evenements->Clear();
  // Count() is read again here because Clear() may have run: it is then 0 and the loop starts at
  // from, otherwise it starts after the last row kept.
  for (std::size_t i = from + std::size_t(Memo_vol_evenements->Count()); i < v.events.size(); ++i)
    Memo_vol_evenements->Add(texte_evenement(v.events[i]));
}

// afficher_vol comes last, so that what the steps before it leave in vue_vol_ shows in the same
// pass. Without suivis_ the view is not refilled from the trackers.
void TForm1::mettre_a_jour_vol() {
  if (suivis_) copier_suivis_vol();
  prevoir_atterrissage();
  afficher_vol(vue_vol_);
}

// The flag is set before anything else, because the repeat timer and afficher_vol both rely on it.
// Starting a timer that already runs begins its minute again, so a new alarm pushes the next
// repeat to 60 s after itself.
void TForm1::jouer_alarme() {
  alarme_a_acquitter_ = true;
  Button_acquitter->SetEnabled(true);
  son_alarme.jouer();
  // An empty note leaves the label's former text in place.
  if (!son_alarme.note().empty()) Label_vol_son->SetCaption(utf8_to_latin1(son_alarme.note()));
  repetition_alarme.start(kRepetitionAlarmeMs);  // again in a minute, until acknowledged
}

// Both conditions behind the button are cleared, the flag and the view's needs_acknowledge; if one
// stayed set, the next afficher_vol would enable the button again. OnAcquitter is optional and
// runs after the repeat has stopped.
void TForm1::Button_acquitterClick() {
  alarme_a_acquitter_ = false;
  repetition_alarme.stop();
  vue_vol_.needs_acknowledge = false;
  if (OnAcquitter) OnAcquitter();
  Button_acquitter->SetEnabled(false);
}

void TForm1::Button_suivreClick() {
  Chart_vol_altitude->suivre();
  Chart_vol_vitesse->suivre();
}

// The sentence to be spoken, from the view as last refreshed. An empty result means silence: no
// fix received yet, or a current fix with neither altitude nor vertical speed.
std::string TForm1::texte_annonce() const {
  const VueSource& gps = source_of(vue_vol_, SourceVol::Gga);
  switch (gps.state) {
    case DataState::Waiting: return {};
    case DataState::Lost:
    case DataState::Stale: {
      // An old value is never read out as current: only its loss.
      std::string t = gps.state == DataState::Lost ? "données GPS perdues" : "données GPS anciennes";
      if (gps.age_s) t += " depuis " + speech_number(*gps.age_s) + " secondes";
      return t;
    }
    case DataState::Ok: break;
  }
  std::string t;
  if (vue_vol_.altitude_m) t = "altitude " + speech_number(*vue_vol_.altitude_m) + " mètres";
  if (vue_vol_.vertical_speed_m_s) {
    // The sign is spoken as a word and the number taken absolute, so it is not given twice. With
    // an altitude of 12345.6 and a speed of -5.2 the text is "altitude 12346 mètres, vitesse
    // verticale moins 5,2 mètres par seconde".
    const double v = *vue_vol_.vertical_speed_m_s;
    t += (t.empty() ? "" : ", ") + std::string("vitesse verticale ") + (v < 0 ? "moins " : "") +
         vcl::fixed_text(std::fabs(v), 1, 0, ',') + " mètres par seconde";
  }
  return t;
}

void TForm1::annoncer_vol() {
  const std::string t = texte_annonce();
  if (!t.empty()) voix->dire(t);
}

// Needs the page built by build_vol_page, whose buttons and labels it uses at once. Call it once:
// a second call would connect the timers again and run their handlers twice per tick.
void TForm1::regler_vol() {
  voix = new AnnoncesVocales(this);
  repetition_alarme.setSingleShot(false);
  connect(&repetition_alarme, &QTimer::timeout, this, [this] {
    vcl::guarded([this] {
      // The flag is tested again at the tick, so an acknowledged alarm does not sound.
      if (alarme_a_acquitter_) son_alarme.jouer();
    });
  });
  rafraichissement_vol.setInterval(kRafraichissementMs);
  connect(&rafraichissement_vol, &QTimer::timeout, this, [this] { vcl::guarded([this] { mettre_a_jour_vol(); }); });
  // The page is redrawn on a clock and not only on data, because the ages must go on growing when
  // nothing arrives.
  rafraichissement_vol.start();
  Button_acquitter->OnClick = [this] { Button_acquitterClick(); };
  Button_suivre->OnClick = [this] { Button_suivreClick(); };

  // [voix] intervalle_s: seconds between two read-outs of the altitude and
  // the vertical speed (0: none; the events are still told); [voix] active=0
  // silences the voice altogether.
  int interval = kIntervalleAnnoncesDefaut;
  bool on = true;
  try {
    if (auto text = comport::read_station_setting("voix", "intervalle_s")) {
      char* end = nullptr;
      const long n = std::strtol(text->c_str(), &end, 10);
      // The whole text must be a number from 0 to 86400. "60s" fails as end stops at the "s", an
      // empty text because end has not moved, and a number too big for long because strtol returns
      // the limit, which is out of range. A refused text is reported and the default stays.
      if (end != text->c_str() && *end == '\0' && n >= 0 && n <= 24 * 3600) interval = int(n);
      else std::fprintf(stderr, "vorn-station: [voix] intervalle_s=%s n'est pas un nombre de secondes\n", text->c_str());
    }
    // Only the exact texts "0" and "non" turn the voice off. If reading a setting throws, the
    // values not yet read keep their defaults.
    if (auto text = comport::read_station_setting("voix", "active")) on = *text != "0" && *text != "non";
  } catch (const vcl::EInOutError&) {
    // The settings file's own error is told where the file is read for the link.
  }
  std::string note;
  // The first reason that applies is shown: voice turned off, then voice not available, then the
  // interval.
  if (!on) note = "annonces vocales coupées ([voix] active=0)";
  else if (!voix->disponible()) note = voix->note();
  else
    note = interval > 0 ? "annonces vocales toutes les " + std::to_string(interval) + " s"
                        : "annonces vocales: les événements seulement";
  Label_vol_voix->SetCaption(utf8_to_latin1(note));
  Label_vol_voix->SetHint(utf8_to_latin1(note));
  if (on && voix->disponible() && interval > 0) {
    connect(&annonces, &QTimer::timeout, this, [this] { vcl::guarded([this] { annoncer_vol(); }); });
    // The product fits an int: the largest interval accepted, 86400 s, is 86,400,000 ms.
    annonces.start(interval * 1000);
  }
  if (!on) voix->couper();
  // Draws the page at once, without waiting for the first tick of the refresh timer.
  afficher_vol(vue_vol_);
}

}  // namespace vorn
