#pragma once
// SIGTERM and SIGINT end the station as the end of --quit-after does: the
// event loop stops, and main writes the dump. A handler only writes a byte
// to a pipe (all a signal handler may do); the pipe's notifier, on the
// window's thread, stops the loop.
class QCoreApplication;

namespace vorn {

// Installs the handlers; false (and the signals keep their default action)
// when the pipe cannot be made.
bool quit_on_termination_signals(QCoreApplication& app);

}  // namespace vorn
