// The landing a phone navigates to, end to end: a flight cut in its descent
// is replayed; the QR code of the page "Carte", grabbed from the screen and
// read by zbarimg, holds the same geo: URI as the dump's
// cartes.Carte.geo_atterrissage, and that position is vorn-decode --predict's
// last landing of the same journal to 1e-5 degree.
#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/display_dump.h"
#include "app/panneau_carte.h"
#include "platform/vcl/widgets/page_control.h"
#include "station_fixture.h"
#include "tests/support/real_flights.h"
#include "tests/support/synthetic_flight.h"

namespace vorn::testing {
namespace {

using CarteQrEndToEndTest = StationTest;

// The simulated flight of the predictor's tests, its journal cut 10 km up on the way down.
std::string synthetic_journal() {
  const test::SyntheticFlight f = test::make_flight();
  std::vector<std::string> lines;
  for (const test::TruthSample& s : f.samples) {
    const double utc = 36000 + s.t;
    lines.push_back(hms(utc) + " " + test::gga_sentence(utc, s.latitude, s.longitude, s.altitude));
    if (s.descending && s.altitude <= 10000) break;
  }
  return journal_text(lines);
}

// A shared real flight cut 8 km above its pad on the way down; "" when the
// flights are not here.
std::string real_journal(const std::string& name) {
  const std::string dir = real_flights_dir();
  if (dir.empty()) return {};
  const std::optional<FlightTruth> truth = flight_truth(dir, name);
  if (!truth) return {};
  std::vector<std::string> lines;
  for (const GgaRecordLine& r : journal_records(read_file(dir + "/" + name + ".journal"))) {
    const long i = static_cast<long>(lines.size());
    if (i > truth->burst.index && r.fields.size() > 9 && std::stod(r.fields[9]) < truth->pad + 8000) break;
    lines.push_back(record_line(r));
  }
  return journal_text(lines);
}

// The last descent landing of vorn-decode --predict on the journal.
bool decode_last_landing(const std::string& journal, double& lat, double& lon, std::string& why) {
  QProcess p;
  p.start(QStringLiteral(VORN_DECODE_EXE), {QStringLiteral("-q"), QStringLiteral("--predict"), QString::fromStdString(journal)});
  if (!p.waitForFinished(300000) || p.exitCode() != 0) {
    why = "vorn-decode failed: " + p.readAllStandardError().toStdString();
    return false;
  }
  std::istringstream rows(p.readAllStandardOutput().toStdString());
  bool found = false;
  for (std::string row; std::getline(rows, row);) {
    // journal_time,utc_seconds,altitude_m,phase,kind,landing_latitude,landing_longitude,...
    std::vector<std::string> f;
    std::stringstream cells(row);
    for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
    if (f.size() < 7 || f[4] != "descent") continue;
    lat = std::stod(f[5]);
    lon = std::stod(f[6]);
    found = true;
  }
  if (!found) why = "no descent row";
  return found;
}

// What zbarimg reads of an image; "" when it reads nothing.
std::string zbar_read(const QImage& image, const QString& path) {
  if (!image.save(path, "PNG")) return "(not saved)";
  QProcess z;
  z.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
  if (!z.waitForFinished(120000)) return "(zbarimg hung)";
  return z.readAllStandardOutput().trimmed().toStdString();
}

TEST_F(CarteQrEndToEndTest, ThePhonesLandingIsTheDecodersLastLanding) {
  if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
    GTEST_SKIP() << "zbarimg is not installed (Debian zbar-tools, see scripts/setup)";
  struct Flight {
    const char* name;
    std::string journal;
  };
  const Flight flights[] = {{"simulated, cut 10 km up", synthetic_journal()},
                            {"eoss322, cut 8 km above its pad", real_journal("eoss322")}};
  int replayed = 0;
  for (const Flight& flight : flights) {
    SCOPED_TRACE(flight.name);
    if (flight.journal.empty()) {
      std::printf("no shared flight for \"%s\" (VORN_REAL_FLIGHTS): left out\n", flight.name);
      continue;
    }
    const std::string path = std::string("vol-") + std::to_string(replayed++) + ".1";
    write_file(path, flight.journal);

    TForm1& f = form();
    f.resize(1366, 768);
    f.show();
    f.PageControl1->SetActivePage(f.TabSheet_carte);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    replay(path);
    pump();  // the panel follows once the replay's events are handled
    const QJsonObject carte = display_dump(f)[QStringLiteral("cartes")].toObject()[QStringLiteral("Carte")].toObject();
    const QString uri = carte[QStringLiteral("geo_atterrissage")].toString();
    ASSERT_TRUE(uri.startsWith(QStringLiteral("geo:"))) << "no landing: " << carte[QStringLiteral("panneau")].toVariant().toStringList().join(u'|').toStdString();

    // The page's QR code as the screen shows it.
    QLabel* qr = f.page_carte().Panneau->qr_atterrissage();
    ASSERT_TRUE(qr->isVisible());
    // The layout gives the label the code's size once its events are handled.
    for (int i = 0; i < 1000 && (qr->width() < qr->pixmap().width() || qr->height() < qr->pixmap().height()); ++i)
      pump();
    ASSERT_GE(qr->width(), qr->pixmap().width());
    ASSERT_GE(qr->height(), qr->pixmap().height());
    EXPECT_EQ(zbar_read(qr->grab().toImage(), dir->filePath(QStringLiteral("qr.png"))), uri.toStdString());

    static const QRegularExpression shape(QStringLiteral("^geo:(-?\\d+\\.\\d{6}),(-?\\d+\\.\\d{6})$"));
    const auto m = shape.match(uri);
    ASSERT_TRUE(m.hasMatch()) << uri.toStdString();
    double lat = 0, lon = 0;
    std::string why;
    ASSERT_TRUE(decode_last_landing(path, lat, lon, why)) << why;
    EXPECT_NEAR(m.captured(1).toDouble(), lat, 1e-5);
    EXPECT_NEAR(m.captured(2).toDouble(), lon, 1e-5);
    std::printf("%s: %s, vorn-decode %.7f, %.7f\n", flight.name, uri.toLatin1().constData(), lat, lon);
  }
}

}  // namespace
}  // namespace vorn::testing
