/*
 * Finds the first place where two JSON values differ and gives it as a path with both values, such
 * as \"/labels/Label1: [1] against [2]\". first_difference calls itself on members and items,
 * lengthening the path at each level, and an empty result means equal.
 */
#include "tests/support/json_difference.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>

namespace vorn::testing {

QJsonObject read_dump(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  // A file that cannot be opened, is not JSON or holds no object gives an empty object, not an
  // error.
  return QJsonDocument::fromJson(f.readAll()).object();
}

std::string first_difference(const QJsonValue& a, const QJsonValue& b, const std::string& path) {
  if (a == b) return {};
  if (a.isObject() && b.isObject()) {
    QJsonObject x = a.toObject(), y = b.toObject();
    for (auto it = x.begin(); it != x.end(); ++it) {
      // A key missing from `b` gives an undefined value, which differs even from null, so it is
      // reported here; keys missing from `a` need the second loop.
      std::string d = first_difference(it.value(), y.value(it.key()), path + "/" + it.key().toStdString());
      if (!d.empty()) return d;
    }
    for (auto it = y.begin(); it != y.end(); ++it)
      if (!x.contains(it.key())) return path + "/" + it.key().toStdString() + " only in the second";
  }
  if (a.isArray() && b.isArray()) {
    QJsonArray x = a.toArray(), y = b.toArray();
    for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
      std::string d = first_difference(x[i], y[i], path + "[" + std::to_string(i) + "]");
      if (!d.empty()) return d;
    }
    // Reached when the shared items are all equal, so the lengths must differ: [1,2] and [1,2,3]
    // give \"2 against 3 items\".
    return path + ": " + std::to_string(x.size()) + " against " + std::to_string(y.size()) + " items";
  }
  auto shown = [](const QJsonValue& v) {
    // QJsonDocument takes only an array or an object at its root, hence the wrapping: 5 is shown
    // as [5]. The text is cut at 200 bytes.
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).left(200).toStdString();
  };
  return path + ": " + shown(a) + " against " + shown(b);
}

bool live_only_label(const QString& name) {
  static const QStringList names{
      QStringLiteral("Label1"),          QStringLiteral("Label_temps_ecoule"),       QStringLiteral("Label_heure_debut"),
      QStringLiteral("Label_date"),      QStringLiteral("Label_vol_manque"),         QStringLiteral("Label_vol_perte"),
      QStringLiteral("Label_vol_ages")};
  if (names.contains(name)) return true;
  // Only the exact name or the one with _details matches: Label_vol_GPS_details does, a longer
  // name does not.
  for (const char* source : {"TLM", "GPS", "APRS", "liaison"}) {
    const QString label = QStringLiteral("Label_vol_") + QString::fromLatin1(source);
    if (name == label || name == label + QStringLiteral("_details")) return true;
  }
  return false;
}

}  // namespace vorn::testing
