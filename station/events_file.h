#pragma once
// The events file of a connection: each event and alarm the trackers tell,
// with its journal time, one JSON object a line (station/event_line.h), in
// "<journal name>.events" beside the journal (never in the journal itself).
//
// It follows the journal's file rules: created create-only at the first
// event (a file already there under that name is left alone, and nothing is
// written), appended without following a link, and written only while the
// file under its name is still the one it created (device and inode). A file
// deleted or moved away is created again; one replaced by another file, a
// link or anything else is left alone and no more events are written.
// A line that cannot be written waits (up to a bound) for the next event.
#include <cstddef>
#include <string>
#include <sys/types.h>

#include "station/flight_events.h"

namespace vorn {

class FichierEvenements : public station::EventSink {
 public:
  static constexpr std::size_t kWaitingLimitBytes = std::size_t{1} << 20;

  // The events of the journal `journal_path` go to journal_path + ".events"
  // (created at the first event). Another journal starts another file.
  void ouvrir(const std::string& journal_path);
  // No more events are written (a replay, the end of a connection).
  void fermer();
  bool ouvert() const { return !chemin_.empty(); }

  void event(const station::FlightEvent& e) override;

  const std::string& chemin() const { return chemin_; }
  long ecrits() const { return ecrits_; }
  long perdus() const { return perdus_; }
  // Why events are not written ("" while all is well), UTF-8.
  const std::string& erreur() const { return erreur_; }
  bool refuse() const { return refuse_; }

 private:
  int ouvrir_fichier();
  bool ecrire(int fd);
  std::string chemin_;
  bool cree_ = false;  // the file was created: device_ and inode_ hold it
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool refuse_ = false;
  std::string en_attente_;
  long ecrits_ = 0;
  long perdus_ = 0;
  std::string erreur_;
};

}  // namespace vorn
