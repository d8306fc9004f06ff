// The ports the tests give their peers, and the broker's start on a port that
// another program holds.
#include "tests/support/loopback_port.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <set>

#include "tests/e2e/network/broker.h"

namespace vorn::testing {
namespace {

// A socket of this process listening on 127.0.0.1:port (-1 when it cannot).
int listen_on(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(LoopbackPort, EachPortIsFreeOutsideTheKernelsRangeAndTakenOnce) {
  std::set<int> seen;
  for (int i = 0; i < 20; ++i) {
    const int port = free_loopback_port();
    ASSERT_GE(port, 20000);
    ASSERT_LT(port, 32768);
    EXPECT_TRUE(seen.insert(port).second) << port << " given twice";
    const int fd = listen_on(port);
    EXPECT_GE(fd, 0) << port << " is not free";
    if (fd >= 0) ::close(fd);
  }
}

TEST(LoopbackPort, ListensOnTellsWhichProcessHoldsThePort) {
  const int port = free_loopback_port();
  EXPECT_FALSE(listens_on(::getpid(), port));
  const int fd = listen_on(port);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(listens_on(::getpid(), port));
  EXPECT_FALSE(listens_on(::getppid(), port));
  ::close(fd);
  EXPECT_FALSE(listens_on(::getpid(), port));
}

TEST(LoopbackPort, ABrokerOnAPortThatAnotherProgramHoldsDoesNotSayItStarted) {
  QTemporaryDir dir;
  const int port = free_loopback_port();
  const int fd = listen_on(port);
  ASSERT_GE(fd, 0);
  Broker broker(dir.path().toStdString(), {}, port);  // its port given: no other is tried
  EXPECT_FALSE(broker.start());
  ::close(fd);
}

}  // namespace
}  // namespace vorn::testing
