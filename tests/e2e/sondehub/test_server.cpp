/*
 * Runs a Python HTTP server as a child process and reads back the JSON-lines file it writes, one
 * entry per line. start() passes the last known port, 0 at first, and takes the number from the
 * port file as port_, so a later start() asks for the same port and url() stays valid. The store's
 * path stays the same for the life of the object, so entries survive kill() and a new start().
 * stored(), schema_errors() and telemetry_requests() parse the whole store afresh through
 * entries() at each call.
 */
#include "tests/e2e/sondehub/test_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "network/sondehub_http.h"

namespace sondehub_test {

bool wait_until(const std::function<bool()>& done, int timeout_ms, int step_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    // The deadline is looked at only after done() has said no, so the condition is tried at least
    // once even with a timeout of 0.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
  }
  return true;
}

TestServer::TestServer() { process_.setProcessChannelMode(QProcess::ForwardedErrorChannel); }

TestServer::~TestServer() { kill(); }

bool TestServer::start() {
  const QString port_file = dir_.filePath(QStringLiteral("port"));
  // A port file left by an earlier run would end the wait below at once, before the new process
  // has written its own.
  QFile::remove(port_file);
  process_.start(QStringLiteral("python3"),
                 {QStringLiteral(VORN_TEST_SOURCE_DIR "/tests/e2e/sondehub/sondehub_test_server.py"),
                  QStringLiteral("--port"), QString::number(port_), QStringLiteral("--port-file"), port_file,
                  QStringLiteral("--store"), dir_.filePath(QStringLiteral("store.jsonl"))});
  if (!process_.waitForStarted(kHangMs)) return false;
  // A process that ends early also ends the wait; with no port file written, the open below then
  // fails and start() returns false without waiting for kHangMs.
  if (!wait_until([&] { return QFile::exists(port_file) || process_.state() == QProcess::NotRunning; })) return false;
  QFile f(port_file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  port_ = f.readAll().trimmed().toInt();
  return port_ > 0;
}

void TestServer::kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(kHangMs);
}

bool TestServer::control(const std::string& json) {
  vorn::network::HttpPut put;
  return put.put(url() + "/_control", json, false).status == 200;
}

std::vector<QJsonObject> TestServer::entries() const {
  std::vector<QJsonObject> out;
  std::ifstream in(dir_.filePath(QStringLiteral("store.jsonl")).toStdString());
  // A line that does not parse gives an empty object, which still counts as an entry but adds
  // nothing to the three readers below.
  for (std::string line; std::getline(in, line);)
    out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
  return out;
}

std::vector<QJsonObject> TestServer::stored() const {
  std::vector<QJsonObject> out;
  for (const QJsonObject& e : entries())
    for (const QJsonValue& v : e.value(QStringLiteral("stored")).toArray()) out.push_back(v.toObject());
  return out;
}

std::vector<std::string> TestServer::schema_errors() const {
  std::vector<std::string> out;
  for (const QJsonObject& e : entries())
    for (const QJsonValue& v : e.value(QStringLiteral("schema_errors")).toArray()) out.push_back(v.toString().toStdString());
  return out;
}

long TestServer::telemetry_requests() const {
  long n = 0;
  for (const QJsonObject& e : entries()) n += e.value(QStringLiteral("kind")).toString() == QStringLiteral("telemetry");
  return n;
}

std::vector<std::string> datetimes(const std::vector<QJsonObject>& objects) {
  std::vector<std::string> out;
  for (const QJsonObject& o : objects) out.push_back(o.value(QStringLiteral("datetime")).toString().toStdString());
  return out;
}

}  // namespace sondehub_test
