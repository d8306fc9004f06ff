#include "platform/comport/tcp_byte_port.h"

#include <QAbstractSocket>

namespace comport {
namespace {

// How long an opening waits for the connection before leaving it to go on in
// the background: a TNC on this machine or the local network answers well
// within it.
constexpr int kConnectWaitMs = 250;

bool split_target(const std::string& target, std::string& host, quint16& port) {
  const std::size_t colon = target.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = target.substr(0, colon);
  bool ok = false;
  const uint n = QString::fromStdString(target.substr(colon + 1)).toUInt(&ok);
  if (!ok || n < 1 || n > 65535) return false;
  port = quint16(n);
  return true;
}

}  // namespace

TcpBytePort::TcpBytePort() {
  QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, [this] {
    lose("the connection was closed by the far side");
  });
  QObject::connect(&socket_, &QTcpSocket::errorOccurred, &socket_, [this](QAbstractSocket::SocketError e) {
    if (e != QAbstractSocket::RemoteHostClosedError) lose(socket_.errorString().toStdString());
  });
}

TcpBytePort::~TcpBytePort() {
  QObject::disconnect(&socket_, nullptr, nullptr, nullptr);
  socket_.abort();
}

bool TcpBytePort::open(const PortSettings& settings, std::string& error) {
  std::string host;
  quint16 port = 0;
  if (!split_target(settings.device, host, port)) {
    error = "\"" + settings.device + "\" is not host:port";
    return false;
  }
  if (settings.device != target_ || socket_.state() == QAbstractSocket::UnconnectedState) {
    // A new target, or the last try failed: a fresh connection.
    socket_.abort();
    target_ = settings.device;
    socket_.connectToHost(QString::fromStdString(host), port);
  }
  if (socket_.state() != QAbstractSocket::ConnectedState) socket_.waitForConnected(kConnectWaitMs);
  if (socket_.state() != QAbstractSocket::ConnectedState) {
    error = socket_.state() == QAbstractSocket::UnconnectedState ? socket_.errorString().toStdString()
                                                                   : "no answer yet from " + settings.device;
    if (socket_.state() == QAbstractSocket::UnconnectedState) socket_.abort();
    return false;
  }
  socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  open_ = true;
  lost_ = false;
  return true;
}

void TcpBytePort::close() {
  open_ = false;
  lost_ = false;
  socket_.abort();
}

std::int64_t TcpBytePort::bytes_waiting() { return open_ ? socket_.bytesAvailable() : 0; }

int TcpBytePort::read(char* data, int max) {
  if (!open_ || max <= 0) return 0;
  const qint64 n = socket_.read(data, max);
  return n > 0 ? int(n) : 0;
}

int TcpBytePort::write(const char* data, int size, int timeout_ms) {
  if (!open_ || lost_ || size <= 0 || socket_.state() != QAbstractSocket::ConnectedState) return 0;
  const qint64 n = socket_.write(data, size);
  if (n <= 0) return 0;
  // Handed to the system before the call returns, as a serial write is.
  while (socket_.bytesToWrite() > 0)
    if (!socket_.waitForBytesWritten(timeout_ms)) break;
  return socket_.bytesToWrite() > 0 ? int(n - std::min<qint64>(n, socket_.bytesToWrite())) : int(n);
}

void TcpBytePort::lose(const std::string& why) {
  if (!open_ || lost_) return;  // a failed connection is the opening's error, not a loss
  lost_ = true;
  report_lost(why);
}

BytePortFactory tcp_port_factory() {
  return [] { return std::make_unique<TcpBytePort>(); };
}

}  // namespace comport
