/*
 * Answers the view's HTTP requests from the last snapshot published, and pushes new states to the
 * open event streams. A request passes the host check, the method check and the token check, in
 * that order, before its path is looked at. publish stores the snapshot and raises version_ when
 * the JSON differs; send_due then compares that number with the one each stream last got. Streams
 * still inside their time gap are picked up by the pacer timer. No lock guards this state, so
 * after start everything must run on the server's own thread.
 */
#include "web/web_server.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QSslSocket>
#include <QUrlQuery>

#include "mapview/tile_source.h"
#include "web/tile_request.h"
#include "web/web_token.h"

namespace vorn::web {
namespace {

using Status = QHttpServerResponder::StatusCode;

constexpr const char* kCookie = "vorn_token";

// Names compare without case, as HTTP requires; the first match wins, and an absent header gives
// an empty value.
QByteArray header(const QHttpServerRequest& r, const QByteArray& name) {
  for (const auto& [k, v] : r.headers())
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// The value of the cookie `name` in a Cookie header.
QByteArray cookie(const QByteArray& cookies, const QByteArray& name) {
  for (const QByteArray& part : cookies.split(';')) {
    const QByteArray p = part.trimmed();
    // The '=' is part of the match, so a cookie named vorn_token2 is not taken for vorn_token.
    if (p.startsWith(name + '=')) return p.mid(name.size() + 1);
  }
  return {};
}

// The page's files, built into the program (web_page.qrc).
struct StaticFile {
  const char* path;
  const char* resource;
  const char* type;
};
// Paths must match exactly: a request's text is compared with this table and does not become a
// resource name.
constexpr StaticFile kFiles[] = {
    {"/", ":/web/index.html", "text/html; charset=utf-8"},
    {"/app.js", ":/web/app.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/web/style.css", "text/css; charset=utf-8"},
    {"/leaflet/leaflet.js", ":/web/leaflet/leaflet.js", "text/javascript; charset=utf-8"},
    {"/leaflet/leaflet.css", ":/web/leaflet/leaflet.css", "text/css; charset=utf-8"},
};

}  // namespace

// The guard and the pacer are children, so that they move to the view's
// thread with the server (their slots run there, beside the sockets').
WebServer::WebServer(ServerConfig config, QObject* parent)
    : QAbstractHttpServer(parent), config_(std::move(config)), guard_(this), pacer_(this) {
  clock_.start();
  pacer_.setInterval(100);
  connect(&pacer_, &QTimer::timeout, this, [this] { send_due(); });
}

WebServer::~WebServer() = default;

bool WebServer::start(QString& error) {
  // Made here, on the view's thread, which alone reads it (an MBTiles file's
  // connection belongs to the thread that opens it).
  if (!config_.tiles.isEmpty()) tiles_ = mapview::tile_source_for(config_.tiles);
  if (config_.tls) {
    auto* s = new GuardedSslServer(guard_, this);
    s->setSslConfiguration(*config_.tls);
    s->setHandshakeTimeout(kIdleMs);
    listener_ = s;
  } else {
    listener_ = new GuardedTcpServer(guard_, this);
  }
  // Beyond the clients admitted, connections wait in the kernel's queue only.
  listener_->setMaxPendingConnections(kMaxClients);
  // A burst of connections waits in the kernel's queue rather than for the
  // retries of SYNs it dropped (seconds each), so that each is answered soon.
  listener_->setListenBacklogSize(1024);
  if (!listener_->listen(config_.address, config_.port)) {
    error = listener_->errorString();
    return false;
  }
  port_ = listener_->serverPort();
  // With port 0 the system picks the port, so the host rule can learn it only after listen.
  config_.hosts.port = port_;
  bind(listener_);
  return true;
}

void WebServer::publish(std::shared_ptr<const Snapshot> snapshot) {
  if (!snapshot) return;
  snapshot_ = std::move(snapshot);
  // The snapshot is kept even when the JSON is unchanged, because its track may be new and
  // /api/track reads it from there.
  QByteArray json = QByteArray::fromStdString(state_json(snapshot_->state));
  // The streams hear of a change only.
  if (json == state_json_) return;
  state_json_ = std::move(json);
  // The first state makes this 1 while a fresh Stream holds 0, so a new stream is due at once.
  ++version_;
  send_due();
}

bool WebServer::authorised(const QHttpServerRequest& request, bool& set_cookie) const {
  set_cookie = false;
  if (config_.token.empty()) return true;
  const QString query_token = request.query().queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
  // A token in the query decides alone: a wrong one is refused even if the cookie is right.
  if (!query_token.isEmpty()) {
    const QByteArray t = query_token.toUtf8();
    if (!token_matches(std::string_view(t.constData(), std::size_t(t.size())), config_.token)) return false;
    set_cookie = true;
    return true;
  }
  const QByteArray c = cookie(header(request, "cookie"), kCookie);
  return token_matches(std::string_view(c.constData(), std::size_t(c.size())), config_.token);
}

// Writes one whole answer, with its length and the same headers for pages, data and refusals. The
// cookie carries the configured token, HttpOnly so that scripts cannot read it, and Secure only
// under TLS, since browsers hold Secure cookies back from plain HTTP.
void WebServer::answer(QHttpServerResponder& r, const QByteArray& body, const QByteArray& type, bool set_cookie,
                       Status status) {
  QByteArray cookie_line;
  if (set_cookie) {
    cookie_line = QByteArray(kCookie) + '=' + QByteArray::fromStdString(config_.token) +
                  "; Path=/; HttpOnly; SameSite=Strict" + (config_.tls ? "; Secure" : "");
  }
  r.writeStatusLine(status);
  r.writeHeader("Content-Type", type);
  r.writeHeader("Content-Length", QByteArray::number(body.size()));
  r.writeHeader("Cache-Control", "no-store");
  r.writeHeader("X-Content-Type-Options", "nosniff");
  r.writeHeader("Referrer-Policy", "no-referrer");
  r.writeHeader("Content-Security-Policy",
                "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; frame-ancestors 'none'");
  if (set_cookie) r.writeHeader("Set-Cookie", cookie_line);
  r.writeBody(body);
}

void WebServer::refuse(QHttpServerResponder& r, Status status, const char* text) {
  answer(r, QByteArray(text) + '\n', "text/plain; charset=utf-8", false, status);
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  guard_.request_seen(socket);
  ++counters_.requests;
  QHttpServerResponder r = makeResponder(request, socket);
  const QByteArray host = header(request, "host");
  if (!host_allowed(std::string_view(host.constData(), std::size_t(host.size())), config_.hosts)) {
    ++counters_.refused_host;
    refuse(r, Status::Forbidden, "h\xc3\xb4te refus\xc3\xa9");
    return true;
  }
  if (request.method() != QHttpServerRequest::Method::Get) {
    refuse(r, Status::MethodNotAllowed, "lecture seule");
    return true;
  }
  bool set_cookie = false;
  if (!authorised(request, set_cookie)) {
    ++counters_.refused_token;
    refuse(r, Status::Unauthorized, "jeton manquant ou faux: scannez le code QR de la page \"Vol\"");
    return true;
  }
  // The path stays percent-encoded, so %2F is not taken for a slash here or in parse_tile_path.
  const QString path = request.url().path(QUrl::FullyEncoded);
  for (const StaticFile& f : kFiles) {
    if (path != QLatin1String(f.path)) continue;
    QFile file(QLatin1String(f.resource));
    file.open(QIODevice::ReadOnly);
    answer(r, file.readAll(), f.type, set_cookie);
    return true;
  }
  if (path == QLatin1String("/api/state")) {
    answer(r, snapshot_ ? state_json_ : QByteArray("null"), "application/json", set_cookie);
  } else if (path == QLatin1String("/api/track")) {
    if (!snapshot_ || !snapshot_->track) {
      answer(r, "[]", "application/json", set_cookie);
    } else {
      // The text is remade only when the snapshot points to another track object. Holding the
      // shared_ptr keeps the old track alive, so a new one cannot get its address and pass for it.
      if (track_of_json_ != snapshot_->track) {
        track_json_ = QByteArray::fromStdString(track_json(*snapshot_->track));
        track_of_json_ = snapshot_->track;
      }
      answer(r, track_json_, "application/json", set_cookie);
    }
  } else if (path == QLatin1String("/api/stream")) {
    open_stream(std::move(r), socket, set_cookie);
  } else if (path.startsWith(QLatin1String("/tiles/"))) {
    serve_tile(r, path, set_cookie);
  } else {
    refuse(r, Status::NotFound, "introuvable");
  }
  return true;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder r = makeResponder(request, socket);
  refuse(r, Status::NotFound, "introuvable");
}

void WebServer::serve_tile(QHttpServerResponder& r, const QString& path, bool set_cookie) {
  const QByteArray p = path.toLatin1();
  const auto key = parse_tile_path(std::string_view(p.constData(), std::size_t(p.size())));
  if (!key) {
    refuse(r, Status::NotFound, "pas une tuile");
    return;
  }
  // The source opens at the first valid tile request. If check or open fails it is dropped, so
  // later requests get 404 without another try.
  if (tiles_ && !tiles_open_) {
    QString error;
    tiles_open_ = tiles_->check(error) && tiles_->open(error);
    if (!tiles_open_) tiles_.reset();
  }
  QByteArray data;
  QString error;
  if (!tiles_ || tiles_->read(*key, data, error) != mapview::TileRead::Found) {
    refuse(r, Status::NotFound, "pas de tuile");
    return;
  }
  answer(r, data, "image/png", set_cookie);
}

void WebServer::open_stream(QHttpServerResponder&& r, QTcpSocket* socket, bool set_cookie) {
  guard_.streaming(socket);
  // A phone that stops reading fills its kernel buffers first: keep ours small
  // so that it shows as unsent bytes soon.
  socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16 * 1024);
  Stream s;
  s.socket = socket;
  s.responder = std::make_unique<QHttpServerResponder>(std::move(r));
  s.responder->writeStatusLine(Status::Ok);
  s.responder->writeHeader("Content-Type", "text/event-stream; charset=utf-8");
  s.responder->writeHeader("Cache-Control", "no-store");
  s.responder->writeHeader("X-Content-Type-Options", "nosniff");
  s.responder->writeHeader("Connection", "close");
  if (set_cookie)
    s.responder->writeHeader("Set-Cookie", QByteArray(kCookie) + '=' + QByteArray::fromStdString(config_.token) +
                                               "; Path=/; HttpOnly; SameSite=Strict" +
                                               (config_.tls ? "; Secure" : ""));
  // The retry field asks the browser to wait 2 s before it reconnects. No Content-Length is given,
  // as the body stays open.
  s.responder->writeBody("retry: 2000\n\n");
  // The stream goes with its socket, before the socket is deleted (its
  // responder still names it); while the streams are being written to, at
  // the end of that.
  connect(socket, &QAbstractSocket::disconnected, this, [this] {
    if (!sending_) prune();
  });
  // Pushed before send_due so that the new client gets the current state now instead of at the
  // next change; without a snapshot yet, it waits for the first publish.
  streams_.push_back(std::move(s));
  send_due();
}

void WebServer::prune() {
  std::erase_if(streams_, [](const Stream& st) {
    return !st.socket || st.socket->state() != QAbstractSocket::ConnectedState;
  });
  if (streams_.empty()) pacer_.stop();
}

// Sends the current state as one event, written straight to the socket since the headers went out
// before. The JSON must hold no line break, because a newline ends an SSE data line. False, for a
// closed socket or too much unsent data, leaves the drop to send_due.
bool WebServer::send(Stream& s) {
  if (!s.socket || s.socket->state() != QAbstractSocket::ConnectedState) return false;
  if (s.socket->bytesToWrite() > kMaxUnsentBytes) {
    ++counters_.slow_dropped;
    return false;
  }
  QByteArray event;
  event.reserve(state_json_.size() + 24);
  event += "event: state\ndata: ";
  event += state_json_;
  event += "\n\n";
  s.socket->write(event);
  s.last_sent_ms = clock_.elapsed();
  s.last_version = version_;
  ++counters_.events_sent;
  return true;
}

void WebServer::send_due() {
  if (!snapshot_) return;
  const qint64 now = clock_.elapsed();
  bool waiting = false;
  std::vector<QPointer<QTcpSocket>> gone;
  // A write may report a disconnection, whose handler would prune streams_ under this loop; the
  // flag puts that off to the prune below.
  sending_ = true;
  for (Stream& s : streams_) {
    if (s.last_version == version_) continue;
    // A client served at 5000 ms, with a new state at 5300, is held and gets whatever is newest at
    // the first tick from 6000 on; states in between are skipped. -1 means nothing sent yet.
    if (s.last_sent_ms >= 0 && now - s.last_sent_ms < kEventGapMs) {
      waiting = true;
      continue;
    }
    if (!send(s)) gone.push_back(s.socket);
  }
  sending_ = false;
  prune();
  // Dropped once no loop runs over the streams (abort tells `disconnected` at once).
  for (const QPointer<QTcpSocket>& s : gone)
    if (s) s->abort();
  if (waiting && !pacer_.isActive()) pacer_.start();
  if (!waiting) pacer_.stop();
}

}  // namespace vorn::web
