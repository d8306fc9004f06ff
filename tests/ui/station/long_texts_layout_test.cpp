// Texts from the names file and from the radio have no length limit: however
// long they are, the window keeps fitting a laptop screen, so that the pages,
// the buttons "Rejoue" and "Port serie" and the other labels stay in reach.
#include <QCoreApplication>
#include <QLabel>

#include "downlink_lines.h"
#include "platform/vcl/widgets/repaint.h"
#include "station_fixture.h"

namespace vorn::testing {
namespace {

using LongTextsLayoutTest = StationTest;

// On a 1366 x 740 window, with `page` in front: the window keeps its size and
// the pages, the left column and the two buttons lie inside it.
void expect_fits(TForm1& f, vcl::TTabSheet* page, const char* why) {
  f.resize(1366, 740);
  f.show();
  f.PageControl1->SetActivePage(page);
  vcl::flush_all();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_LE(f.width(), 1366) << why;
  EXPECT_LE(f.height(), 740) << why;
  const QRect window(0, 0, 1366, 740);
  for (QWidget* w : {f.Button_start->widget(), f.Button_ouverture_port_serie->widget(), f.PageControl1->widget(),
                     f.GroupBox_mesures->widget()}) {
    const QRect r(w->mapTo(&f, QPoint(0, 0)), w->size());
    EXPECT_TRUE(window.contains(r)) << why << ": " << w->objectName().toStdString() << " at " << r.x() << ","
                                    << r.y() << " " << r.width() << "x" << r.height();
  }
  EXPECT_LE(f.GroupBox_mesures->widget()->width(), 300) << why << ": the left column keeps its width";
}

TEST_F(LongTextsLayoutTest, LongNamesDoNotWidenTheWindow) {
  std::string lf_lines;
  for (int i = 0; i < 64; ++i) lf_lines += "ligne " + std::to_string(i) + "\n";
  std::string file = std::string(10000, 'N') + "\r\nf\r\n0\r\n0\r\n" + lf_lines + "\r\nf\r\n0\r\n0\r\n";
  write_file("Equation.txt", file);
  TForm1& f = form();
  ASSERT_EQ(f.etat.nom_mesure[0].size(), 10000u);
  expect_fits(f, f.TabSheet17, "names at start-up");
  receive(telemetry_frame({"FFF", "FFF", "FFF", "FFF", "FFF", "FFF", "FFF", "FFF"}) + "\r");
  expect_fits(f, f.TabSheet17, "names with values");
  expect_fits(f, f.pages[0], "a long chart title");
  // The long name is still what the label holds; the screen shows what fits.
  EXPECT_EQ(f.Label_mesure_resume[0]->label()->text().size(), 10000 + 2 + 6);
  EXPECT_TRUE(f.Label_mesure_resume[1]->label()->text().startsWith(QStringLiteral("ligne 0\n")));
}

TEST_F(LongTextsLayoutTest, LongFieldsFromTheRadioDoNotWidenTheWindow) {
  TForm1& f = form();
  Gga g;
  g.hdop = std::string(3000, '9');
  g.alt = std::string(3000, '7') + "A.5";  // shown, then the conversion fails
  receive(g.sentence() + "\r");
  EXPECT_EQ(f.Label_HDOP->Caption().size(), 6u + 3000u);
  expect_fits(f, f.TabSheet24, "HDOP and altitude texts");
  receive("{{A1 000  000  000  000  000  000  000  000 " + std::string(5000, 'S') + "\r");
  expect_fits(f, f.TabSheet17, "a long line in the memo");
}

}  // namespace
}  // namespace vorn::testing
