// Program entry of the station.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "app/TForm1.h"
#include "app/automation.h"
#include "app/automation_dialogs.h"
#include "app/display_dump.h"
#include "app/quit_on_signal.h"
#include "platform/vcl/widgets/repaint.h"

int main(int argc, char** argv) {
  // A full disk or a file size limit must give a write error, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  vorn::Options options = vorn::parse_options(argc, argv);
  if (options.help) {
    std::fputs(vorn::help_text().c_str(), stdout);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "vorn-station: %s (see --help)\n", options.error.c_str());
    return 2;
  }
  if (options.password_hash) return vorn::print_password_hash();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vorn-station"));
  vorn::quit_on_termination_signals(app);  // SIGTERM ends the session as --quit-after does

  auto answerer = std::make_unique<vorn::AutomationDialogs>(vcl::set_dialogs(nullptr), options.quit_after_ms.has_value());
  vorn::AutomationDialogs* automation = answerer.get();
  vcl::set_dialogs(std::move(answerer));

  vorn::TForm1 window;  // already as large as the screen's available area
  if (options.page && !window.ouvrir_page(*options.page)) {
    std::string names;
    for (const std::string& t : window.titres_des_pages()) names += (names.empty() ? "\"" : ", \"") + t + "\"";
    std::fprintf(stderr, "vorn-station: --page: no page \"%s\"; the pages are %s\n", options.page->c_str(),
                 names.c_str());
    return 2;
  }
  window.showMaximized();

  QTimer::singleShot(0, &window, [&] {
    if (options.open_link) window.Button_ouverture_port_serie->Click();
    if (options.replay) {
      QByteArray full = QFileInfo(QString::fromLocal8Bit(options.replay->c_str())).absoluteFilePath().toLocal8Bit();
      automation->answer_next_replay(std::string(full.constData(), static_cast<std::size_t>(full.size())));
      window.Button_start->Click();
    }
    if (options.quit_after_ms) QTimer::singleShot(*options.quit_after_ms, &app, &QApplication::quit);
  });

  app.exec();
  if (options.dump) {
    // The page "Vol" as the last line left it (its refresh and the landing
    // prediction wait for timers), without waiting for its second.
    vcl::guarded([&] { window.page_vol().mettre_a_jour(); });
    vcl::flush_all();
    std::string error;
    if (!vorn::write_display_dump(window, *options.dump, error)) {
      std::fprintf(stderr, "vorn-station: cannot write the dump: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
