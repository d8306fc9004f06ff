// The window's consumers of the station core's stream: the journal writer,
// which writes each line received on the link before any decoder runs, the
// display, which shows each record, and the page "Vol"'s charts of altitude
// and vertical speed against UTC time.
#include "app/TForm1.h"
#include "app/utc_chart.h"
#include "station/time_of_day.h"

namespace vorn {

class TForm1::Enregistrement : public station::Consumer {
 public:
  explicit Enregistrement(TForm1& f) : f_(f) {}
  void on_line(const station::LineRecord& r) override {
    if (r.source == station::LineSource::Link) f_.journaliser(r.journal_time, r.line);
  }

 private:
  TForm1& f_;
};

class TForm1::Affichage : public station::Consumer {
 public:
  explicit Affichage(TForm1& f) : f_(f) {}
  void on_telemetry(const station::TelemetryRecord& r) override { f_.Lecture_trame_telemesures(r); }
  void on_gga(const station::GgaRecord& r) override { f_.Lecture_trame_GPGGA(r); }
  void on_aprs(const station::AprsRecord& r) override { f_.Lecture_trame_APRS(r); }

 private:
  TForm1& f_;
};

// The accepted fixes to the charts of the page "Vol" (its last fix and the
// rest of the page come from its trackers, form_vol_wiring.cpp).
class TForm1::CourbesVol : public station::Consumer {
 public:
  explicit CourbesVol(TForm1& f) : f_(f) {}
  void on_session(station::SessionStart s) override {
    last_.reset();
    f_.debut_session_vol(s);
  }
  void on_gga(const station::GgaRecord& r) override {
    // A late fix of the merged stream would draw the curves back in time.
    if (r.end != station::GgaEnd::Complete || r.late) return;
    // UTC times of day, carried on past midnight.
    const double t = last_ ? station::carry_past_midnight(r.time, *last_) : r.time;
    last_ = t;
    f_.Chart_vol_altitude->ajouter(t, r.altitude);
    f_.Chart_vol_vitesse->ajouter(t, r.vitesse_verticale);
  }

 private:
  TForm1& f_;
  std::optional<double> last_;  // seconds, carried on past midnight
};

void TForm1::brancher_flux() {
  enregistrement_ = std::make_unique<Enregistrement>(*this);
  affichage_ = std::make_unique<Affichage>(*this);
  core.subscribe(*enregistrement_);
  core.subscribe(*affichage_);
  brancher_fusion();
  brancher_resume_udp();
  courbes_vol_ = std::make_unique<CourbesVol>(*this);
  flux_fusionne().subscribe(*courbes_vol_);
  brancher_suivis_vol();
  brancher_carte();
  brancher_prevision();
}

}  // namespace vorn
