// The page "Vol"'s box of the live view: the address a phone opens, with its
// token, drawn as a QR code that a real reader (zbarimg) reads back; under
// TLS the fingerprint of the certificate the station made, as openssl
// reads it from the file.
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include "app/page_vol.h"
#include "station_fixture.h"
#include "text/ansi.h"

namespace vorn::testing {
namespace {

// Checks the web box from outside: a test writes its settings to the ini file, builds the form,
// then compares what the box shows with what independent tools (zbarimg, openssl) read. Settings
// have to be written before the first call of form() or caption(), since the form takes them up as
// it is built.
class WebBoxTest : public StationTest {
 protected:
  // A port nothing listens on now.
  static quint16 free_port() {
    // Port 0 lets the system pick a free port; the server's destructor closes it on return, so the
    // station can listen there.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
  }
  // The file is flushed and closed when f goes out of scope, before the caller builds the form.
  void settings(const QByteArray& web) {
    QFile f(QStringLiteral("vorn-station.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[web]\n" + web);
  }
  QString caption() { return vcl::to_qt(form().page_vol().Label_vol_web->Caption()); }
};

// A reader that hangs or fails to start yields a text no address equals, so the comparison fails.
QByteArray zbarimg(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
  if (!p.waitForFinished(120000)) return "(zbarimg hung)";
  return p.readAllStandardOutput().trimmed();
}

TEST_F(WebBoxTest, OffByDefault) {
  // isVisibleTo answers for a form that was never shown; isVisible would be false regardless.
  EXPECT_FALSE(form().page_vol().Boite_vol_web->isVisibleTo(form().page_vol().Boite_vol_web->parentWidget()));
}

TEST_F(WebBoxTest, AddressWithItsTokenAndItsQrCode) {
  const quint16 port = free_port();
  settings("listen=127.0.0.1:" + QByteArray::number(port) + "\ntoken=jeton-du-test-0123456789\n");
  PageVol& vol = form().page_vol();
  EXPECT_TRUE(vol.Boite_vol_web->isVisibleTo(vol.Boite_vol_web->parentWidget()));
  const QString address = QStringLiteral("http://127.0.0.1:%1/?token=jeton-du-test-0123456789").arg(port);
  EXPECT_EQ(caption(), address);
  if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
    GTEST_SKIP() << "zbarimg is not installed (Debian zbar-tools, see scripts/setup)";
  const QString png = dir->filePath(QStringLiteral("qr.png"));
  ASSERT_TRUE(vol.Image_vol_web_qr->pixmap().save(png, "PNG"));
  EXPECT_EQ(zbarimg(png), address.toLatin1());
}

TEST_F(WebBoxTest, FingerprintOfTheCertificateUnderTls) {
  settings("listen=127.0.0.1:" + QByteArray::number(free_port()) + "\ntls=on\n");
  // Building the form comes first: openssl needs the certificate file to exist.
  const QString text = caption();
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"),
                                            QStringLiteral("vorn-station-web.crt"), QStringLiteral("-noout"),
                                            QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
  ASSERT_TRUE(openssl.waitForFinished(120000));
  const QString fingerprint = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().section(QLatin1Char('='), 1);
  // 32 bytes as two hex digits each, with 31 colons between: 64 + 31 = 95.
  ASSERT_EQ(fingerprint.size(), 95);
  EXPECT_TRUE(text.startsWith(QStringLiteral("https://127.0.0.1:"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("certificat SHA-256: ") + fingerprint)) << text.toStdString();
}

TEST_F(WebBoxTest, ASettingItCannotTakeIsTold) {
  settings("listen=localhost:8080\n");
  EXPECT_EQ(caption(), QStringLiteral("[web] listen: \"localhost\" is not an IP address"));
}

}  // namespace
}  // namespace vorn::testing
