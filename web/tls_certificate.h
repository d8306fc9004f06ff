#pragma once
// The view's certificate for HTTPS: self-signed, made once by the `openssl`
// command (an EC P-256 key, valid ten years) beside the settings file, and
// used at every start after. The key file is made empty with mode 0600
// before openssl writes into it, so it is never readable by others, not even
// for a moment. Browsers warn once for a self-signed certificate: the page
// "Vol" shows its SHA-256 fingerprint to check it against.
#include <QSslConfiguration>
#include <QString>
#include <optional>

namespace vorn::web {

struct TlsFiles {
  QString certificate;  // PEM
  QString key;          // PEM, mode 0600
};

// The files beside `settings_dir`: vorn-station-web.crt and vorn-station-web.key.
TlsFiles tls_files(const QString& settings_dir);

// The server's configuration from the files, made first when either is
// missing; nothing with `error` when they cannot be made or read.
std::optional<QSslConfiguration> tls_configuration(const TlsFiles& files, QString& error);

// "AB:CD:..." of the certificate's SHA-256 digest.
QString certificate_fingerprint(const QSslConfiguration& c);

}  // namespace vorn::web
