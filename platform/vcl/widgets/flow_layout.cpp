/*
 * Places items in rows from left to right, with one routine, arrange(), serving both to move the
 * items and to measure the height they need.
 */
#include "flow_layout.h"

#include <QWidget>

namespace vcl {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt(0) shrinks the list until it returns null.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  int x = rect.x();
  int y = rect.y();
  int row_height = 0;
  for (QLayoutItem* item : items_) {
    QSize hint = item->sizeHint();
    // In width 100 with gap 2, three 40 by 20 items start at x 0, 42 and 84; 84 + 40 exceeds 100,
    // so the third moves to y 22 and the height is 42. An item wider than the row stays put when
    // it comes first.
    if (x + hint.width() > rect.right() + 1 && row_height > 0) {
      x = rect.x();
      y += row_height + gap_;
      row_height = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + gap_;
    row_height = qMax(row_height, hint.height());
  }
  return y + row_height - rect.y();
}

}  // namespace vcl
