#include "memo.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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

namespace {

// A row as the editor shows it: at most kShownRowLength bytes, an ellipsis
// after a cut, control bytes as their visible symbols (they would confuse the
// editor's own line breaking).
QString shown_text(const std::string& row, std::size_t longest) {
  const std::size_t n = row.size() < longest ? row.size() : longest;
  QString shown = to_qt(std::string_view(row.data(), n));
  for (QChar& c : shown)
    if (c.unicode() < 32 && c.unicode() != '\t') c = QChar(0x2400 + c.unicode());
  if (n < row.size()) shown += QChar(0x2026);
  return shown;
}

}  // namespace

void TMemo::flush() {
  if (widget() == nullptr) return;
  std::vector<std::string> now;
  now.reserve(rows_.size());
  for (const std::string& row : rows_)
    now.push_back(row.size() <= kShownRowLength ? row : row.substr(0, kShownRowLength + 1));
  std::size_t same = 0;
  while (same < shown_.size() && same < now.size() && shown_[same] == now[same]) ++same;
  if (same == shown_.size() && same == now.size()) return;
  QPlainTextEdit* e = editor();
  // Text typed into the editor (the document changed by another hand than
  // ours) is written over by the whole text.
  const bool ours = e->document()->revision() == revision_;
  if (ours && !shown_.empty() && same + 1 >= shown_.size() && now.size() >= shown_.size()) {
    // Only the last row changed, and rows came after it.
    QTextCursor c(e->document());
    c.movePosition(QTextCursor::End);
    std::size_t k = same;
    if (same < shown_.size()) {
      c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
      c.insertText(shown_text(rows_[k], kShownRowLength));
      ++k;
    }
    for (; k < now.size(); ++k) c.insertText(QLatin1Char('\n') + shown_text(rows_[k], kShownRowLength));
  } else {
    QString text;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (i > 0) text += QLatin1Char('\n');
      text += shown_text(rows_[i], kShownRowLength);
    }
    e->setPlainText(text);
  }
  shown_ = std::move(now);
  revision_ = e->document()->revision();
  e->verticalScrollBar()->setValue(e->verticalScrollBar()->maximum());
}

}  // namespace vcl
