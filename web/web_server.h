#pragma once
// The HTTP server of the live view. It lives on the view's thread (see
// web_service.h) and only reads what the window's thread handed it last: a
// request never reaches the station's core, the journal or a file outside
// the page and the tiles.
//
//   GET /             the page (and its script, style and the map library)
//   GET /api/state    one JSON object (web_state.h)
//   GET /api/stream   Server-Sent Events, a `state` event at each new state,
//                     at most one a second per client
//   GET /api/track    [[utc, latitude, longitude, altitude_m], ...]
//   GET /tiles/Z/X/Y.png  the station's tiles ([map] tiles)
//
// With a token every request carries it, as `?token=` (then the cookie
// `vorn_token` set by the answer) or the cookie; else 401.
#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "web/guarded_server.h"
#include "web/host_check.h"
#include "web/web_state.h"

namespace mapview {
class TileSource;
}

namespace vorn::web {

// A client whose unsent bytes pass this is too slow or gone: it is dropped.
inline constexpr qint64 kMaxUnsentBytes = 64 * 1024;
// The least time between two events to one client.
inline constexpr qint64 kEventGapMs = 1000;

struct ServerConfig {
  QHostAddress address;
  quint16 port = 0;  // 0: any free port (the tests)
  std::string token;  // empty: none asked
  HostRule hosts;     // its port is set once listening
  std::optional<QSslConfiguration> tls;
  QString tiles;      // [map] tiles, or empty
};

// Counters the bench and the tests read (on the view's thread).
struct ServerCounters {
  long requests = 0;
  long refused_token = 0;
  long refused_host = 0;
  long events_sent = 0;
  long slow_dropped = 0;
};

class WebServer : public QAbstractHttpServer {
 public:
  explicit WebServer(ServerConfig config, QObject* parent = nullptr);
  ~WebServer() override;

  // Listens; false with the reason.
  bool start(QString& error);
  quint16 port() const { return port_; }

  // A new state from the window's thread (called on the view's thread).
  void publish(std::shared_ptr<const Snapshot> snapshot);

  const ServerCounters& counters() const { return counters_; }
  int streams() const { return int(streams_.size()); }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  struct Stream {
    QPointer<QTcpSocket> socket;
    std::unique_ptr<QHttpServerResponder> responder;
    qint64 last_sent_ms = -1;
    quint64 last_version = 0;
  };

  bool authorised(const QHttpServerRequest& request, bool& set_cookie) const;
  void answer(QHttpServerResponder& r, const QByteArray& body, const QByteArray& type, bool set_cookie,
              QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok);
  void refuse(QHttpServerResponder& r, QHttpServerResponder::StatusCode status, const char* text);
  void serve_tile(QHttpServerResponder& r, const QString& path, bool set_cookie);
  void open_stream(QHttpServerResponder&& r, QTcpSocket* socket, bool set_cookie);
  void prune();     // the streams whose socket went, out
  void send_due();  // each stream whose gap has passed gets the newest state
  bool send(Stream& s);  // false: the client is dropped

  ServerConfig config_;
  ConnectionGuard guard_;
  QTcpServer* listener_ = nullptr;
  quint16 port_ = 0;
  std::shared_ptr<const Snapshot> snapshot_;
  quint64 version_ = 0;
  QByteArray state_json_;
  QByteArray track_json_;  // made when first asked for, for this snapshot
  std::shared_ptr<const std::vector<TrackPoint>> track_of_json_;
  std::vector<Stream> streams_;
  bool sending_ = false;
  QElapsedTimer clock_;
  QTimer pacer_;
  std::unique_ptr<mapview::TileSource> tiles_;
  bool tiles_open_ = false;
  ServerCounters counters_;
};

}  // namespace vorn::web
