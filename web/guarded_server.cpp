/*
 * Stands between the listening sockets and the HTTP server: nextPendingConnection() puts each new
 * socket through admit() and hands on only those admitted. The byte count, the idle timer and the
 * streaming mark live on the socket and go with it; the guard keeps just the counters.
 * request_seen() has to follow each complete request, and streaming() the start of a stream, or
 * the limits close the connection.
 */
#include "web/guarded_server.h"

#include <QPointer>
#include <QTimer>

namespace vorn::web {
namespace {

// What the guard keeps on each socket it admitted.
constexpr const char* kBytes = "vorn_request_bytes";
constexpr const char* kStreaming = "vorn_streaming";

QTimer* idle_timer(QTcpSocket* socket) { return socket->findChild<QTimer*>(QStringLiteral("vorn_idle")); }

}  // namespace

bool ConnectionGuard::admit(QTcpSocket* socket) {
  if (open_ >= kMaxClients) {
    ++refused_;
    // Content-Length counts the body, 20 characters and CR LF, and must follow any change to its
    // text.
    socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
                  "Content-Length: 22\r\nConnection: close\r\nRetry-After: 5\r\n\r\n"
                  "trop de clients (64)\r\n");
    socket->disconnectFromHost();
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that never reads the answer goes all the same.
    QTimer::singleShot(kIdleMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
    return false;
  }
  ++open_;
  // Counted down at destruction, not at the disconnect: the place stays taken until the deferred
  // deletion has run.
  connect(socket, &QObject::destroyed, this, [this] { --open_; });
  connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  socket->setProperty(kBytes, qint64(0));
  auto* idle = new QTimer(socket);
  idle->setObjectName(QStringLiteral("vorn_idle"));
  idle->setSingleShot(true);
  connect(idle, &QTimer::timeout, this, [this, socket] {
    // request_seen() restarts the timer even on a streaming socket, so the stop in streaming() is
    // not enough alone.
    if (socket->property(kStreaming).toBool()) return;
    ++dropped_;
    socket->abort();
  });
  idle->start(kIdleMs);
  // Connected before the HTTP server's own slot, so it sees each piece's
  // bytes before they are read.
  connect(socket, &QIODevice::readyRead, this, [this, socket] {
    // Pieces of 20000 and 13000 bytes make 33000, over the 32768 allowed, unless request_seen()
    // reset the count between them.
    const qint64 n = socket->property(kBytes).toLongLong() + socket->bytesAvailable();
    socket->setProperty(kBytes, n);
    if (n > kMaxRequestBytes) {
      ++dropped_;
      socket->abort();
    }
  });
  return true;
}

void ConnectionGuard::request_seen(QTcpSocket* socket) {
  socket->setProperty(kBytes, qint64(0));
  if (QTimer* t = idle_timer(socket)) t->start(kIdleMs);
}

void ConnectionGuard::streaming(QTcpSocket* socket) {
  socket->setProperty(kStreaming, true);
  if (QTimer* t = idle_timer(socket)) t->stop();
}

QTcpSocket* GuardedTcpServer::nextPendingConnection() {
  while (QTcpSocket* s = QTcpServer::nextPendingConnection())
    if (guard_.admit(s)) return s;
  return nullptr;
}

QTcpSocket* GuardedSslServer::nextPendingConnection() {
  while (QTcpSocket* s = QSslServer::nextPendingConnection())
    if (guard_.admit(s)) return s;
  return nullptr;
}

}  // namespace vorn::web
