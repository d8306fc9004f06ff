#include "tests/support/loopback_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace vorn::testing {
namespace {

// Below the kernel's range for local ports (32768-60999 by default) and
// above the ports that services are given.
constexpr int kFirstPort = 20000;
constexpr int kLastPort = 32767;

bool can_bind(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int one = 1;
  // As the peers do: a port whose last connections wait out TIME_WAIT is free.
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Takes the lock of `port` for the life of the process (its descriptor is
// never closed); false when another process holds it.
bool lock_port(int port) {
  const std::string dir = "/tmp/vorn-test-ports";
  ::mkdir(dir.c_str(), 01777);
  const std::string path = dir + "/" + std::to_string(port);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  return true;
}

// The inodes of the sockets listening on `port` of the loopback or of every
// address, from a /proc/net/tcp table.
std::set<std::string> listening_inodes(const char* table, int port) {
  std::set<std::string> out;
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the heading
  char wanted_lo[32], wanted_any[32];
  std::snprintf(wanted_lo, sizeof wanted_lo, "0100007F:%04X", port);
  std::snprintf(wanted_any, sizeof wanted_any, "00000000:%04X", port);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(f >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) continue;
    if (state == "0A" && (local == wanted_lo || local == wanted_any)) out.insert(inode);
  }
  return out;
}

}  // namespace

int free_loopback_port() {
  static std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<int> pick(kFirstPort, kLastPort);
  for (int tries = 0; tries < 2000; ++tries) {
    const int port = pick(gen);
    if (can_bind(port) && lock_port(port) && can_bind(port)) return port;
  }
  return 0;
}

bool listens_on(pid_t pid, int port) {
  const std::set<std::string> inodes = listening_inodes("/proc/net/tcp", port);
  if (inodes.empty()) return false;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    const std::string target = std::filesystem::read_symlink(fd.path(), link_ec).string();
    // "socket:[12345]"
    if (target.size() > 9 && target.compare(0, 8, "socket:[") == 0 &&
        inodes.count(target.substr(8, target.size() - 9)) != 0)
      return true;
  }
  return false;
}

}  // namespace vorn::testing
