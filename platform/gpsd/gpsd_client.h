#pragma once
// TGpsdClient: the station's own position from a gpsd (the chase car's GPS).
// It speaks gpsd's JSON protocol over a QTcpSocket on the window's thread:
// every step is an event of the socket or of a timer, nothing waits, so the
// receive path never blocks on it. When gpsd is not there or goes away it
// says so and tries again every ReconnectDelay ms by itself.
//
// gpsd's JSON protocol rather than libgps: libgps's gps_read blocks unless
// polled with gps_waiting, on a thread or a timer of its own, while the
// socket's events fit the window's event loop as they are; and the protocol
// is a stable text, where libgps's structures change with its versions.
//
// The states as the operator reads them: "gpsd absent" (no connection),
// "pas de fix" (gpsd answers but gives no position: no device, or its GPS
// has no fix, or nothing came for FixTimeout ms), "" with a fix.
//
// The window feeds the station's own position (station/own_position.h)
// with it, after reading the [station] settings:
//   client.Host = settings.gpsd_host;
//   client.Port = settings.gpsd_port;
//   client.OnFix = [&](const gpsd::TGpsdFix& f) {
//     own.gpsd_fix({f.latitude_deg, f.longitude_deg, f.altitude_m}, station::Clock::now());
//   };
//   client.OnStateChange = [&](gpsd::TGpsdState, const std::string& text) { own.gpsd_state(text); };
//   client.Open();
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QTcpSocket;

namespace gpsd {

inline constexpr const char* kAbsentText = "gpsd absent";
inline constexpr const char* kNoFixText = "pas de fix";

enum class TGpsdState {
  Absent,  // not connected to gpsd (not yet, or it went away)
  NoFix,   // connected; no position
  Fix,     // connected; the last TPV had a position
};

// The text of a state: kAbsentText, kNoFixText, or "" for Fix.
const char* StateText(TGpsdState s);

struct TGpsdFix {
  double latitude_deg = 0;           // decimal degrees, north positive
  double longitude_deg = 0;          // decimal degrees, east positive
  std::optional<double> altitude_m;  // metres above mean sea level; a 3D fix's only
  int mode = 2;                      // 2: 2D, 3: 3D
  std::chrono::steady_clock::time_point received;  // when the client read it (monotonic)
};

class TGpsdClient : public QObject {
  Q_OBJECT

 public:
  explicit TGpsdClient(QObject* parent = nullptr);
  ~TGpsdClient() override;

  // Settings, taken at the next connection attempt.
  std::string Host = "127.0.0.1";  // an IP address or "localhost"
  int Port = 2947;
  int ReconnectDelay = 3000;  // ms between a failure or a loss and the next attempt; also the
                              // longest a connection attempt may take
  int FixTimeout = 5000;      // ms without any TPV, connected, before the state becomes NoFix

  // Each position gpsd reports (TPV of mode 2 or 3 with latitude and
  // longitude in range), in order.
  std::function<void(const TGpsdFix& fix)> OnFix;
  // Each change of state, with its text.
  std::function<void(TGpsdState state, const std::string& text)> OnStateChange;

  // Starts connecting (and reconnecting after every loss) until Close.
  void Open();
  // Disconnects and stops trying; the state becomes Absent.
  void Close();

  TGpsdState State() const { return state_; }
  const std::optional<TGpsdFix>& LastFix() const { return last_fix_; }
  // Lines that were not a JSON object with a class, or too long to be one.
  long InvalidLines() const { return invalid_lines_; }

 private:
  void connect_now();
  void schedule_reconnect();
  void on_connected();
  void on_ready_read();
  void on_lost();
  void handle_line(std::string_view line);
  void set_state(TGpsdState s);

  QTcpSocket* socket_ = nullptr;
  QTimer reconnect_timer_;
  QTimer connect_timeout_;
  QTimer fix_timeout_;
  bool open_ = false;
  TGpsdState state_ = TGpsdState::Absent;
  std::optional<TGpsdFix> last_fix_;
  std::string pending_;  // bytes of a line not ended yet
  bool dropping_ = false;  // the line being read is too long: skipped to its end
  long invalid_lines_ = 0;
};

}  // namespace gpsd
