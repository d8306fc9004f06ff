// The page "Vol" from its view model, and status panel 5.
#include <QDateTime>
#include <QLabel>
#include <QPalette>
#include <cmath>

#include "app/page_vol.h"
#include "app/vol_texts.h"
#include "text/ansi.h"
#include "text/number_text.h"

namespace vorn {
namespace {

// Writes one VueVol snapshot into the page's labels, memos and button, and repeats the loss text
// in a status panel. The small helpers at the top set label colours and turn ages into text, while
// the wording of most values comes from the texte_ functions. Whether the GPS source is Ok is
// worked out early and decides the greying of both the last fix and the range labels further down.
// Memos are compared with their new rows before being rewritten, and the event memo is extended at
// its end when its rows still match. The controls must already exist, because their pointers are
// used without a check.
QColor rgb(std::uint32_t c) { return QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF); }

// Both colours are packed as 0xRRGGBB, so 0xFF8000 gives red 255, green 128, blue 0. The palette
// is set only when one of them differs, so repeating the same state costs no restyling. The
// background shows because the layout turns on autoFillBackground for these labels.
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

std::string utf8_to_latin1(const std::string& s) { return vcl::from_qt(QString::fromStdString(s)); }

// Rounds down to whole seconds, so 59.9 gives "59 s" and a second counts only once it has fully
// passed. An unknown age gives "--" without a unit.
std::string age_text(std::optional<double> age) {
  if (!age) return "--";
  return vcl::int_text(vcl::round_to_integer(std::floor(*age))) + " s";
}

}  // namespace

void PageVol::afficher(const VueVol& v) {
  // The index is also cast to SourceVol, so v.sources and both label arrays must follow the order
  // of that enum.
  for (std::size_t i = 0; i < kSourcesVol; ++i) {
    const VueSource& src = v.sources[i];
    Label_vol_source[i]->SetCaption(texte_etat_source(SourceVol(i), src));
    colour(Label_vol_source[i], couleurs_etat(src.state));
    Label_vol_source_details[i]->SetCaption(src.state == DataState::Waiting ? std::string() : texte_details_source(src));
  }
  Label_vol_phase->SetCaption(texte_phase(v));
  colour(Label_vol_phase, couleurs_phase(v));

  // The last fix: current only while the GPS is OK; otherwise greyed with its age.
  const VueSource& gps = source_of(v, SourceVol::Gga);
  const bool current = gps.state == DataState::Ok;
  std::string old;
  // The suffix needs a GPS that is not Ok, a known age and an altitude to qualify: an age of 12.7
  // gives " (il y a 12 s)".
  if (!current && gps.age_s && v.altitude_m) old = " (il y a " + age_text(gps.age_s) + ")";
  Label_vol_altitude->SetCaption(texte_valeur(v.altitude_m, 0, "m") + old);
  std::string vs = texte_valeur(v.vertical_speed_m_s, 1, "m/s");
  // Only a climb gets an explicit sign; zero and missing values stay as texte_valeur wrote them.
  if (v.vertical_speed_m_s && *v.vertical_speed_m_s > 0) vs = "+" + vs;
  Label_vol_vitesse_verticale->SetCaption(vs + old);
  text_colour(Label_vol_altitude, !current);
  text_colour(Label_vol_vitesse_verticale, !current);

  const std::string perte = texte_perte(v);
  Label_vol_perte->SetCaption(perte);
  status_.SetText(5, perte);

  const VueResume& r = v.summary;
  Label_vol_altitude_max->SetCaption("Altitude max: " + texte_valeur(r.max_altitude_m, 0, "m") +
                                     (r.max_altitude_utc ? vcl::ansi(u8" à ") + texte_utc(r.max_altitude_utc) + " UTC" : ""));
  Label_vol_lancement->SetCaption(vcl::ansi(u8"Lâcher: ") + texte_utc(r.launch_utc) + " UTC");
  Label_vol_eclatement->SetCaption(vcl::ansi(u8"Éclatement: ") + texte_utc(r.burst_utc) + " UTC, " +
                                   texte_valeur(r.burst_altitude_m, 0, "m"));
  std::string landing = "Atterrissage: " + texte_utc(r.landing_utc) + " UTC";
  // The position is added only when both coordinates are known; otherwise the line ends after the
  // time.
  if (r.landing_latitude && r.landing_longitude)
    landing += ", " + vcl::fixed_text(*r.landing_latitude, 5) + " " + vcl::fixed_text(*r.landing_longitude, 5);
  Label_vol_atterrissage->SetCaption(landing);
  Label_vol_duree->SetCaption(vcl::ansi(u8"Durée: ") + texte_duree(r.duration_s));
  Label_vol_montee->SetCaption(vcl::ansi(u8"Montée moyenne: ") + texte_valeur(r.ascent_rate_m_s, 1, "m/s"));
  Label_vol_descente->SetCaption(vcl::ansi(u8"Descente près du sol: ") + texte_valeur(r.descent_rate_m_s, 1, "m/s"));
  Label_vol_vitesse_max->SetCaption("Vitesse horizontale max: " + texte_valeur(r.max_horizontal_speed_m_s, 1, "m/s"));
  // The division happens inside the optional, so a missing distance still reaches texte_valeur as
  // missing rather than as 0 km; 12345 m is passed as 12.345.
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

  int active = 0;
  std::string first;
  std::vector<std::string> rows;
  for (const VueAlarme& a : v.alarms) {
    rows.push_back(texte_alarme(a));
    // The short circuit counts active alarms only, and the old count of 0 picks the first one's
    // source. With inactive, active, active, the count ends at 2 and first holds the second
    // alarm's source; the caption uses first only when the count is 1.
    if (a.active && active++ == 0) first = a.source;
  }
  Label_vol_alarme->SetCaption(active == 0   ? std::string("pas d'alarme")
                               : active == 1 ? "ALARME: " + first
                                             : "ALARMES: " + vcl::int_text(active));
  // An empty style sheet drops the red again once no alarm is active.
  Label_vol_alarme->label()->setStyleSheet(active > 0 ? QStringLiteral("color: #d00000") : QString());
  if (rows != Memo_vol_alarmes->Lines()) {
    Memo_vol_alarmes->Clear();
    for (std::string& row : rows) Memo_vol_alarmes->Add(std::move(row));
  }
  // Either the view or the page's own flag enables the button; this method reads that flag but
  // does not reset it.
  const bool ack = v.needs_acknowledge || alarme_a_acquitter_;
  Button_acquitter->SetEnabled(ack);

  // With no stations the memo is left as it is, and the network warning, which goes in as the
  // first row, is not shown either.
  if (!v.stations.empty()) {
    std::vector<std::string> stations;
    if (!v.reseau_alerte.empty()) stations.push_back(vcl::from_qt(QString::fromStdString(v.reseau_alerte)));
    for (const VueStation& s : v.stations) stations.push_back(texte_station(s, v.frames_total));
    if (stations != Memo_vol_stations->Lines()) {
      Memo_vol_stations->Clear();
      for (std::string& row : stations) Memo_vol_stations->Add(std::move(row));
    }
  }

  std::vector<std::string> voitures;
  for (const VueVoiture& c : v.voitures) voitures.push_back(texte_voiture(c));
  // Unlike the stations, an empty list is compared too, so the last car's row is removed when it
  // goes.
  if (voitures != Memo_vol_voitures->Lines()) {
    Memo_vol_voitures->Clear();
    for (std::string& row : voitures) Memo_vol_voitures->Add(std::move(row));
  }

  // The events, newest last, in UTC (only what changed is written). Before
  // the first GPS fix, the journal's clock is taken for this machine's.
  const int decalage =
      v.decalage_utc_s ? *v.decalage_utc_s : -QDateTime::currentDateTime().offsetFromUtc();
  // One offset serves both the comparison and the added rows. Without decalage_utc_s, a machine
  // two hours ahead of UTC gives -7200. If the offset changes, the old rows no longer match and
  // are rewritten.
  auto row = [decalage](const station::FlightEvent& e) { return texte_evenement(e, decalage); };
  // Start of the window on the newest events; the size test keeps the unsigned subtraction from
  // wrapping when there are few.
  const std::size_t from = v.events.size() > kEvenementsMontres ? v.events.size() - kEvenementsMontres : 0;
  const std::size_t shown = v.events.size() - from;
  const int have = Memo_vol_evenements->Count();
  // This must come first: it keeps the index from + have - 1 below inside v.events.
  bool same = std::size_t(have) <= shown;
  if (same && have > 0) same = Memo_vol_evenements->Line(have - 1) == row(v.events[from + std::size_t(have) - 1]);
  // When the window slides, its first event usually no longer matches row 0, which forces a full
  // rewrite.
  if (same && have > 0) same = Memo_vol_evenements->Line(0) == row(v.events[from]);
  if (!same) Memo_vol_evenements->Clear();
  // Count() is read again after a possible Clear(). With from 0, 4 matching rows and 6 events,
  // only events 4 and 5 are added; after a clear, the whole window is.
  for (std::size_t i = from + std::size_t(Memo_vol_evenements->Count()); i < v.events.size(); ++i)
    Memo_vol_evenements->Add(row(v.events[i]));
}

}  // namespace vorn

