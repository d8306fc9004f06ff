/*
 * Runs the web server on a thread of its own and passes the window's snapshots to it. start checks
 * the settings, finds the token and certificate, builds the server, moves it to the thread and has
 * it listen there, waiting for the outcome. After that, snapshots go over as queued calls, and the
 * destructor deletes the server on its thread before ending the thread. server_ is set only once
 * listening has succeeded, so a null pointer means not running.
 */
#include "web/web_service.h"

#include <QMetaObject>
#include <QNetworkInterface>
#include <QSemaphore>
#include <QUrl>

#include "web/tls_certificate.h"
#include "web/web_server.h"
#include "web/web_token.h"

namespace vorn::web {
namespace {

HostRule host_rule(const WebSettings& s, const QHostAddress& listening) {
  HostRule rule;
  rule.tls = s.tls;
  rule.names = s.hosts;
  auto add = [&](const QHostAddress& a) {
    QHostAddress plain = a;
    plain.setScopeId(QString());
    rule.addresses.push_back(plain.toString().toLower().toStdString());
    bool ok = false;
    const quint32 v4 = plain.toIPv4Address(&ok);
    if (ok) rule.addresses.push_back(QHostAddress(v4).toString().toStdString());
  };
  // When listening everywhere, the addresses the machine has at start are listed; one gained later
  // is not.
  if (is_any_address(s.address)) {
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) add(a);
  } else {
    add(listening);
  }
  if (listening.isLoopback() || is_any_address(s.address)) rule.names.push_back("localhost");
  return rule;
}

}  // namespace

QString shown_address(const QHostAddress& listening) {
  if (listening != QHostAddress::AnyIPv4 && listening != QHostAddress::AnyIPv6 && listening != QHostAddress::Any)
    return listening.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + listening.toString() + QLatin1Char(']')
                                                                 : listening.toString();
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) return a.toString();
  return QStringLiteral("127.0.0.1");
}

WebService::WebService() = default;

WebService::~WebService() {
  if (server_) {
    // The server's sockets and timers belong to thread_, so it is deleted there. This needs the
    // event loop still running, hence before quit; as the call blocks, it must not be made from
    // thread_ itself.
    QMetaObject::invokeMethod(server_, [s = server_] { delete s; }, Qt::BlockingQueuedConnection);
    server_ = nullptr;
  }
  thread_.quit();
  thread_.wait();
}

bool WebService::start(const WebSettings& settings, const QString& settings_dir, const QString& tiles,
                       QString& error) {
  error.clear();
  if (!settings.enabled) return false;
  ServerConfig config;
  config.address = QHostAddress(QString::fromStdString(settings.address));
  if (config.address.isNull()) {
    error = QStringLiteral("[web] listen: adresse illisible");
    return false;
  }
  config.port = quint16(settings.port);
  config.tiles = tiles;
  config.token = settings.token;
  // Beyond the loopback every request carries a token: the one set, else
  // the one the station made and keeps beside its settings.
  if (config.token.empty() && !config.address.isLoopback()) {
    std::string why;
    if (!kept_token((settings_dir + QStringLiteral("/vorn-station-web.token")).toStdString(), config.token, why)) {
      error = QStringLiteral("vue web: pas de jeton (%1)").arg(QString::fromStdString(why));
      return false;
    }
  }
  if (settings.tls) {
    config.tls = tls_configuration(tls_files(settings_dir), error);
    if (!config.tls) return false;
    fingerprint_ = certificate_fingerprint(*config.tls);
  }
  config.hosts = host_rule(settings, config.address);
  // Copied now, as config is moved into the server below and the shown address still needs the
  // token.
  const std::string token = config.token;

  thread_.setObjectName(QStringLiteral("vorn-web"));
  thread_.start();
  auto* server = new WebServer(std::move(config));
  server->moveToThread(&thread_);
  bool ok = false;
  QString why;
  quint16 port = 0;
  // The call blocks until start has returned, so the lambda may write to these locals by
  // reference.
  QMetaObject::invokeMethod(
      server,
      [&] {
        ok = server->start(why);
        port = server->port();
      },
      Qt::BlockingQueuedConnection);
  if (!ok) {
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    error = QStringLiteral("vue web: %1:%2: %3").arg(QString::fromStdString(settings.address)).arg(settings.port).arg(why);
    return false;
  }
  server_ = server;
  port_ = port;
  address_ = QStringLiteral("%1://%2:%3/")
                 .arg(settings.tls ? QStringLiteral("https") : QStringLiteral("http"), shown_address(QHostAddress(QString::fromStdString(settings.address))))
                 .arg(port);
  if (!token.empty()) address_ += QStringLiteral("?token=") + QString::fromStdString(token);
  return true;
}

void WebService::publish(std::shared_ptr<const Snapshot> snapshot) {
  if (!server_) return;
  // Queued calls run in order, so those posted before the destructor's deletion still reach a live
  // server.
  QMetaObject::invokeMethod(server_, [s = server_, snap = std::move(snapshot)]() mutable { s->publish(std::move(snap)); },
                            Qt::QueuedConnection);
}

}  // namespace vorn::web
