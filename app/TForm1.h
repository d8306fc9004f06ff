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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/flight_alarm.h"
#include "app/flight_voice.h"
#include "station/events_file.h"
#include "app/journal.h"
#include "app/kiss_link.h"
#include "app/replay_progress.h"
#include "app/page_carte.h"
#include "app/page_vol.h"
#include "app/station_network.h"
#include "track/track_export.h"
#include "station/line_cutter.h"
#include "station/replay_queue.h"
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

namespace vorn {

class AnnoncesVocales;
class VueWeb;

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

  // ---- The receiving network (station_network.h): the merged stream, the
  // broker, the UDP summaries.
  ReseauStation& reseau() { return *reseau_; }
  const ReseauStation& reseau() const { return *reseau_; }
  // The merged stream, which the page "Vol", the data age and what follows
  // the whole flight subscribe to: this station's lines and those only other
  // stations heard, each frame once; without a network, `core` itself.
  station::StationCore& flux_fusionne() { return reseau_->flux_fusionne(); }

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

  // ---- Page "Vol": is it live, what is it doing, where is it (app/page_vol.h)
  vcl::TTabSheet* TabSheet25 = nullptr;  // "Vol"
  // The page whose tab shows `caption` brought to the front (--page); false
  // when no page has that caption.
  bool ouvrir_page(std::string_view caption);
  std::vector<std::string> titres_des_pages() const;  // in tab order

  PageVol& page_vol() { return *vol_; }
  const PageVol& page_vol() const { return *vol_; }
  // The page's sound (flight_alarm.h), voice (flight_voice.h) and events
  // file: the trackers' events reach them through the page (evenement_vol).
  void evenement_vol(const station::FlightEvent& e);
  AlarmeVol& alarme() { return *alarme_; }
  AnnoncesVol& annonces() { return *annonces_; }
  FichierEvenements fichier_evenements;

  // ---- Page "Carte": the track, the markers and the prediction on a map (app/page_carte.h)
  vcl::TTabSheet* TabSheet_carte = nullptr;  // "Carte"
  PageCarte& page_carte() { return *carte_; }
  const PageCarte& page_carte() const { return *carte_; }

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

  // ---- The link's mode ([link] of the settings file, kiss_link.h): text
  // lines as specified, or KISS frames from the serial port or TCP, each
  // turned into one line of the receive path; the uplink then sends UI frames.
  LienKiss& lien() { return *lien_; }
  const LienKiss& lien() const { return *lien_; }
  static constexpr int kPanneauReseau = 8;  // what the network's link tells (a name in use, a full disk)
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

  // The characters received since the last carriage return (at most
  // LineCutter::kLongestLine of them).
  const std::string& ligne_en_cours() const { return coupure_.working(); }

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
  void build_pages_vol_carte();  // the two pages and what joins them to the window
  void connect_handlers();
  std::unique_ptr<ReseauStation> reseau_;
  void brancher_flux();  // subscribes the journal writer and the display to the core
  vcl::TLabel* add_label(QWidget* parent, std::string name, std::string caption);
  vcl::TLabel* own_label(QWidget* parent, std::string name);  // a label the dump does not list
  vcl::TButton* add_button(QWidget* parent, std::string name, std::string caption);

  // The window's two consumers of the core's stream.
  class Affichage;        // shows each record
  class Enregistrement;   // journals each line received on the link
  std::unique_ptr<station::Consumer> affichage_;
  std::unique_ptr<station::Consumer> enregistrement_;
  std::unique_ptr<PageVol> vol_;
  std::unique_ptr<AlarmeVol> alarme_;
  std::unique_ptr<AnnoncesVol> annonces_;
  std::unique_ptr<PageCarte> carte_;
  std::unique_ptr<VueWeb> web_;  // the live view for the team's phones ([web])
  bool session_rejoue_ = false;  // the last session began with a replay: no events file

  // The link's mode and its KISS deframer.
  bool regler_lien();  // reads [link] at the click; false (and the port closed) on a bad value
  void recevoir_lignes(const char* data, int size);  // the receive path after the byte count
  std::unique_ptr<LienKiss> lien_;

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
  ProgressionRejoue progression_rejoue_;
  QShortcut* echap_rejoue_ = nullptr;

  // ---- Lines received while a replay runs: journalled at once, decoded
  // after it, in order.
  void recevoir_pendant_rejoue(const char* data, int size);
  void decoder_lignes_en_attente();
  station::ReplayQueue lignes_en_attente_;
  bool recu_pendant_rejoue_ = false;  // some byte arrived: an event follows the replay
};

}  // namespace vorn
