/*
 * Gives the web server its TLS identity from a PEM certificate and key kept on disk. The two paths
 * are fixed under the given directory; when either file is absent the pair is made anew by
 * openssl, then both are read and checked before they go into a QSslConfiguration. The fingerprint
 * is taken from that configuration, so it describes the certificate in use. Failures come back as
 * an empty result with the operator's text in `error`.
 */
#include "web/tls_certificate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

namespace vorn::web {
namespace {

bool make_files(const TlsFiles& f, QString& error) {
  // A lone survivor goes too: certificate and key must be of one pair, and O_EXCL below fails on
  // an existing file.
  QFile::remove(f.certificate);
  QFile::remove(f.key);
  const QByteArray key_path = QFile::encodeName(f.key);
  const int fd = ::open(key_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = QStringLiteral("%1: ne peut être créé").arg(f.key);
    return false;
  }
  ::close(fd);
  QProcess p;
  p.start(QStringLiteral("openssl"),
          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
           QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
           QStringLiteral("/CN=vorn-station"), QStringLiteral("-keyout"), f.key, QStringLiteral("-out"),
           f.certificate});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    error = QStringLiteral("openssl n'a pas fait le certificat: %1")
                .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    // A program that did not start wrote nothing to standard error, so the message built above
    // would give no reason.
    if (p.error() == QProcess::FailedToStart) error = QStringLiteral("openssl absent: pas de certificat");
    // tls_configuration asks only whether both files exist, so a partial pair left here would be
    // taken at the next start.
    QFile::remove(f.key);
    QFile::remove(f.certificate);
    return false;
  }
  ::chmod(key_path.constData(), 0600);
  return true;
}

}  // namespace

TlsFiles tls_files(const QString& dir) {
  return {dir + QStringLiteral("/vorn-station-web.crt"), dir + QStringLiteral("/vorn-station-web.key")};
}

std::optional<QSslConfiguration> tls_configuration(const TlsFiles& f, QString& error) {
  if (!QFileInfo::exists(f.certificate) || !QFileInfo::exists(f.key)) {
    if (!make_files(f, error)) return std::nullopt;
  }
  // A key file others may read is no secret any more: it is closed to them,
  // and used (it cannot be unread).
  const QByteArray key_path = QFile::encodeName(f.key);
  struct stat st {};
  if (::stat(key_path.constData(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(key_path.constData(), 0600);
  QFile cf(f.certificate), kf(f.key);
  if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("certificat illisible: %1").arg(f.certificate);
    return std::nullopt;
  }
  const QSslCertificate cert(cf.readAll(), QSsl::Pem);
  const QByteArray key_pem = kf.readAll();
  // QSslKey must be told the algorithm: EC first, as make_files asks for, then RSA, so that an RSA
  // pair placed there works too.
  QSslKey key(key_pem, QSsl::Ec, QSsl::Pem);
  if (key.isNull()) key = QSslKey(key_pem, QSsl::Rsa, QSsl::Pem);
  if (cert.isNull() || key.isNull()) {
    error = QStringLiteral("certificat ou clé illisible: %1").arg(f.certificate);
    return std::nullopt;
  }
  QSslConfiguration c = QSslConfiguration::defaultConfiguration();
  c.setLocalCertificate(cert);
  c.setPrivateKey(key);
  c.setPeerVerifyMode(QSslSocket::VerifyNone);
  return c;
}

QString certificate_fingerprint(const QSslConfiguration& c) {
  const QByteArray d = c.localCertificate().digest(QCryptographicHash::Sha256).toHex().toUpper();
  QString out;
  // Two hex digits a byte: the digest's 32 bytes become 64 digits, 95 characters with the colons.
  for (int i = 0; i < d.size(); i += 2) {
    if (i) out += QLatin1Char(':');
    out += QLatin1String(d.mid(i, 2));
  }
  return out;
}

}  // namespace vorn::web
