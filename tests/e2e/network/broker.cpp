#include "tests/e2e/network/broker.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vorn::testing {
namespace {

// A bound on a broker's start that only a hang reaches.
constexpr auto kHang = std::chrono::minutes(2);

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Broker::Broker(std::string dir, std::string extra, int port)
    : dir_(std::move(dir)), extra_(std::move(extra)), port_(port ? port : free_loopback_port()), own_port_(port == 0) {
  configure();
}

void Broker::configure() {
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
  if (extra_.find("allow_anonymous") == std::string::npos) f << "allow_anonymous true\n";
  f << extra_;
}

Broker::~Broker() { stop(); }

bool Broker::start() {
  if (pid_ > 0) return true;
  // A program that knows nothing of the ports' locks may hold the port: a
  // few other ports are tried before the broker is said not to start.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (run_once()) {
      started_once_ = true;
      return true;
    }
    const bool taken = read_all(log_path_).find("Address already in use") != std::string::npos;
    if (!taken || !own_port_ || started_once_) return false;
    const int next = free_loopback_port();
    if (next == 0) return false;
    port_ = next;
    configure();
  }
  return false;
}

bool Broker::run_once() {
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execlp("mosquitto", "mosquitto", "-c", conf_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid_ < 0) return false;
  // Until this broker (not another program on its port) listens, or it ends.
  const auto give_up = std::chrono::steady_clock::now() + kHang;
  while (std::chrono::steady_clock::now() < give_up) {
    if (listens_on(pid_, port_)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop();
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
