/*
 * Builds the modal settings form of the chart and carries its settings to the form and back.
 * EditProperties fills the controls from the chart's stored fields, runs the form, and on OK
 * parses the texts and writes them straight into the same fields. TextToFloat and TextToInt do the
 * parsing and throw vcl::EConvertError on text they can't read. However the form closes, it is
 * freed first and the chart is rescaled once after that. Inside the form, the four "Auto" boxes
 * switch off the edits whose values the chart then works out itself.
 */
#include "xychart/xy_prop_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <charconv>
#include <memory>

#include "platform/vcl/canvas/graphics.h"
#include "text/errors.h"
#include "text/number_text.h"
#include "platform/vcl/widgets/controls.h"
#include "xychart/xy_chart.h"

namespace {

QString Text(const char* s) { return QString::fromLatin1(s); }

// Coordinates are pixels inside the parent, which also owns the new edit, so no caller deletes it.
// The helpers below follow the same scheme.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(Text(name));
  e->setGeometry(x, y, w, h);
  e->setFixedSize(w, h);
  return e;
}

// The buddy is the edit that gets the focus when the letter marked with & in the caption is
// pressed. Captions passed with a null buddy therefore carry no & mark. The label is sized to its
// text, so the font has to be in place before this is called.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int x, int y, QWidget* buddy) {
  auto* l = new QLabel(Text(caption), parent);
  l->setObjectName(Text(name));
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (buddy != nullptr) l->setBuddy(buddy);
  l->adjustSize();
  l->move(x, y);
  return l;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  auto* c = new QCheckBox(Text(caption), parent);
  c->setObjectName(Text(name));
  c->setLayoutDirection(Qt::RightToLeft);  // caption left of the box
  c->setGeometry(x, y, w, h);
  return c;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  auto* g = new QGroupBox(Text(caption), parent);
  g->setObjectName(Text(name));
  g->setGeometry(x, y, w, h);
  return g;
}

// A radio group with the items None, Lowered, Raised (ids 0, 1, 2).
QButtonGroup* MakeBevelItems(QGroupBox* box) {
  // The ids match the order of TBevelStyle, which lets EditProperties convert between id and enum
  // with a plain cast. The rows start at y = 16, 34 and 52; the last ends at 69, inside the 75
  // pixel high boxes.
  auto* group = new QButtonGroup(box);
  const char* items[] = {"None", "Lowered", "Raised"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(Text(items[i]), box);
    r->setGeometry(8, 16 + i * 18, box->width() - 16, 17);
    group->addButton(r, i);
  }
  return group;
}

// Checks the button with this id; an id without a button leaves the whole group unchecked, after
// which checkedId() gives -1.
void SelectIndex(QButtonGroup* group, int index) {
  if (QAbstractButton* b = group->button(index)) {
    b->setChecked(true);
    return;
  }
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while the
  // buttons are cleared.
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  group->setExclusive(true);
}

// Strips spaces only, at both ends; a tab stays and makes the number parsers reject the text. A
// text of nothing but spaces becomes empty.
std::string Trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

[[noreturn]] void NotAFloat(const std::string& text) {
  throw vcl::EConvertError("'" + text + "' is not a valid floating point value");
}

[[noreturn]] void NotAnInteger(const std::string& text) {
  throw vcl::EConvertError("'" + text + "' is not a valid integer value");
}

// Decimal separator of the default locale as one Latin-1 character. toLatin1() gives 0 for a
// character outside Latin-1, and that case, like an empty separator, falls back to a full stop.
char RegionalSeparator() {
  const QString dp = QLocale().decimalPoint();
  const char c = dp.isEmpty() ? '.' : dp.at(0).toLatin1();
  return c == 0 ? '.' : c;
}

// Uses the same separator that EditProperties hands to TextToFloat, so the texts put into the form
// and the parser agree on it.
std::string RealText(double v) { return vcl::general_text(v, 15, RegionalSeparator()); }

QString ToQt(const std::string& s) { return vcl::to_qt(s); }
std::string FromQt(const QLineEdit* e) { return vcl::from_qt(e->text()); }

}  // namespace

// ============================================================ conversions

double TextToFloat(const std::string& text, char sep) {
  // Checks the grammar by hand (sign, digits, separator, digits, exponent) while building a copy
  // that from_chars understands. With ',' as separator, " +1,5E3 " becomes "1.5e3" and yields
  // 1500, while "1.5" stops at the full stop and is refused.
  const std::string t = Trimmed(text);
  std::string plain;  // with '.' as separator, for from_chars
  plain.reserve(t.size());
  std::size_t i = 0;
  // from_chars takes no leading plus sign, so '+' is skipped and only '-' is copied.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') plain += '-';
    ++i;
  }
  int digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') { plain += t[i++]; ++digits; }
  if (i < t.size() && t[i] == sep) {
    plain += '.';
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') { plain += t[i++]; ++digits; }
  }
  // Digits on both sides of the separator count together: "5," and ",5" pass, while an empty text,
  // a lone sign or a lone separator fails. The error quotes the text as typed, not the trimmed
  // copy.
  if (digits == 0) NotAFloat(text);
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
    int exp_digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') { plain += t[i++]; ++exp_digits; }
    if (exp_digits == 0) NotAFloat(text);
  }
  // Anything left over, such as a unit or a second separator, makes the whole text invalid.
  if (i != t.size()) NotAFloat(text);
  double v = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  // The grammar is already checked, so what remains to fail here is the magnitude: "1e999" is out
  // of range for a double and is reported as an invalid number.
  if (ec != std::errc() || end != plain.data() + plain.size()) NotAFloat(text);
  return v;
}

// Reads a decimal number or, after '$', a hexadecimal one, with an optional sign before either.
// Leading spaces are skipped, but a trailing space counts as a wrong character, unlike in
// TextToFloat.
int TextToInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) NotAnInteger(text);
    for (; i < text.size(); ++i) {
      const char c = text[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else NotAnInteger(text);
      v = v * 16 + d;
      // Checking after each digit keeps v within 32 bits, so the next multiplication by 16 can't
      // overflow the long long.
      if (v > 0xFFFFFFFFLL) NotAnInteger(text);
    }
    // Hexadecimal spells the 32 bits: $FFFFFFFF is -1.
    long long s = v > 0x7FFFFFFFLL ? v - 0x100000000LL : v;
    // The sign applies after the 32 bits are read as a signed number: $10 is 16, -$10 is -16 and
    // -$FFFFFFFF is 1.
    return static_cast<int>(negative ? -s : s);
  }
  if (i == text.size()) NotAnInteger(text);
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') NotAnInteger(text);
    v = v * 10 + (c - '0');
    // The limit is one above the largest int, because -2147483648 is valid and its digits are read
    // before the sign is applied. The check after the negation then refuses the same digits
    // without a minus.
    if (v > 2147483648LL) NotAnInteger(text);
  }
  if (negative) v = -v;
  if (v > 2147483647LL) NotAnInteger(text);
  return static_cast<int>(v);
}

// ================================================================= the form

TXYPropDlg::TXYPropDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(Text("XYPropDlg"));
  setWindowTitle(Text("Chart settings"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setFixedSize(294, 323);
  setModal(true);
  {
    vcl::TFont f;  // "MS Sans Serif", height -11
    f.SetColor(vcl::clBlack);
    // Set before any label exists, since children inherit this font and MakeLabel measures its
    // text with it.
    setFont(f.ToQFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, vcl::ToQColor(vcl::clBlack));
    setPalette(pal);
  }

  // Buttons at the bottom.
  ButtonPanel = new QWidget(this);
  ButtonPanel->setObjectName(Text("ButtonPanel"));
  // The panel takes the bottom 45 pixels of the 323 pixel form; the remaining 278 are the height
  // of the page control.
  ButtonPanel->setGeometry(0, 323 - 45, 294, 45);
  OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), Text("&OK"), ButtonPanel);
  OKBtn->setObjectName(Text("OKBtn"));
  OKBtn->setGeometry(124, 9, 77, 27);
  OKBtn->setDefault(true);
  CancelBtn =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), Text("&Cancel"), ButtonPanel);
  CancelBtn->setObjectName(Text("CancelBtn"));
  CancelBtn->setGeometry(211, 9, 77, 27);
  connect(OKBtn, &QPushButton::clicked, this, &TXYPropDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TXYPropDlg::CancelBtnClick);

  // The pages.
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(Text("PageControl1"));
  PageControl1->setGeometry(0, 0, 294, 278);
  TabSheet1 = new QWidget;
  TabSheet2 = new QWidget;
  TabSheet3 = new QWidget;
  TabSheet1->setObjectName(Text("TabSheet1"));
  TabSheet2->setObjectName(Text("TabSheet2"));
  TabSheet3->setObjectName(Text("TabSheet3"));
  // Adding a page makes the tab widget its owner and passes the form's font down to it. This comes
  // before the pages are filled, so that their labels are measured with that font.
  PageControl1->addTab(TabSheet1, Text("Axis"));
  PageControl1->addTab(TabSheet2, Text("Margins"));
  PageControl1->addTab(TabSheet3, Text("Titles"));

  // "Axis": X.
  XGroupBox = MakeGroup(TabSheet1, "XGroupBox", "X Axis", 19, 10, 197, 105);
  AutoRangeXCheckBox = MakeCheck(XGroupBox, "AutoRangeXCheckBox", "Auto range", 5, 15, 87, 16);
  EminX = MakeEdit(XGroupBox, "EminX", 42, 43, 50, 20);
  Label1 = MakeLabel(XGroupBox, "Label1", "Mi&n", 7, 45, EminX);
  EmaxX = MakeEdit(XGroupBox, "EmaxX", 130, 43, 50, 20);
  Label2 = MakeLabel(XGroupBox, "Label2", "Ma&x", 100, 45, EmaxX);
  AutoGapXCheckBox = MakeCheck(XGroupBox, "AutoGapXCheckBox", "Auto gap", 5, 75, 87, 16);
  EgapX = MakeEdit(XGroupBox, "EgapX", 130, 73, 50, 20);
  Label7 = MakeLabel(XGroupBox, "Label7", "Ga&p", 100, 76, EgapX);

  // "Axis": Y.
  YGroupBox = MakeGroup(TabSheet1, "YGroupBox", "Y Axis", 19, 127, 197, 106);
  AutoRangeYCheckBox = MakeCheck(YGroupBox, "AutoRangeYCheckBox", "Auto range", 5, 15, 87, 16);
  EminY = MakeEdit(YGroupBox, "EminY", 45, 43, 50, 20);
  Label3 = MakeLabel(YGroupBox, "Label3", "M&in", 7, 45, EminY);
  EmaxY = MakeEdit(YGroupBox, "EmaxY", 130, 43, 50, 20);
  Label4 = MakeLabel(YGroupBox, "Label4", "M&ax", 100, 45, EmaxY);
  AutoGapYCheckBox = MakeCheck(YGroupBox, "AutoGapYCheckBox", "Auto gap", 5, 75, 87, 16);
  EgapY = MakeEdit(YGroupBox, "EgapY", 130, 73, 50, 20);
  Label8 = MakeLabel(YGroupBox, "Label8", "&Gap", 100, 75, EgapY);

  // "Axis": ratio and scales.
  Eratio = MakeEdit(TabSheet1, "Eratio", 225, 31, 50, 20);
  Label12 = MakeLabel(TabSheet1, "Label12", "XY ratio", 225, 10, nullptr);
  Edit5 = MakeEdit(TabSheet1, "Edit5", 225, 83, 50, 20);
  Label5 = MakeLabel(TabSheet1, "Label5", "Scale X", 225, 63, nullptr);
  Edit6 = MakeEdit(TabSheet1, "Edit6", 225, 199, 50, 20);
  Label6 = MakeLabel(TabSheet1, "Label6", "Scale Y", 225, 175, nullptr);
  // These two only display the scales from the chart's last Rescale; EditProperties never reads
  // them back.
  for (QLineEdit* e : {Edit5, Edit6}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);  // not in the tab order
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, vcl::ToQColor(vcl::clInactiveBorder));
    e->setPalette(pal);
  }
  Edit5->setEnabled(false);

  // "Margins".
  MarginsGroupBox2 = MakeGroup(TabSheet2, "MarginsGroupBox2", "Margins", 19, 10, 235, 80);
  Eleft = MakeEdit(MarginsGroupBox2, "Eleft", 55, 17, 50, 20);
  Label11 = MakeLabel(MarginsGroupBox2, "Label11", "&Left", 15, 20, Eleft);
  Eright = MakeEdit(MarginsGroupBox2, "Eright", 175, 17, 50, 20);
  Label10 = MakeLabel(MarginsGroupBox2, "Label10", "&Right", 125, 20, Eright);
  Etop = MakeEdit(MarginsGroupBox2, "Etop", 55, 47, 50, 20);
  Label15 = MakeLabel(MarginsGroupBox2, "Label15", "&Top", 15, 50, Etop);
  Ebottom = MakeEdit(MarginsGroupBox2, "Ebottom", 175, 47, 50, 20);
  Label9 = MakeLabel(MarginsGroupBox2, "Label9", "&Bottom", 125, 50, Ebottom);

  BorderGroupBox = MakeGroup(TabSheet2, "BorderGroupBox", "Borders", 19, 100, 235, 46);
  BorderCheckBox = MakeCheck(BorderGroupBox, "BorderCheckBox", "&Outerborder", 17, 15, 90, 16);
  InnerborderCheckbox = MakeCheck(BorderGroupBox, "InnerborderCheckbox", "&InnerBorder", 140, 15, 85, 16);

  OuterBevelGroup = MakeGroup(TabSheet2, "OuterBevelGroup", "O&uterbevel", 19, 159, 105, 75);
  OuterBevelButtons = MakeBevelItems(OuterBevelGroup);
  Innergroup = MakeGroup(TabSheet2, "Innergroup", "I&nnerbevel", 151, 159, 104, 75);
  InnerBevelButtons = MakeBevelItems(Innergroup);

  // "Titles".
  GroupBox3 = MakeGroup(TabSheet3, "GroupBox3", "&Header", 19, 15, 241, 51);
  ECaption = MakeEdit(GroupBox3, "ECaption", 40, 18, 191, 20);
  GroupBox4 = MakeGroup(TabSheet3, "GroupBox4", "&X axis", 19, 93, 241, 51);
  EBottomCaption = MakeEdit(GroupBox4, "EBottomCaption", 40, 18, 191, 20);
  GroupBox5 = MakeGroup(TabSheet3, "GroupBox5", "&Y axis", 19, 170, 241, 51);
  ELeftCaption = MakeEdit(GroupBox5, "ELeftCaption", 40, 18, 191, 20);

  PageControl1->setCurrentWidget(TabSheet1);

  // A change of a box's state, by the user or by the program, runs its handler.
  connect(AutoRangeXCheckBox, &QCheckBox::toggled, this, &TXYPropDlg::AutoRangeXCheckBoxClick);
  connect(AutoRangeYCheckBox, &QCheckBox::toggled, this, &TXYPropDlg::AutoRangeYCheckBoxClick);
  connect(AutoGapXCheckBox, &QCheckBox::toggled, this, &TXYPropDlg::AutoGapXCheckBoxClick);
  connect(AutoGapYCheckBox, &QCheckBox::toggled, this, &TXYPropDlg::AutoGapYCheckBoxClick);
}

// Gives -1 when no button of the group is checked.
int TXYPropDlg::OuterBevelIndex() const { return OuterBevelButtons->checkedId(); }
int TXYPropDlg::InnerBevelIndex() const { return InnerBevelButtons->checkedId(); }
void TXYPropDlg::SetOuterBevelIndex(int index) { SelectIndex(OuterBevelButtons, index); }
void TXYPropDlg::SetInnerBevelIndex(int index) { SelectIndex(InnerBevelButtons, index); }

// Brings the edits in line with all four boxes. The toggled signal comes only when a box changes,
// so a box that was filled with the state it already had has not run its handler.
void TXYPropDlg::FormShow() {
  AutoRangeXCheckBoxClick();
  AutoRangeYCheckBoxClick();
  AutoGapXCheckBoxClick();
  AutoGapYCheckBoxClick();
}

// The range edits are usable only while the range is fixed. Disabling them keeps their text, which
// EditProperties still reads on OK.
void TXYPropDlg::AutoRangeXCheckBoxClick() {
  const bool on = !AutoRangeXCheckBox->isChecked();
  EminX->setEnabled(on);
  EmaxX->setEnabled(on);
}

void TXYPropDlg::AutoRangeYCheckBoxClick() {
  const bool on = !AutoRangeYCheckBox->isChecked();
  EminY->setEnabled(on);
  EmaxY->setEnabled(on);
}

void TXYPropDlg::AutoGapXCheckBoxClick() { EgapX->setEnabled(!AutoGapXCheckBox->isChecked()); }

void TXYPropDlg::AutoGapYCheckBoxClick() { EgapY->setEnabled(!AutoGapYCheckBox->isChecked()); }

// done() hides the form and makes exec() return the given code, which EditProperties compares with
// mrOk.
void TXYPropDlg::OKBtnClick() { done(mrOk); }

void TXYPropDlg::CancelBtnClick() { done(mrCancel); }

// Qt calls this for Escape and for the close button of the window, so both end with the same code
// as Cancel.
void TXYPropDlg::reject() { done(mrCancel); }

// Runs after EditProperties has filled the form, so FormShow sees the final state of the boxes.
// The focus goes to OK, which lets Enter accept the settings at once.
void TXYPropDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
  OKBtn->setFocus(Qt::OtherFocusReason);
}

// ===================================================== the chart's operation

void TXYChart::EditProperties() {
  // The form is parented to the chart's top-level window but freed here, through finish, on every
  // path out of the try block.
  auto dlg = std::make_unique<TXYPropDlg>(window());
  // The form goes first because Rescale repaints the chart at once. Rescale also runs after
  // Cancel.
  auto finish = [&] {
    dlg.reset();
    Rescale();
  };
  try {
    // Fill the form from the chart: the stored settings, not the ranges in use.
    dlg->setWindowTitle(ToQt(caption_));
    dlg->EminX->setText(ToQt(RealText(min_[0])));
    dlg->EmaxX->setText(ToQt(RealText(max_[0])));
    dlg->EminY->setText(ToQt(RealText(min_[1])));
    dlg->EmaxY->setText(ToQt(RealText(max_[1])));
    dlg->Edit5->setText(ToQt(RealText(scale_x_)));
    dlg->Edit6->setText(ToQt(RealText(scale_y_)));
    dlg->EgapX->setText(ToQt(RealText(gap_[0])));
    dlg->EgapY->setText(ToQt(RealText(gap_[1])));
    dlg->Eratio->setText(ToQt(RealText(xy_ratio_)));
    // The combined enum is split into one flag per axis: arBoth checks both boxes, arX only the
    // first and arNone neither.
    dlg->AutoRangeXCheckBox->setChecked(auto_range_ == arX || auto_range_ == arBoth);
    dlg->AutoRangeYCheckBox->setChecked(auto_range_ == arY || auto_range_ == arBoth);
    dlg->AutoGapXCheckBox->setChecked(auto_gap_ == agX || auto_gap_ == agBoth);
    dlg->AutoGapYCheckBox->setChecked(auto_gap_ == agY || auto_gap_ == agBoth);
    dlg->Eleft->setText(ToQt(vcl::int_text(margin_[0])));
    dlg->Eright->setText(ToQt(vcl::int_text(margin_[1])));
    dlg->Etop->setText(ToQt(vcl::int_text(margin_[2])));
    dlg->Ebottom->setText(ToQt(vcl::int_text(margin_[3])));
    dlg->BorderCheckBox->setChecked(border_[0] == bsSingle);
    dlg->InnerborderCheckbox->setChecked(border_[1] == bsSingle);
    dlg->SetOuterBevelIndex(bevel_[0]);
    dlg->SetInnerBevelIndex(bevel_[1]);
    // The form opens on "Titles", overriding the "Axis" page chosen in its constructor.
    dlg->PageControl1->setCurrentWidget(dlg->TabSheet3);
    dlg->ECaption->setText(dlg->windowTitle());
    dlg->EBottomCaption->setText(ToQt(bottom_caption_));
    dlg->ELeftCaption->setText(ToQt(left_caption_));
    // Every edit shows the beginning of its text.
    for (QLineEdit* e : dlg->findChildren<QLineEdit*>()) e->setCursorPosition(0);

    if (dlg->exec() == mrOk) {
      // Written back in this order, each straight into its field; a text
      // that does not convert stops here, keeping what was written before.
      const char sep = RegionalSeparator();
      // The fields are written directly because SetMin, SetMax and SetGap would each rescale and
      // repaint; finish does that once for all. Every edit is parsed, disabled ones included, so a
      // bad text under a checked "Auto" box also raises the error. If the Y gap fails, for
      // example, the ranges and the X gap are already new, while the ratio and everything after it
      // keep their old values.
      min_[0] = TextToFloat(FromQt(dlg->EminX), sep);
      max_[0] = TextToFloat(FromQt(dlg->EmaxX), sep);
      min_[1] = TextToFloat(FromQt(dlg->EminY), sep);
      max_[1] = TextToFloat(FromQt(dlg->EmaxY), sep);
      gap_[0] = TextToFloat(FromQt(dlg->EgapX), sep);
      gap_[1] = TextToFloat(FromQt(dlg->EgapY), sep);
      xy_ratio_ = TextToFloat(FromQt(dlg->Eratio), sep);

      const bool rx = dlg->AutoRangeXCheckBox->isChecked(), ry = dlg->AutoRangeYCheckBox->isChecked();
      // Joins the two flags again: X checked and Y not gives arX, both give arBoth. The gap flags
      // below work the same way.
      auto_range_ = rx && ry ? arBoth : rx ? arX : ry ? arY : arNone;
      const bool gx = dlg->AutoGapXCheckBox->isChecked(), gy = dlg->AutoGapYCheckBox->isChecked();
      auto_gap_ = gx && gy ? agBoth : gx ? agX : gy ? agY : agNone;

      // The order of margin_ is left, right, top, bottom. TextToInt also takes hexadecimal here,
      // so "$10" means 16 pixels.
      margin_[0] = static_cast<std::uint16_t>(TextToInt(FromQt(dlg->Eleft)));
      margin_[1] = static_cast<std::uint16_t>(TextToInt(FromQt(dlg->Eright)));
      margin_[2] = static_cast<std::uint16_t>(TextToInt(FromQt(dlg->Etop)));
      margin_[3] = static_cast<std::uint16_t>(TextToInt(FromQt(dlg->Ebottom)));

      border_[0] = dlg->BorderCheckBox->isChecked() ? bsSingle : bsNone;
      border_[1] = dlg->InnerborderCheckbox->isChecked() ? bsSingle : bsNone;

      const int outer = dlg->OuterBevelIndex(), inner = dlg->InnerBevelIndex();
      // An index of -1, meaning no button checked, leaves the stored bevel as it was.
      if (outer >= 0 && outer <= 2) bevel_[0] = static_cast<TBevelStyle>(outer);
      if (inner >= 0 && inner <= 2) bevel_[1] = static_cast<TBevelStyle>(inner);

      // The header may go through its setter, which only asks for a repaint. The setters of the
      // two axis titles would rescale, so those fields are written directly.
      SetCaption(FromQt(dlg->ECaption));
      bottom_caption_ = FromQt(dlg->EBottomCaption);
      left_caption_ = FromQt(dlg->ELeftCaption);
    }
  } catch (...) {
    // A conversion error reaches the caller only after the form is gone and the chart shows
    // whatever was stored before the failure. The exception holds its own message text, so freeing
    // the edits doesn't affect it.
    finish();
    throw;
  }
  finish();
}
