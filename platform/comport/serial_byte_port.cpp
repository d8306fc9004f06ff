#include "platform/comport/serial_byte_port.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <poll.h>
#include <unistd.h>
#endif

namespace comport {
namespace {

QSerialPort::Parity qt_parity(TParity p) {
  switch (p) {
    case TParity::None: return QSerialPort::NoParity;
    case TParity::Odd: return QSerialPort::OddParity;
    case TParity::Even: return QSerialPort::EvenParity;
    case TParity::Mark: return QSerialPort::MarkParity;
    case TParity::Space: return QSerialPort::SpaceParity;
  }
  return QSerialPort::NoParity;
}

QSerialPort::FlowControl qt_flow(THwHandshaking hw, TSwHandshaking sw) {
  // QSerialPort has one flow control at a time; RTS/CTS wins when both are asked for.
  if (hw == THwHandshaking::RtsCts) return QSerialPort::HardwareControl;
  if (sw == TSwHandshaking::XonXoff) return QSerialPort::SoftwareControl;
  return QSerialPort::NoFlowControl;
}

std::string qt_text(const QString& s) { return s.toLocal8Bit().toStdString(); }

// Why an opening failed, in plain words.
std::string open_failure(const QSerialPort& serial) {
  switch (serial.error()) {
    case QSerialPort::DeviceNotFoundError: return "no such device";
    case QSerialPort::PermissionError: return "permission denied, or the device is in use by another program";
    case QSerialPort::OpenError: return "the device is already open";
    case QSerialPort::UnsupportedOperationError:
      return "the device refuses these settings (" + qt_text(serial.errorString()) + ")";
    default: return qt_text(serial.errorString());
  }
}

}  // namespace

SerialBytePort::SerialBytePort() {
  QObject::connect(&serial_, &QSerialPort::errorOccurred, &serial_,
                   [this](QSerialPort::SerialPortError e) { on_error(e); });
  // Bytes after a silence start the polls again (tells_arrival()).
  QObject::connect(&serial_, &QSerialPort::readyRead, &serial_, [this] { report_arrival(); });
}

SerialBytePort::~SerialBytePort() { close(); }

bool SerialBytePort::open(const PortSettings& s, std::string& error) {
  close();
  device_ = s.device;
  out_buf_size_ = std::max(1, s.out_buf_size);
  lost_ = false;
  serial_.setPortName(QString::fromLocal8Bit(s.device.data(), qsizetype(s.device.size())));
  // All settings are given before the opening, which applies them to the device at once.
  serial_.setBaudRate(s.speed);
  serial_.setDataBits(static_cast<QSerialPort::DataBits>(s.data_bits));
  serial_.setParity(qt_parity(s.parity));
  serial_.setStopBits(s.stop_bits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
  serial_.setFlowControl(qt_flow(s.hw_handshaking, s.sw_handshaking));
  opening_ = true;
  const bool ok = serial_.open(QIODevice::ReadWrite);
  if (ok) {
    // The system raises DTR when a device opens; set it as asked right after.
    // A pseudo-terminal has no modem lines and refuses: that is no failure.
    serial_.setDataTerminalReady(s.dtr_on_open);
    serial_.clearError();
  } else {
    error = open_failure(serial_);
  }
  opening_ = false;
  return ok;
}

void SerialBytePort::close() {
  if (serial_.isOpen()) serial_.close();
  lost_ = false;
}

bool SerialBytePort::is_open() const { return serial_.isOpen(); }

std::int64_t SerialBytePort::bytes_waiting() { return serial_.isOpen() ? serial_.bytesAvailable() : 0; }

int SerialBytePort::read(char* data, int max) {
  if (!serial_.isOpen() || max <= 0) return 0;
  const qint64 n = serial_.read(data, max);
  return n > 0 ? int(n) : 0;
}


void SerialBytePort::on_error(QSerialPort::SerialPortError e) {
  if (opening_ || !serial_.isOpen()) return;
  // A vanished device shows as a resource error (USB pulled) or as read
  // errors that repeat at every poll of the descriptor (far side of a
  // pseudo-terminal closed). Qt's own text may carry a stale system error,
  // so the reason is said in our words.
  if (e == QSerialPort::ResourceError) lose("the device is no longer available");
  else if (e == QSerialPort::ReadError) lose("the device can no longer be read");
}

void SerialBytePort::lose(const std::string& why) {
  if (lost_) return;
  lost_ = true;
  report_lost(why);
}

#if defined(Q_OS_UNIX)

// Written straight to the descriptor (QSerialPort opens it non-blocking), so
// that the count returned is what the system took: bytes left in a buffer of
// ours after giving up could otherwise go out later, or be flushed with bytes
// already counted.
int SerialBytePort::write(const char* data, int size, int timeout_ms) {
  if (!serial_.isOpen() || lost_ || size <= 0) return 0;
  const int fd = int(serial_.handle());
  int done = 0;
  QElapsedTimer since_progress;
  since_progress.start();
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size_t(std::min(size - done, out_buf_size_)));
    if (n > 0) {
      done += int(n);
      since_progress.restart();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      lose(std::string("the device can no longer be written (") + std::strerror(errno) + ")");
      break;
    }
    const qint64 left = qint64(timeout_ms) - since_progress.elapsed();
    if (left <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      lose("the device is no longer available");
      break;
    }
  }
  return done;
}

#else

// Elsewhere through QSerialPort's buffer: what is still in it when we give up
// is discarded, so that it never goes out after the count was returned.
int SerialBytePort::write(const char* data, int size, int timeout_ms) {
  if (!serial_.isOpen() || lost_ || size <= 0) return 0;
  int done = 0;
  QElapsedTimer since_progress;
  since_progress.start();
  while (done < size) {
    const int block = std::min(size - done, out_buf_size_);
    if (serial_.write(data + done, block) != block) break;
    qint64 pending = serial_.bytesToWrite();
    while (pending > 0) {
      const qint64 left = qint64(timeout_ms) - since_progress.elapsed();
      if (left <= 0 || !serial_.waitForBytesWritten(int(left))) break;
      const qint64 now = serial_.bytesToWrite();
      if (now < pending) since_progress.restart();
      pending = now;
    }
    done += block - int(std::min<qint64>(block, pending));
    if (pending > 0) {
      serial_.clear(QSerialPort::Output);
      break;
    }
  }
  return done;
}

#endif

BytePortFactory serial_port_factory() {
  return [] { return std::make_unique<SerialBytePort>(); };
}

}  // namespace comport
