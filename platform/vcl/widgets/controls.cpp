/*
 * Wraps Qt widgets in controls whose texts are Latin-1 bytes, converted on the way in by to_qt and
 * on the way out by from_qt. Each concrete control creates its widget under the given parent and
 * hands it to TControl, so the typed accessors can cast it back unchecked. A label's new caption
 * is only recorded and queued, and a later flush writes it; the other setters write to the widget
 * at once. Click handlers run through guarded.
 */
#include "controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <exception>

#include "platform/vcl/widgets/dialogs.h"

namespace vcl {

QString to_qt(std::string_view latin1) {
  return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

std::string from_qt(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  // Works on UTF-16 units: code 0xE9 becomes that byte, 0x20AC becomes one '?', and a character
  // stored as a surrogate pair becomes two.
  for (QChar c : text) out.push_back(c.unicode() < 0x100 ? static_cast<char>(c.unicode()) : '?');
  return out;
}

void guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Erreur inconnue");
  }
}

TControl::TControl(std::string name, QWidget* widget) : name_(std::move(name)), widget_(widget) {
  widget_->setObjectName(to_qt(name_));
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // The QPointer turns null once Qt deletes the widget; enabled_ still answers Enabled() then.
  if (widget_) widget_->setEnabled(enabled);
}

void TControl::SetHint(std::string_view hint) {
  if (widget_) widget_->setToolTip(to_qt(hint));
}

TLabel::TLabel(QWidget* parent, std::string name, std::string caption)
    : TControl(std::move(name), new QLabel(parent)), caption_(std::move(caption)) {
  // Plain text and not selectable: a selectable label keeps a text document
  // that lays itself out again, and asks to be painted, at every size query,
  // so that any label's new text would repaint every label of the window.
  label()->setTextFormat(Qt::PlainText);
  // Shows the first caption without queueing; an empty one equals the initial shown_ and needs no
  // write.
  flush();
}

QLabel* TLabel::label() const { return static_cast<QLabel*>(widget()); }

void TLabel::SetCaption(std::string_view caption) {
  // Compares with the recorded text, not the shown one: going from A to B and back to A before a
  // flush leaves the QLabel untouched.
  if (caption == caption_) return;
  caption_.assign(caption);
  changed();
}

void TLabel::flush() {
  if (shown_ == caption_ || widget() == nullptr) return;
  shown_ = caption_;
  label()->setText(to_qt(shown_));
}

TButton::TButton(QWidget* parent, std::string name, std::string caption)
    : TControl(std::move(name), new QPushButton(parent)), caption_(std::move(caption)) {
  button()->setText(to_qt(caption_));
  // The connection ends with the button, not with this wrapper, so the wrapper must outlive any
  // click. OnClick is looked up at each click and may be assigned later.
  QObject::connect(button(), &QPushButton::clicked, button(), [this] {
    if (OnClick) guarded(OnClick);
  });
}

QPushButton* TButton::button() const { return static_cast<QPushButton*>(widget()); }

void TButton::SetCaption(std::string_view caption) {
  caption_.assign(caption);
  button()->setText(to_qt(caption_));
}

void TButton::Click() {
  // Calls the handler directly, without Qt's clicked signal, and tests the wrapper's own flag, not
  // a disabled parent.
  if (Enabled() && OnClick) guarded(OnClick);
}

TEdit::TEdit(QWidget* parent, std::string name, std::string text) : TControl(std::move(name), new QLineEdit(parent)) {
  SetText(text);
}

QLineEdit* TEdit::edit() const { return static_cast<QLineEdit*>(widget()); }

std::string TEdit::Text() const { return from_qt(edit()->text()); }

void TEdit::SetText(std::string_view text) { edit()->setText(to_qt(text)); }

void TEdit::SetPasswordChar(char c) {
  password_char_ = c;
  edit()->setEchoMode(c != 0 ? QLineEdit::Password : QLineEdit::Normal);
  // Every hidden character is shown as `c` (the style's own mark otherwise).
  edit()->setStyleSheet(c != 0 ? QStringLiteral("lineedit-password-character: %1").arg(int(static_cast<unsigned char>(c)))
                               : QString());
}

TSpinEdit::TSpinEdit(QWidget* parent, std::string name, int min_value, int max_value, int value)
    : TControl(std::move(name), new QSpinBox(parent)) {
  // The range goes first: a new QSpinBox spans 0 to 99 and would clamp a value of 500 to 99.
  spin()->setRange(min_value, max_value);
  spin()->setValue(value);
}

QSpinBox* TSpinEdit::spin() const { return static_cast<QSpinBox*>(widget()); }
int TSpinEdit::Value() const { return spin()->value(); }
void TSpinEdit::SetValue(int value) { spin()->setValue(value); }
int TSpinEdit::MinValue() const { return spin()->minimum(); }
int TSpinEdit::MaxValue() const { return spin()->maximum(); }

TGroupBox::TGroupBox(QWidget* parent, std::string name, std::string caption)
    : TControl(std::move(name), new QGroupBox(parent)), caption_(std::move(caption)) {
  box()->setTitle(to_qt(caption_));
}

QGroupBox* TGroupBox::box() const { return static_cast<QGroupBox*>(widget()); }

}  // namespace vcl
