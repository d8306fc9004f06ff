// The program itself on a bare X server of a given size, without a window
// manager: maximising does nothing there, so the window must take the
// screen's size itself, in every start-up path (with the names file, with
// its warning box, with the serial link's warning box after the window is
// shown), and keep it.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/case_print.h"

namespace {

const QString kStation = QStringLiteral(VORN_STATION_BIN);
// The bound of every wait for a window or a box to show or go: only a hang
// reaches it (a start on a loaded machine can take many seconds).
constexpr int kShowMs = 240000;

bool wait_for(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeout_ms) return false;
    QThread::msleep(20);
  }
  return true;
}

// An X server of its own, on the first free display (Xvfb finds it). Without
// -noreset the server resets whenever its last client leaves, and drops a
// connection being made meanwhile: the program, starting while the test's
// xdotool comes and goes, would find no display.
class BareXServer {
 public:
  BareXServer(int width, int height) {
    server_.setStandardErrorFile(errors_);  // never a full pipe that stops the server
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                           QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp")});
    if (!server_.waitForStarted(kShowMs)) return;
    QByteArray out;
    wait_for([&] {
      server_.waitForReadyRead(50);
      out += server_.readAllStandardOutput();
      return out.contains('\n') || server_.state() == QProcess::NotRunning;
    }, kShowMs);
    if (out.contains('\n')) display_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
  }
  ~BareXServer() {
    server_.terminate();
    if (!server_.waitForFinished(3000)) server_.kill();
    server_.waitForFinished(1000);
  }
  const QString& display() const { return display_; }
  // For a failure's message: whether the server still runs, whether a
  // client reaches it now, and what it wrote.
  std::string health() const {
    const bool running = server_.processId() > 0 && ::kill(pid_t(server_.processId()), 0) == 0;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")});
    p.waitForFinished(kShowMs);
    QFile err(errors_);
    err.open(QIODevice::ReadOnly);
    return "the X server on " + display_.toStdString() + (running ? " runs" : " ended") + "; xdotool now says \"" +
           p.readAll().trimmed().toStdString() + "\"; the server wrote \"" + err.readAll().right(600).toStdString() + "\"";
  }

  // xdotool on this server; its standard output.
  QString xdotool(const QStringList& args) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(kShowMs)) {
      p.kill();
      p.waitForFinished();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
  }
  // The first shown window whose name is `name`, or "".
  QString window(const QString& name) const {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^") + name + QStringLiteral("$")})
        .section(QLatin1Char('\n'), 0, 0)
        .trimmed();
  }
  // "WxH+X+Y" of a window.
  QString geometry(const QString& id) const {
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    auto value = [&](const char* key) {
      QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)), QRegularExpression::MultilineOption)
              .match(shell);
      return m.hasMatch() ? m.captured(1) : QStringLiteral("?");
    };
    return value("WIDTH") + QStringLiteral("x") + value("HEIGHT") + QStringLiteral("+") + value("X") +
           QStringLiteral("+") + value("Y");
  }
  // Closes a message box as the operator does: focus, then Return.
  void press_return_in(const QString& id) const {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
  }

 private:
  QProcess server_;
  QString display_;
  QTemporaryDir scratch_;
  QString errors_ = scratch_.filePath(QStringLiteral("xvfb.err"));
};

struct StartCase {
  const char* name;
  int width;
  int height;
  bool names_file;  // Equation.txt present; without it its warning box comes before the window
  bool open_link;   // --open-link without RS232.cfg: its warning box comes once the window is shown
};
void PrintTo(const StartCase& c, std::ostream* os) {
  vorn::testing::CasePrint(os, c.name)("width", c.width)("height", c.height)("names_file", c.names_file)(
      "open_link", c.open_link);
}


class ScreenFitTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ScreenFitTest, TheWindowTakesTheWholeScreenAndKeepsIt) {
  const StartCase& c = GetParam();
  BareXServer x(c.width, c.height);
  ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start (scripts/setup installs it)";
  ASSERT_FALSE(x.xdotool({QStringLiteral("version")}).isEmpty()) << "no xdotool (scripts/setup installs it)";

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  if (c.names_file) {
    const QString source = QString::fromLocal8Bit(qgetenv("VORN_SOURCE_DIR")) + QStringLiteral("/tests/data/Equation.txt");
    ASSERT_TRUE(QFile::copy(source, dir.filePath(QStringLiteral("Equation.txt"))));
  }
  // COM1 on a device that does not exist: the opening fails and is retried.
  QFile ini(dir.filePath(QStringLiteral("vorn-station.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[ports]\nCOM1=" + dir.filePath(QStringLiteral("ttyNONE")).toLocal8Bit() + "\n");
  ini.close();

  QProcess station;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), x.display());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("VORN_STATION_SETTINGS"), ini.fileName());
  station.setProcessEnvironment(env);
  station.setWorkingDirectory(dir.path());
  // Its output goes to a file: a pipe that nobody reads while the test
  // waits could fill and stop the program, and the file can be read at any
  // time for a failure's message.
  const QString output = dir.filePath(QStringLiteral("station.out"));
  station.setProcessChannelMode(QProcess::MergedChannels);
  station.setStandardOutputFile(output);
  // No --quit-after: the message boxes are the real ones, with their own event loops.
  QStringList args;
  if (c.open_link) args << QStringLiteral("--open-link");
  station.start(kStation, args);
  ASSERT_TRUE(station.waitForStarted(kShowMs));
  // What the program wrote, and whether it still runs (QProcess notices an
  // end only when asked).
  auto said = [&] {
    QFile f(output);
    f.open(QIODevice::ReadOnly);
    const bool ended = station.waitForFinished(0) || station.state() == QProcess::NotRunning;
    return "the program said: \"" + f.readAll().toStdString() + "\"; it " +
           (ended ? "ended with code " + std::to_string(station.exitCode()) : std::string("is running"));
  };

  const QString title = QStringLiteral("decodage carte VORN");
  if (!c.names_file) {
    QString box;
    ASSERT_TRUE(wait_for([&] { return !(box = x.window(QStringLiteral("Avertissement"))).isEmpty(); }, kShowMs))
        << "no warning box for the missing names file; " << said() << "; " << x.health() << "; the windows shown: "
        << x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral(".")}).toStdString();
    EXPECT_TRUE(x.window(title).isEmpty()) << "the window is shown only once start-up is over";
    x.press_return_in(box);
  }
  QString window;
  ASSERT_TRUE(wait_for([&] { return !(window = x.window(title)).isEmpty(); }, kShowMs))
      << "the window did not show; " << said() << "; " << x.health();
  if (c.open_link) {
    QString box;
    ASSERT_TRUE(wait_for([&] { return !(box = x.window(QStringLiteral("Avertissement"))).isEmpty(); }, kShowMs))
        << "no warning box for the missing RS232.cfg; " << said() << "; " << x.health();
    x.press_return_in(box);
    ASSERT_TRUE(wait_for([&] { return x.window(QStringLiteral("Avertissement")).isEmpty(); }, kShowMs));
  }
  const QString whole = QStringLiteral("%1x%2+0+0").arg(c.width).arg(c.height);
  EXPECT_TRUE(wait_for([&] { return x.geometry(window) == whole; }, kShowMs)) << x.geometry(window).toStdString();
  QThread::msleep(500);  // and it stays so once every layout has settled
  EXPECT_EQ(x.geometry(window).toStdString(), whole.toStdString());
  EXPECT_FALSE(station.waitForFinished(0)) << said();

  station.terminate();
  if (!station.waitForFinished(5000)) station.kill();
  station.waitForFinished(1000);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ScreenFitTest,
    ::testing::Values(StartCase{"Laptop", 1366, 768, true, false}, StartCase{"LaptopNoNamesFile", 1366, 768, false, false},
                      StartCase{"Netbook", 1024, 600, true, false},
                      StartCase{"NetbookNoNamesFile", 1024, 600, false, false},
                      StartCase{"NetbookOpenLinkNoConfigFile", 1024, 600, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
