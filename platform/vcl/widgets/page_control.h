#pragma once
// TPageControl: pages behind tabs that wrap onto several rows, as many as the
// width needs, so every tab stays visible.
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/widgets/controls.h"

class QStackedWidget;
class QToolButton;
class QButtonGroup;

namespace vcl {

class TTabSheet : public TControl {
 public:
  TTabSheet(QWidget* page, std::string name, std::string caption);
  const std::string& Caption() const { return caption_; }
  // The page's client area, where its controls go.
  QWidget* client() const { return widget(); }

 private:
  std::string caption_;
};

class TPageControl : public TControl {
 public:
  TPageControl(QWidget* parent, std::string name);
  TTabSheet* AddPage(std::string name, std::string caption);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Page(int i) const { return pages_.at(static_cast<std::size_t>(i)).get(); }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
  QToolButton* TabButton(int i) const;

 private:
  std::vector<std::unique_ptr<TTabSheet>> pages_;
  std::vector<QToolButton*> tabs_;
  QWidget* tab_area_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QButtonGroup* group_ = nullptr;
};

}  // namespace vcl
