/*
 * Shows a row of text panels as labels in a Qt status bar. SetText changes only the stored text
 * and marks the bar as changed; flush later copies the panels to the labels of the same index, so
 * both vectors must keep the same length and order.
 */
#include "status_bar.h"

#include <QLabel>
#include <QStatusBar>

namespace vcl {

TStatusBar::TStatusBar(QWidget* parent, std::string name, std::vector<Panel> panels)
    : TControl(std::move(name), new QStatusBar(parent)), panels_(std::move(panels)) {
  bar()->setSizeGripEnabled(true);
  bool any_stretch = false;
  for (const Panel& p : panels_) any_stretch = any_stretch || p.stretch;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    auto* label = new QLabel(bar());
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(panels_[i].width);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setText(to_qt(panels_[i].text));
    // The Ignored policy drops the text's width from the layout, so a long text cannot widen the
    // bar.
    if (panels_[i].clipped) label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    // Three panels without a stretch one get the factors 0, 0, 1.
    const bool grows = any_stretch ? panels_[i].stretch : i + 1 == panels_.size();
    bar()->addWidget(label, grows ? 1 : 0);
    labels_.push_back(label);
  }
}

QStatusBar* TStatusBar::bar() const { return static_cast<QStatusBar*>(widget()); }

void TStatusBar::SetText(int i, std::string_view text) {
  panels_.at(static_cast<std::size_t>(i)).text.assign(text);
  changed();
}

void TStatusBar::flush() {
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    labels_[i]->setText(to_qt(panels_[i].text));
    if (panels_[i].clipped) labels_[i]->setToolTip(labels_[i]->text());
  }
}

}  // namespace vcl
