#pragma once
// A Mosquitto broker of a test's own: on a free loopback port, with its own
// configuration file (persistence off, subscriptions in its log, and what
// the test adds), stopped and started again at will.
#include <string>
#include <sys/types.h>

namespace vorn::testing {

// A loopback TCP port nobody listens on now.
int free_loopback_port();

class Broker {
 public:
  // `extra`: more lines of configuration (listener options, ACL, bridge).
  Broker(std::string dir, std::string extra = {}, int port = 0);
  ~Broker();
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  bool start();  // true once it accepts connections
  void stop();
  int port() const { return port_; }
  const std::string& log() const { return log_path_; }

 private:
  std::string dir_, conf_, log_path_;
  int port_;
  pid_t pid_ = -1;
};

}  // namespace vorn::testing
