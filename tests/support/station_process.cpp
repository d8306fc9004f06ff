/*
 * Copies the test's own environment and overrides two variables; creating the folder and the
 * settings file is left to the caller.
 */
#include "tests/support/station_process.h"

namespace vorn::testing {

QProcessEnvironment station_environment(const QString& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("VORN_STATION_SETTINGS"), dir + QStringLiteral("/vorn-station.ini"));
  return env;
}

}  // namespace vorn::testing
