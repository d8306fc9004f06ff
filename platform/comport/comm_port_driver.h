#pragma once
// TCommPortDriver: the station's serial component. It opens COMn with the
// settings below, polls the port on a timer of the window's thread every
// ComPortPollingDelay ms and hands what arrived to OnReceiveData, in order,
// at most ComPortInBufSize bytes per event. No thread of its own.
#include "platform/comport/byte_port.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace comport {

class TCommPortDriver : public QObject {
  Q_OBJECT

 public:
  // On real serial ports (QSerialPort).
  explicit TCommPortDriver(QObject* parent = nullptr);
  // On the ports the factory makes (one, made at the first Connect).
  explicit TCommPortDriver(BytePortFactory factory, QObject* parent = nullptr);
  ~TCommPortDriver() override;

  // Settings. The port settings take effect when the port opens; the buffer
  // sizes, the polling delay and the output timeout at once.
  int ComPort = 1;           // n opens COMn (see device_for_com_port)
  int ComPortSpeed = 9600;   // bits per second
  int ComPortDataBits = 8;   // 5 to 8
  TParity ComPortParity = TParity::None;
  int ComPortStopBits = 1;   // 1 or 2
  THwHandshaking ComPortHwHandshaking = THwHandshaking::RtsCts;
  TSwHandshaking ComPortSwHandshaking = TSwHandshaking::None;
  bool EnableDTROnOpen = false;
  int ComPortInBufSize = 2048;   // most bytes per receive event
  int ComPortOutBufSize = 2048;  // largest block handed to the device at once
  int ComPortPollingDelay = 50;  // ms between polls
  int OutputTimeout = 4000;      // ms a send waits without progress before giving up

  // The receive event: `size` (at least 1) bytes at `data`, valid during the call.
  std::function<void(TCommPortDriver* sender, const char* data, int size)> OnReceiveData;
  // Raised once, as soon as the device goes away while open (after the bytes
  // received before are delivered); the port is closed by then.
  std::function<void(const std::string& reason)> OnPortLost;
  // What an exception leaving OnReceiveData or OnPortLost becomes: the
  // exception's message (the exception never reaches Qt's event loop).
  // Without a handler it goes to qWarning.
  std::function<void(const std::string& message)> OnHandlerError;

  // From the next Connect on, opens `device` on the ports `factory` makes
  // instead of COMn (a TNC's KISS over TCP: "127.0.0.1:8001" on TCP ports);
  // the serial settings are then not checked. An open port is closed first.
  void UseDevice(std::string device, BytePortFactory factory);
  // Back to COMn on the component's own ports.
  void UseComPorts();

  // Opens the port; true when it is open afterwards, also when it was open
  // already (then the settings are not applied again: Disconnect first).
  // False when a setting is not offered or the device cannot be opened; the
  // reason is in LastError().
  bool Connect();
  // Closes the port; no OnPortLost.
  void Disconnect();
  bool Connected() const;

  // Sends the bytes; returns how many went out: 0 when the port is not open,
  // fewer than `size` when the device took nothing for OutputTimeout ms.
  int SendData(const char* data, int size);
  int SendString(std::string_view text);

  // Polls the port now, as the timer does: delivers what has arrived.
  void Poll();

  // The last failure in plain words, naming the port and its device ("" after
  // a successful Connect).
  const std::string& LastError() const { return last_error_; }
  // "COM1 (/dev/ttyS0)", or "COM1" where COMn is the device's own name.
  std::string PortLabel() const;

  // The values the component offers.
  static const std::vector<int>& OfferedSpeeds();
  static bool IsOfferedSpeed(int bits_per_second);
  static bool IsOfferedDataBits(int bits);  // 5 to 8
  static bool IsOfferedStopBits(int bits);  // 1 or 2
  // COM1 to COM4, and every COMn that the settings file maps to a device.
  static std::vector<int> OfferedComPorts();
  static bool IsOfferedComPort(int n);
  // Why the current settings cannot be opened, in plain words; "" when every
  // value is offered.
  std::string SettingsProblem() const;

 private:
  void on_port_lost(const std::string& reason);
  void finish_loss();
  bool deliver_waiting();  // true when it delivered bytes
  template <typename F>
  void run_handler(F&& f);

  BytePortFactory factory_;
  BytePortFactory device_factory_;  // with device_: UseDevice's
  std::string device_;
  std::unique_ptr<BytePort> port_;
  QTimer poll_timer_;
  std::vector<char> buffer_;
  std::string last_error_;
  std::string loss_reason_;
  unsigned generation_ = 0;     // one more at each opening
  bool loss_pending_ = false;   // the device went away; OnPortLost not yet raised
  bool delivering_ = false;     // inside a receive event
  bool finish_after_delivery_ = false;
  int sending_ = 0;
};

}  // namespace comport
