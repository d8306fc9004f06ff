// The window's consumers of the station core's stream: the journal writer,
// which writes each line received on the link before any decoder runs, and
// the display, which shows each record; then the pages' own.
#include "app/TForm1.h"
#include "app/payload_setting.h"
#include "app/web_view.h"

#include <cstdio>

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

void TForm1::brancher_flux() {
  enregistrement_ = std::make_unique<Enregistrement>(*this);
  affichage_ = std::make_unique<Affichage>(*this);
  core.subscribe(*enregistrement_);
  core.subscribe(*affichage_);
  reseau_ = std::make_unique<ReseauStation>(core, [this] { return journal.name(); }, this);
  reseau_->apres_journal = [this] { suite_journal_fusionne(); };
  reseau_->alerte = [this](const std::string& texte) {
    StatusBar->SetText(kPanneauReseau, vcl::from_qt(QString::fromStdString(texte)));
  };
  reseau_->demarrer();
  // The pages follow the merged stream: the page "Vol"'s charts and
  // trackers (the landing predictor follows its phase tracker), the map's track.
  vol_->brancher_suivis(flux_fusionne(), reseau_->fusion() != nullptr);
  vol_->OnStations = [this](VueVol& v) { reseau_->copier_stations(v); };
  carte_->set_payload(lire_charge_utile());
  flux_fusionne().subscribe(*carte_);
  vol_->brancher_prevision();
  // The live view for phones reads the same stream for its track; a view
  // that cannot start says why on the page "Vol" and on standard error.
  // Off (the default), it costs the stream nothing.
  const QString web_error = web_->demarrer();
  if (web_->en_service()) {
    web_->set_payload(lire_charge_utile());
    flux_fusionne().subscribe(*web_);
  }
  if (!web_error.isEmpty()) {
    std::fprintf(stderr, "vorn-station: %s\n", web_error.toLocal8Bit().constData());
    vol_->Label_vol_web->SetCaption(vcl::from_qt(web_error));
    vol_->Boite_vol_web->setVisible(true);
  }
}

}  // namespace vorn
