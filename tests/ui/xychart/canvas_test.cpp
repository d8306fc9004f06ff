// The drawing layer: line semantics, pen modes and styles, clipping,
// rectangles, copies, colours and fonts.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/vcl/canvas/canvas.h"
#include "platform/vcl/canvas/graphics.h"
#include "tests/support/case_print.h"

namespace {

using vcl::TCanvas;
using vcl::TPoint;

// Draws with a canvas into small white images and then reads the pixels back, either at chosen
// positions or as a count of all that changed. A typical test binds the canvas to an image, sets
// pen or brush, draws, calls Release and only then looks at the image. The colour and font tests
// near the end need no image and compare values directly.
constexpr QRgb kWhite = 0xFFFFFFu;
constexpr QRgb kBlack = 0x000000u;

QImage Blank(int w = 20, int h = 20) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(0xFFFFFFFFu);
  return img;
}

// pixel() returns the alpha byte too. Masking it off lets the result compare with 24-bit
// constants: 0xFF123456 becomes 0x123456.
QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

// A total over the whole image catches ink at places that no single-pixel check looks at.
int CountNot(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += At(img, x, y) != c;
  return n;
}

// For these straight and diagonal lines the count is the longer of the two distances, because the
// end pixel is left out: (2,3) to (9,3) sets x 2 to 8, which is 7 pixels, and a line of no length
// sets none.
struct LineCase {
  const char* name;
  TPoint from, to;
  std::vector<TPoint> inked;  // must be set
  TPoint not_inked;           // the end pixel
  int count;                  // pixels set in all
};
void PrintTo(const LineCase& c, std::ostream* os) {
  auto at = [](const TPoint& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; };
  std::vector<std::string> inked;
  for (const TPoint& p : c.inked) inked.push_back(at(p));
  vorn::testing::CasePrint(os, c.name)("from", at(c.from))("to", at(c.to))("inked", inked)(
      "not_inked", at(c.not_inked))("count", c.count);
}


class LineSemantics : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSemantics, FirstPixelInLastPixelOut) {
  const LineCase& c = GetParam();
  QImage img = Blank();
  TCanvas canvas(&img);
  canvas.Pen().SetColor(vcl::clBlack);
  canvas.MoveTo(c.from.x, c.from.y);
  canvas.LineTo(c.to.x, c.to.y);
  canvas.Release();
  for (const TPoint& p : c.inked) EXPECT_EQ(At(img, p.x, p.y), kBlack) << p.x << "," << p.y;
  EXPECT_EQ(At(img, c.not_inked.x, c.not_inked.y), kWhite);
  EXPECT_EQ(CountNot(img, kWhite), c.count);
  // The pen still moves to the end pixel that was left white. A following LineTo starts by setting
  // it, which is how joined lines set each joint once.
  EXPECT_EQ(canvas.PenPos(), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, LineSemantics,
    ::testing::Values(LineCase{"right", {2, 3}, {9, 3}, {{2, 3}, {8, 3}}, {9, 3}, 7},
                      LineCase{"left", {9, 3}, {2, 3}, {{9, 3}, {3, 3}}, {2, 3}, 7},
                      LineCase{"down", {4, 1}, {4, 6}, {{4, 1}, {4, 5}}, {4, 6}, 5},
                      LineCase{"up", {4, 6}, {4, 1}, {{4, 6}, {4, 2}}, {4, 1}, 5},
                      LineCase{"diagonal", {1, 1}, {6, 6}, {{1, 1}, {5, 5}}, {6, 6}, 5},
                      LineCase{"zero_length", {5, 5}, {5, 5}, {}, {5, 5}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Canvas, PolylineOfOnePointDrawsNothingAndJointsAreSetOnce) {
  QImage img = Blank();
  TCanvas canvas(&img);
  const TPoint one[] = {{5, 5}};
  canvas.Polyline(one, 1);
  EXPECT_EQ(CountNot(img, kWhite), 0);

  // A closed ring in XOR mode: a pixel set twice would come back white.
  canvas.Pen().SetMode(vcl::pmXor);
  // White xor white is black, so a pixel touched once shows as black on the white image.
  canvas.Pen().SetColor(vcl::clWhite);
  const TPoint ring[] = {{2, 2}, {10, 2}, {10, 8}, {2, 8}, {2, 2}};
  canvas.Polyline(ring, 5);
  canvas.Release();
  // The sides run 8, 6, 8 and 6 pixels, each without its end, which the next side sets as its
  // start. The last side stops short of (2,2), already set by the first, so the ring has 28
  // pixels.
  EXPECT_EQ(CountNot(img, kWhite), 2 * 8 + 2 * 6);
  EXPECT_EQ(At(img, 2, 2), kBlack);
  EXPECT_EQ(At(img, 10, 8), kBlack);
}

TEST(Canvas, XorTwiceGivesThePictureBackAndNotXorInverts) {
  QImage img = Blank();
  img.setPixel(5, 5, 0xFF123456u);
  const QImage before = img.copy();
  TCanvas canvas(&img);
  canvas.Pen().SetMode(vcl::pmXor);
  canvas.Pen().SetColor(vcl::RGB(0x30, 0x20, 0x10));  // 0x102030 as RGB
  canvas.MoveTo(0, 5);
  canvas.LineTo(20, 5);
  canvas.Release();
  // Red sits in the low byte of the pen colour but in the high byte of a QRgb, so the pixel is
  // combined with 0x302010. Here 0x123456 turns into 0x221446, and white turns into 0xCFDFEF.
  EXPECT_EQ(At(img, 5, 5), 0x123456u ^ 0x302010u);
  EXPECT_EQ(At(img, 0, 5), 0xFFFFFFu ^ 0x302010u);
  // The first line left the pen at (20,5), so it must go back to the start for the second pass to
  // cover the same pixels.
  canvas.MoveTo(0, 5);
  canvas.LineTo(20, 5);
  canvas.Release();
  EXPECT_EQ(img, before);

  canvas.Pen().SetMode(vcl::pmNotXor);
  canvas.Pen().SetColor(vcl::clBlack);
  canvas.MoveTo(0, 7);
  canvas.LineTo(3, 7);
  canvas.Release();
  EXPECT_EQ(At(img, 1, 7), 0x000000u);  // not (white xor black) = black
}

TEST(Canvas, DottedPenLeavesGapsAndRunsOnAcrossSegments) {
  QImage img = Blank(40, 4);
  TCanvas canvas(&img);
  canvas.Pen().SetStyle(vcl::psDot);
  // With 3 on and 3 off, pixels 0 to 2 are inked, 3 to 5 are blank and 6 is inked again. A pattern
  // restarted at the joint would ink 4 to 6, so pixel 4 is the one that tells the two apart.
  const TPoint pts[] = {{0, 1}, {4, 1}, {30, 1}};
  canvas.Polyline(pts, 3);
  canvas.Release();
  int on = 0;
  for (int x = 0; x < 30; ++x) on += At(img, x, 1) == kBlack;
  EXPECT_GT(on, 0);
  EXPECT_LT(on, 30);
  EXPECT_EQ(At(img, 0, 1), kBlack);
  // The pattern does not restart at the joint (4, 1): 3 on, 3 off from 0.
  EXPECT_EQ(At(img, 4, 1), kWhite);
  EXPECT_EQ(At(img, 6, 1), kBlack);
}

TEST(Canvas, ClipRegionKeepsEverythingElse) {
  QImage img = Blank();
  TCanvas canvas(&img);
  // The region is the whole image less a hole. Right and bottom edges are outside a rectangle, so
  // the hole covers 5 to 14 and pixel 15 is filled again.
  canvas.SetClipRegion(vcl::TRegion::Difference({0, 0, 20, 20}, {5, 5, 15, 15}));
  canvas.Brush().SetColor(vcl::clBlack);
  canvas.FillRect({0, 0, 20, 20});
  canvas.Release();
  EXPECT_EQ(At(img, 4, 4), kBlack);
  EXPECT_EQ(At(img, 5, 5), kWhite);
  EXPECT_EQ(At(img, 14, 14), kWhite);
  EXPECT_EQ(At(img, 15, 15), kBlack);

  // The new clip replaces the region. Were it combined with the old one, nothing could be drawn at
  // (10,10), which lay in the hole and was still white.
  canvas.SetClipRect({5, 5, 15, 15});
  canvas.MoveTo(0, 10);
  canvas.LineTo(20, 10);
  canvas.RemoveClip();
  canvas.Release();
  EXPECT_EQ(At(img, 10, 10), kBlack);
  EXPECT_EQ(At(img, 15, 10), kBlack);  // was black from the fill
  canvas.SetDevice(&img);              // a new surface has no clip
  canvas.Brush().SetColor(vcl::clWhite);
  canvas.FillRect({0, 0, 20, 20});
  canvas.Release();
  // The picture was partly black before this white fill, so a count of zero means that the fill
  // reached the entire surface.
  EXPECT_EQ(CountNot(img, kWhite), 0);
}

TEST(Canvas, RectanglesExcludeRightAndBottomEdges) {
  QImage img = Blank();
  TCanvas canvas(&img);
  canvas.Brush().SetColor(vcl::clBlack);
  canvas.FillRect({2, 3, 6, 5});
  canvas.Release();
  // The width is 6 - 2 and the height 5 - 3, so the last filled pixel is (5,4).
  EXPECT_EQ(CountNot(img, kWhite), 4 * 2);
  EXPECT_EQ(At(img, 5, 4), kBlack);
  EXPECT_EQ(At(img, 6, 4), kWhite);

  img = Blank();
  // Assigning a new picture replaces the image's pixel data, so the canvas is bound to it again
  // before drawing.
  canvas.SetDevice(&img);
  canvas.FrameRect({2, 2, 12, 8});
  canvas.Release();
  // The frame is 10 wide and 6 high. The two rows take the corners, which leaves 4 pixels for each
  // side column.
  EXPECT_EQ(CountNot(img, kWhite), 2 * 10 + 2 * 4);
  EXPECT_EQ(At(img, 11, 7), kBlack);
  EXPECT_EQ(At(img, 12, 7), kWhite);

  // The outline of Rectangle with a clear brush, corners given backwards.
  img = Blank();
  canvas.SetDevice(&img);
  canvas.Brush().SetStyle(vcl::bsClear);
  canvas.Pen().SetMode(vcl::pmXor);
  canvas.Pen().SetColor(vcl::clWhite);
  // XOR with white would turn a corner drawn twice white again, so the count also proves that the
  // outline meets itself without overlap. The clear brush keeps the inside, such as (6,5),
  // untouched.
  canvas.Rectangle(12, 8, 2, 2);
  canvas.Release();
  EXPECT_EQ(CountNot(img, kWhite), 2 * 10 + 2 * 4);
  EXPECT_EQ(At(img, 2, 2), kBlack);
  EXPECT_EQ(At(img, 11, 7), kBlack);
  EXPECT_EQ(At(img, 6, 5), kWhite);
}

TEST(Canvas, CopyRectCopiesPixelForPixel) {
  QImage src = Blank(8, 8);
  src.setPixel(0, 0, 0xFF010203u);
  src.setPixel(7, 7, 0xFF0A0B0Cu);
  QImage dst = Blank(10, 10);
  TCanvas canvas(&dst);
  // Both rectangles are 8 by 8, so nothing is scaled: source corners (0,0) and (7,7) land on (1,1)
  // and (8,8).
  canvas.CopyRect({1, 1, 9, 9}, src, {0, 0, 8, 8});
  EXPECT_EQ(At(dst, 1, 1), 0x010203u);
  EXPECT_EQ(At(dst, 8, 8), 0x0A0B0Cu);
  EXPECT_EQ(At(dst, 0, 0), kWhite);
}

TEST(Graphics, ColoursAreBlueGreenRedAndSystemColoursResolve) {
  EXPECT_EQ(vcl::RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(vcl::ToQColor(vcl::clRed), QColor(255, 0, 0));
  // Red and green 255 with blue 128 pack to 0x80FFFF, which is 8454143.
  EXPECT_EQ(vcl::ColorToRGB(vcl::RGB(255, 255, 128)), 8454143u);
  EXPECT_TRUE(vcl::IsSystemColor(vcl::clBtnFace));
  EXPECT_FALSE(vcl::IsSystemColor(vcl::ColorToRGB(vcl::clBtnFace)));
  EXPECT_NE(vcl::ColorToRGB(vcl::clBtnShadow), vcl::ColorToRGB(vcl::clBtnHighlight));
}

TEST(Graphics, FontSizeAndHeightAgreeAt96PixelsPerInch) {
  vcl::TFont f;
  EXPECT_EQ(f.Size(), 8);
  // Height is the negated size times 96/72, rounded: 8 gives 10.67 and so -11, 12 gives -16.
  // Backwards, 13 pixels are 9.75 points and so size 10.
  EXPECT_EQ(f.Height(), -11);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);
  f.SetHeight(-13);
  EXPECT_EQ(f.Size(), 10);
  int changes = 0;
  f.OnChange = [&] { ++changes; };
  f.SetColor(vcl::clRed);
  f.SetColor(vcl::clRed);
  // Only the first call alters the colour; setting the same value again must not notify.
  EXPECT_EQ(changes, 1);

  vcl::TPen pen;
  int pen_changes = 0;
  pen.OnChange = [&] { ++pen_changes; };
  pen.SetStyle(vcl::psDash);
  pen.SetWidth(1);  // unchanged
  EXPECT_EQ(pen_changes, 1);
}

TEST(Canvas, TurnedTextRunsUpwardsFromItsStartingPoint) {
  QImage img = Blank(60, 120);
  TCanvas canvas(&img);
  canvas.Font().SetColor(vcl::clBlack);
  canvas.Font().SetOrientation(900);
  canvas.Brush().SetStyle(vcl::bsClear);
  const std::string text = "Latitude";
  // Both measures are taken along the text, not along the image, so after the quarter turn w
  // counts upwards from y 100 and h to the right from x 20.
  const int w = canvas.TextWidth(text);
  const int h = canvas.TextHeight(text);
  canvas.TextOut(20, 100, text);
  canvas.Release();
  // Where ink fell: within the cell x 20 .. 20 + h, y 100 - w .. 100.
  int minx = 1000, maxx = -1, miny = 1000, maxy = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (At(img, x, y) != kWhite) {
        // The start values lie outside the image, so the first inked pixel replaces all four. With
        // no ink maxx stays -1, and the ASSERT below ends the test before the limits are compared.
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
      }
  ASSERT_GE(maxx, 0);
  EXPECT_GE(minx, 20);
  EXPECT_LE(maxx, 20 + h);
  EXPECT_GE(miny, 100 - w - 1);
  EXPECT_LE(maxy, 100);
  EXPECT_GT(maxy - miny, maxx - minx);  // taller than wide
}

}  // namespace
