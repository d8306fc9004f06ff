/*
 * Runs a serial connection from the Qt event loop, with no locking: timer, polls and handlers
 * share one thread. Connect checks the settings, makes the port if there is none yet, opens it and
 * starts the timer; each Poll then passes the waiting bytes to OnReceiveData through
 * deliver_waiting. A reported loss is first marked in loss_pending_, then finished from the event
 * loop, where the last bytes go out before the port is closed and OnPortLost is raised. Handlers
 * may disconnect or reconnect while they run, so generation_ tells one opening from the next.
 */
#include "platform/comport/comm_port_driver.h"

#include "platform/comport/serial_byte_port.h"
#include "platform/comport/station_settings.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>

namespace comport {
namespace {

std::string com_name(int n) { return "COM" + std::to_string(n); }

// The prefix goes before each number: {1, 2} with "COM" gives "COM1, COM2".
std::string joined(const std::vector<int>& values, const std::string& prefix) {
  std::string out;
  for (int v : values) {
    if (!out.empty()) out += ", ";
    out += prefix + std::to_string(v);
  }
  return out;
}

// Sets a flag for the length of a scope.
class FlagScope {
 public:
  // The earlier value is kept so that an inner scope does not clear the flag of an outer one; the
  // destructor restores it on an exception too.
  explicit FlagScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = before_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace

TCommPortDriver::TCommPortDriver(QObject* parent) : TCommPortDriver(serial_port_factory(), parent) {}

TCommPortDriver::TCommPortDriver(BytePortFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {
  connect(&poll_timer_, &QTimer::timeout, this, &TCommPortDriver::Poll);
}

TCommPortDriver::~TCommPortDriver() {
  poll_timer_.stop();
  // Closed here because the port's handlers use the poll timer, and port_ is destroyed after it.
  if (port_) port_->close();
}

const std::vector<int>& TCommPortDriver::OfferedSpeeds() {
  static const std::vector<int> speeds{110,  300,   600,   1200,  2400,  4800,  9600,
                                       14400, 19200, 38400, 56000, 57600, 115200};
  return speeds;
}

bool TCommPortDriver::IsOfferedSpeed(int bits_per_second) {
  const auto& s = OfferedSpeeds();
  return std::find(s.begin(), s.end(), bits_per_second) != s.end();
}

bool TCommPortDriver::IsOfferedDataBits(int bits) { return bits >= 5 && bits <= 8; }

bool TCommPortDriver::IsOfferedStopBits(int bits) { return bits == 1 || bits == 2; }

std::vector<int> TCommPortDriver::OfferedComPorts() {
  std::vector<int> ports{1, 2, 3, 4};
  for (int n : mapped_com_ports()) ports.push_back(n);
  std::sort(ports.begin(), ports.end());
  // unique drops neighbours only, hence the sort first: mapped ports 3 and 7 give 1, 2, 3, 4, 7.
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

bool TCommPortDriver::IsOfferedComPort(int n) {
  const auto ports = OfferedComPorts();
  return std::find(ports.begin(), ports.end(), n) != ports.end();
}

void TCommPortDriver::UseDevice(std::string device, BytePortFactory factory) {
  // Naming the device already in use leaves an open connection alone and keeps the earlier
  // factory.
  if (device == device_ && device_factory_) return;
  Disconnect();
  port_.reset();
  device_ = std::move(device);
  device_factory_ = std::move(factory);
}

void TCommPortDriver::UseComPorts() {
  if (device_.empty() && !device_factory_) return;
  Disconnect();
  // Dropping the port makes the next Connect build one from the factory then in force.
  port_.reset();
  device_.clear();
  device_factory_ = nullptr;
}

std::string TCommPortDriver::SettingsProblem() const {
  // A port from UseDevice has no COM number or serial line to check. Otherwise the first setting
  // that fails is the one reported.
  if (device_factory_) return {};
  if (!IsOfferedComPort(ComPort))
    return com_name(ComPort) + " is not offered: the ports are " + joined(OfferedComPorts(), "COM") +
           " (a COMn=device entry in the [ports] group of " + station_settings_path() + " offers COMn)";
  if (!IsOfferedSpeed(ComPortSpeed))
    return "the speed " + std::to_string(ComPortSpeed) + " bits per second is not offered: the speeds are " +
           joined(OfferedSpeeds(), "");
  if (!IsOfferedDataBits(ComPortDataBits))
    return std::to_string(ComPortDataBits) + " data bits are not offered: 5, 6, 7 or 8 data bits are";
  if (!IsOfferedStopBits(ComPortStopBits))
    return std::to_string(ComPortStopBits) + " stop bits are not offered: 1 or 2 stop bits are";
  return {};
}

std::string TCommPortDriver::PortLabel() const {
  if (device_factory_) return device_;
  const std::string com = com_name(ComPort);
  const std::string device = device_for_com_port(ComPort);
  return device.empty() || device == com ? com : com + " (" + device + ")";
}

// False from the moment a loss is reported, although the port itself stays open until finish_loss
// closes it.
bool TCommPortDriver::Connected() const { return port_ && port_->is_open() && !loss_pending_; }

bool TCommPortDriver::Connect() {
  if (Connected()) return true;
  if (std::string problem = SettingsProblem(); !problem.empty()) {
    last_error_ = std::move(problem);
    return false;
  }
  if (!port_) {
    if (device_factory_) port_ = device_factory_();
    else if (factory_) port_ = factory_();
    if (!port_) {
      last_error_ = PortLabel() + ": no port can be made";
      return false;
    }
    port_->set_lost_handler([this](const std::string& reason) { on_port_lost(reason); });
    // Bytes after a silence start the polls again (the first one a polling
    // delay later, as a running timer would have come).
    port_->set_arrival_handler([this] {
      // A running timer is left alone, since starting it again would push the next poll back at
      // every arrival. The floor of 1 ms keeps a delay of 0 from firing at each pass of the event
      // loop.
      if (Connected() && !poll_timer_.isActive()) poll_timer_.start(std::max(1, ComPortPollingDelay));
    });
  }
  // A lost connection whose loss was not handled yet is closed without its OnPortLost.
  poll_timer_.stop();
  if (port_->is_open()) port_->close();
  loss_pending_ = false;

  PortSettings s;
  s.device = device_factory_ ? device_ : device_for_com_port(ComPort);
  s.speed = ComPortSpeed;
  s.data_bits = ComPortDataBits;
  s.parity = ComPortParity;
  s.stop_bits = ComPortStopBits;
  s.hw_handshaking = ComPortHwHandshaking;
  s.sw_handshaking = ComPortSwHandshaking;
  s.dtr_on_open = EnableDTROnOpen;
  s.out_buf_size = std::max(1, ComPortOutBufSize);
  std::string error;
  if (!port_->open(s, error)) {
    last_error_ = PortLabel() + ": cannot open the port: " + error;
    return false;
  }
  // Counted only after a successful opening; a loss still queued from the previous connection then
  // no longer matches and is ignored.
  ++generation_;
  last_error_.clear();
  poll_timer_.start(std::max(1, ComPortPollingDelay));
  return true;
}

void TCommPortDriver::Disconnect() {
  poll_timer_.stop();
  loss_pending_ = false;
  finish_after_delivery_ = false;
  if (port_) port_->close();
}

int TCommPortDriver::SendData(const char* data, int size) {
  if (!Connected() || data == nullptr || size <= 0) return 0;
  // While this is above zero, finish_loss puts off closing the port, which would otherwise happen
  // under a write in progress.
  ++sending_;
  const int written = port_->write(data, size, std::max(0, OutputTimeout));
  --sending_;
  return written;
}

int TCommPortDriver::SendString(std::string_view text) { return SendData(text.data(), int(text.size())); }

void TCommPortDriver::Poll() {
  // A handler that polls, or runs an event loop of its own, must not start a second delivery: it
  // would overwrite buffer_ while the handler still reads it.
  if (delivering_ || !Connected()) return;
  const bool delivered = deliver_waiting();
  if (finish_after_delivery_) {
    finish_after_delivery_ = false;
    finish_loss();
    return;
  }
  // A poll that found nothing on a port that tells when bytes arrive is the
  // last until they do: a silent line costs no wake-up.
  if (!delivered && port_->tells_arrival() && !loss_pending_) {
    poll_timer_.stop();
    return;
  }
  const int delay = std::max(1, ComPortPollingDelay);
  // setInterval restarts a running timer, so it is called only when the delay has changed.
  if (poll_timer_.isActive() && poll_timer_.interval() != delay) poll_timer_.setInterval(delay);
}

// Everything waiting when the poll starts goes out now, in events of at most
// ComPortInBufSize bytes; what arrives meanwhile waits for the next poll, so
// that a poll ends however fast the bytes come.
bool TCommPortDriver::deliver_waiting() {
  FlagScope scope(delivering_);
  bool delivered = false;
  const unsigned generation = generation_;
  std::int64_t left = port_->bytes_waiting();
  // With 5000 bytes waiting and a buffer size of 2048, the events carry 2048, 2048 and 904 bytes
  // if each read is full. The loop ends if a handler closes the port, or reopens it, since `left`
  // counted the old connection's bytes.
  while (left > 0 && port_->is_open() && generation == generation_) {
    const int chunk = int(std::min<std::int64_t>(left, std::max(1, ComPortInBufSize)));
    if (buffer_.size() < std::size_t(chunk)) buffer_.resize(std::size_t(chunk));
    const int n = port_->read(buffer_.data(), chunk);
    if (n <= 0) break;
    left -= n;
    delivered = true;
    run_handler([&] {
      if (OnReceiveData) OnReceiveData(this, buffer_.data(), n);
    });
  }
  return delivered;
}

template <typename F>
void TCommPortDriver::run_handler(F&& f) {
  // Caught per event, so the chunks after a failing one are still delivered.
  try {
    f();
  } catch (const std::exception& e) {
    if (OnHandlerError) OnHandlerError(e.what());
    else qWarning("serial port handler: %s", e.what());
  } catch (...) {
    if (OnHandlerError) OnHandlerError("unknown error");
    else qWarning("serial port handler: unknown error");
  }
}

// The port reports its device gone; it may say so several times, and from
// inside its own calls, so the loss is handled from the event loop, at once.
void TCommPortDriver::on_port_lost(const std::string& reason) {
  // Repeated reports of one loss stop here, and the first reason is kept.
  if (loss_pending_ || !port_ || !port_->is_open()) return;
  loss_pending_ = true;
  loss_reason_ = PortLabel() + ": " + reason;
  const unsigned generation = generation_;
  QTimer::singleShot(0, this, [this, generation] {
    if (generation == generation_) finish_loss();
  });
}

void TCommPortDriver::finish_loss() {
  if (!loss_pending_) return;  // disconnected meanwhile
  // A delivery is still running further up the stack; Poll calls back here once it has ended.
  if (delivering_) {
    finish_after_delivery_ = true;
    return;
  }
  if (sending_ > 0) {
    // Tried again at each pass of the event loop until the send has returned.
    QTimer::singleShot(0, this, [this] { finish_loss(); });
    return;
  }
  // The bytes received before the device went away still go out, in order.
  const unsigned generation = generation_;
  // Called directly because Poll would refuse: Connected() is already false.
  deliver_waiting();
  if (!loss_pending_ || generation != generation_) return;  // a handler closed or reopened the port
  poll_timer_.stop();
  port_->close();
  loss_pending_ = false;
  last_error_ = loss_reason_;
  // A copy, because OnPortLost may reconnect and a new loss would then replace loss_reason_. The
  // state is settled before the call for the same reason.
  const std::string reason = loss_reason_;
  run_handler([&] {
    if (OnPortLost) OnPortLost(reason);
  });
}

}  // namespace comport
