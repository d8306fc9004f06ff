#pragma once
// The listening sockets of the view, with the bounds that keep a phone's
// misbehaviour (or anyone else's on the car's network) from costing the
// station more than a little memory:
// - at most kMaxClients connections at once: the next one is answered 503
//   and closed;
// - a connection that sends no complete request within kIdleMs (from its
//   start, or from its last answer) is closed, unless it holds a stream;
// - a request that grows past kMaxRequestBytes before it is complete closes
//   its connection (the view takes no bodies).
// Both servers hand the HTTP server only the connections they admit.
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace vorn::web {

inline constexpr int kMaxClients = 64;
inline constexpr int kIdleMs = 5000;
inline constexpr qint64 kMaxRequestBytes = 32 * 1024;

class ConnectionGuard : public QObject {
 public:
  explicit ConnectionGuard(QObject* parent = nullptr) : QObject(parent) {}
  // Whether `socket` may go on to the HTTP server; when not, it is answered and closed.
  bool admit(QTcpSocket* socket);
  // A complete request came on `socket`: its byte count and its idle time start again.
  void request_seen(QTcpSocket* socket);
  // `socket` holds a stream: it is no longer closed for want of requests.
  void streaming(QTcpSocket* socket);
  int open() const { return open_; }
  long refused() const { return refused_; }
  long dropped() const { return dropped_; }

 private:
  int open_ = 0;
  long refused_ = 0;
  long dropped_ = 0;
};

class GuardedTcpServer : public QTcpServer {
 public:
  GuardedTcpServer(ConnectionGuard& guard, QObject* parent = nullptr) : QTcpServer(parent), guard_(guard) {}
  QTcpSocket* nextPendingConnection() override;

 private:
  ConnectionGuard& guard_;
};

class GuardedSslServer : public QSslServer {
 public:
  GuardedSslServer(ConnectionGuard& guard, QObject* parent = nullptr) : QSslServer(parent), guard_(guard) {}
  QTcpSocket* nextPendingConnection() override;

 private:
  ConnectionGuard& guard_;
};

}  // namespace vorn::web
