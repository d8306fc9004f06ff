/*
 * Builds the column beside the map: two rich-text labels, a reflowing grid of two QR cells, then a
 * stretch. montrer() brings in new content: it fills the labels, redraws a code where its URI
 * differs from the stored one, then stores the texts. lignes() and copier() read that stored copy
 * rather than the labels, so what they give carries no HTML.
 */
#include "app/panneau_carte.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>

#include "app/reflow_grid.h"
#include "qr/qr_code.h"

namespace vorn {
namespace {

// The labels read rich text, so each line is escaped before the tags go round it; a "<" in a text
// would otherwise be taken as markup. An empty list gives an empty string.
QString lines_html(const std::vector<std::string>& lines) {
  QString html;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const QString l = QString::fromStdString(lines[i]).toHtmlEscaped();
    html += i == 0 ? QStringLiteral("<b>%1</b>").arg(l) : QStringLiteral("<br>%1").arg(l);
  }
  return html;
}

// A QR code and its name under it; without a URI, the name alone says so.
QLabel* qr_label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// An empty URI and one that yields no image end the same way, with the absent text and a null
// pixmap, which montrer() tests.
void show_qr(QLabel* label, const std::string& uri, const QString& absent) {
  const QImage image = uri.empty() ? QImage()
                                   : qr::qr_code_image(QByteArray::fromStdString(uri), PanneauCarte::kPixelsParModule);
  if (image.isNull()) {
    label->setPixmap(QPixmap());
    label->setText(absent);
    // Drops the minimum left by an earlier code, which would keep the label that large around a
    // short text.
    label->setMinimumSize(0, 0);
  } else {
    label->setPixmap(QPixmap::fromImage(image));
    label->setMinimumSize(image.size());  // never squeezed: a cut code does not read
  }
  label->setToolTip(QString::fromStdString(uri));
}

}  // namespace

PanneauCarte::PanneauCarte(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Panneau_carte"));
  setFrameShape(QFrame::StyledPanel);
  colonne_ = new QVBoxLayout(this);
  colonne_->setContentsMargins(6, 6, 6, 6);
  colonne_->setSpacing(6);
  auto text = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    colonne_->addWidget(l);
    return l;
  };
  position_ = text("Label_panneau_position");
  atterrissage_ = text("Label_panneau_atterrissage");

  // Side by side where the panel is wide enough for both, else one above the other.
  auto* codes = new GrilleRefluante(kLargeurCode, 2, this);
  // Each pair holds the address of a member pointer, so the loop fills the members themselves and
  // tells the two cells apart by that address.
  for (auto [label, caption] : {std::pair{&qr_atterrissage_, "atterrissage prévu"}, std::pair{&qr_position_, "dernière position"}}) {
    auto* cell = new QWidget(codes);
    auto* col = new QVBoxLayout(cell);
    col->setContentsMargins(0, 0, 0, 0);
    *label = qr_label(cell, label == &qr_atterrissage_ ? "QR_atterrissage" : "QR_position");
    col->addWidget(*label);
    auto* name = new QLabel(QString::fromUtf8(caption), cell);
    name->setAlignment(Qt::AlignCenter);
    col->addWidget(name);
    codes->ajouter(cell);
  }
  colonne_->addWidget(codes);
  colonne_->addStretch(1);
  // Comes last because montrer() writes to the four labels made above.
  montrer(textes_panneau({}));
}

void PanneauCarte::montrer(const TextesPanneau& t) {
  position_->setText(lines_html(t.position));
  atterrissage_->setText(lines_html(t.atterrissage));
  // The pixmap test matters on the first call: both URIs are then empty and equal, yet the absent
  // text has still to be written.
  if (t.geo_atterrissage != textes_.geo_atterrissage || qr_atterrissage_->pixmap().isNull())
    show_qr(qr_atterrissage_, t.geo_atterrissage, QStringLiteral("pas de prévision"));
  if (t.geo_position != textes_.geo_position || qr_position_->pixmap().isNull())
    show_qr(qr_position_, t.geo_position, QStringLiteral("pas de position"));
  // Stored after the comparisons, which need the previous URIs.
  textes_ = t;
}

QStringList PanneauCarte::lignes() const {
  QStringList out;
  for (const auto* block : {&textes_.position, &textes_.atterrissage})
    for (const std::string& l : *block) out << QString::fromStdString(l);
  return out;
}

void PanneauCarte::copier() const {
  if (QClipboard* c = QGuiApplication::clipboard()) c->setText(QString::fromStdString(texte_a_copier(textes_)));
}

}  // namespace vorn
