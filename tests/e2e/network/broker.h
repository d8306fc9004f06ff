#pragma once
// A Mosquitto broker of a test's own: on a free loopback port, with its own
// configuration file (persistence off, subscriptions in its log, and what
// the test adds), stopped and started again at will.
#include <string>
#include <sys/types.h>

#include "tests/support/loopback_port.h"

namespace vorn::testing {

class Broker {
 public:
  // `extra`: more lines of configuration (listener options, ACL, bridge).
  // `port` 0: one of free_loopback_port().
  Broker(std::string dir, std::string extra = {}, int port = 0);
  ~Broker();
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  // True once it listens. At its first start a broker on a port of its own
  // choosing that finds the port taken starts again on another; started
  // again, it stays on its port (the stations know it).
  bool start();
  void stop();
  int port() const { return port_; }
  const std::string& log() const { return log_path_; }

 private:
  void configure();
  // Starts mosquitto and waits until it listens (true) or ends (false).
  bool run_once();

  std::string dir_, extra_, conf_, log_path_;
  int port_;
  bool own_port_;
  bool started_once_ = false;
  pid_t pid_ = -1;
};

}  // namespace vorn::testing
