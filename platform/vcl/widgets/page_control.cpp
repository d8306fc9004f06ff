#include "page_control.h"

#include <QButtonGroup>
#include <QEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/vcl/widgets/flow_layout.h"

namespace vcl {
namespace {

// Keeps the tab area as tall as its rows of tabs at its present width, once
// its layout has given it one: before that (a hidden window whose events run,
// as under a start-up message box) its width is Qt's default of 100 pixels,
// where the tabs would stand one a row and make the window far too tall.
class TabAreaSizer : public QObject {
 public:
  TabAreaSizer(QWidget* area, FlowLayout* flow) : QObject(area), area_(area), flow_(flow) {
    area->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == area_ && area_->testAttribute(Qt::WA_Resized) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
      int h = flow_->heightForWidth(area_->width());
      if (h != area_->minimumHeight()) area_->setFixedHeight(h);
    }
    return false;
  }

 private:
  QWidget* area_;
  FlowLayout* flow_;
};

}  // namespace

TTabSheet::TTabSheet(QWidget* page, std::string name, std::string caption)
    : TControl(std::move(name), page), caption_(std::move(caption)) {}

TPageControl::TPageControl(QWidget* parent, std::string name) : TControl(std::move(name), new QWidget(parent)) {
  auto* layout = new QVBoxLayout(widget());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  tab_area_ = new QWidget(widget());
  auto* flow = new FlowLayout(tab_area_);
  tab_area_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  new TabAreaSizer(tab_area_, flow);
  stack_ = new QStackedWidget(widget());
  stack_->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(tab_area_);
  layout->addWidget(stack_, 1);
  group_ = new QButtonGroup(widget());
  group_->setExclusive(true);
}

TTabSheet* TPageControl::AddPage(std::string name, std::string caption) {
  auto* page = new QWidget(stack_);
  stack_->addWidget(page);
  auto* tab = new QToolButton(tab_area_);
  tab->setText(to_qt(caption));
  tab->setCheckable(true);
  tab->setAutoRaise(false);
  tab->setObjectName(to_qt(name) + QStringLiteral("_tab"));
  tab_area_->layout()->addWidget(tab);
  group_->addButton(tab);
  QObject::connect(tab, &QToolButton::clicked, stack_, [this, page] { stack_->setCurrentWidget(page); });
  tabs_.push_back(tab);
  pages_.push_back(std::make_unique<TTabSheet>(page, std::move(name), std::move(caption)));
  if (pages_.size() == 1) tab->setChecked(true);
  return pages_.back().get();
}

TTabSheet* TPageControl::ActivePage() const {
  for (const auto& p : pages_)
    if (p->client() == stack_->currentWidget()) return p.get();
  return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i].get() == page) {
      stack_->setCurrentWidget(page->client());
      tabs_[i]->setChecked(true);
    }
  }
}

QToolButton* TPageControl::TabButton(int i) const { return tabs_.at(static_cast<std::size_t>(i)); }

}  // namespace vcl
