#pragma once
// TXYPropDlg: the modal dialog in which the user edits the settings of one
// XY chart (ranges, gaps, automatic range and gap per axis, XY ratio,
// margins, borders, bevels and titles) and sees its current scales.
// TXYChart::EditProperties creates it, fills it, shows it and reads it back.
//
// The controls are public, as on a form, so that the chart (and tests) can
// reach them by name.
#include <QDialog>
#include <string>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

class TXYPropDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TXYPropDlg(QWidget* parent = nullptr);

  // Bevel radio groups: the selected item (0 None, 1 Lowered, 2 Raised), -1 for none.
  int OuterBevelIndex() const;
  int InnerBevelIndex() const;
  void SetOuterBevelIndex(int index);
  void SetInnerBevelIndex(int index);

  // Handlers.
  void FormShow();
  void AutoRangeXCheckBoxClick();
  void AutoRangeYCheckBoxClick();
  void AutoGapXCheckBoxClick();
  void AutoGapYCheckBoxClick();
  void OKBtnClick();
  void CancelBtnClick();

  QWidget* ButtonPanel;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;  // "Axis"
  QWidget* TabSheet2;  // "Margins"
  QWidget* TabSheet3;  // "Titles"

  QGroupBox* XGroupBox;
  QCheckBox* AutoRangeXCheckBox;
  QLabel* Label1;
  QLineEdit* EminX;
  QLabel* Label2;
  QLineEdit* EmaxX;
  QCheckBox* AutoGapXCheckBox;
  QLabel* Label7;
  QLineEdit* EgapX;

  QGroupBox* YGroupBox;
  QCheckBox* AutoRangeYCheckBox;
  QLabel* Label3;
  QLineEdit* EminY;
  QLabel* Label4;
  QLineEdit* EmaxY;
  QCheckBox* AutoGapYCheckBox;
  QLabel* Label8;
  QLineEdit* EgapY;

  QLabel* Label12;
  QLineEdit* Eratio;
  QLabel* Label5;
  QLineEdit* Edit5;  // ScaleX, for information
  QLabel* Label6;
  QLineEdit* Edit6;  // ScaleY, for information

  QGroupBox* MarginsGroupBox2;
  QLabel* Label11;
  QLineEdit* Eleft;
  QLabel* Label10;
  QLineEdit* Eright;
  QLabel* Label15;
  QLineEdit* Etop;
  QLabel* Label9;
  QLineEdit* Ebottom;

  QGroupBox* BorderGroupBox;
  QCheckBox* BorderCheckBox;
  QCheckBox* InnerborderCheckbox;

  QGroupBox* OuterBevelGroup;
  QButtonGroup* OuterBevelButtons;
  QGroupBox* Innergroup;
  QButtonGroup* InnerBevelButtons;

  QGroupBox* GroupBox3;
  QLineEdit* ECaption;
  QGroupBox* GroupBox4;
  QLineEdit* EBottomCaption;
  QGroupBox* GroupBox5;
  QLineEdit* ELeftCaption;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;  // closing the window or Escape: Cancel
};

// The platform's conversions of a field's text, raising vcl::EConvertError
// with the platform's message when the text is not a number.
// A real: blanks around, a sign, digits with `sep` as decimal separator, an
// exponent ("1,5E3" with ',').
double TextToFloat(const std::string& text, char sep);
// A 32-bit integer: leading blanks, a sign, decimal digits or "$" and hex digits.
int TextToInt(const std::string& text);
