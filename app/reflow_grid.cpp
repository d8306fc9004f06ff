#include "app/reflow_grid.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <algorithm>

namespace vorn {

GrilleRefluante::GrilleRefluante(int largeur_min, int colonnes_max, QWidget* parent)
    : QWidget(parent), largeur_min_(largeur_min), colonnes_max_(std::max(1, colonnes_max)),
      grille_(new QGridLayout(this)) {
  grille_->setContentsMargins(0, 0, 0, 0);
  grille_->setSpacing(3);
  // The box asks for one column's width (minimumSizeHint), not for the current columns'.
  grille_->setSizeConstraint(QLayout::SetNoConstraint);
}

void GrilleRefluante::ajouter(QWidget* item, int etirement) {
  item->setParent(this);
  items_.emplace_back(item, etirement);
  placer(colonnes_ > 0 ? colonnes_ : 1);
}

QSize GrilleRefluante::minimumSizeHint() const {
  // One column is always possible: the box never asks for more width than one item.
  QSize s = QWidget::minimumSizeHint();
  int widest = 0;
  for (const auto& [item, stretch] : items_) widest = std::max(widest, item->minimumSizeHint().width());
  s.setWidth(std::min(s.width(), std::max(widest, 0)));
  return s;
}

void GrilleRefluante::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Full rows only (four boxes go 4, 2 or 1 a row, never 3 and 1).
  const int count = int(std::max<std::size_t>(items_.size(), 1));
  int n = std::clamp(e->size().width() / std::max(1, largeur_min_), 1, std::min(colonnes_max_, count));
  while (n > 1 && count % n != 0) --n;
  if (n != colonnes_) placer(n);
}

void GrilleRefluante::placer(int colonnes) {
  colonnes_ = colonnes;
  for (const auto& [item, stretch] : items_) grille_->removeWidget(item);
  for (int c = 0; c < colonnes_max_; ++c) grille_->setColumnStretch(c, 0);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const int row = int(i) / colonnes, col = int(i) % colonnes;
    grille_->addWidget(items_[i].first, row, col);
    grille_->setColumnStretch(col, std::max(grille_->columnStretch(col), items_[i].second));
  }
}

}  // namespace vorn
