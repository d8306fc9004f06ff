// The main window's layout, in one place: every control by its name, with its
// initial caption, page and settings.
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>

#include "app/TForm1.h"
#include "app/station_network.h"
#include "mapview/carte.h"
#include "app/web_view.h"
#include "text/ansi.h"

namespace vorn {
namespace {

// The small balloon pictures of the first two pages (decoration).
QLabel* balloon_picture(QWidget* parent, const char* name, QColor envelope) {
  // The drawing order builds the balloon: the ropes start at y=38, inside the envelope whose
  // ellipse ends at y=42, and are drawn over it so that no gap shows. They end at y=54, where the
  // basket begins; the basket ends at y=62, inside the 64-pixel height.
  QPixmap pix(48, 64);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::darkGray, 1));
  p.setBrush(envelope);
  p.drawEllipse(QRectF(6, 2, 36, 40));
  p.drawLine(QPointF(14, 38), QPointF(21, 54));
  p.drawLine(QPointF(34, 38), QPointF(27, 54));
  p.setBrush(QColor(150, 100, 50));
  p.drawRect(QRectF(19, 54, 10, 8));
  // The painter must let go of the pixmap before the label takes it.
  p.end();
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setPixmap(pix);
  return label;
}

// A label whose text comes from outside (the names file, the radio) and has
// no length limit: it shows one line, as much of it as its column allows, and
// never widens or heightens the window; the caption itself stays whole.
void one_line(vcl::TLabel* label, int min_width) {
  // Ignored makes the layout disregard the width the text asks for, which is what lets a long
  // caption be cut; min_width is then the label's own guarantee of any width at all.
  QLabel* l = label->label();
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  l->setMinimumWidth(min_width);
  // The height is measured once, from the font the label has at this call, and is not adjusted to
  // a font set later. A caption of several lines is clipped, and the top alignment makes the first
  // line the one that shows.
  l->setFixedHeight(l->fontMetrics().height());
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// The content of a page whose controls cannot shrink below their own sizes:
// it sits in a scroll area that fills the page, so that a small screen
// scrolls the page instead of pushing the window past the screen's edges.
QWidget* scrolled_content(QWidget* page) {
  // The page must come without a layout, since Qt accepts one per widget. The returned content has
  // none either: the caller installs its own and gives its controls the content, not the page, as
  // parent.
  auto* fill = new QVBoxLayout(page);
  fill->setContentsMargins(0, 0, 0, 0);
  auto* area = new QScrollArea(page);
  area->setFrameShape(QFrame::NoFrame);
  // The content follows the size of the page as long as it can; scroll bars come when the page is
  // smaller than the content's minimum size. Without this the content would keep its own size and
  // leave the rest of a large page unused.
  area->setWidgetResizable(true);
  auto* content = new QWidget(area);
  area->setWidget(content);
  area->viewport()->setAutoFillBackground(false);
  fill->addWidget(area);
  return content;
}

// Widths of the columns that hold such labels, in pixels.
constexpr int kMeasuresColumn = 230;  // the group box "mesures"
// Given to each label as its minimum width, whereas the column above is the minimum of the whole
// group box, whose labels are given 0.
constexpr int kSummaryColumn = 260;   // the measure names and values on "Toutes"

}  // namespace

// Builds the label and splits its uses: owned_ keeps the object alive, all_labels lists it, and
// the caller gets a plain pointer to keep in a member, never to delete. The plain pointer has to
// be read before the move into owned_, which empties the local one.
vcl::TLabel* TForm1::add_label(QWidget* parent, std::string name, std::string caption) {
  auto label = std::make_unique<vcl::TLabel>(parent, std::move(name), std::move(caption));
  vcl::TLabel* raw = label.get();
  all_labels.push_back(raw);
  owned_.push_back(std::move(label));
  return raw;
}

// Same ownership as add_label, with all_buttons as the list. The button is created without a click
// handler; connect_handlers gives the window's own buttons theirs.
vcl::TButton* TForm1::add_button(QWidget* parent, std::string name, std::string caption) {
  auto button = std::make_unique<vcl::TButton>(parent, std::move(name), std::move(caption));
  vcl::TButton* raw = button.get();
  all_buttons.push_back(raw);
  owned_.push_back(std::move(button));
  return raw;
}

// Creates the controls from the frame inward: measures column, page control, received lines,
// status bar, then the tabs, and last the content of the tabs. connect_handlers goes through the
// pointers set here, so it can run only after this method.
void TForm1::build_layout() {
  setWindowTitle(QStringLiteral("decodage carte VORN"));
  // Set before any label exists: children inherit this font, and one_line fixes their height from
  // it. Moved below the labels, it would leave them with heights measured on another font.
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* main_row = new QHBoxLayout(central);
  main_row->setContentsMargins(4, 4, 4, 4);

  // ---- Left column: the live values.
  auto box = std::make_unique<vcl::TGroupBox>(central, "GroupBox_mesures", "mesures");
  // The pattern for controls that have no add_ method: the member takes the plain pointer, then
  // owned_ takes the object. The two steps cannot be swapped, since the local pointer is null
  // after the move. Such controls enter neither all_labels nor all_buttons.
  GroupBox_mesures = box.get();
  owned_.push_back(std::move(box));
  QWidget* g = GroupBox_mesures->widget();
  // The labels of this box ask for no width, so this minimum is what keeps the column readable.
  g->setMinimumWidth(kMeasuresColumn);
  auto* col = new QVBoxLayout(g);
  col->setSpacing(3);
  // Creates a label of the measures column and stacks it under the previous one, so the order of
  // the calls below is the order on the screen.
  auto lab = [&](std::string name, std::string caption) {
    vcl::TLabel* l = add_label(g, std::move(name), std::move(caption));
    one_line(l, 0);
    col->addWidget(l->widget());
    return l;
  };
  Label_heure_TNC = lab("Label_heure_TNC", "heure_TNC");
  for (int i = 1; i <= 10; ++i) {
    // The first name begins with a small l, the nine others with a capital; a search by name has
    // to respect that. The array counts from 0: "Label_mesure10" is label_mesure[9].
    std::string name = i == 1 ? "label_mesure1" : "Label_mesure" + std::to_string(i);
    label_mesure[static_cast<std::size_t>(i - 1)] = lab(name, "mesure" + std::to_string(i));
  }
  Label_status1 = lab("Label_status1", "Status :");
  Label_nb_trames_TLM = lab("Label_nb_trames_TLM", "nb_trames_TLM");
  Label_heure_GPS = lab("Label_heure_GPS", "heure_GPS");
  Label_Lat = lab("Label_Lat", "Lat");
  Label_Long = lab("Label_Long", "Long");
  Label_Altitude = lab("Label_Altitude", "Altitude");
  Label_V_H = lab("Label_V_H", "V_H");
  Label_V_V = lab("Label_V_V", "V_V");
  Label_route = lab("Label_route", "route");
  Label_HDOP = lab("Label_HDOP", "HDOP");
  Label_nb_sat = lab("Label_nb_sat", "nb_sat");
  Label_Lat_UTM = lab("Label_Lat_UTM", "Lat_UTM");
  Label_Long_UTM = lab("Label_Long_UTM", "Long_UTM");
  Label_nb_trames_GPGGA = lab("Label_nb_trames_GPGGA", "nb_trames_GPGGA");
  // Takes the height left over, so that the labels stay packed at the top instead of spreading
  // out.
  col->addStretch(1);
  main_row->addWidget(g);

  // ---- Right: the pages, then the received lines and the two buttons.
  auto* right = new QVBoxLayout();
  // The stretch of 1 gives the extra width of a larger window to the pages; the measures column
  // has a stretch of 0.
  main_row->addLayout(right, 1);
  auto pc = std::make_unique<vcl::TPageControl>(central, "PageControl1");
  PageControl1 = pc.get();
  owned_.push_back(std::move(pc));
  right->addWidget(PageControl1->widget(), 1);

  auto* bottom = new QHBoxLayout();
  right->addLayout(bottom);
  auto memo = std::make_unique<vcl::TMemo>(central, "Memo_RX");
  Memo_RX = memo.get();
  owned_.push_back(std::move(memo));
  // Four to ten rows: on a small screen the pages keep the room they need.
  Memo_RX->widget()->setMinimumHeight(72);
  Memo_RX->widget()->setMaximumHeight(140);
  bottom->addWidget(Memo_RX->widget(), 1);
  auto* buttons = new QVBoxLayout();
  bottom->addLayout(buttons);
  Button_start = add_button(central, "Button_start", "Rejoue");
  Button_ouverture_port_serie = add_button(central, "Button_ouverture_port_serie", "Port serie");
  buttons->addWidget(Button_start->widget());
  buttons->addWidget(Button_ouverture_port_serie->widget());
  buttons->addStretch(1);

  // SetText addresses the panels by their position in this list, from 0: the link code writes
  // "ouvert" or "fermé" in panel 1, the port settings or an error in panel 2, and the journal's
  // name goes to panel 3. A panel inserted in the middle shifts the number of those after it, and
  // their callers must follow.
  auto bar = std::make_unique<vcl::TStatusBar>(
      this, "StatusBar",
      std::vector<vcl::TStatusBar::Panel>{{"port serie:", 70},
                                          {vcl::ansi(u8"fermé"), 70},
                                          {"", 120},
                                          {"fichier d'enregistrment:", 50, true},
                                          {"", 148},    // a replay's progress
                                          {"", 148},    // data lost (the page "Vol")
                                          {"", 40, false, true},    // the link's mode, its frames (KISS)
                                          {"", 40, false, true},    // the KISS uplink
                                          {"", 40, false, true}});  // the network's link
  StatusBar = bar.get();
  owned_.push_back(std::move(bar));
  setStatusBar(StatusBar->bar());

  // ---- Pages, in tab order.
  for (int i = 1; i <= 16; ++i) {
    // The index in pages is the tab's position counted from 0: pages[0] is "TabSheet1", pages[16]
    // the summary page "TabSheet17". Each page added below is pushed at once to keep the two in
    // step.
    vcl::TTabSheet* page = PageControl1->AddPage("TabSheet" + std::to_string(i), "mesure " + std::to_string(i));
    pages.push_back(page);
  }
  TabSheet17 = PageControl1->AddPage("TabSheet17", "Toutes");
  pages.push_back(TabSheet17);
  const char* chart_pages[][2] = {{"TabSheet18", "UTM"},    {"TabSheet19", "V hor"}, {"TabSheet20", "V vert"},
                                  {"TabSheet21", "ALT GPS"}, {"TabSheet22", "route"}};
  for (auto& [name, caption] : chart_pages) pages.push_back(PageControl1->AddPage(name, caption));
  TabSheet23 = PageControl1->AddPage("TabSheet23", "XY");
  pages.push_back(TabSheet23);
  pages.push_back(PageControl1->AddPage("Latitude", "Latitude"));
  pages.push_back(PageControl1->AddPage("longitude", "longitude"));
  TabSheet24 = PageControl1->AddPage("TabSheet24", "Commandes");
  pages.push_back(TabSheet24);
  TabSheet25 = PageControl1->AddPage("TabSheet25", "Vol");
  pages.push_back(TabSheet25);
  TabSheet_carte = PageControl1->AddPage("TabSheet_carte", "Carte");
  pages.push_back(TabSheet_carte);

  build_charts();
  // The two small pictures of the first pages.
  for (int i = 0; i < 2; ++i) {
    QWidget* client = pages[static_cast<std::size_t>(i)]->client();
    auto* pic = balloon_picture(client, i == 0 ? "Image1" : "Image2", i == 0 ? QColor(230, 60, 60) : QColor(60, 120, 230));
    // The client must already have a box layout at this point, because static_cast checks nothing.
    // Index 0 puts the picture ahead of what the page holds.
    static_cast<QBoxLayout*>(client->layout())->insertWidget(0, pic, 0, Qt::AlignTop);
  }

  // ---- Summary page "Toutes".
  {
    QWidget* p = scrolled_content(TabSheet17->client());
    auto* grid = new QGridLayout(p);
    grid->setHorizontalSpacing(16);
    auto* c1 = new QVBoxLayout();
    for (int i = 0; i < 10; ++i) {
      // The names go on from 17 to 26 while the captions count from 1 to 10: i=0 gives
      // "Label_mesure17" with "Mesure 1:", i=9 gives "Label_mesure26" with "Mesure 10:". They stay
      // distinct from the names 1 to 10 of the left column.
      vcl::TLabel* l = add_label(p, "Label_mesure" + std::to_string(17 + i), "Mesure " + std::to_string(i + 1) + ":");
      Label_mesure_resume[static_cast<std::size_t>(i)] = l;
      one_line(l, kSummaryColumn);
      c1->addWidget(l->widget());
    }
    c1->addStretch(1);
    auto* c2 = new QVBoxLayout();
    // target is a reference to the member, so the call both creates the label and sets the member.
    // one_line is not applied here: these captions keep their natural width and can widen the
    // column.
    auto add2 = [&](vcl::TLabel*& target, std::string name, std::string caption) {
      target = add_label(p, std::move(name), std::move(caption));
      c2->addWidget(target->widget());
    };
    add2(Label_date, "Label_date", "Label_date");
    add2(Label_heure_debut, "Label_heure_debut", "Label_heure_debut");
    add2(Label_temps_ecoule, "Label_temps_ecoule", "Label_temps_ecoule");
    add2(label_validite_point, "label_validite_point", "validite point");
    add2(Label_lat_debut, "Label_lat_debut", "Lat_debut");
    add2(Label_Long_debut, "Label_Long_debut", "Long debut:");
    add2(Label_lat_UTM_debut, "Label_lat_UTM_debut", "Lat UTM debut:");
    add2(Label_long_UTM_debut, "Label_long_UTM_debut", "Long UTM debut:");
    add2(Label_distance_point_precedent, "Label_distance_point_precedent", "Distance point precedent");
    add2(Label_distance_totale_parcourue, "Label_distance_totale_parcourue", "Distance totale parcourue");
    add2(Label_distance_du_point_de_depart, "Label_distance_du_point_de_depart", "Distance du point de depart");
    c2->addStretch(1);
    auto* c3 = new QVBoxLayout();
    // Addresses of the members, so that the loop can assign them. Each label shows its own name
    // until a caption is set.
    vcl::TLabel** diag[] = {&Label1, &Label2, &Label3, &Label4, &Label5};
    for (int i = 0; i < 5; ++i) {
      std::string name = "Label" + std::to_string(i + 1);
      *diag[i] = add_label(p, name, name);
      c3->addWidget((*diag[i])->widget());
    }
    auto aprs = std::make_unique<vcl::TGroupBox>(p, "GroupBox1", "APRS");
    // Set before add4 is called, which uses GroupBox1 as the parent of its labels.
    GroupBox1 = aprs.get();
    owned_.push_back(std::move(aprs));
    auto* c4 = new QVBoxLayout(GroupBox1->widget());
    auto add4 = [&](vcl::TLabel*& target, std::string name, std::string caption) {
      target = add_label(GroupBox1->widget(), std::move(name), std::move(caption));
      c4->addWidget(target->widget());
    };
    add4(Label_trame_APRS_valide, "Label_trame_APRS_valide", "");
    add4(Label_lat_APRS, "Label_lat_APRS", "Latitude APRS:");
    add4(Label_longitude_APRS, "Label_longitude_APRS", "Longitude APRS:");
    add4(Label_cap_APRS, "Label_cap_APRS", "Cap APRS:");
    add4(Label_Vitesse_APRS, "Label_Vitesse_APRS", "Vitesse APRS(Noeud):");
    add4(Label_altitude_APRS_pieds, "Label_altitude_APRS_pieds", "Altitude APRS (pieds):");
    add4(Label_altitude_APRS_m, "Label_altitude_APRS_m", "Altitude APRS (m):");
    add4(Label_nb_trames_APRS, "Label_nb_trames_APRS", "Nb trames APRS:");
    c4->addStretch(1);
    // Three columns, the diagnostics above the APRS box: they fit the width
    // of the pages on a 1024-pixel screen.
    c3->addSpacing(8);
    c3->addWidget(GroupBox1->widget());
    c3->addStretch(1);
    grid->addLayout(c1, 0, 0);
    grid->addLayout(c2, 0, 1);
    grid->addLayout(c3, 0, 2);
    // Column 3 holds nothing; it absorbs the spare width and keeps the three columns together at
    // the left.
    grid->setColumnStretch(3, 1);
  }

  build_xy_page();
  // This call and build_pages_vol_carte go through the TabSheet pointers set above, and the latter
  // through StatusBar as well, so they have to follow the creation of the tabs and the bar.
  build_command_page();
  build_pages_vol_carte();
  PageControl1->SetActivePage(TabSheet24);  // the window opens on the command page
}

// The pages "Vol" and "Carte" hold their controls; the window lists them
// with its own (the dump), and joins the page "Vol" to its sound, its voice,
// its events file and to the map.
void TForm1::build_pages_vol_carte() {
  // The two functions lend add_label and add_button to the pages: a control they create through
  // them is owned by owned_ and listed like the window's own.
  const FabriqueControles make{
      [this](QWidget* parent, std::string name, std::string caption) {
        return add_label(parent, std::move(name), std::move(caption));
      },
      [this](QWidget* parent, std::string name, std::string caption) {
        return add_button(parent, std::move(name), std::move(caption));
      }};
  // The page "Vol" comes first because the alarm, the announcements and the web view are each
  // built on a reference to it.
  vol_ = std::make_unique<PageVol>(*TabSheet25, make, *StatusBar, this);
  carte_ = std::make_unique<PageCarte>(*TabSheet_carte, make);
  alarme_ = std::make_unique<AlarmeVol>(*vol_, this);
  annonces_ = std::make_unique<AnnoncesVol>(*vol_, this);
  vol_->OnSession = [this](station::SessionStart s) {
    // A replay writes no events file; a connection writes beside its journal.
    session_rejoue_ = s == station::SessionStart::Replay;
    // What belongs to the previous session ends here: neither its alarm nor its events file
    // carries over into the new one.
    alarme_->arreter();
    fichier_evenements.fermer();
  };
  vol_->OnEvenement = [this](const station::FlightEvent& e) { evenement_vol(e); };
  vol_->OnAlarmeValeur = [this] { alarme_->jouer_valeur(); };
  vol_->OnAcquitter = [this] { alarme_->arreter(); };
  web_ = std::make_unique<VueWeb>(*vol_, this);
  vol_->OnSuivis = [this](const station::DataAgeSnapshot& age, const station::FlightSummary& summary,
                          const station::OwnPosition& own) {
    // The map and the web view exist before this callback is set and are used without a test; the
    // network is tested, and without it no list of cars is sent to either view.
    carte_->suivis(age, summary, own);
    if (reseau_) {
      reseau_->position_propre(own);
      // Read once for the whole list, so that the map and the web view give the same age to the
      // same car.
      const std::int64_t now_ms = ReseauStation::maintenant_utc_ms();
      std::vector<TCarte::Voiture> voitures;
      std::vector<web::OtherPosition> voitures_web;
      for (const network::ChaseCar& c : reseau_->voitures().list()) {
        voitures.push_back({QString::fromStdString(c.position.station),
                            map::LatLon{c.position.latitude_deg, c.position.longitude_deg}, c.age_s(now_ms)});
        voitures_web.push_back(
            {c.position.station, c.position.latitude_deg, c.position.longitude_deg, c.age_s(now_ms)});
      }
      // Both lists are built afresh at each call and handed over whole, even when empty, rather
      // than updated car by car.
      carte_->Carte->set_voitures(std::move(voitures));
      web_->voitures(std::move(voitures_web));
    }
    web_->suivis(age, summary, own);
  };
  vol_->OnPrevision = [this](const station::LandingOutlook& outlook) {
    carte_->prevision(outlook);
    web_->prevision(outlook);
  };
}

void TForm1::build_command_page() {
  QWidget* p = scrolled_content(TabSheet24->client());
  auto* grid = new QGridLayout(p);
  // Tight margins: the whole page fits above the memo on a 600-pixel screen.
  grid->setContentsMargins(6, 2, 6, 2);
  grid->setVerticalSpacing(2);
  // The caption's bytes are taken as UTF-8, so an accented one must be written in that encoding.
  // The box is a plain Qt widget that belongs to its parent p; it is not in owned_.
  auto group = [&](const char* caption) {
    auto* box = new QGroupBox(vcl::to_qt(vcl::ansi(reinterpret_cast<const char8_t*>(caption))), p);
    return box;
  };
  auto tight = [](QBoxLayout* l) {
    l->setContentsMargins(6, 2, 6, 4);
    l->setSpacing(3);
    return l;
  };
  // "Mot de passe"
  {
    QGroupBox* box = group("Mot de passe");
    auto* l = tight(new QVBoxLayout(box));
    Label6 = add_label(box, "Label6", "Pour envoyer une commande il faut ");
    Label7 = add_label(box, "Label7", "rentrer un mot de passe");
    for (auto* red : {Label6, Label7}) red->widget()->setStyleSheet(QStringLiteral("color: red"));
    auto edit = std::make_unique<vcl::TEdit>(box, "Edit1");
    Edit1 = edit.get();
    owned_.push_back(std::move(edit));
    Edit1->SetPasswordChar('-');
    Button9 = add_button(box, "Button9", "OK");
    Label8 = add_label(box, "Label8", "");
    l->addWidget(Label6->widget());
    l->addWidget(Label7->widget());
    auto* entry = new QHBoxLayout();  // the password and its OK side by side
    entry->addWidget(Edit1->widget(), 1);
    entry->addWidget(Button9->widget());
    l->addLayout(entry);
    l->addWidget(Label8->widget());
    grid->addWidget(box, 0, 0);
  }
  // "Passage TNC en mode trames UI"
  {
    QGroupBox* box = group("Passage TNC en mode trames UI");
    auto* l = tight(new QVBoxLayout(box));
    Label9 = add_label(box, "Label9", "Passage du TNC en mode converse");
    Label10 = add_label(box, "Label10", "en envoyant la commande CONV");
    Button10 = add_button(box, "Button10", "conv");
    l->addWidget(Label9->widget());
    l->addWidget(Label10->widget());
    l->addWidget(Button10->widget());
    l->addStretch(1);
    grid->addWidget(box, 0, 1);
  }
  // The two servos.
  auto servo = [&](const char* caption, const char* spin_name, int lo, int hi, int value, const char* button_name,
                   vcl::TSpinEdit*& spin, vcl::TButton*& button, int column) {
    QGroupBox* box = group(caption);
    auto* l = tight(new QHBoxLayout(box));
    // lo and hi bound what the operator can choose, and value is what the box shows at the start.
    // spin and button are references to members, set here for the handlers.
    auto s = std::make_unique<vcl::TSpinEdit>(box, spin_name, lo, hi, value);
    spin = s.get();
    owned_.push_back(std::move(s));
    QFont bold = spin->widget()->font();
    bold.setBold(true);
    spin->widget()->setFont(bold);
    button = add_button(box, button_name, "Envoie");
    l->addWidget(spin->widget());
    l->addWidget(button->widget());
    grid->addWidget(box, 1, column);
  };
  // Servo 1 runs from 40 to 140 and starts at 100; servo 2 runs from 38 to 105 and starts at 90.
  servo("Servo 1", "SpinEdit_servo1", 40, 140, 100, "Button_envoie_servo1", SpinEdit_servo1, Button_envoie_servo1, 0);
  servo("Servo 2", "SpinEdit_servo2", 38, 105, 90, "Button_envoie_servo2", SpinEdit_servo2, Button_envoie_servo2, 1);
  // The five ON/OFF channels.
  auto channel = [&](const char* caption, const char* on_name, const char* off_name, vcl::TButton*& on,
                     vcl::TButton*& off, int row, int column) {
    QGroupBox* box = group(caption);
    auto* l = tight(new QHBoxLayout(box));
    on = add_button(box, on_name, "ON");
    off = add_button(box, off_name, "OFF");
    l->addWidget(on->widget());
    l->addWidget(off->widget());
    grid->addWidget(box, row, column);
  };
  channel("ON/OFF TX TV", "Button_ON", "Button_OFF", Button_ON, Button_OFF, 2, 0);
  // Each port takes two neighbouring slots, ON then OFF, and connect_handlers picks the command by
  // the same index: port 4 has slots 4 and 5, which send "!C41!" and "!C40!". Changing the order
  // here without changing port_commands would make a button send another one's command.
  channel("Port 2", "Button1", "Button2", Button_port[0], Button_port[1], 2, 1);
  channel("Port 3", "Button3", "Button4", Button_port[2], Button_port[3], 3, 0);
  channel("Port 4", "Button5", "Button6", Button_port[4], Button_port[5], 3, 1);
  channel("Port 5", "Button7", "Button8", Button_port[6], Button_port[7], 4, 0);
  auto memo = std::make_unique<vcl::TMemo>(p, "Memo_TX");
  Memo_TX = memo.get();
  owned_.push_back(std::move(memo));
  // From row 0, column 2, over five rows and one column: the memo stands beside all the groups.
  grid->addWidget(Memo_TX->widget(), 0, 2, 5, 1);
  grid->setColumnStretch(2, 1);
  // Row 5 is empty and takes the spare height, so the groups keep their compact rows.
  grid->setRowStretch(5, 1);
  // Locked until the password and the converse mode.
  Button10->SetEnabled(false);
  // Button9 and the two spin boxes are not disabled: the password can be typed and a servo value
  // prepared while the sending buttons are still locked.
  for (vcl::TButton* b : {Button_envoie_servo1, Button_envoie_servo2, Button_ON, Button_OFF}) b->SetEnabled(false);
  for (vcl::TButton* b : Button_port) b->SetEnabled(false);
}

}  // namespace vorn
