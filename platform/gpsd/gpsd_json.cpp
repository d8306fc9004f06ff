#include "platform/gpsd/gpsd_json.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace gpsd {
namespace {

std::optional<double> number(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
  return v.toDouble();
}

}  // namespace

Report parse_report(std::string_view line) {
  Report r;
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), qsizetype(line.size())), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return r;
  const QJsonObject o = doc.object();
  const QString cls = o.value(QLatin1String("class")).toString();
  if (cls.isEmpty()) return r;
  if (cls == QLatin1String("TPV")) {
    r.kind = Report::Kind::Tpv;
    const std::optional<double> mode = number(o, "mode");
    r.tpv.mode = mode && *mode >= 0 && *mode <= 3 ? int(*mode) : 0;
    r.tpv.latitude_deg = number(o, "lat");
    r.tpv.longitude_deg = number(o, "lon");
    // gpsd 3.20 on gives altMSL (and altHAE); before it, "alt" was above
    // mean sea level. An altitude is a 3D fix's only.
    if (r.tpv.mode == 3) {
      r.tpv.altitude_m = number(o, "altMSL");
      if (!r.tpv.altitude_m) r.tpv.altitude_m = number(o, "alt");
    }
  } else if (cls == QLatin1String("DEVICES")) {
    r.kind = Report::Kind::Devices;
    r.devices = int(o.value(QLatin1String("devices")).toArray().size());
  } else if (cls == QLatin1String("DEVICE")) {
    r.kind = Report::Kind::Device;
    // "activated": a time text while gpsd reads the device, 0 when it stopped.
    const QJsonValue a = o.value(QLatin1String("activated"));
    r.device_active = !(a.isDouble() && a.toDouble() == 0);
  } else {
    r.kind = Report::Kind::Other;
  }
  return r;
}

}  // namespace gpsd
