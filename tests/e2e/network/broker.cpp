#include "tests/e2e/network/broker.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vorn::testing {
namespace {

bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

Broker::Broker(std::string dir, std::string extra, int port)
    : dir_(std::move(dir)), port_(port ? port : free_loopback_port()) {
  conf_ = dir_ + "/mosquitto-" + std::to_string(port_) + ".conf";
  log_path_ = dir_ + "/mosquitto-" + std::to_string(port_) + ".log";
  std::ofstream f(conf_);
  f << "persistence false\n"
    << "log_dest file " << log_path_ << "\n"
    << "log_type error\nlog_type warning\nlog_type notice\nlog_type subscribe\n"
    << "listener " << port_ << " 127.0.0.1\n";
  // Started by root, Mosquitto would become the user "mosquitto", who may not
  // write in the test's private folder (its log, its persistence file).
  if (::geteuid() == 0) f << "user root\n";
  if (extra.find("allow_anonymous") == std::string::npos) f << "allow_anonymous true\n";
  f << extra;
}

Broker::~Broker() { stop(); }

bool Broker::start() {
  if (pid_ > 0) return true;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execlp("mosquitto", "mosquitto", "-c", conf_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until it listens or ends; the bound is only for a broker that hangs.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < give_up) {
    if (accepts(port_)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

void Broker::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace vorn::testing
