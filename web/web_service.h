#pragma once
// The live view as the window sees it: the [web] settings taken, the token
// and the certificate found or made, and the server started on a thread of
// its own with its own event loop. The window's thread only hands it
// snapshots (publish): a queued call, so a slow or dead phone never holds up
// the receive path, and the server never reads the window's objects.
#include <QHostAddress>
#include <QString>
#include <QThread>
#include <memory>
#include <string>

#include "web/web_settings.h"
#include "web/web_state.h"

namespace vorn::web {

class WebServer;

class WebService {
 public:
  WebService();
  ~WebService();

  // Starts the view from `settings` (the group [web]); `settings_dir` is where
  // the token and the certificate are kept, `tiles` the [map] tiles. False
  // with the operator's text when it is off (`error` empty) or cannot start.
  bool start(const WebSettings& settings, const QString& settings_dir, const QString& tiles, QString& error);
  bool running() const { return server_ != nullptr; }

  // From the window's thread: the newest state.
  void publish(std::shared_ptr<const Snapshot> snapshot);

  // The address a phone opens, with its token ("http://192.168.1.5:8080/?token=..."),
  // and the certificate's fingerprint under TLS (else empty).
  QString address() const { return address_; }
  QString fingerprint() const { return fingerprint_; }
  quint16 port() const { return port_; }

 private:
  QThread thread_;
  WebServer* server_ = nullptr;  // lives on thread_, deleted there when it ends
  QString address_;
  QString fingerprint_;
  quint16 port_ = 0;
};

// The address to show for a listening address: itself, or, listening on
// every address, the machine's first non-loopback IPv4 address.
QString shown_address(const QHostAddress& listening);

}  // namespace vorn::web
