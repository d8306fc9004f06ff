#pragma once
// The test server of the amateur tracking network (sondehub_test_server.py
// beside this file) run on a free loopback port: started, killed (the
// network away) and started again on the same port and store, told how to
// answer, and its store read back.
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace sondehub_test {

// A bound on a wait for an event that only a hang reaches.
constexpr int kHangMs = 180000;

bool wait_until(const std::function<bool()>& done, int timeout_ms = kHangMs, int step_ms = 10);

class TestServer {
 public:
  TestServer();
  ~TestServer();
  bool start();  // on the port it had, once it had one
  void kill();   // SIGKILL: connections are refused until start()
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // PUT /_control with this JSON object; false when the server did not take it.
  bool control(const std::string& json);

  // Every entry of the store, in the order of the requests.
  std::vector<QJsonObject> entries() const;
  // The telemetry objects the server stored, in order.
  std::vector<QJsonObject> stored() const;
  // The schema errors of every request so far, one text each.
  std::vector<std::string> schema_errors() const;
  long telemetry_requests() const;

 private:
  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

// "datetime" of each object.
std::vector<std::string> datetimes(const std::vector<QJsonObject>& objects);

}  // namespace sondehub_test
