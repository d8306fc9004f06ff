#pragma once
// Helpers shared by the chart tests.
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/canvas/graphics.h"
#include "tests/support/scripted_dialogs.h"
#include "xychart/xy_chart.h"

namespace xytest {

// The plain RGB of a colour as it appears in a picture.
inline QRgb Rgb(vcl::TColor c) { return vcl::ToQColor(c).rgb() & 0xFFFFFFu; }

// The pixel of a picture without its alpha byte.
inline QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

// The picture of a widget as the user would see it.
inline QImage Picture(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A chart of the given client size with margins (left, right, top, bottom).
inline std::unique_ptr<TXYChart> MakeChart(int width, int height, int left = 75, int right = 25, int top = 45,
                                           int bottom = 45) {
  auto c = std::make_unique<TXYChart>();
  c->resize(width, height);
  c->SetLeftMargin(static_cast<std::uint16_t>(left));
  c->SetRightMargin(static_cast<std::uint16_t>(right));
  c->SetTopMargin(static_cast<std::uint16_t>(top));
  c->SetBottomMargin(static_cast<std::uint16_t>(bottom));
  c->Rescale();
  return c;
}

// A prompt answerer that records the caption, prompt and text of each prompt.
class RecordingDialogs : public vcl::ScriptedDialogs {
 public:
  struct Prompt {
    std::string caption, prompt, value;
  };
  std::vector<Prompt> prompts;
  bool input_query(QWidget* parent, const std::string& caption, const std::string& prompt,
                   std::string& value) override {
    prompts.push_back({caption, prompt, value});
    return ScriptedDialogs::input_query(parent, caption, prompt, value);
  }
};

// Installs an answerer for the life of the object.
template <class Answerer>
class DialogScope {
 public:
  DialogScope() {
    auto a = std::make_unique<Answerer>();
    answerer_ = a.get();
    previous_ = vcl::set_dialogs(std::move(a));
  }
  ~DialogScope() { vcl::set_dialogs(std::move(previous_)); }
  Answerer& operator*() { return *answerer_; }
  Answerer* operator->() { return answerer_; }

 private:
  Answerer* answerer_;
  std::unique_ptr<vcl::DialogAnswerer> previous_;
};

}  // namespace xytest
