// The QR codes drawn are read back by a real reader (zbarimg, Debian
// zbar-tools): what a phone's camera would see.
#include "qr/qr_code.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using vorn::qr::qr_code_image;

// What zbarimg reads from IMAGE, saved as a PNG file; an error text when it
// reads nothing.
QByteArray read_back(const QImage& image, const QString& path) {
  if (!image.save(path, "PNG")) return "(not saved)";
  QProcess zbarimg;
  zbarimg.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
  if (!zbarimg.waitForFinished(120000)) return "(zbarimg hung)";
  QByteArray out = zbarimg.readAllStandardOutput();
  if (out.endsWith('\n')) out.chop(1);
  return out;
}

bool zbarimg_installed() { return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(); }

TEST(QrCode, ReadBackAsWritten) {
  if (!zbarimg_installed()) GTEST_SKIP() << "zbarimg is not installed (Debian zbar-tools, see scripts/setup)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    QByteArray text;
    int module_px;
    int border;
  };
  const Case cases[] = {
      {"geo:45.358630,5.295440", 4, 4},
      {"geo:-33.868820,-151.209296", 1, 4},   // one pixel a module, the smallest a reader takes
      {"http://127.0.0.1:8080/vol", 6, 2},    // a narrower quiet zone than readers ask for still reads
      {QByteArray(900, 'A') + "end", 2, 4},   // a large version
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.left(40).toStdString());
    const QImage image = qr_code_image(c.text, c.module_px, c.border);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    EXPECT_EQ(image.width() % c.module_px, 0);
    EXPECT_EQ(read_back(image, dir.filePath(QStringLiteral("%1.png").arg(n++))), c.text);
  }
}

TEST(QrCode, QuietZoneIsWhiteAndModulesAreSquare) {
  const int px = 5;
  const int border = 4;
  const QImage image = qr_code_image("geo:45.358630,5.295440", px, border);
  ASSERT_FALSE(image.isNull());
  const int quiet = px * border;
  for (int i = 0; i < image.width(); ++i) {
    for (int j = 0; j < quiet; ++j) {
      ASSERT_EQ(qGray(image.pixel(i, j)), 255) << i << "," << j;
      ASSERT_EQ(qGray(image.pixel(j, i)), 255) << j << "," << i;
      ASSERT_EQ(qGray(image.pixel(i, image.height() - 1 - j)), 255);
      ASSERT_EQ(qGray(image.pixel(image.width() - 1 - j, i)), 255);
    }
  }
  // The finder pattern's corner, top left, is dark across a whole module.
  for (int y = quiet; y < quiet + px; ++y)
    for (int x = quiet; x < quiet + px; ++x) EXPECT_EQ(qGray(image.pixel(x, y)), 0);
  // The side is a whole number of modules: 21 + 4 modules at least per 5 px.
  EXPECT_EQ(image.width() % px, 0);
  EXPECT_GE(image.width() / px, 21 + 2 * border);
}

TEST(QrCode, EmptyImageOnFailure) {
  struct Case {
    const char* why;
    QByteArray text;
    int module_px;
    int border;
  };
  const Case cases[] = {
      {"no text", QByteArray(), 4, 4},
      {"no module size", "geo:1,2", 0, 4},
      {"negative module size", "geo:1,2", -3, 4},
      {"negative border", "geo:1,2", 4, -1},
      {"more than a QR code holds", QByteArray(3000, 'x'), 1, 4},
      {"an image too large", "geo:1,2", 2000, 4},
      {"a border that would wrap", "geo:1,2", 1, 1 << 30},
  };
  for (const Case& c : cases) EXPECT_TRUE(qr_code_image(c.text, c.module_px, c.border).isNull()) << c.why;
}

}  // namespace
