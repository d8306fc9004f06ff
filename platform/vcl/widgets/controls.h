#pragma once
// Controls with the names and properties the station's window uses, on Qt
// widgets. Texts are Latin-1 byte strings; every text is shown as plain text,
// never as rich text. A wrapper does not own its widget: the Qt parent does.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "platform/vcl/widgets/repaint.h"

class QLabel;
class QPushButton;
class QLineEdit;
class QSpinBox;
class QGroupBox;

namespace vcl {

QString to_qt(std::string_view latin1);
std::string from_qt(const QString& text);  // characters beyond Latin-1 become '?'

// Runs a handler of the window; an error raised inside it ends the handler
// and is shown as the window's default error handler shows it. Nothing
// unwinds through Qt's event loop.
void guarded(const std::function<void()>& handler);

class TControl : public Deferred {
 public:
  TControl(std::string name, QWidget* widget);
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string& Name() const { return name_; }
  QWidget* widget() const { return widget_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  void SetHint(std::string_view hint);
  void flush() override {}

 private:
  std::string name_;
  QPointer<QWidget> widget_;
  bool enabled_ = true;
};

class TLabel : public TControl {
 public:
  TLabel(QWidget* parent, std::string name, std::string caption);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption);
  QLabel* label() const;
  void flush() override;

 private:
  std::string caption_;
  std::string shown_;
};

class TButton : public TControl {
 public:
  TButton(QWidget* parent, std::string name, std::string caption);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption);
  QPushButton* button() const;
  // The click handler; runs guarded.
  std::function<void()> OnClick;
  // Does what a click does (the handler, when the button is enabled).
  void Click();

 private:
  std::string caption_;
};

class TEdit : public TControl {
 public:
  TEdit(QWidget* parent, std::string name, std::string text = {});
  std::string Text() const;
  void SetText(std::string_view text);
  // A non-zero character hides what is typed.
  void SetPasswordChar(char c);
  char PasswordChar() const { return password_char_; }
  QLineEdit* edit() const;

 private:
  char password_char_ = 0;
};

class TSpinEdit : public TControl {
 public:
  TSpinEdit(QWidget* parent, std::string name, int min_value, int max_value, int value);
  int Value() const;
  void SetValue(int value);
  int MinValue() const;
  int MaxValue() const;
  QSpinBox* spin() const;
};

class TGroupBox : public TControl {
 public:
  TGroupBox(QWidget* parent, std::string name, std::string caption);
  const std::string& Caption() const { return caption_; }
  QGroupBox* box() const;

 private:
  std::string caption_;
};

}  // namespace vcl
