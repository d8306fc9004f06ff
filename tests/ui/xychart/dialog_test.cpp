// The settings dialog: the form, filling from the chart, writing back on OK
// in order, the conversion error at the failing field, Cancel, and the
// regional decimal separator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "text/errors.h"
#include "text/number_text.h"
#include "platform/vcl/widgets/controls.h"
#include "xy_test_support.h"
#include "xychart/xy_chart.h"
#include "xychart/xy_prop_dlg.h"
#include "tests/support/exact_eq.h"

namespace {

using xytest::DialogScope;
using xytest::MakeChart;

// Runs EditProperties and acts on the dialog once it is on screen; the
// action closes it.
void WithDialog(TXYChart& chart, const std::function<void(TXYPropDlg&)>& act) {
  // EditProperties does not return until the dialog closes, so the action cannot simply follow the
  // call. A timer fires inside the dialog's own event loop, finds the active modal window there
  // and runs the action on it.
  bool acted = false;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<TXYPropDlg*>(QApplication::activeModalWidget());
    // A tick can come before the dialog is visible; it then does nothing and the next one, 5 ms
    // later, tries again.
    if (dlg == nullptr || acted || !dlg->isVisible()) return;
    // Marked and stopped before the action runs, because the action may process events itself and
    // a further tick must not start it a second time.
    acted = true;
    timer.stop();
    act(*dlg);
  });
  timer.start();
  chart.EditProperties();
  // Catches a call that returned without showing the dialog. An exception from EditProperties
  // skips this line, and unwinding destroys the local timer.
  EXPECT_TRUE(acted);
}

// Shows the chart and lets its first paint happen.
void Show(TXYChart& chart) {
  chart.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&chart));
  // Delivers paint events still waiting, so that a PaintCount read after Show is a steady base for
  // later comparisons.
  QCoreApplication::processEvents();
}

void SetText(QLineEdit* e, const char* text) { e->setText(QString::fromLatin1(text)); }
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// The chart of the station's XY page.
std::unique_ptr<TXYChart> StationChart() {
  // The 80 and 45 come back in the tests as left and bottom margin. What is not set here, such as
  // auto range on both axes and the two bevels, keeps its starting value, and the tests rely on
  // those values too.
  auto chart = MakeChart(600, 400, 80, 25, 45, 45);
  chart->SetCaption("Position GPS");
  chart->SetLeftCaption("Latitude");
  chart->SetBottomCaption("Longitude");
  chart->SetMaxX(100);
  chart->SetMaxY(90);
  chart->SetBorderStyle(bsSingle);
  chart->SetGrid(gtBoth);
  chart->SetGridStyle(vcl::psDash);
  return chart;
}

TEST(PropDialog, TheFormHasItsControlsInPlace) {
  TXYPropDlg dlg;
  EXPECT_EQ(dlg.size(), QSize(294, 323));
  EXPECT_EQ(dlg.windowTitle(), QString::fromLatin1("Chart settings"));
  EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
  struct Place {
    QWidget* w;
    QRect where;
  } places[] = {
      {dlg.ButtonPanel, {0, 278, 294, 45}},    {dlg.OKBtn, {124, 9, 77, 27}},
      {dlg.CancelBtn, {211, 9, 77, 27}},        {dlg.PageControl1, {0, 0, 294, 278}},
      {dlg.XGroupBox, {19, 10, 197, 105}},      {dlg.AutoRangeXCheckBox, {5, 15, 87, 16}},
      {dlg.EminX, {42, 43, 50, 20}},            {dlg.EmaxX, {130, 43, 50, 20}},
      {dlg.EgapX, {130, 73, 50, 20}},           {dlg.YGroupBox, {19, 127, 197, 106}},
      {dlg.EminY, {45, 43, 50, 20}},            {dlg.Eratio, {225, 31, 50, 20}},
      {dlg.Edit5, {225, 83, 50, 20}},           {dlg.Edit6, {225, 199, 50, 20}},
      {dlg.MarginsGroupBox2, {19, 10, 235, 80}}, {dlg.Ebottom, {175, 47, 50, 20}},
      {dlg.BorderCheckBox, {17, 15, 90, 16}},   {dlg.InnerborderCheckbox, {140, 15, 85, 16}},
      {dlg.OuterBevelGroup, {19, 159, 105, 75}}, {dlg.Innergroup, {151, 159, 104, 75}},
      {dlg.GroupBox5, {19, 170, 241, 51}},      {dlg.ELeftCaption, {40, 18, 191, 20}},
  };
  // geometry() is relative to the parent widget, so the places of controls inside a group box are
  // measured from that box and not from the dialog.
  for (const Place& p : places) EXPECT_EQ(p.w->geometry(), p.where) << p.w->objectName().toStdString();
  EXPECT_EQ(dlg.EminX->parentWidget(), dlg.XGroupBox);
  EXPECT_EQ(dlg.Eratio->parentWidget(), dlg.TabSheet1);
  EXPECT_EQ(dlg.PageControl1->tabText(1), QString::fromLatin1("Margins"));
  EXPECT_EQ(dlg.Label1->buddy(), dlg.EminX);
  EXPECT_EQ(dlg.AutoRangeXCheckBox->layoutDirection(), Qt::RightToLeft);  // caption left of the box
  // The two scale fields refuse input in different ways: Edit5 is disabled, while Edit6 stays
  // enabled but is read-only and cannot take the focus.
  EXPECT_FALSE(dlg.Edit5->isEnabled());
  EXPECT_TRUE(dlg.Edit6->isEnabled());
  EXPECT_TRUE(dlg.Edit6->isReadOnly());
  EXPECT_EQ(dlg.Edit6->focusPolicy(), Qt::NoFocus);
}

TEST(PropDialog, OpensFilledFromTheChartOnTheTitlesPage) {
  DialogScope<vcl::ScriptedDialogs> dialogs;
  auto chart = StationChart();
  WithDialog(*chart, [&](TXYPropDlg& dlg) {
    EXPECT_EQ(dlg.windowTitle(), QString::fromLatin1("Position GPS"));
    EXPECT_EQ(Text(dlg.ECaption), "Position GPS");
    EXPECT_EQ(Text(dlg.EBottomCaption), "Longitude");
    EXPECT_EQ(Text(dlg.ELeftCaption), "Latitude");
    EXPECT_EQ(dlg.PageControl1->currentWidget(), dlg.TabSheet3);
    EXPECT_EQ(Text(dlg.EminX), "0");
    EXPECT_EQ(Text(dlg.EmaxX), "100");
    EXPECT_EQ(Text(dlg.EmaxY), "90");
    EXPECT_EQ(Text(dlg.EgapY), "10");
    EXPECT_EQ(Text(dlg.Eratio), "0");
    // The scales are computed by the chart, so the expected texts are made from its current values
    // instead of being written out.
    EXPECT_EQ(Text(dlg.Edit5), vcl::general_text(chart->ScaleX()));
    EXPECT_EQ(Text(dlg.Edit6), vcl::general_text(chart->ScaleY()));
    EXPECT_EQ(Text(dlg.Eleft), "80");
    EXPECT_EQ(Text(dlg.Ebottom), "45");
    EXPECT_TRUE(dlg.BorderCheckBox->isChecked());
    EXPECT_FALSE(dlg.InnerborderCheckbox->isChecked());
    EXPECT_EQ(dlg.OuterBevelIndex(), bvRaised);
    EXPECT_EQ(dlg.InnerBevelIndex(), bvLowered);
    // Without an active window there may be no focus widget at all, and that is accepted as well.
    EXPECT_TRUE(dlg.OKBtn->hasFocus() || QApplication::focusWidget() == nullptr);

    // Auto range on both axes: the four range edits are disabled.
    EXPECT_TRUE(dlg.AutoRangeXCheckBox->isChecked());
    for (QLineEdit* e : {dlg.EminX, dlg.EmaxX, dlg.EminY, dlg.EmaxY, dlg.EgapX, dlg.EgapY})
      EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    // Clearing one box must free only its own axis: both X range fields open up while EminY stays
    // disabled.
    dlg.AutoRangeXCheckBox->click();
    EXPECT_TRUE(dlg.EminX->isEnabled());
    EXPECT_TRUE(dlg.EmaxX->isEnabled());
    EXPECT_FALSE(dlg.EminY->isEnabled());
    // setChecked emits toggled but not clicked, so this passes only if the fields follow the state
    // of the box and not the user's click.
    dlg.AutoGapYCheckBox->setChecked(false);  // from the program, as a click
    EXPECT_TRUE(dlg.EgapY->isEnabled());
    EXPECT_FALSE(dlg.EgapX->isEnabled());
    dlg.CancelBtn->click();
  });
  // The X box was cleared in the dialog, yet the chart still has both axes on auto range, since
  // Cancel writes nothing.
  EXPECT_EQ(chart->AutoRange(), arBoth);
}

// Every setting the dialog edits, to compare before and after.
struct Settings {
  double min_x, max_x, min_y, max_y, gap_x, gap_y, ratio;
  TAutoRange auto_range;
  TAutoGap auto_gap;
  int margins[4];
  TBorderStyle border, inner_border;
  TBevelStyle outer, inner;
  std::string caption, bottom, left;

  // The values fill the members by position, so their order must match the declarations above. A
  // new setting has to be added to the members, here and in operator==, or a change to it goes
  // unnoticed.
  static Settings Of(const TXYChart& c) {
    return {c.MinX(), c.MaxX(), c.MinY(), c.MaxY(), c.GapX(), c.GapY(), c.XYRatio(), c.AutoRange(),
            c.AutoGap(), {c.LeftMargin(), c.RightMargin(), c.TopMargin(), c.BottomMargin()},
            c.BorderStyle(), c.InnerBorderStyle(), c.BevelOuter(), c.BevelInner(), c.Caption(),
            c.BottomCaption(), c.LeftCaption()};
  }
  bool operator==(const Settings& o) const {
    // Reals are compared exactly on purpose: a value that passes through its text field unchanged
    // must come back bit for bit.
    return min_x == o.min_x && max_x == o.max_x && min_y == o.min_y && max_y == o.max_y &&
           gap_x == o.gap_x && gap_y == o.gap_y && ratio == o.ratio && auto_range == o.auto_range &&
           auto_gap == o.auto_gap && std::equal(margins, margins + 4, o.margins) && border == o.border &&
           inner_border == o.inner_border && outer == o.outer && inner == o.inner && caption == o.caption &&
           bottom == o.bottom && left == o.left;
  }
};

// Gives the settings uneven values, among them a negative, a fraction and a very small number, and
// puts auto range on X but auto gap on Y. A lost or swapped field then shows up in the comparison.
// The reals need few enough digits to survive being turned into text and back.
std::unique_ptr<TXYChart> OddChart() {
  auto chart = StationChart();
  chart->SetMinX(-2.25);
  chart->SetMaxX(123.456);
  chart->SetMinY(1e-7);
  chart->SetGapX(2.5);
  chart->SetGapY(7);
  chart->SetXYRatio(1.5);
  chart->SetAutoRange(arX);
  chart->SetAutoGap(agY);
  chart->SetRightMargin(20);
  chart->SetTopMargin(30);
  chart->SetInnerBorderStyle(bsSingle);
  chart->SetBevelOuter(bvNone);
  chart->SetBevelInner(bvRaised);
  return chart;
}

TEST(PropDialog, OkWithoutChangesWritesTheSameValuesBack) {
  DialogScope<vcl::ScriptedDialogs> dialogs;
  auto chart = OddChart();
  const Settings before = Settings::Of(*chart);
  WithDialog(*chart, [](TXYPropDlg& dlg) { dlg.OKBtn->click(); });
  EXPECT_TRUE(Settings::Of(*chart) == before);

  // A real that needs more than 15 digits comes back rounded to 15.
  chart->SetMinX(0.1 + 0.2);  // 0.30000000000000004
  WithDialog(*chart, [](TXYPropDlg& dlg) { dlg.OKBtn->click(); });
  // OK converts every real field it writes from its text, edited or not. The field showed 0.3, so
  // that is what the chart receives, and the excess digits of the sum are gone.
  EXPECT_EXACT_EQ(chart->MinX(), 0.3);
}

TEST(PropDialog, OkWritesEveryEditedSettingAndRescales) {
  DialogScope<vcl::ScriptedDialogs> dialogs;
  auto chart = StationChart();
  Show(*chart);
  // Taken after Show, so the first paint is not mistaken for the one that OK causes.
  const long paints = chart->PaintCount();
  WithDialog(*chart, [](TXYPropDlg& dlg) {
    dlg.AutoRangeXCheckBox->setChecked(false);
    dlg.AutoGapXCheckBox->setChecked(false);
    SetText(dlg.EminX, "1.5");
    // Blanks around a real are skipped and an exponent is accepted, so this is read as 25.
    SetText(dlg.EmaxX, "  2.5E1 ");
    SetText(dlg.EgapX, "5");
    SetText(dlg.Eleft, "-1");
    // Margins keep the low 16 bits of the number: 70000 - 65536 leaves 4464.
    SetText(dlg.Eright, "70000");
    // A leading dollar sign marks a hexadecimal integer, so this is 32.
    SetText(dlg.Etop, "$20");
    dlg.BorderCheckBox->setChecked(false);
    dlg.SetOuterBevelIndex(bvLowered);
    dlg.SetInnerBevelIndex(-1);  // no item selected: BevelInner stays
    SetText(dlg.ECaption, "Trace");
    SetText(dlg.EBottomCaption, "Lon");
    SetText(dlg.ELeftCaption, "Lat");
    dlg.OKBtn->click();
  });
  // Only the X boxes were cleared, which takes both settings from both axes down to Y alone.
  EXPECT_EQ(chart->AutoRange(), arY);
  EXPECT_EQ(chart->AutoGap(), agY);
  EXPECT_EXACT_EQ(chart->MinX(), 1.5);
  EXPECT_EXACT_EQ(chart->MaxX(), 25);
  EXPECT_EXACT_EQ(chart->GapX(), 5);
  EXPECT_EQ(chart->LeftMargin(), 65535);  // the low 16 bits of -1
  EXPECT_EQ(chart->RightMargin(), 70000 & 0xFFFF);
  EXPECT_EQ(chart->TopMargin(), 32);
  EXPECT_EQ(chart->BorderStyle(), bsNone);
  EXPECT_EQ(chart->BevelOuter(), bvLowered);
  // This is the bevel the chart started with, left alone because no item was selected.
  EXPECT_EQ(chart->BevelInner(), bvLowered);
  EXPECT_EQ(chart->Caption(), "Trace");
  EXPECT_EQ(chart->BottomCaption(), "Lon");
  EXPECT_EQ(chart->LeftCaption(), "Lat");
  // Rescaled with the new settings: X from the fixed range.
  EXPECT_EXACT_EQ(chart->CurMinX(), 1.5);
  EXPECT_GT(chart->PaintCount(), paints);
}

TEST(PropDialog, AutoSettingsFromTheFourBoxes) {
  DialogScope<vcl::ScriptedDialogs> dialogs;
  // The two mixed rows set range and gap on opposite axes, so mixing up X with Y, or range with
  // gap, gives a wrong result in at least one of them.
  struct Case {
    bool range_x, range_y, gap_x, gap_y;
    TAutoRange range;
    TAutoGap gap;
  } cases[] = {{true, true, true, true, arBoth, agBoth},
               {false, true, true, false, arY, agX},
               {true, false, false, true, arX, agY},
               {false, false, false, false, arNone, agNone}};
  for (const Case& c : cases) {
    // A fresh chart for each row keeps the settings written by one row out of the next.
    auto chart = StationChart();
    WithDialog(*chart, [&](TXYPropDlg& dlg) {
      dlg.AutoRangeXCheckBox->setChecked(c.range_x);
      dlg.AutoRangeYCheckBox->setChecked(c.range_y);
      dlg.AutoGapXCheckBox->setChecked(c.gap_x);
      dlg.AutoGapYCheckBox->setChecked(c.gap_y);
      dlg.OKBtn->click();
    });
    EXPECT_EQ(chart->AutoRange(), c.range);
    EXPECT_EQ(chart->AutoGap(), c.gap);
  }
}

TEST(PropDialog, AFieldThatDoesNotConvertStopsTheWritingThere) {
  DialogScope<vcl::ScriptedDialogs> dialogs;
  // The uneven start values differ from everything typed below, so it is visible for each field
  // whether it was written.
  auto chart = OddChart();
  const Settings before = Settings::Of(*chart);
  Show(*chart);
  const long paints = chart->PaintCount();
  // As the window's menu handler runs it: the error ends the handler and is shown.
  vcl::guarded([&] {
    // The conversion error leaves EditProperties and passes through WithDialog. guarded ends it
    // there and shows it as a message, so the test can go on to inspect the chart.
    WithDialog(*chart, [](TXYPropDlg& dlg) {
      SetText(dlg.EminX, "1");
      SetText(dlg.EmaxX, "2");
      SetText(dlg.EminY, "3");
      SetText(dlg.EmaxY, "4");
      SetText(dlg.EgapX, "0.5");
      // The five fields before this one are converted and stored in turn. This text fails, so the
      // ratio, the auto range box, the margin and the caption never reach the chart, although
      // their contents are valid.
      SetText(dlg.EgapY, "abc");
      SetText(dlg.Eratio, "3");
      dlg.AutoRangeYCheckBox->setChecked(true);
      SetText(dlg.Eleft, "5");
      SetText(dlg.ECaption, "changed");
      dlg.OKBtn->click();
    });
  });
  // The scripted dialogs record the message instead of waiting for someone to close it; exactly
  // one shows that the writing stopped at the first error.
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_NE(dialogs->messages[0].text.find("'abc' is not a valid floating point value"), std::string::npos);
  // Written before the failing field.
  EXPECT_EXACT_EQ(chart->MinX(), 1);
  EXPECT_EXACT_EQ(chart->MaxX(), 2);
  EXPECT_EXACT_EQ(chart->MinY(), 3);
  EXPECT_EXACT_EQ(chart->MaxY(), 4);
  EXPECT_EXACT_EQ(chart->GapX(), 0.5);
  // The field and everything after it kept.
  Settings after = Settings::Of(*chart);
  // Puts the old values over the five fields that were written, so that a single comparison covers
  // all the others, including the gap that failed.
  after.min_x = before.min_x;
  after.max_x = before.max_x;
  after.min_y = before.min_y;
  after.max_y = before.max_y;
  after.gap_x = before.gap_x;
  EXPECT_TRUE(after == before);
  // The dialog is gone and the chart was rescaled with the partial settings.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_GT(chart->PaintCount(), paints);
  // The chart has auto range on X only, and the ticked Y box came too late to be stored. Y
  // therefore still uses its fixed range, whose upper end is the 4 just written.
  EXPECT_EXACT_EQ(chart->CurMaxY(), 4);

  // The error itself, for a caller without a handler boundary.
  EXPECT_THROW(WithDialog(*chart, [](TXYPropDlg& dlg) {
                 // An empty text is no integer. With no guarded around the call, the exception
                 // arrives at the caller itself.
                 SetText(dlg.Etop, "");
                 dlg.OKBtn->click();
               }),
               vcl::EConvertError);
}

TEST(PropDialog, CancelKeepsEverySettingAndRepaints) {
  DialogScope<vcl::ScriptedDialogs> dialogs;
  auto chart = OddChart();
  Show(*chart);
  const Settings before = Settings::Of(*chart);
  const long paints = chart->PaintCount();
  WithDialog(*chart, [](TXYPropDlg& dlg) {
    SetText(dlg.EminX, "55");
    SetText(dlg.ECaption, "other");
    dlg.CancelBtn->click();
  });
  EXPECT_TRUE(Settings::Of(*chart) == before);
  // Cancel repaints exactly once, although no setting has changed.
  EXPECT_EQ(chart->PaintCount(), paints + 1);
  // Closing the window is a Cancel too.
  WithDialog(*chart, [](TXYPropDlg& dlg) {
    SetText(dlg.EminX, "55");
    dlg.close();
  });
  EXPECT_TRUE(Settings::Of(*chart) == before);
}

TEST(PropDialog, RealsFollowTheRegionalDecimalSeparator) {
  DialogScope<vcl::ScriptedDialogs> dialogs;
  // Set before the dialog opens, because the separator matters twice: when the fields are filled
  // and when OK reads them.
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  auto chart = StationChart();
  chart->SetMaxX(12.5);
  std::string shown;
  WithDialog(*chart, [&](TXYPropDlg& dlg) {
    // Copied out while the dialog is open and compared after it has closed.
    shown = Text(dlg.EmaxX);
    SetText(dlg.EgapX, "2,25");
    dlg.OKBtn->click();
  });
  EXPECT_EQ(shown, "12,5");
  EXPECT_EXACT_EQ(chart->GapX(), 2.25);
  // A point is the wrong separator here.
  EXPECT_THROW(WithDialog(*chart, [](TXYPropDlg& dlg) {
                 // With a comma as separator the point is not skipped or taken as grouping; the
                 // conversion fails.
                 SetText(dlg.EgapX, "2.25");
                 dlg.OKBtn->click();
               }),
               vcl::EConvertError);
  // The expected exception is caught inside EXPECT_THROW, so the test still gets here and later
  // tests find the C locale again.
  QLocale::setDefault(QLocale::c());
}

TEST(Conversions, RealTexts) {
  struct Case {
    const char* text;
    char sep;
    bool ok;
    double value;
  } cases[] = {{"12.5", '.', true, 12.5},   {"-0.25", '.', true, -0.25}, {" 7 ", '.', true, 7},
               {"1E-7", '.', true, 1e-7},   {"+3e2", '.', true, 300},    {".5", '.', true, 0.5},
               {"5.", '.', true, 5},        {"12,5", ',', true, 12.5},   {"12.5", ',', false, 0},
               {"", '.', false, 0},         {"abc", '.', false, 0},      {"1e", '.', false, 0},
               {"1.2.3", '.', false, 0},    {"1 000", '.', false, 0},    {"-", '.', false, 0},
               {"1e999", '.', false, 0}};
  // Blanks around the number are allowed but not within it, and a digit may be missing on one side
  // of the separator. A bare sign, an exponent without digits and a value beyond the range of
  // double, such as 1e999, are errors. The value in a failing row is not used.
  for (const Case& c : cases) {
    if (c.ok) {
      EXPECT_EXACT_EQ(TextToFloat(c.text, c.sep), c.value) << c.text;
    } else {
      EXPECT_THROW(TextToFloat(c.text, c.sep), vcl::EConvertError) << c.text;
    }
  }
}

TEST(Conversions, IntegerTexts) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"80", true, 80},           {"-1", true, -1},         {"  45", true, 45},
               {"$1F", true, 31},          {"$FFFFFFFF", true, -1},  {"2147483647", true, 2147483647},
               {"-2147483648", true, -2147483647 - 1},               {"2147483648", false, 0},
               {"45 ", false, 0},          {"", false, 0},           {"4.5", false, 0},
               {"x", false, 0}};
  // Blanks may lead but not follow, which is stricter than for reals. Hexadecimal covers all 32
  // bits, so $FFFFFFFF is -1, while the decimal 2147483648, one above the largest int, is refused.
  // The smallest int is written as a difference because its digits alone do not fit an int.
  for (const Case& c : cases) {
    if (c.ok) {
      EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
    } else {
      EXPECT_THROW(TextToInt(c.text), vcl::EConvertError) << c.text;
    }
  }
  try {
    TextToInt("x1");
  } catch (const vcl::EConvertError& e) {
    // The message quotes the whole text and not just the character that failed.
    EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
  }
}

}  // namespace
