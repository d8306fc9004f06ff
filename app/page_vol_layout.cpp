// The page "Vol": the data-age tiles of the sources in large type, the phase,
// the last fix, the alarms and their acknowledge, the prediction, range and
// bearing, the summary, the events, and the two charts against UTC time.
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "app/page_vol.h"
#include "app/reflow_grid.h"
#include "app/utc_chart.h"
#include "app/vol_texts.h"
#include "text/ansi.h"

namespace vorn {
namespace {

// The large type of the state boxes, the phase and the fix: bold, 22 pixels
// (a line 26 pixels high), whatever the screen's resolution.
constexpr int kGrand = 22;
constexpr int kMoyen = 14;  // the loss and the alarm

void big(vcl::TLabel* l, int pixels) {
  QFont f = l->label()->font();
  f.setFamily(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixels);
  f.setBold(true);
  l->label()->setFont(f);
}

// A text that may be long: it wraps at its column's width and the page grows
// (and scrolls) rather than cutting it; it never widens the page.
void wrapped(vcl::TLabel* l) {
  QLabel* q = l->label();
  q->setWordWrap(true);
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  q->setSizePolicy(policy);
  q->setMinimumWidth(40);
}

QGroupBox* group(QWidget* parent, const char8_t* caption) {
  auto* box = new QGroupBox(vcl::to_qt(vcl::ansi(caption)), parent);
  return box;
}

QVBoxLayout* tight(QWidget* box) {
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(4, 2, 4, 2);
  l->setSpacing(1);
  return l;
}

}  // namespace

vcl::TLabel* PageVol::own_label(QWidget* parent, std::string name) {
  auto label = std::make_unique<vcl::TLabel>(parent, std::move(name), std::string());
  vcl::TLabel* raw = label.get();
  owned_.push_back(std::move(label));
  return raw;
}

vcl::TMemo* PageVol::own_memo(QWidget* parent, std::string name) {
  auto memo = std::make_unique<vcl::TMemo>(parent, std::move(name));
  vcl::TMemo* raw = memo.get();
  owned_.push_back(std::move(memo));
  raw->editor()->setReadOnly(true);
  return raw;
}

void PageVol::construire(vcl::TTabSheet& sheet, const FabriqueControles& make) {
  // In a scroll area that scrolls down only: the page's boxes go into as many
  // columns as the width gives room for, their texts wrap, and what is left
  // below the screen's bottom is reached by scrolling.
  auto* fill = new QVBoxLayout(sheet.client());
  fill->setContentsMargins(0, 0, 0, 0);
  auto* area = new QScrollArea(sheet.client());
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* p = new QWidget(area);
  area->setWidget(p);
  fill->addWidget(area);
  auto* page = new QVBoxLayout(p);
  page->setContentsMargins(4, 2, 4, 2);
  page->setSpacing(3);

  // ---- At the top: is it live, what is it doing.
  auto* tiles = new GrilleRefluante(230, kSourcesVol, p);
  static const char* const names[kSourcesVol] = {"Label_vol_TLM", "Label_vol_GPS", "Label_vol_APRS", "Label_vol_liaison"};
  for (std::size_t i = 0; i < kSourcesVol; ++i) {
    auto* cell = new QWidget(tiles);
    auto* cl = new QVBoxLayout(cell);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    vcl::TLabel* state = make.label(cell, names[i], texte_etat_source(SourceVol(i), VueSource{}));
    big(state, kGrand);
    wrapped(state);
    state->label()->setAlignment(Qt::AlignCenter);
    state->label()->setMargin(2);
    state->label()->setAutoFillBackground(true);
    vcl::TLabel* details = make.label(cell, std::string(names[i]) + "_details", "");
    wrapped(details);
    details->label()->setAlignment(Qt::AlignCenter);
    cl->addWidget(state->widget());
    cl->addWidget(details->widget());
    Label_vol_source[i] = state;
    Label_vol_source_details[i] = details;
    tiles->ajouter(cell);
  }
  page->addWidget(tiles);

  auto* now = new GrilleRefluante(200, 3, p);
  Label_vol_phase = make.label(now, "Label_vol_phase", "phase inconnue");
  Label_vol_altitude = make.label(now, "Label_vol_altitude", "-- m");
  Label_vol_vitesse_verticale = make.label(now, "Label_vol_vitesse_verticale", "-- m/s");
  for (vcl::TLabel* l : {Label_vol_phase, Label_vol_altitude, Label_vol_vitesse_verticale}) {
    big(l, kGrand);
    wrapped(l);
    l->label()->setAlignment(Qt::AlignCenter);
    now->ajouter(l->widget());
  }
  Label_vol_phase->label()->setAutoFillBackground(true);
  page->addWidget(now);
  Label_vol_perte = make.label(p, "Label_vol_perte", "");
  big(Label_vol_perte, kMoyen);
  wrapped(Label_vol_perte);
  Label_vol_perte->label()->setStyleSheet(QStringLiteral("color: #d00000"));
  page->addWidget(Label_vol_perte->widget());

  // ---- Below: the texts beside the charts, or above them on a narrow screen.
  auto* below = new GrilleRefluante(360, 2, p);
  auto* texts = new QWidget(below);
  auto* middle = new QVBoxLayout(texts);
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(3);
  {
    QGroupBox* box = group(texts, u8"Alarmes");
    auto* l = tight(box);
    Label_vol_alarme = make.label(box, "Label_vol_alarme", "pas d'alarme");
    big(Label_vol_alarme, kMoyen);
    wrapped(Label_vol_alarme);
    Memo_vol_alarmes = own_memo(box, "Memo_vol_alarmes");
    Memo_vol_alarmes->widget()->setMinimumHeight(40);
    Memo_vol_alarmes->widget()->setMaximumHeight(60);
    auto* ack = new QHBoxLayout();
    Button_acquitter = make.button(box, "Button_acquitter", "Acquitter");
    Button_acquitter->SetEnabled(false);
    // The notes on the sound and the voice describe the machine, not the
    // flight: they are not among the labels the dump lists.
    Label_vol_son = own_label(box, "Label_vol_son");
    wrapped(Label_vol_son);
    ack->addWidget(Button_acquitter->widget(), 0, Qt::AlignTop);
    ack->addWidget(Label_vol_son->widget(), 1);
    l->addWidget(Label_vol_alarme->widget());
    l->addWidget(Memo_vol_alarmes->widget());
    l->addLayout(ack);
    Label_vol_voix = own_label(box, "Label_vol_voix");
    wrapped(Label_vol_voix);
    l->addWidget(Label_vol_voix->widget());
    middle->addWidget(box);
  }
  // Made in the order the dump lists them; shown the prediction first.
  auto lines = [&](QGroupBox* box, std::vector<std::pair<vcl::TLabel**, const char*>> ls) {
    auto* l = tight(box);
    for (auto& [target, name] : ls) {
      *target = make.label(box, name, "");
      wrapped(*target);
      l->addWidget((*target)->widget());
    }
    return box;
  };
  QGroupBox* resume = lines(group(texts, u8"Résumé du vol"), {{&Label_vol_altitude_max, "Label_vol_altitude_max"},
                                                              {&Label_vol_lancement, "Label_vol_lancement"},
                                                              {&Label_vol_eclatement, "Label_vol_eclatement"},
                                                              {&Label_vol_atterrissage, "Label_vol_atterrissage"},
                                                              {&Label_vol_duree, "Label_vol_duree"},
                                                              {&Label_vol_montee, "Label_vol_montee"},
                                                              {&Label_vol_descente, "Label_vol_descente"},
                                                              {&Label_vol_vitesse_max, "Label_vol_vitesse_max"},
                                                              {&Label_vol_distance_sol, "Label_vol_distance_sol"},
                                                              {&Label_vol_fixes, "Label_vol_fixes"}});
  QGroupBox* distance = lines(group(texts, u8"Distance et direction"),
                              {{&Label_vol_distance, "Label_vol_distance"},
                               {&Label_vol_azimut, "Label_vol_azimut"},
                               {&Label_vol_elevation, "Label_vol_elevation"},
                               {&Label_vol_distance_oblique, "Label_vol_distance_oblique"},
                               {&Label_vol_ages, "Label_vol_ages"},
                               {&Label_vol_manque, "Label_vol_manque"}});
  QGroupBox* prevision = lines(group(texts, u8"Prévision d'atterrissage"),
                               {{&Label_vol_prediction, "Label_vol_prediction"},
                                {&Label_vol_prediction_autre, "Label_vol_prediction_autre"},
                                {&Label_vol_prediction_details, "Label_vol_prediction_details"},
                                {&Label_vol_prediction_limites, "Label_vol_prediction_limites"}});
  // The law, the winds and how sure: a label the dump does not list, so
  // that the replay corpus reads as it did.
  Label_vol_prediction_loi = own_label(prevision, "Label_vol_prediction_loi");
  wrapped(Label_vol_prediction_loi);
  prevision->layout()->addWidget(Label_vol_prediction_loi->widget());
  for (QGroupBox* box : {prevision, distance, resume}) middle->addWidget(box);
  {
    // Labels the dump does not list: the replay corpus reads the same in vol and cartes.
    QGroupBox* box = group(texts, u8"Charge utile et autres émetteurs");
    auto* l = tight(box);
    for (auto& [target, name] : std::vector<std::pair<vcl::TLabel**, const char*>>{
             {&Label_vol_charge_utile, "Label_vol_charge_utile"}, {&Label_vol_refus, "Label_vol_refus"},
             {&Label_vol_sol, "Label_vol_sol"}}) {
      *target = own_label(box, name);
      wrapped(*target);
      l->addWidget((*target)->widget());
    }
    Memo_vol_autres = own_memo(box, "Memo_vol_autres");
    Memo_vol_autres->widget()->setMinimumHeight(40);
    Memo_vol_autres->widget()->setMaximumHeight(72);
    Memo_vol_autres->SetHint(vcl::ansi(u8"Autres émetteurs: indicatif, âge, altitude, distance et azimut depuis la station"));
    l->addWidget(Memo_vol_autres->widget());
    middle->addWidget(box);
  }
  {
    // Shown once the merged stream of a receiving network is made.
    QGroupBox* box = group(texts, u8"Stations du réseau");
    auto* l = tight(box);
    Memo_vol_stations = own_memo(box, "Memo_vol_stations");
    Memo_vol_stations->widget()->setMinimumHeight(40);
    Memo_vol_stations->widget()->setMaximumHeight(72);
    Memo_vol_stations->SetHint(vcl::ansi(u8"Par station: l'âge de sa dernière ligne reçue ici, et la part des trames "
                                         u8"du flux fusionné qu'elle seule a entendues"));
    l->addWidget(Memo_vol_stations->widget());
    box->setVisible(false);
    Boite_vol_stations = box;
    middle->addWidget(box);
  }
  {
    // The chase cars beside the other transmitters: shown with a network.
    QGroupBox* box = group(texts, u8"Voitures de poursuite");
    auto* l = tight(box);
    Memo_vol_voitures = own_memo(box, "Memo_vol_voitures");
    Memo_vol_voitures->widget()->setMinimumHeight(40);
    Memo_vol_voitures->widget()->setMaximumHeight(72);
    Memo_vol_voitures->SetHint(vcl::ansi(u8"Les autres stations du réseau: âge de leur position, distance et azimut "
                                         u8"depuis la station, source (fixe ou gpsd)"));
    l->addWidget(Memo_vol_voitures->widget());
    box->setVisible(false);
    Boite_vol_voitures = box;
    middle->addWidget(box);
  }
  {
    // The live view for the team's phones: its address, the certificate's
    // fingerprint under TLS, and the QR code a phone scans (shown only when
    // [web] listen is set).
    QGroupBox* box = group(texts, u8"Vue web (téléphones)");
    auto* l = tight(box);
    Label_vol_web = own_label(box, "Label_vol_web");
    wrapped(Label_vol_web);
    Label_vol_web->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(Label_vol_web->widget());
    Image_vol_web_qr = new QLabel(box);
    Image_vol_web_qr->setAlignment(Qt::AlignCenter);
    l->addWidget(Image_vol_web_qr);
    box->setVisible(false);
    Boite_vol_web = box;
    middle->addWidget(box);
  }
  {
    QGroupBox* box = group(texts, u8"Événements (heures UTC)");
    auto* l = tight(box);
    Memo_vol_evenements = own_memo(box, "Memo_vol_evenements");
    Memo_vol_evenements->widget()->setMinimumHeight(90);
    l->addWidget(Memo_vol_evenements->widget(), 1);
    middle->addWidget(box, 1);
  }
  below->ajouter(texts, 2);

  // ---- The two charts against UTC time.
  auto* charts = new QWidget(below);
  auto* right = new QVBoxLayout(charts);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(2);
  Chart_vol_altitude = new UtcChart("Chart_vol_altitude", "Altitude", "m", charts);
  Chart_vol_vitesse = new UtcChart("Chart_vol_vitesse", "Vitesse verticale", "m/s", charts);
  for (UtcChart* c : {Chart_vol_altitude, Chart_vol_vitesse}) {
    c->setMinimumHeight(200);
    right->addWidget(c, 1);
  }
  auto* under = new QHBoxLayout();
  Button_suivre = make.button(charts, "Button_suivre", "Suivre");
  Button_suivre->SetHint(vcl::ansi(u8"Les deux courbes suivent de nouveau les derniers points "
                                   u8"(tracer un rectangle: zoom; bouton droit: déplacer; double-clic: suivre)"));
  auto* hint = new QLabel(vcl::to_qt(vcl::ansi(u8"zoom: rectangle, molette; déplacer: bouton droit; double-clic: suivre")), charts);
  hint->setWordWrap(true);
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  hint->setSizePolicy(policy);
  under->addWidget(Button_suivre->widget(), 0, Qt::AlignTop);
  under->addWidget(hint, 1);
  right->addLayout(under);
  below->ajouter(charts, 3);
  page->addWidget(below, 1);
}

}  // namespace vorn
