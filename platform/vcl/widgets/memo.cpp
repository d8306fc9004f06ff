/*
 * Keeps the memo's rows as byte strings and rebuilds the editor's whole text from them in flush().
 * The editing methods change rows_ and call changed(); they leave the widget alone.
 */
#include "memo.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace vcl {

TMemo::TMemo(QWidget* parent, std::string name) : TControl(std::move(name), new QPlainTextEdit(parent)) {
  editor()->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor()->setUndoRedoEnabled(false);
}

QPlainTextEdit* TMemo::editor() const { return static_cast<QPlainTextEdit*>(widget()); }

void TMemo::Add(std::string row) {
  rows_.push_back(std::move(row));
  changed();
}

void TMemo::SetLine(int i, std::string row) {
  // at() throws std::out_of_range for a bad index, a negative one included, since the cast makes
  // it huge.
  rows_.at(static_cast<std::size_t>(i)) = std::move(row);
  changed();
}

void TMemo::AppendToLast(std::string_view bytes) {
  if (rows_.empty()) rows_.emplace_back();
  rows_.back().append(bytes);
  changed();
}

void TMemo::Clear() {
  rows_.clear();
  changed();
}

void TMemo::Repaint() { RepaintNow(widget()); }

void TMemo::flush() {
  if (widget() == nullptr) return;
  QString text;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (i > 0) text += QLatin1Char('\n');
    const std::string& row = rows_[i];
    std::size_t n = row.size() < kShownRowLength ? row.size() : kShownRowLength;
    // Control bytes would confuse the editor's own line breaking.
    QString shown = to_qt(std::string_view(row.data(), n));
    // Moves control bytes to Unicode's control pictures: 27 becomes U+241B. Tabs stay.
    for (QChar& c : shown)
      if (c.unicode() < 32 && c.unicode() != '\t') c = QChar(0x2400 + c.unicode());
    text += shown;
    if (n < row.size()) text += QChar(0x2026);
  }
  editor()->setPlainText(text);
  // Setting the text resets the view, so it is scrolled back to the newest row.
  editor()->verticalScrollBar()->setValue(editor()->verticalScrollBar()->maximum());
}

}  // namespace vcl
