#pragma once
// The main window of the station: every control by its name, the station
// state, and the methods that carry the station's names. The methods are the
// shell around the decoding core: they call the core, format the texts and
// write the controls in the station's order.
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/alarm_sound.h"
#include "app/events_file.h"
#include "app/journal.h"
#include "app/link_settings.h"
#include "kiss/kiss.h"
#include "app/merged_stream.h"
#include "app/udp_summary.h"
#include "app/vol_view.h"
#include "track/prediction_export.h"
#include "track/track_export.h"
#include "station/landing_prediction.h"
#include "station/line_cutter.h"
#include "station/station_core.h"
#include "platform/vcl/widgets/controls.h"
#include "platform/vcl/widgets/memo.h"
#include "platform/vcl/widgets/menus.h"
#include "platform/vcl/widgets/open_dialog.h"
#include "platform/vcl/widgets/page_control.h"
#include "platform/vcl/widgets/status_bar.h"

#include "platform/teechart/tchart.h"
#include "platform/comport/byte_port.h"
namespace comport {
class TCommPortDriver;
}
namespace vcl {
class TextReader;
}
class QShortcut;
class TXYChart;
class TCarte;

namespace gpsd {
class TGpsdClient;
}

namespace vorn {
namespace station {
struct DataAgeSnapshot;
struct FlightSummary;
class OwnPosition;
struct LandingOutlook;
}  // namespace station

namespace network {
class NetworkNode;
class LinePublisher;
struct NetLine;
}  // namespace network

class AnnoncesVocales;
class UtcChart;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // `ports` makes the serial component's byte ports (tests give an in-memory
  // one); empty for the real serial ports.
  explicit TForm1(comport::BytePortFactory ports = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  // The station core decodes every line once; the window shows its records.
  station::StationCore core;
  StationState& etat = core.etat;

  // ---- The receiving network (form_network.cpp)
  // The merged stream, which the page "Vol", the data age and what follows
  // the whole flight subscribe to: this station's lines and those only other
  // stations heard, each frame once; without a network, `core` itself.
  station::StationCore& flux_fusionne() { return fusion_ ? fusion_->coeur : core; }
  // A line another station of the flight published (the network's subscriber
  // calls it): merged, journalled in the merged journal, decoded there.
  void ligne_reseau(const network::NetLine& l);
  // The merger and the merged journal; null without a network.
  const FluxFusionne* fusion() const { return fusion_.get(); }
  // The chase-map tools' UDP summaries of the merged stream's fixes; null
  // without [network] udp_summary.
  const EnvoiResumeUdp* resume_udp() const { return resume_udp_.get(); }
  long lignes_reseau_ignorees() const { return lignes_reseau_ignorees_; }

  // ---- Controls outside the pages
  vcl::TGroupBox* GroupBox_mesures = nullptr;
  vcl::TPageControl* PageControl1 = nullptr;
  vcl::TMemo* Memo_RX = nullptr;
  vcl::TButton* Button_start = nullptr;
  vcl::TButton* Button_ouverture_port_serie = nullptr;
  vcl::TStatusBar* StatusBar = nullptr;
  comport::TCommPortDriver* CommPortDriver = nullptr;
  std::unique_ptr<vcl::TOpenDialog> OpenDialog1;
  std::unique_ptr<vcl::TPopupMenu> PopupMenu1;
  vcl::TMenuItem* properties1 = nullptr;
  vcl::TMenuItem* AutoGap1 = nullptr;
  vcl::TMenuItem* AutoRange1 = nullptr;

  // ---- Group box "mesures", top to bottom
  vcl::TLabel* Label_heure_TNC = nullptr;
  std::array<vcl::TLabel*, 10> label_mesure{};  // label_mesure1, Label_mesure2 .. Label_mesure10
  vcl::TLabel* Label_status1 = nullptr;
  vcl::TLabel* Label_nb_trames_TLM = nullptr;
  vcl::TLabel* Label_heure_GPS = nullptr;
  vcl::TLabel* Label_Lat = nullptr;
  vcl::TLabel* Label_Long = nullptr;
  vcl::TLabel* Label_Altitude = nullptr;
  vcl::TLabel* Label_V_H = nullptr;
  vcl::TLabel* Label_V_V = nullptr;
  vcl::TLabel* Label_route = nullptr;
  vcl::TLabel* Label_HDOP = nullptr;
  vcl::TLabel* Label_nb_sat = nullptr;
  vcl::TLabel* Label_Lat_UTM = nullptr;
  vcl::TLabel* Label_Long_UTM = nullptr;
  vcl::TLabel* Label_nb_trames_GPGGA = nullptr;

  // ---- Pages and their charts
  std::vector<vcl::TTabSheet*> pages;  // in tab order
  vcl::TTabSheet* TabSheet17 = nullptr;  // "Toutes"
  vcl::TTabSheet* TabSheet23 = nullptr;  // "XY"
  vcl::TTabSheet* TabSheet24 = nullptr;  // "Commandes"
  std::array<teechart::TChart*, 16> Chart_mesure{};  // Chart_mesure1 .. Chart_mesure16
  teechart::TChart* Chart15 = nullptr;  // "UTM"
  teechart::TChart* Chart16 = nullptr;  // "Vitesse Horizontale en Noeuds"
  teechart::TChart* Chart17 = nullptr;  // "Vitesse Verticale en m/S"
  teechart::TChart* Chart18 = nullptr;  // "Altitude GPS"
  teechart::TChart* Chart19 = nullptr;  // "ROUTE"
  teechart::TChart* Chart1 = nullptr;   // latitude against time
  teechart::TChart* Chart2 = nullptr;   // longitude against time
  // Series1 .. Series23 at index 0 .. 22.
  std::array<teechart::TChartSeries*, 23> Series{};
  teechart::TChartSeries* series(int n) const { return Series.at(static_cast<std::size_t>(n - 1)); }

  // ---- Page "Toutes"
  std::array<vcl::TLabel*, 10> Label_mesure_resume{};  // Label_mesure17 .. Label_mesure26
  vcl::TLabel* Label_distance_point_precedent = nullptr;
  vcl::TLabel* Label_distance_totale_parcourue = nullptr;
  vcl::TLabel* Label_distance_du_point_de_depart = nullptr;
  vcl::TLabel* Label_date = nullptr;
  vcl::TLabel* Label_heure_debut = nullptr;
  vcl::TLabel* Label_temps_ecoule = nullptr;
  vcl::TLabel* label_validite_point = nullptr;
  vcl::TLabel* Label_lat_debut = nullptr;
  vcl::TLabel* Label_Long_debut = nullptr;
  vcl::TLabel* Label_lat_UTM_debut = nullptr;
  vcl::TLabel* Label_long_UTM_debut = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TLabel* Label2 = nullptr;
  vcl::TLabel* Label3 = nullptr;
  vcl::TLabel* Label4 = nullptr;
  vcl::TLabel* Label5 = nullptr;
  vcl::TGroupBox* GroupBox1 = nullptr;  // "APRS"
  vcl::TLabel* Label_trame_APRS_valide = nullptr;
  vcl::TLabel* Label_lat_APRS = nullptr;
  vcl::TLabel* Label_longitude_APRS = nullptr;
  vcl::TLabel* Label_cap_APRS = nullptr;
  vcl::TLabel* Label_Vitesse_APRS = nullptr;
  vcl::TLabel* Label_altitude_APRS_pieds = nullptr;
  vcl::TLabel* Label_altitude_APRS_m = nullptr;
  vcl::TLabel* Label_nb_trames_APRS = nullptr;

  // ---- Page "XY"
  TXYChart* XYChart1 = nullptr;
  vcl::TButton* Button_reset = nullptr;
  vcl::TLabel* Label_point_courant = nullptr;
  vcl::TLabel* Label_lat_point_courant = nullptr;
  vcl::TLabel* Label_Long_Point_courant = nullptr;
  vcl::TLabel* Label_sourie = nullptr;
  vcl::TLabel* Label_lat_XYChart = nullptr;
  vcl::TLabel* Label_long_XYChart = nullptr;

  // ---- Page "Commandes"
  vcl::TLabel* Label6 = nullptr;
  vcl::TLabel* Label7 = nullptr;
  vcl::TEdit* Edit1 = nullptr;
  vcl::TButton* Button9 = nullptr;
  vcl::TLabel* Label8 = nullptr;
  vcl::TLabel* Label9 = nullptr;
  vcl::TLabel* Label10 = nullptr;
  vcl::TButton* Button10 = nullptr;
  vcl::TSpinEdit* SpinEdit_servo1 = nullptr;
  vcl::TButton* Button_envoie_servo1 = nullptr;
  vcl::TSpinEdit* SpinEdit_servo2 = nullptr;
  vcl::TButton* Button_envoie_servo2 = nullptr;
  vcl::TButton* Button_ON = nullptr;
  vcl::TButton* Button_OFF = nullptr;
  std::array<vcl::TButton*, 8> Button_port{};  // Button1 .. Button8
  vcl::TMemo* Memo_TX = nullptr;

  // ---- Page "Vol": is it live, what is it doing, where is it
  vcl::TTabSheet* TabSheet25 = nullptr;  // "Vol"
  // Label_vol_TLM, Label_vol_GPS, Label_vol_APRS, Label_vol_liaison (by SourceVol), in large type,
  // and under each its details (Label_vol_TLM_details ...).
  std::array<vcl::TLabel*, kSourcesVol> Label_vol_source{};
  std::array<vcl::TLabel*, kSourcesVol> Label_vol_source_details{};
  vcl::TLabel* Label_vol_phase = nullptr;
  vcl::TLabel* Label_vol_altitude = nullptr;
  vcl::TLabel* Label_vol_vitesse_verticale = nullptr;
  vcl::TLabel* Label_vol_perte = nullptr;  // "données perdues: GPS depuis 42 s" (also in status panel 5)
  // The summary.
  vcl::TLabel* Label_vol_altitude_max = nullptr;
  vcl::TLabel* Label_vol_lancement = nullptr;
  vcl::TLabel* Label_vol_eclatement = nullptr;
  vcl::TLabel* Label_vol_atterrissage = nullptr;
  vcl::TLabel* Label_vol_duree = nullptr;
  vcl::TLabel* Label_vol_montee = nullptr;
  vcl::TLabel* Label_vol_descente = nullptr;
  vcl::TLabel* Label_vol_vitesse_max = nullptr;
  vcl::TLabel* Label_vol_distance_sol = nullptr;
  vcl::TLabel* Label_vol_fixes = nullptr;
  // Range and bearing from the station's own position.
  vcl::TLabel* Label_vol_distance = nullptr;
  vcl::TLabel* Label_vol_azimut = nullptr;
  vcl::TLabel* Label_vol_elevation = nullptr;
  vcl::TLabel* Label_vol_distance_oblique = nullptr;
  vcl::TLabel* Label_vol_ages = nullptr;
  vcl::TLabel* Label_vol_manque = nullptr;
  // Alarms, sound and voice.
  vcl::TLabel* Label_vol_alarme = nullptr;
  vcl::TMemo* Memo_vol_alarmes = nullptr;
  vcl::TButton* Button_acquitter = nullptr;
  vcl::TLabel* Label_vol_son = nullptr;
  vcl::TLabel* Label_vol_voix = nullptr;
  // The events, newest last, and the two charts against UTC time.
  vcl::TMemo* Memo_vol_evenements = nullptr;
  // The stations of a receiving network, one row each (its box is shown
  // only with a network).
  vcl::TMemo* Memo_vol_stations = nullptr;
  QWidget* Boite_vol_stations = nullptr;
  UtcChart* Chart_vol_altitude = nullptr;
  UtcChart* Chart_vol_vitesse = nullptr;
  vcl::TButton* Button_suivre = nullptr;  // both charts back to following the newest fixes
  // The landing prediction (form_vol_prediction.cpp): the main predicted
  // landing (or why there is none), in ascent the one bursting at the set
  // altitude, the sea-level descent rate and the highest measured wind, and
  // the limits of the prediction in words.
  vcl::TLabel* Label_vol_prediction = nullptr;
  vcl::TLabel* Label_vol_prediction_autre = nullptr;
  vcl::TLabel* Label_vol_prediction_details = nullptr;
  vcl::TLabel* Label_vol_prediction_limites = nullptr;
  // The last outlook of the landing predictor (the map and the exports read it).
  const station::LandingOutlook& prevision_atterrissage() const { return prevision_; }
  // The outlook for the last accepted fix, made now if a fix came since the
  // last one. Fixes ask for it at most ten times a wall-clock second (a
  // flood or a replay predicts for the last fix within 100 ms, and at its end).
  void prevoir_atterrissage();
  // The predictor on or off the core's stream (on from the start; the
  // benchmarks measure a replay without it).
  void prevision_active(bool on);

  // The page's view model: the events told so far (evenement_vol), the last
  // fix's altitude and vertical speed (the charts' consumer), and what the
  // trackers tell; shown once a second and at each event.
  VueVol& vue_vol() { return vue_vol_; }
  const VueVol& vue_vol() const { return vue_vol_; }
  // Writes every control of the page "Vol", and status panel 5, from `v`.
  void afficher_vol(const VueVol& v);
  void mettre_a_jour_vol();  // the once-a-second refresh
  // Where the trackers send their events: the page's list, the events file
  // beside the journal (not during a replay), the sound and the voice.
  station::EventSink& evenements_vol();
  void evenement_vol(const station::FlightEvent& e);
  // The alarm sound now, and again every minute until acknowledged.
  void jouer_alarme();
  bool alarme_a_acquitter() const { return alarme_a_acquitter_; }
  void Button_acquitterClick();
  std::function<void()> OnAcquitter;  // the trackers' acknowledge
  void Button_suivreClick();
  // A read-out of the altitude and vertical speed (or of their loss), at the
  // interval of the settings.
  void annoncer_vol();
  std::string texte_annonce() const;  // UTF-8
  SonAlarme son_alarme;
  AnnoncesVocales* voix = nullptr;
  FichierEvenements fichier_evenements;
  QTimer repetition_alarme;  // every minute while an alarm waits for its acknowledge
  QTimer annonces;           // the voice read-outs
  QTimer rafraichissement_vol;
  static constexpr std::size_t kEvenementsMontres = 200;

  // ---- Page "Carte": the track, the markers and the prediction on a map
  vcl::TTabSheet* TabSheet_carte = nullptr;  // "Carte"
  TCarte* Carte = nullptr;
  vcl::TButton* Button_carte_suivre = nullptr;  // "Suivre": the map follows the payload again
  // The landing predictor's outlook to the map: the one place the map takes it.
  void prevision_vers_carte(const station::LandingOutlook& outlook);
  // The once-a-second refresh: the launch point, how current the last
  // position is, the station's own position.
  void copier_vers_carte(const station::DataAgeSnapshot& age, const station::FlightSummary& summary,
                         const station::OwnPosition& own);

  // ---- Every control by kind, in creation order (for the dump)
  std::vector<vcl::TLabel*> all_labels;
  std::vector<vcl::TButton*> all_buttons;
  std::vector<std::pair<std::string, teechart::TChart*>> all_charts;

  // ---- Start-up
  void prendre_ecran();  // the screen's available area, before FormCreate
  void FormCreate();
  void charger_noms_mesures();  // the measure names file, last step of start-up

  // ---- Line classification and dispatch
  void Type_de_trame();
  void decoder_trame();  // runs the decoders whose flags are set, in the fixed order

  // ---- Serial receive path
  void CommPortDriverReceiveData(comport::TCommPortDriver* Sender, const char* DataPtr, int DataSize);

  // ---- Decoders: each shows the record the core made of its frame
  void Lecture_trame_telemesures(const station::TelemetryRecord& r);
  void Lecture_trame_GPGGA(const station::GgaRecord& r);
  void Lecture_trame_APRS(const station::AprsRecord& r);
  void Calcul_UTM(const station::GgaRecord& r);
  void ajout_point_XYchart(double longitude, double latitude);  // the XY plot feed, unsigned degrees
  void conversion_XY_metres();
  void reset_axes_XYchart();

  // ---- Replay, link, journal, reset
  void start_click();
  // A replay gives the event loop a turn now and then (its progress shows in
  // status panel 4, Escape cancels it); meanwhile a second replay or a new
  // connection is refused, and received lines wait to be decoded.
  bool rejoue_en_cours() const { return rejoue_en_cours_; }
  void annuler_rejoue();  // the replay stops after its current line
  // Work between two turns of the event loop (tests make it 0, or longer
  // than any replay), measured on horloge_rejoue (tests give a clock of
  // their own, so that the slices do not depend on the machine's speed).
  std::chrono::milliseconds tranche_rejoue{40};
  std::function<std::chrono::steady_clock::time_point()> horloge_rejoue = [] { return std::chrono::steady_clock::now(); };
  void Button_ouverture_port_serieClick();
  void conversion_H_M_S();
  void ouverture_port_serie();
  void ouverture_fichier_enregistrement_TLM();
  void RAZ_courbes();
  void port_perdu(const std::string& reason);  // the device went away while open
  // One more try at opening the port, every 2 s after a loss or a failed opening.
  void essai_reouverture();
  void port_ouvert();  // panel 1 "ouvert"; an error in panel 2 gives way to the settings
  std::string texte_reglages() const;  // the settings in use, "1,9600,N,8,1"
  void regler_port(int port, int speed, comport::TParity parity, int data_bits, int stop_bits);
  // The system's default beep; OnBip, when set, hears it instead (tests).
  void bip();
  std::function<void()> OnBip;

  // ---- The link's mode ([link] of the settings file, form_link_kiss.cpp):
  // text lines as specified, or KISS frames from the serial port or TCP, each
  // turned into one line of the receive path; the uplink then sends UI frames.
  static constexpr int kPanneauLien = 6;      // the mode, the frames and the bad ones by cause
  static constexpr int kPanneauEmission = 7;  // what the uplink did in KISS mode
  const ReglagesLien& reglages_lien() const { return lien_; }  // the current connection's
  const kiss::KissCounters* compteurs_kiss() const;  // nothing in text mode
  // OnReceiveData: the bytes of the open port, as text or as KISS frames.
  void recevoir_lien(comport::TCommPortDriver* Sender, const char* DataPtr, int DataSize);

  // ---- Page "XY"
  void Button_resetClick();
  void PopupMenu1Popup();
  void properties1Click();
  void AutoGap1Click();
  void AutoRange1Click();
  void XYChart1MouseMove(int X, int Y);
  // The track as the XY page shows it, saved as GPX or KML.
  vcl::TButton* Button_export = nullptr;
  void Exporter_trace_XY();
  // Every fix fed to the XY plot, with its signs, UTC time and altitude (for
  // the export; kept like the plot's own points), in 24 bytes a fix.
  struct PointTrace {
    double latitude;        // decimal degrees, north positive
    double longitude;       // decimal degrees, east positive
    float altitude;         // metres; NaN when the sentence's altitude did not convert
    std::uint32_t centis;   // UTC time of day, hundredths of a second
  };
  std::vector<PointTrace> trace_XY;
  std::int64_t trace_jour0 = 0;  // UTC day (days since 1970) of the first fix of the trace
  std::vector<track::TrackPoint> trace_pour_export() const;

  // ---- Page "Commandes"
  void Button9Click();
  void Button10Click();
  void Button_envoie_servo1Click();
  void Button_envoie_servo2Click();
  void envoie_commande(const std::string& texte);
  void envoie_commande_kiss(const std::string& texte);  // one UI frame

  // ---- The receiving network (form_network.cpp): with a broker in the
  // settings' [network] group, the first click of "Port serie" joins it.
  void rejoindre_reseau();
  // (ligne_reseau above takes the lines the other stations heard.)
  long lignes_reseau_recues() const { return lignes_reseau_recues_; }
  const network::NetworkNode* reseau() const { return reseau_.get(); }

  // The journal of the current connection.
  Journal journal;
  void journaliser(std::string_view heure, std::string_view ligne);
  void afficher_etat_journal();  // status panel 3: the journal and its failures
  void reprendre_journal();      // writes the lines that wait in memory (the retry timer)

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_layout();
  void build_charts();
  void build_command_page();
  void build_xy_page();
  void build_vol_page();
  void build_carte_page();
  void brancher_carte();  // the map's consumer, after the others
  void regler_vol();  // the sound, the voice and their settings, at start-up
  void connect_handlers();
  void brancher_fusion();  // the merged stream, when the settings name this station
  static std::int64_t maintenant_utc_ms();
  std::unique_ptr<FluxFusionne> fusion_;
  void brancher_resume_udp();
  std::unique_ptr<EnvoiResumeUdp> resume_udp_;
  long lignes_reseau_ignorees_ = 0;
  void brancher_flux();  // subscribes the journal writer and the display to the core
  vcl::TLabel* add_label(QWidget* parent, std::string name, std::string caption);
  vcl::TLabel* own_label(QWidget* parent, std::string name);  // a label the dump does not list
  vcl::TButton* add_button(QWidget* parent, std::string name, std::string caption);

  // The window's two consumers of the core's stream.
  class Affichage;        // shows each record
  class Enregistrement;   // journals each line received on the link
  class CourbesVol;       // the page "Vol": its charts, and the session starts
  class PuitsEvenements;  // the trackers' events into the page
  class TraceCarte;       // the page "Carte": its track
  std::unique_ptr<station::Consumer> affichage_;
  std::unique_ptr<station::Consumer> enregistrement_;
  std::unique_ptr<station::Consumer> courbes_vol_;
  std::unique_ptr<station::Consumer> trace_carte_;
  std::unique_ptr<station::EventSink> puits_evenements_;
  // The page "Vol"'s trackers (form_vol_wiring.cpp), each fed by the core
  // and telling its events to evenements_vol().
  // (Their headers stay out of this one: Qt's `emit` macro would meet the
  // phase tracker's method of that name.)
  struct SuivisVol;
  struct SuppressionSuivis {
    void operator()(SuivisVol* s) const;
  };
  std::unique_ptr<SuivisVol, SuppressionSuivis> suivis_;
  // The landing predictor, fed by the core (form_vol_prediction.cpp).
  struct PrevisionVol;
  struct SuppressionPrevision {
    void operator()(PrevisionVol* p) const;
  };
  std::unique_ptr<PrevisionVol, SuppressionPrevision> prevision_vol_;
  void brancher_prevision();      // the predictor and its [prediction] settings
  void fix_pour_prevision();      // an accepted fix: predict now, or within 100 ms
  void afficher_prevision();      // the outlook into the page's labels
  // The prediction, the last position and the landing for an export.
  track::PredictionExport prevision_pour_export(std::optional<double> day_start) const;
  QTimer prevision_differee_;
  std::chrono::steady_clock::time_point derniere_prevision_{};
  station::LandingOutlook prevision_;
  gpsd::TGpsdClient* gpsd_ = nullptr;  // when [station] source=gpsd
  void brancher_suivis_vol();  // the trackers, their settings, the acknowledge
  void copier_suivis_vol();    // their snapshots into vue_vol_
  void sonner_alarme_valeur();  // the value alarms' sound, when they ask for it
  void copier_stations_vol();   // the merger's counts per station into the view model
  void octets_recus_vol(std::size_t count);  // bytes on the open port, for the link's silence
  void lien_montre_vol();  // the live link shown again after a replay
  VueVol vue_vol_;
  bool session_rejoue_ = false;  // the last session began with a replay: no events file
  bool alarme_a_acquitter_ = false;
  void debut_session_vol(station::SessionStart s);

  // The link's mode and its KISS deframer (form_link_kiss.cpp).
  bool regler_lien();  // reads [link] at the click; false (and the port closed) on a bad value
  void recevoir_kiss(const char* data, int size);
  void recevoir_lignes(const char* data, int size);  // the receive path after the byte count
  void afficher_lien();                             // panel kPanneauLien
  ReglagesLien lien_;
  std::unique_ptr<kiss::KissDeframer> kiss_;
  std::string lignes_kiss_;  // the lines of one receive event, each ended by CR
  std::shared_ptr<network::NetworkNode> reseau_;
  std::shared_ptr<network::LinePublisher> publication_reseau_;  // subscribed to the core while it lives
  QTimer entretien_reseau_;  // the queue's file, once a second
  long lignes_reseau_recues_ = 0;

  std::vector<std::unique_ptr<vcl::TControl>> owned_;
  QTimer reouverture_;  // opens a lost device, or one not there at the click, again
  std::string panneau2_a_la_reouverture_;  // what panel 2 shows once the port opens again
  QTimer* reprise_journal_ = nullptr;  // while lines wait for the journal: tries again every second
  void suite_journal(Journal::Outcome outcome);
  // The merged journal's records waiting in memory keep the retry timer going.
  bool journal_fusionne_en_attente() const;
  void suite_journal_fusionne();  // after a line went to the merged journal
  std::vector<std::unique_ptr<teechart::TChart>> charts_owned_;
  // The characters received since the last carriage return. Kept apart from
  // the memo, so that nothing typed into the memo or left there by a replay
  // ever reaches the line, the journal or the decoders.
  station::LineCutter coupure_;
  // True while the memo's last row shows the working line.
  bool memo_montre_ligne_ = false;
  std::size_t ligne_montree_ = 0;  // how much of the working line that row shows
  void montrer_ligne_complete(const std::string& ligne);  // the memo's rows for a completed line
  void montrer_ligne_partielle(std::size_t shown);        // the working line back to the last row
  void fin_ligne_recue();                                 // row limit, Label1

  // ---- The replay in progress
  class RejoueEnCours;
  void debut_rejoue();
  void fin_rejoue();
  void rejouer_lignes(vcl::TextReader& file, std::uintmax_t taille);
  std::string texte_rejoue(const std::string& debut, bool fini) const;  // panel 4
  bool rejoue_en_cours_ = false;
  bool rejoue_annulee_ = false;
  bool port_serie_actif_avant_rejoue_ = true;  // Button_ouverture_port_serie's state before
  long long rejoue_lignes_ = 0;                // lines replayed so far
  std::uintmax_t rejoue_octets_ = 0;           // bytes of those lines, line ends counted as 2
  std::uintmax_t rejoue_taille_ = 0;           // the file's size; 0 when unknown
  bool rejoue_au_bout_ = false;                // the replay reached the end of its file
  QShortcut* echap_rejoue_ = nullptr;

  // ---- Lines received while a replay runs: journalled at once, decoded
  // after it, in order.
  struct LigneEnAttente {
    std::string heure;  // the time stamp of its reception, as journalled
    std::string ligne;
    long numero;        // its line record's number in the core's stream
  };
  void recevoir_pendant_rejoue(const char* data, int size);
  void mettre_en_attente(std::string heure, std::string ligne, long numero);
  void decoder_lignes_en_attente();
  std::deque<LigneEnAttente> lignes_en_attente_;
  std::size_t octets_en_attente_ = 0;
  long long lignes_ecartees_ = 0;      // dropped from a full queue (they are in the journal)
  bool recu_pendant_rejoue_ = false;  // some byte arrived: an event follows the replay
};

}  // namespace vorn
