/*
 * Writes what the window currently shows as one JSON object, either to a file or into memory. Both
 * entry points hand a JsonStream to the same writer, so they cannot drift apart; they differ only
 * in where the chunks go. Each object is prepared as a list of names with callbacks, and a
 * callback reads its control only when its member is written, so the points of long series are not
 * copied first. The callbacks hold pointers or references into the window, which therefore has to
 * stay alive and unchanged until the writer returns.
 */
#include "app/display_dump.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>

#include "app/TForm1.h"
#include "app/json_stream.h"
#include "app/utc_chart.h"
#include <cmath>
#include "kiss/kiss.h"
#include "platform/teechart/tchart.h"

namespace vorn {
namespace {

void rows(JsonStream& out, const vcl::TMemo& memo) {
  out.begin_array();
  for (const std::string& row : memo.Lines()) out.latin1(row);
  out.end_array();
}

void labels(JsonStream& out, const TForm1& f) {
  std::vector<JsonMember> m;
  // The pointer is captured by value because the callback runs after the loop, when l no longer
  // exists. The label itself belongs to the window and outlives the call.
  for (const vcl::TLabel* l : f.all_labels) m.emplace_back(l->Name(), [l](JsonStream& o) { o.latin1(l->Caption()); });
  write_members(out, std::move(m));
}

void buttons(JsonStream& out, const TForm1& f) {
  std::vector<JsonMember> m;
  for (const vcl::TButton* b : f.all_buttons)
    m.emplace_back(b->Name(), [b](JsonStream& o) {
      // This object is written by hand rather than through write_members, so the order of the
      // calls is the order in the output, and each key must be followed at once by its value.
      o.begin_object();  // "caption" before "enabled"
      o.key("caption");
      o.latin1(b->Caption());
      o.key("enabled");
      o.boolean(b->Enabled());
      o.end_object();
    });
  write_members(out, std::move(m));
}

void charts(JsonStream& out, const TForm1& f) {
  std::vector<JsonMember> m;
  // The binding chart is copied into the callback under its own name: the callback runs after the
  // loop and must not depend on the loop's variables.
  for (const auto& [name, chart] : f.all_charts)
    m.emplace_back(name, [chart = chart](JsonStream& o) {
      o.begin_object();
      o.key("title");
      o.begin_array();
      for (const std::string& line : chart->TitleLines()) o.latin1(line);
      o.end_array();
      o.end_object();
    });
  write_members(out, std::move(m));
}

// The points of every series, read from the series as they are written.
void series(JsonStream& out, const TForm1& f) {
  // The list holds one callback for each series, not its points. Labels and values are read in two
  // passes over the same indexes, so entry i of "labels" belongs to entry i of "y".
  std::vector<JsonMember> m;
  for (const teechart::TChartSeries* s : f.Series)
    m.emplace_back(s->Name(), [s](JsonStream& o) {
      o.begin_object();  // "labels" before "y"
      o.key("labels");
      o.begin_array();
      for (std::size_t i = 0; i < s->Count(); ++i) o.latin1(s->Label(i));
      o.end_array();
      o.key("y");
      o.begin_array();
      for (std::size_t i = 0; i < s->Count(); ++i) {
        // A null point still takes its place in the array. Three points with the middle one null
        // give two numbers around a null, so the values stay aligned with the labels.
        if (s->IsNull(i)) o.null();
        else o.number(s->YValue(i));
      }
      o.end_array();
      o.end_object();
    });
  write_members(out, std::move(m));
}

void state(JsonStream& out, const StationState& e) {
  write_members(out, {
                         {"nb_trames_TLM", [&](JsonStream& o) { o.integer(e.nb_trames_TLM); }},
                         {"nb_trames_APRS", [&](JsonStream& o) { o.integer(e.nb_trames_APRS); }},
                         {"nb_trames_GPGGA_recues", [&](JsonStream& o) { o.integer(e.nb_trames_GPGGA_recues); }},
                         {"nb_trames_GPGGA_conformes", [&](JsonStream& o) { o.integer(e.nb_trames_GPGGA_conformes); }},
                         {"nb_trames_GPGGA_valides", [&](JsonStream& o) { o.integer(e.nb_trames_GPGGA_valides); }},
                         {"distance_totale_parcourue", [&](JsonStream& o) { o.number(e.distance_totale_parcourue); }},
                         {"nom_fichier_TLM", [&](JsonStream& o) { o.latin1(e.nom_fichier_TLM); }},
                     });
}

// The link's mode; in KISS mode the deframer's counts by cause.
void link(JsonStream& out, const TForm1& f) {
  // The counters exist only in KISS mode, so a null pointer is what tells text mode here: "mode"
  // is then the only member written.
  const kiss::KissCounters* c = f.lien().compteurs();
  std::vector<JsonMember> m;
  m.emplace_back("mode", [c](JsonStream& o) { o.latin1(c ? "kiss" : "text"); });
  if (c) {
    // The address is asked for only when the link runs over TCP; KISS over the serial port writes
    // the member with an empty text. The callback takes its own copy of the string, since this one
    // ends with the block.
    const std::string tcp = f.lien().reglages().tcp() ? f.lien().reglages().adresse_tcp() : std::string();
    m.emplace_back("kiss_tcp", [tcp](JsonStream& o) { o.latin1(tcp); });
    const std::pair<const char*, std::uint64_t> counts[] = {
        {"frames", c->frames},         {"noise_bytes", c->noise_bytes}, {"empty_frames", c->empty_frames},
        {"escape_errors", c->escape_errors}, {"oversize", c->oversize}, {"not_data", c->not_data},
        {"other_port", c->other_port}, {"address_errors", c->address_errors}, {"not_ui", c->not_ui},
        {"bad_frames", c->bad_frames()}};
    // Both the table and the loop's bindings are gone when the callbacks run, so each count is
    // copied into its callback. The cast matches the signed type that integer is given elsewhere.
    for (const auto& [name, n] : counts) m.emplace_back(name, [n = n](JsonStream& o) { o.integer(static_cast<long long>(n)); });
  }
  write_members(out, std::move(m));
}

// A chart of the page "Vol" as drawn: its axes (UTC seconds counted from
// midnight of the first fix's day) and its number of points.
void chart_axes(JsonStream& out, UtcChart& c) {
  // Refreshing must come before the members are written, or the limits could be those of an
  // earlier drawing. It acts on the chart itself, which is why the parameter is not const. The
  // limits are then rounded to thousandths: 12.34567 is written as 12.346.
  c.rafraichir();  // the axes of the points received so far
  write_members(out, {
                         {"t_min", [&](JsonStream& o) { o.number(std::round(c.t_min() * 1000) / 1000); }},
                         {"t_max", [&](JsonStream& o) { o.number(std::round(c.t_max() * 1000) / 1000); }},
                         {"y_min", [&](JsonStream& o) { o.number(std::round(c.y_min() * 1000) / 1000); }},
                         {"y_max", [&](JsonStream& o) { o.number(std::round(c.y_max() * 1000) / 1000); }},
                         {"points", [&](JsonStream& o) { o.integer((long long)c.points().size()); }},
                     });
}

// The other stations' positions as the page "Vol" lists them.
void chase_cars(JsonStream& out, const std::vector<VueVoiture>& cars) {
  // An array keeps the order of the list and allows two entries with the same station name, which
  // an object keyed by station would not. Positions are rounded to six decimals, about 0.11 m of
  // latitude: 48.12345678 becomes 48.123457. Ages are rounded to a tenth of a second.
  out.begin_array();
  for (const VueVoiture& c : cars)
    write_members(out, {
                           {"station", [&](JsonStream& o) { o.latin1(c.station); }},
                           {"latitude", [&](JsonStream& o) { o.number(std::round(c.latitude * 1e6) / 1e6); }},
                           {"longitude", [&](JsonStream& o) { o.number(std::round(c.longitude * 1e6) / 1e6); }},
                           {"age_s", [&](JsonStream& o) { o.number(std::round(c.age_s * 10) / 10); }},
                       });
  out.end_array();
}

// The same layout as the list of cars, with the altitude to a tenth of a metre. The callbacks
// refer to the loop's current element, which works because write_members is called inside the
// loop, before the next element replaces it.
void other_transmitters(JsonStream& out, const PageVol& page) {
  out.begin_array();
  for (const VueAutre& a : page.autres_emetteurs()) {
    write_members(out, {
                           {"callsign", [&](JsonStream& o) { o.latin1(a.callsign); }},
                           {"age_s",
                            [&](JsonStream& o) {
                              // A missing age is written as null and not as 0, which would read as
                              // a station heard just now. The member stays, so each entry has the
                              // same keys.
                              if (a.age_s) o.number(*a.age_s);
                              else o.null();
                            }},
                           {"latitude", [&](JsonStream& o) { o.number(std::round(a.latitude * 1e6) / 1e6); }},
                           {"longitude", [&](JsonStream& o) { o.number(std::round(a.longitude * 1e6) / 1e6); }},
                           {"altitude_m", [&](JsonStream& o) { o.number(std::round(a.altitude_m * 10) / 10); }},
                       });
  }
  out.end_array();
}

}  // namespace

// The window must be fully built: the memos, the status bar, the two flight charts and the active
// page are used without a test, while the XY chart and the map may be absent. A new member goes in
// this list, and reaches both the file and the in-memory form.
void write_display_dump(const TForm1& f, JsonStream& out) {
  write_members(out, {
                         {"labels", [&](JsonStream& o) { labels(o, f); }},
                         {"buttons", [&](JsonStream& o) { buttons(o, f); }},
                         {"memos",
                          [&](JsonStream& o) {
                            // Built as a named list, not passed directly, so that the conditional
                            // member can be appended before anything is written.
                            std::vector<JsonMember> memos{
                                {"Memo_RX", [&](JsonStream& m) { rows(m, *f.Memo_RX); }},
                                {"Memo_TX", [&](JsonStream& m) { rows(m, *f.Memo_TX); }},
                                {"Memo_vol_alarmes", [&](JsonStream& m) { rows(m, *f.page_vol().Memo_vol_alarmes); }},
                                {"Memo_vol_evenements", [&](JsonStream& m) { rows(m, *f.page_vol().Memo_vol_evenements); }}};
                            // The stations of a receiving network: only with one, so that a
                            // station alone dumps what it always did.
                            if (f.reseau().fusion() != nullptr)
                              memos.emplace_back("Memo_vol_stations",
                                                 [&](JsonStream& m) { rows(m, *f.page_vol().Memo_vol_stations); });
                            write_members(o, std::move(memos));
                          }},
                         {"status",
                          [&](JsonStream& o) {
                            // The position in the array is the panel's number, counted from 0. A
                            // bar with fewer than four panels gives a shorter array.
                            o.begin_array();
                            // The four panels of the link and the journal; the replay's progress
                            // panel after them is not part of the dump.
                            for (int i = 0; i < 4 && i < f.StatusBar->Count(); ++i) o.latin1(f.StatusBar->Text(i));
                            o.end_array();
                          }},
                         {"charts", [&](JsonStream& o) { charts(o, f); }},
                         {"series", [&](JsonStream& o) { series(o, f); }},
                         {"xycharts",
                          [&](JsonStream& o) {
                            // The list may stay empty: "xycharts" is then still written, with no
                            // chart in it, so a reader can count on the key. "cartes" below works
                            // the same way.
                            std::vector<JsonMember> xy;
                            if (f.XYChart1 != nullptr)
                              xy.emplace_back("XYChart1", [&](JsonStream& c) { write_xy_chart_dump(*f.XYChart1, c); });
                            write_members(o, std::move(xy));
                          }},
                         {"cartes",
                          [&](JsonStream& o) {
                            std::vector<JsonMember> maps;
                            if (f.page_carte().Carte != nullptr)
                              maps.emplace_back("Carte", [&](JsonStream& c) {
                                // The texts are taken when the map is written and kept in a local,
                                // because write_carte_dump receives only their address.
                                const TextesPanneau panneau = f.page_carte().textes_panneau_actuels();
                                write_carte_dump(*f.page_carte().Carte, &panneau, c);
                              });
                            write_members(o, std::move(maps));
                          }},
                         {"vol",
                          [&](JsonStream& o) {
                            // The inner callbacks refer to this local reference, so the nested
                            // write_members call has to finish within this callback, as it does.
                            const PageVol& page = f.page_vol();
                            write_members(o, {
                                                 {"altitude", [&](JsonStream& c) { chart_axes(c, *page.Chart_vol_altitude); }},
                                                 {"vitesse_verticale",
                                                  [&](JsonStream& c) { chart_axes(c, *page.Chart_vol_vitesse); }},
                                                 {"autres", [&](JsonStream& c) { other_transmitters(c, page); }},
                                                 {"voitures", [&](JsonStream& c) { chase_cars(c, page.vue().voitures); }},
                                             });
                          }},
                         {"state", [&](JsonStream& o) { state(o, f.etat); }},
                         {"link", [&](JsonStream& o) { link(o, f); }},
                         // The page in front (the caption of its tab), as --page opens it.
                         {"page", [&](JsonStream& o) { o.latin1(f.PageControl1->ActivePage()->Caption()); }},
                     });
}

// Returns false with the file's message in error, which is left untouched on success. Opening
// truncates, so a failure later on leaves a partial file in place of the previous content.
bool write_display_dump(const TForm1& form, const std::string& path, std::string& error) {
  QFile file(QString::fromLocal8Bit(path.c_str()));
  // The stream has its own buffer: the file writes each of its chunks at once.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    error = file.errorString().toStdString();
    return false;
  }
  // A short write counts as a failure, not only an error code: 100 bytes taken out of 4096 return
  // false. The file is declared before the stream because the callback refers to it.
  JsonStream out([&](const char* data, std::size_t size) {
    return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
  });
  write_display_dump(form, out);
  // finish() has to come before the flush, since the end of the text may still sit in the stream's
  // buffer. When it fails, the flush is skipped and the message read below is the one of the
  // failed write.
  if (!out.finish() || !file.flush()) {
    error = file.errorString().toStdString();
    return false;
  }
  file.close();
  // Closing can report an error of its own, so success is told only after it.
  if (file.error() != QFileDevice::NoError) {
    error = file.errorString().toStdString();
    return false;
  }
  return true;
}

// Parses the text that a file would receive, so checks made on this object also cover the writer.
// The callback accepts each chunk, which leaves finish() no write failure to report. QJsonObject
// keeps its keys sorted, so the order of writing cannot be seen here, and text that does not parse
// would give an empty object.
QJsonObject display_dump(const TForm1& form) {
  QByteArray text;
  JsonStream out([&](const char* data, std::size_t size) {
    text.append(data, static_cast<qsizetype>(size));
    return true;
  });
  write_display_dump(form, out);
  out.finish();
  return QJsonDocument::fromJson(text).object();
}

}  // namespace vorn
