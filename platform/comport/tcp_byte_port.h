#pragma once
// A port on a TCP connection ("host:port"): a TNC that serves KISS over TCP,
// as a software TNC does. A connection that takes longer than a moment goes
// on in the background and is picked up by a later open(), so that trying
// again every 2 s never holds the window.
#include "platform/comport/byte_port.h"

#include <QTcpSocket>

namespace comport {

class TcpBytePort final : public BytePort {
 public:
  TcpBytePort();
  ~TcpBytePort() override;

  // settings.device is "host:port"; the serial settings mean nothing here.
  bool open(const PortSettings& settings, std::string& error) override;
  void close() override;
  bool is_open() const override { return open_; }
  std::int64_t bytes_waiting() override;
  int read(char* data, int max) override;
  int write(const char* data, int size, int timeout_ms) override;

 private:
  void lose(const std::string& why);

  QTcpSocket socket_;
  std::string target_;  // the "host:port" being connected to
  bool open_ = false;
  bool lost_ = false;
};

// The factory of TCP ports.
BytePortFactory tcp_port_factory();

}  // namespace comport
