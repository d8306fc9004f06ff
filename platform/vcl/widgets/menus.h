#pragma once
// TPopupMenu and TMenuItem.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QAction;
class QWidget;

namespace vcl {

class TMenuItem {
 public:
  TMenuItem(QAction* action, std::string name, std::string caption);
  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  bool Checked() const;
  void SetChecked(bool checked);
  void SetCheckable(bool checkable);
  QAction* action() const { return action_; }
  std::function<void()> OnClick;  // runs guarded
  void Click();

 private:
  QAction* action_;
  bool checked_ = false;
  std::string name_;
  std::string caption_;
};

class TPopupMenu {
 public:
  TPopupMenu(QWidget* owner, std::string name);
  ~TPopupMenu();
  const std::string& Name() const { return name_; }
  // Adds an item; "&" in the caption marks the access key.
  TMenuItem* Add(std::string name, std::string caption);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Item(int i) const { return items_.at(static_cast<std::size_t>(i)).get(); }
  std::function<void()> OnPopup;  // runs guarded, just before the menu shows
  // Shows the menu at a global screen position.
  void Popup(int x, int y);
  QMenu* menu() const { return menu_; }

 private:
  std::string name_;
  QMenu* menu_;
  std::vector<std::unique_ptr<TMenuItem>> items_;
};

}  // namespace vcl
