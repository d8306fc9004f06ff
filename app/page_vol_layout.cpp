// The page "Vol": the data-age tiles of the sources in large type, the phase,
// the last fix, the summary, range and bearing, the alarms and their
// acknowledge, the events, and the two charts against UTC time.
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "app/page_vol.h"
#include "app/utc_chart.h"
#include "app/vol_texts.h"
#include "text/ansi.h"

namespace vorn {
namespace {

// A label of the page in a bold font of `points`.
void big(vcl::TLabel* l, int points) {
  QFont f = l->label()->font();
  f.setFamily(QStringLiteral("DejaVu Sans"));
  f.setPointSize(points);
  f.setBold(true);
  l->label()->setFont(f);
}

// A text that may be long: one line, cut at its column, never widening the page.
void one_line(vcl::TLabel* l) {
  QLabel* q = l->label();
  q->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  q->setFixedHeight(q->fontMetrics().height());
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
  // In a scroll area: on a screen narrower than the page's columns the page
  // scrolls instead of widening the window.
  auto* fill = new QVBoxLayout(sheet.client());
  fill->setContentsMargins(0, 0, 0, 0);
  auto* area = new QScrollArea(sheet.client());
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  auto* p = new QWidget(area);
  area->setWidget(p);
  fill->addWidget(area);
  auto* row = new QHBoxLayout(p);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(6);

  // ---- Left: is it live, what is it doing.
  auto* left = new QVBoxLayout();
  left->setSpacing(3);
  auto* tiles = new QGridLayout();
  tiles->setSpacing(3);
  static const char* const names[kSourcesVol] = {"Label_vol_TLM", "Label_vol_GPS", "Label_vol_APRS", "Label_vol_liaison"};
  for (std::size_t i = 0; i < kSourcesVol; ++i) {
    auto* cell = new QVBoxLayout();
    cell->setSpacing(0);
    vcl::TLabel* state = make.label(p, names[i], texte_etat_source(SourceVol(i), VueSource{}));
    big(state, 15);
    state->label()->setAlignment(Qt::AlignCenter);
    state->label()->setMargin(2);
    state->label()->setMinimumWidth(150);
    state->label()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    state->label()->setFixedHeight(state->label()->fontMetrics().height() + 6);
    state->label()->setAutoFillBackground(true);
    vcl::TLabel* details = make.label(p, std::string(names[i]) + "_details", "");
    one_line(details);
    details->label()->setAlignment(Qt::AlignCenter);
    cell->addWidget(state->widget());
    cell->addWidget(details->widget());
    Label_vol_source[i] = state;
    Label_vol_source_details[i] = details;
    tiles->addLayout(cell, int(i / 2), int(i % 2));
  }
  left->addLayout(tiles);
  Label_vol_phase = make.label(p, "Label_vol_phase", "phase inconnue");
  big(Label_vol_phase, 15);
  Label_vol_phase->label()->setAlignment(Qt::AlignCenter);
  Label_vol_phase->label()->setAutoFillBackground(true);
  Label_vol_phase->label()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  Label_vol_phase->label()->setFixedHeight(Label_vol_phase->label()->fontMetrics().height() + 4);
  left->addWidget(Label_vol_phase->widget());
  auto* fix = new QHBoxLayout();
  Label_vol_altitude = make.label(p, "Label_vol_altitude", "-- m");
  Label_vol_vitesse_verticale = make.label(p, "Label_vol_vitesse_verticale", "-- m/s");
  for (vcl::TLabel* l : {Label_vol_altitude, Label_vol_vitesse_verticale}) {
    big(l, 13);
    l->label()->setAlignment(Qt::AlignCenter);
    l->label()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    l->label()->setFixedHeight(l->label()->fontMetrics().height());
    fix->addWidget(l->widget(), 1);
  }
  left->addLayout(fix);
  Label_vol_perte = make.label(p, "Label_vol_perte", "");
  big(Label_vol_perte, 10);
  Label_vol_perte->label()->setWordWrap(true);
  Label_vol_perte->label()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  Label_vol_perte->label()->setFixedHeight(Label_vol_perte->label()->fontMetrics().height() * 2);
  Label_vol_perte->label()->setStyleSheet(QStringLiteral("color: #d00000"));
  left->addWidget(Label_vol_perte->widget());
  {
    QGroupBox* box = group(p, u8"Alarmes");
    auto* l = tight(box);
    Label_vol_alarme = make.label(box, "Label_vol_alarme", "pas d'alarme");
    big(Label_vol_alarme, 10);
    one_line(Label_vol_alarme);
    Memo_vol_alarmes = own_memo(box, "Memo_vol_alarmes");
    Memo_vol_alarmes->widget()->setMinimumHeight(34);
    Memo_vol_alarmes->widget()->setMaximumHeight(60);
    auto* ack = new QHBoxLayout();
    Button_acquitter = make.button(box, "Button_acquitter", "Acquitter");
    Button_acquitter->SetEnabled(false);
    // The notes on the sound and the voice describe the machine, not the
    // flight: they are not among the labels the dump lists.
    Label_vol_son = own_label(box, "Label_vol_son");
    one_line(Label_vol_son);
    ack->addWidget(Button_acquitter->widget());
    ack->addWidget(Label_vol_son->widget(), 1);
    l->addWidget(Label_vol_alarme->widget());
    l->addWidget(Memo_vol_alarmes->widget());
    l->addLayout(ack);
    Label_vol_voix = own_label(box, "Label_vol_voix");
    one_line(Label_vol_voix);
    l->addWidget(Label_vol_voix->widget());
    left->addWidget(box);
  }
  left->addStretch(1);
  auto* left_box = new QWidget(p);
  left_box->setLayout(left);
  left->setContentsMargins(0, 0, 0, 0);
  left_box->setFixedWidth(310);
  row->addWidget(left_box);

  // ---- Middle: the summary, range and bearing, the events.
  auto* middle = new QVBoxLayout();
  middle->setSpacing(3);
  auto lines = [&](QGroupBox* box, std::vector<std::pair<vcl::TLabel**, const char*>> ls) {
    auto* l = tight(box);
    for (auto& [target, name] : ls) {
      *target = make.label(box, name, "");
      one_line(*target);
      l->addWidget((*target)->widget());
    }
    middle->addWidget(box);
    return l;
  };
  lines(group(p, u8"Résumé du vol"), {{&Label_vol_altitude_max, "Label_vol_altitude_max"},
                                      {&Label_vol_lancement, "Label_vol_lancement"},
                                      {&Label_vol_eclatement, "Label_vol_eclatement"},
                                      {&Label_vol_atterrissage, "Label_vol_atterrissage"},
                                      {&Label_vol_duree, "Label_vol_duree"},
                                      {&Label_vol_montee, "Label_vol_montee"},
                                      {&Label_vol_descente, "Label_vol_descente"},
                                      {&Label_vol_vitesse_max, "Label_vol_vitesse_max"},
                                      {&Label_vol_distance_sol, "Label_vol_distance_sol"},
                                      {&Label_vol_fixes, "Label_vol_fixes"}});
  lines(group(p, u8"Distance et direction"), {{&Label_vol_distance, "Label_vol_distance"},
                                              {&Label_vol_azimut, "Label_vol_azimut"},
                                              {&Label_vol_elevation, "Label_vol_elevation"},
                                              {&Label_vol_distance_oblique, "Label_vol_distance_oblique"},
                                              {&Label_vol_ages, "Label_vol_ages"},
                                              {&Label_vol_manque, "Label_vol_manque"}});
  {
    QGroupBox* box = group(p, u8"Prévision d'atterrissage");
    QVBoxLayout* l = lines(box, {{&Label_vol_prediction, "Label_vol_prediction"},
                                 {&Label_vol_prediction_autre, "Label_vol_prediction_autre"},
                                 {&Label_vol_prediction_details, "Label_vol_prediction_details"},
                                 {&Label_vol_prediction_limites, "Label_vol_prediction_limites"}});
    // The law, the winds and how sure: a label the dump does not list, so
    // that the replay corpus reads as it did.
    Label_vol_prediction_loi = own_label(box, "Label_vol_prediction_loi");
    one_line(Label_vol_prediction_loi);
    l->addWidget(Label_vol_prediction_loi->widget());
  }
  {
    // Labels the dump does not list: the replay corpus reads the same in vol and cartes.
    QGroupBox* box = group(p, u8"Charge utile et autres émetteurs");
    auto* l = tight(box);
    for (auto& [target, name] : std::vector<std::pair<vcl::TLabel**, const char*>>{
             {&Label_vol_charge_utile, "Label_vol_charge_utile"}, {&Label_vol_refus, "Label_vol_refus"},
             {&Label_vol_sol, "Label_vol_sol"}, {&Label_vol_sondehub, "Label_vol_sondehub"}}) {
      *target = own_label(box, name);
      one_line(*target);
      l->addWidget((*target)->widget());
    }
    Memo_vol_autres = own_memo(box, "Memo_vol_autres");
    Memo_vol_autres->widget()->setMinimumHeight(34);
    Memo_vol_autres->widget()->setMaximumHeight(72);
    Memo_vol_autres->SetHint(vcl::ansi(u8"Autres émetteurs: indicatif, âge, altitude, distance et azimut depuis la station"));
    l->addWidget(Memo_vol_autres->widget());
    middle->addWidget(box);
  }
  {
    // Shown once the merged stream of a receiving network is made.
    QGroupBox* box = group(p, u8"Stations du réseau");
    auto* l = tight(box);
    Memo_vol_stations = own_memo(box, "Memo_vol_stations");
    Memo_vol_stations->widget()->setMinimumHeight(34);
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
    QGroupBox* box = group(p, u8"Voitures de poursuite");
    auto* l = tight(box);
    Memo_vol_voitures = own_memo(box, "Memo_vol_voitures");
    Memo_vol_voitures->widget()->setMinimumHeight(34);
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
    QGroupBox* box = group(p, u8"Vue web (téléphones)");
    auto* l = tight(box);
    Label_vol_web = own_label(box, "Label_vol_web");
    Label_vol_web->label()->setWordWrap(true);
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
    QGroupBox* box = group(p, u8"Événements");
    auto* l = tight(box);
    Memo_vol_evenements = own_memo(box, "Memo_vol_evenements");
    Memo_vol_evenements->widget()->setMinimumHeight(40);
    l->addWidget(Memo_vol_evenements->widget(), 1);
    middle->addWidget(box, 1);
  }
  auto* middle_box = new QWidget(p);
  middle_box->setLayout(middle);
  middle->setContentsMargins(0, 0, 0, 0);
  middle_box->setMinimumWidth(200);
  middle_box->setMaximumWidth(300);
  middle_box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  row->addWidget(middle_box, 1);

  // ---- Right: the two charts against UTC time.
  auto* right = new QVBoxLayout();
  right->setSpacing(2);
  Chart_vol_altitude = new UtcChart("Chart_vol_altitude", "Altitude", "m", p);
  Chart_vol_vitesse = new UtcChart("Chart_vol_vitesse", "Vitesse verticale", "m/s", p);
  right->addWidget(Chart_vol_altitude, 1);
  right->addWidget(Chart_vol_vitesse, 1);
  auto* under = new QHBoxLayout();
  Button_suivre = make.button(p, "Button_suivre", "Suivre");
  Button_suivre->SetHint(vcl::ansi(u8"Les deux courbes suivent de nouveau les derniers points "
                                   u8"(tracer un rectangle: zoom; bouton droit: déplacer; double-clic: suivre)"));
  auto* hint = new QLabel(vcl::to_qt(vcl::ansi(u8"zoom: rectangle, molette; déplacer: bouton droit; double-clic: suivre")), p);
  hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  under->addWidget(Button_suivre->widget());
  under->addWidget(hint, 1);
  right->addLayout(under);
  row->addLayout(right, 3);
}

}  // namespace vorn
