#pragma once
// The environment of a station program that a test starts: Qt's offscreen
// platform, and the settings file of the run's own folder (absent unless the
// test writes it), so that nothing comes from the user's settings.
#include <QProcessEnvironment>
#include <QString>

namespace vorn::testing {

QProcessEnvironment station_environment(const QString& dir);

}  // namespace vorn::testing
