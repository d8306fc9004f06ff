#pragma once
// The panel beside the map of the page "Carte", always in view: the texts of
// panneau_carte_textes.h (the payload's last position, the predicted landing)
// and the QR codes of their geo: URIs, which a phone's camera opens in its
// navigation app. "Copier" (made by the page) puts the texts on the clipboard.
#include <QFrame>
#include <QStringList>

#include "app/panneau_carte_textes.h"

class QLabel;
class QVBoxLayout;

namespace vorn {

class PanneauCarte : public QFrame {
 public:
  explicit PanneauCarte(QWidget* parent = nullptr);

  // Shows these texts; the QR codes are drawn again only when a URI changed.
  void montrer(const TextesPanneau& t);
  const TextesPanneau& textes() const { return textes_; }
  // Every line shown, the last position's then the landing's.
  QStringList lignes() const;
  // Puts texte_a_copier() on the clipboard.
  void copier() const;
  // Where the "Copier" button goes.
  QVBoxLayout* colonne() const { return colonne_; }

  QLabel* qr_atterrissage() const { return qr_atterrissage_; }
  QLabel* qr_position() const { return qr_position_; }

  static constexpr int kPixelsParModule = 4;
  // A code's column: a code of up to 33 modules with its quiet zone, and its name.
  static constexpr int kLargeurCode = 150;
  // Two such columns side by side, and the panel's margins (a longer code
  // goes under the other).
  static constexpr int kLargeur = 2 * kLargeurCode + 20;

 private:
  QVBoxLayout* colonne_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* atterrissage_ = nullptr;
  QLabel* qr_atterrissage_ = nullptr;
  QLabel* qr_position_ = nullptr;
  TextesPanneau textes_;
};

}  // namespace vorn
