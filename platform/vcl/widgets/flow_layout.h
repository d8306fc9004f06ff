#pragma once
// A layout that places its items left to right and wraps to a new row when
// the width runs out.
#include <QLayout>
#include <QList>

namespace vcl {

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent, int spacing = 2);
  ~FlowLayout() override;
  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  // The rows' height for a width. Not offered to the parent layouts as a
  // height-for-width (they would ask it at the window's smallest width and
  // stack every item in a row of its own); the owner sets its height itself.
  bool hasHeightForWidth() const override { return false; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override { return minimumSize(); }
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int gap_;
};

}  // namespace vcl
