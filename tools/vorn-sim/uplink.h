#pragma once
// The uplink side of the box: the TNC, which starts in command mode and
// passes text on to the board only once "CONV" has put it in converse mode,
// and the board, which obeys servo and channel commands.
//
// Commands the board knows, each on a line of its own:
//   !S1vvv!  servo 1 to position vvv (three digits)
//   !S2vvv!  servo 2 to position vvv
//   !Cns!    channel n (1 to 5) to state digit s; channel 1 (the TV
//            transmitter) is on for 0 and off for 1, channels 2 to 5 are on
//            for 1 and off for 0.
// Ctrl-C (byte 3) takes the TNC back to command mode.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vornsim {

struct BoardState {
  int servo1 = 100;
  int servo2 = 90;
  std::array<bool, 5> channel_on{};  // channel n at index n - 1

  // The two status characters of the telemetry frame: the channels that are
  // on as a bit mask (channel n is bit n - 1) in two upper-case hex digits.
  std::string status() const;
  // Servo position feedback in millivolts, as the board measures it.
  static double servo_feedback_mv(int position) { return 25.0 * position; }
};

class Uplink {
 public:
  // Takes bytes from the link; returns one line of log per event (commands
  // obeyed, refused or ignored) for the operator of the box.
  std::vector<std::string> feed(std::string_view bytes);

  bool converse() const { return converse_; }
  const BoardState& board() const { return board_; }

 private:
  std::string handle_line(const std::string& line);
  std::string line_;
  bool converse_ = false;
  BoardState board_;
};

}  // namespace vornsim
