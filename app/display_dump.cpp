#include "app/display_dump.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

#include "app/TForm1.h"
#include "platform/teechart/tchart.h"

namespace vorn {
namespace {

QString text(const std::string& latin1) { return vcl::to_qt(latin1); }

QJsonArray rows(const vcl::TMemo& memo) {
  QJsonArray a;
  for (const std::string& row : memo.Lines()) a.append(text(row));
  return a;
}

QJsonValue number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); }

}  // namespace

QJsonObject display_dump(const TForm1& f) {
  QJsonObject root;

  QJsonObject labels;
  for (const vcl::TLabel* l : f.all_labels) labels.insert(text(l->Name()), text(l->Caption()));
  root.insert(QStringLiteral("labels"), labels);

  QJsonObject buttons;
  for (const vcl::TButton* b : f.all_buttons) {
    QJsonObject o;
    o.insert(QStringLiteral("caption"), text(b->Caption()));
    o.insert(QStringLiteral("enabled"), b->Enabled());
    buttons.insert(text(b->Name()), o);
  }
  root.insert(QStringLiteral("buttons"), buttons);

  QJsonObject memos;
  memos.insert(QStringLiteral("Memo_RX"), rows(*f.Memo_RX));
  memos.insert(QStringLiteral("Memo_TX"), rows(*f.Memo_TX));
  root.insert(QStringLiteral("memos"), memos);

  QJsonArray status;
  // The four panels of the link and the journal; the replay's progress panel
  // after them is not part of the dump.
  for (int i = 0; i < 4 && i < f.StatusBar->Count(); ++i) status.append(text(f.StatusBar->Text(i)));
  root.insert(QStringLiteral("status"), status);

  QJsonObject charts;
  for (const auto& [name, chart] : f.all_charts) {
    QJsonArray title;
    for (const std::string& line : chart->TitleLines()) title.append(text(line));
    QJsonObject o;
    o.insert(QStringLiteral("title"), title);
    charts.insert(text(name), o);
  }
  root.insert(QStringLiteral("charts"), charts);

  QJsonObject series;
  for (const teechart::TChartSeries* s : f.Series) {
    QJsonArray y;
    QJsonArray point_labels;
    for (std::size_t i = 0; i < s->Count(); ++i) {
      y.append(s->IsNull(i) ? QJsonValue() : number(s->YValue(i)));
      point_labels.append(text(s->Label(i)));
    }
    QJsonObject o;
    o.insert(QStringLiteral("y"), y);
    o.insert(QStringLiteral("labels"), point_labels);
    series.insert(text(s->Name()), o);
  }
  root.insert(QStringLiteral("series"), series);

  QJsonObject xy;
  if (f.XYChart1 != nullptr) xy.insert(QStringLiteral("XYChart1"), xy_chart_dump(*f.XYChart1));
  root.insert(QStringLiteral("xycharts"), xy);

  const StationState& e = f.etat;
  QJsonObject state;
  state.insert(QStringLiteral("nb_trames_TLM"), e.nb_trames_TLM);
  state.insert(QStringLiteral("nb_trames_APRS"), e.nb_trames_APRS);
  state.insert(QStringLiteral("nb_trames_GPGGA_recues"), e.nb_trames_GPGGA_recues);
  state.insert(QStringLiteral("nb_trames_GPGGA_conformes"), e.nb_trames_GPGGA_conformes);
  state.insert(QStringLiteral("nb_trames_GPGGA_valides"), e.nb_trames_GPGGA_valides);
  state.insert(QStringLiteral("distance_totale_parcourue"), number(e.distance_totale_parcourue));
  state.insert(QStringLiteral("nom_fichier_TLM"), text(e.nom_fichier_TLM));
  root.insert(QStringLiteral("state"), state);
  return root;
}

bool write_display_dump(const TForm1& form, const std::string& path, std::string& error) {
  QFile file(QString::fromLocal8Bit(path.c_str()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    error = file.errorString().toStdString();
    return false;
  }
  QByteArray json = QJsonDocument(display_dump(form)).toJson(QJsonDocument::Indented);
  if (file.write(json) != json.size() || !file.flush()) {
    error = file.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace vorn
