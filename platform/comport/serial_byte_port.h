#pragma once
// The real port: a serial device (or a pseudo-terminal) through QSerialPort.
#include "platform/comport/byte_port.h"

#include <QSerialPort>

namespace comport {

class SerialBytePort final : public BytePort {
 public:
  SerialBytePort();
  ~SerialBytePort() override;

  bool open(const PortSettings& settings, std::string& error) override;
  void close() override;
  bool is_open() const override;
  std::int64_t bytes_waiting() override;
  int read(char* data, int max) override;
  int write(const char* data, int size, int timeout_ms) override;
  bool tells_arrival() const override { return true; }

 private:
  void on_error(QSerialPort::SerialPortError error);
  void lose(const std::string& why);

  QSerialPort serial_;
  std::string device_;
  int out_buf_size_ = 2048;
  bool opening_ = false;
  bool lost_ = false;
};

// The factory of real ports, the serial component's default.
BytePortFactory serial_port_factory();

}  // namespace comport
