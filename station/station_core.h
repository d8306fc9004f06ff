#pragma once
// The station core: every line goes through here once. It holds the station
// state, decodes each line (line_decode.h), and hands the line and its
// records to every subscribed consumer in the fixed order telemetry, GGA,
// APRS with the counters, the fix-group step and the resets of a connection
// and of a replay start (record_stream.h, which vorn-decode's threads run
// too). Plain C++, no Qt; the window, vorn-decode and every
// other consumer read the same records.
#include <string>
#include <string_view>
#include <vector>

#include "station/consumer.h"
#include "station/gga_sequence.h"
#include "station/line_decode.h"
#include "station/record_stream.h"
#include "station/records.h"
#include "station/station_state.h"

namespace vorn::station {

class StationCore {
 public:
  StationState etat;

  StationCore();
  // Its records refer to its own line: not copied.
  StationCore(const StationCore&) = delete;
  StationCore& operator=(const StationCore&) = delete;

  // Consumers receive the stream in the order they were subscribed.
  void subscribe(Consumer& c) { consumers_.push_back(&c); }
  void unsubscribe(Consumer& c);

  // The resets of the opening of a serial connection: nb_trames_TLM,
  // nb_trames_GPGGA_valides and distance_totale_parcourue to 0; the rest kept
  // (nb_trames_APRS and the flags included).
  void connection_opened();
  // The resets of a replay start: the same, plus nb_trames_APRS and the flags.
  void replay_started();

  // A line completed on the link at `time_of_day` ("hh:mm:ss"): it becomes
  // trame (its contents are taken, `line` is left empty), the flags are
  // cleared, the line is classified, heure_trame takes the time, the line goes
  // to every consumer (the journal), then the decoders whose flags are set run.
  void line_received(std::string& line, std::string_view time_of_day);
  // The same line in two halves, for a line that completes on the link while
  // a replay owns trame: line_arrived hands it to every consumer at once (the
  // journal writes it; trame and the flags are not touched) and gives the
  // number of its LineRecord; decode_arrived, after the replay, takes it as
  // trame and decodes it like line_received would have, the records referring
  // to that LineRecord, without handing the line to the consumers again.
  long line_arrived(std::string_view line, std::string_view time_of_day);
  void decode_arrived(std::string& line, std::string_view time_of_day, long number);
  // A line of the merged stream of a receiving network (this station's own or
  // one another station heard), stamped `time_of_day` by the station that
  // heard it: taken like a link line, except that a complete fix whose UTC
  // time is not after the last one taken this way is `late` (see GgaRecord).
  void line_merged(std::string_view line, std::string_view time_of_day);
  // A line read back from a file: it becomes trame, is classified, goes to
  // every consumer, then the decoders run and the flags are cleared.
  void line_replayed(std::string_view line);
  // The same for a line already read into trame (no copy).
  void trame_replayed();
  // The same for a line that the caller holds until the call returns (a
  // line in a reader's buffer): read where it lies, never copied; trame
  // keeps what it held. For a reader of journals that needs nothing of trame
  // afterwards (vorn-decode).
  void view_replayed(std::string_view line);

  // Whether complete fixes get their UTM projection and distances (the
  // default). A reader that needs neither (a track of positions) turns them
  // off: its GGA records then carry zeros there, and the fix group's UTM
  // values and total distance stay as they were.
  void set_projection(bool on) { projection_ = on; }
  bool projection() const { return projection_; }

  // The steps, for those who run them one by one.
  void classify();  // sets the flags and start positions of the frames found in trame
  void dispatch();  // the decoders whose flags are set, in the fixed order

 private:
  FramePlaces places() { return {&frame_, &sentence_, &report_}; }
  void set_line(std::string_view line, LineSource source, std::string_view journal_time);
  // The records of the line in line_, to every consumer.
  void deliver(std::uint8_t found);

  std::vector<Consumer*> consumers_;
  LineRecord line_;
  // The frames of the line being decoded.
  TelemetryFrame frame_;
  GgaSentence sentence_;
  AprsReport report_;
  // The record of the GGA sentence being delivered, kept from one sentence
  // to the next (reset_gga_record) rather than made anew.
  GgaRecord gga_;
  LineCount count_;
  // line_merged's: the line being taken, and the UTC time (seconds of the
  // day) of the latest fix taken since the connection or replay began.
  bool merged_line_ = false;
  double latest_fix_time_ = -1;
  bool projection_ = true;
  // Replayed lines carry the time their replay started: what a replay's line
  // tells of time is its journal time stamp, and a clock read per line would
  // cost as much as classifying it.
  Clock::time_point replay_start_{};
};

// journal_time_of, aprs_latitude and aprs_longitude: record_stream.h.

}  // namespace vorn::station
