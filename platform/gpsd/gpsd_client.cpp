#include "platform/gpsd/gpsd_client.h"

#include <QTcpSocket>

#include <cmath>

#include "platform/gpsd/gpsd_json.h"

namespace gpsd {
namespace {

// The watch that asks gpsd for its reports as JSON objects.
constexpr char kWatch[] = "?WATCH={\"enable\":true,\"json\":true}\n";
// gpsd's longest objects (SKY with many satellites) are a few KiB; a "line"
// longer than this is not gpsd talking, and is dropped.
constexpr std::size_t kMaxLine = 64 * 1024;

}  // namespace

const char* StateText(TGpsdState s) {
  switch (s) {
    case TGpsdState::Absent: return kAbsentText;
    case TGpsdState::NoFix: return kNoFixText;
    case TGpsdState::Fix: return "";
  }
  return "";
}

TGpsdClient::TGpsdClient(QObject* parent) : QObject(parent) {
  reconnect_timer_.setSingleShot(true);
  connect(&reconnect_timer_, &QTimer::timeout, this, [this] { connect_now(); });
  connect_timeout_.setSingleShot(true);
  connect(&connect_timeout_, &QTimer::timeout, this, [this] {
    if (socket_ != nullptr && socket_->state() != QAbstractSocket::ConnectedState) on_lost();
  });
  fix_timeout_.setSingleShot(true);
  connect(&fix_timeout_, &QTimer::timeout, this, [this] {
    if (state_ == TGpsdState::Fix) set_state(TGpsdState::NoFix);
  });
}

TGpsdClient::~TGpsdClient() {
  // No handler runs while the object goes.
  OnFix = nullptr;
  OnStateChange = nullptr;
  if (socket_ != nullptr) {
    socket_->disconnect(this);
    socket_->abort();
  }
}

void TGpsdClient::Open() {
  if (open_) return;
  open_ = true;
  connect_now();
}

void TGpsdClient::Close() {
  open_ = false;
  reconnect_timer_.stop();
  connect_timeout_.stop();
  fix_timeout_.stop();
  if (socket_ != nullptr) {
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
  }
  pending_.clear();
  set_state(TGpsdState::Absent);
}

void TGpsdClient::connect_now() {
  if (!open_) return;
  if (socket_ != nullptr) {
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
  }
  pending_.clear();
  dropping_ = false;
  socket_ = new QTcpSocket(this);
  connect(socket_, &QTcpSocket::connected, this, [this] { on_connected(); });
  connect(socket_, &QTcpSocket::readyRead, this, [this] { on_ready_read(); });
  connect(socket_, &QTcpSocket::disconnected, this, [this] { on_lost(); });
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { on_lost(); });
  connect_timeout_.start(ReconnectDelay);
  socket_->connectToHost(QString::fromStdString(Host), quint16(Port));
}

void TGpsdClient::schedule_reconnect() {
  if (open_ && !reconnect_timer_.isActive()) reconnect_timer_.start(ReconnectDelay);
}

void TGpsdClient::on_connected() {
  connect_timeout_.stop();
  socket_->write(kWatch, qint64(sizeof kWatch - 1));
  set_state(TGpsdState::NoFix);
  fix_timeout_.start(FixTimeout);
}

void TGpsdClient::on_lost() {
  // The socket is let go at the next attempt (not here: this may run inside
  // one of its own signals).
  connect_timeout_.stop();
  fix_timeout_.stop();
  if (socket_ != nullptr) socket_->disconnect(this);
  set_state(TGpsdState::Absent);
  schedule_reconnect();
}

void TGpsdClient::on_ready_read() {
  const QByteArray bytes = socket_->readAll();
  std::size_t from = 0;
  const std::string_view in(bytes.constData(), std::size_t(bytes.size()));
  while (from < in.size()) {
    const std::size_t nl = in.find('\n', from);
    const std::string_view piece = in.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from);
    if (!dropping_ && pending_.size() + piece.size() > kMaxLine) {
      // Too long to be gpsd's: dropped up to its end, counted once.
      ++invalid_lines_;
      dropping_ = true;
      pending_.clear();
    }
    if (!dropping_) pending_.append(piece);
    if (nl == std::string_view::npos) break;
    if (!dropping_) {
      std::string_view line = pending_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty()) handle_line(line);
    }
    dropping_ = false;
    pending_.clear();
    from = nl + 1;
    if (socket_ == nullptr) return;  // a handler closed the client
  }
}

void TGpsdClient::handle_line(std::string_view line) {
  const Report r = parse_report(line);
  switch (r.kind) {
    case Report::Kind::Invalid:
      ++invalid_lines_;
      return;
    case Report::Kind::Tpv: {
      fix_timeout_.start(FixTimeout);
      const TpvReport& t = r.tpv;
      const bool position = t.mode >= 2 && t.latitude_deg && t.longitude_deg && std::fabs(*t.latitude_deg) <= 90 &&
                            std::fabs(*t.longitude_deg) <= 180;
      if (!position) {
        // gpsd also sends TPVs of mode 2 or 3 that carry only errors or
        // time: they neither give nor take away the fix.
        if (t.mode < 2) set_state(TGpsdState::NoFix);
        return;
      }
      TGpsdFix f;
      f.latitude_deg = *t.latitude_deg;
      f.longitude_deg = *t.longitude_deg;
      f.altitude_m = t.altitude_m;
      f.mode = t.mode;
      f.received = std::chrono::steady_clock::now();
      last_fix_ = f;
      set_state(TGpsdState::Fix);
      if (OnFix) OnFix(f);
      return;
    }
    case Report::Kind::Devices:
      if (r.devices == 0) set_state(TGpsdState::NoFix);
      return;
    case Report::Kind::Device:
      if (!r.device_active) set_state(TGpsdState::NoFix);
      return;
    case Report::Kind::Other:
      return;
  }
}

void TGpsdClient::set_state(TGpsdState s) {
  if (s == state_) return;
  state_ = s;
  if (OnStateChange) OnStateChange(s, StateText(s));
}

}  // namespace gpsd
