#pragma once
// A box that lays its items out in as many columns as its width gives room
// for (each item needs `largeur_min` pixels), and more rows when it narrows:
// a page keeps its texts whole on a netbook's screen instead of cutting them
// or scrolling sideways. Rows are full (a number of columns that divides the
// items), and each item keeps its place in reading order: left to right,
// then top to bottom.
#include <QWidget>
#include <vector>

class QGridLayout;

namespace vorn {

class GrilleRefluante : public QWidget {
 public:
  // At most `colonnes_max` columns, each at least `largeur_min` pixels wide.
  GrilleRefluante(int largeur_min, int colonnes_max, QWidget* parent = nullptr);

  void ajouter(QWidget* item, int etirement = 1);
  int colonnes() const { return colonnes_; }

  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void placer(int colonnes);
  int largeur_min_;
  int colonnes_max_;
  int colonnes_ = 0;
  std::vector<std::pair<QWidget*, int>> items_;  // and the stretch of its column
  QGridLayout* grille_;
};

}  // namespace vorn
