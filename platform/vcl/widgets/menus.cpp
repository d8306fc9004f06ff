/*
 * Ties menu entries to handlers: a QAction or QMenu signal reaches the item's OnClick or the
 * menu's OnPopup through guarded(). The menu owns its TMenuItem objects, while the QMenu belongs
 * to its Qt parent.
 */
#include "menus.h"

#include <QAction>
#include <QMenu>

#include "platform/vcl/widgets/controls.h"

namespace vcl {

TMenuItem::TMenuItem(QAction* action, std::string name, std::string caption)
    : action_(action), name_(std::move(name)), caption_(std::move(caption)) {
  action_->setObjectName(to_qt(name_));
  action_->setText(to_qt(caption_));
  QObject::connect(action_, &QAction::triggered, action_, [this] {
    // The check mark changes only when the handler says so, as with the
    // platform's menus (Qt flips a checkable action by itself).
    action_->setChecked(checked_);
    if (OnClick) guarded(OnClick);
  });
}

bool TMenuItem::Checked() const { return checked_; }
void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  // Qt ignores setChecked on an action that is not checkable, so this comes first.
  action_->setCheckable(true);
  action_->setChecked(checked);
}
void TMenuItem::SetCheckable(bool checkable) { action_->setCheckable(checkable); }
// Runs the handler directly, without going through the action or looking at its enabled state.
void TMenuItem::Click() {
  if (OnClick) guarded(OnClick);
}

TPopupMenu::TPopupMenu(QWidget* owner, std::string name) : name_(std::move(name)), menu_(new QMenu(owner)) {
  menu_->setObjectName(to_qt(name_));
  QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] {
    if (OnPopup) guarded(OnPopup);
  });
}

TPopupMenu::~TPopupMenu() = default;

TMenuItem* TPopupMenu::Add(std::string name, std::string caption) {
  QAction* action = menu_->addAction(QString());
  // Items are held by pointer because the returned address and the this in the signal lambda must
  // survive growth of the vector.
  items_.push_back(std::make_unique<TMenuItem>(action, std::move(name), std::move(caption)));
  return items_.back().get();
}

void TPopupMenu::Popup(int x, int y) { menu_->popup(QPoint(x, y)); }

}  // namespace vcl
