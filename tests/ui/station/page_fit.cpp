/*
 * Walks the widget tree under a page recursively and gathers one FitProblem for each text or
 * rectangle that does not fit. fit_problems starts the walk with the page as both the first widget
 * and the fixed reference for visibility; each step measures the widget's own text, then compares
 * its children's rectangles with the parent and with each other before descending. The checks
 * append to one shared vector, which fit_report turns into text. Geometry is read as it stands, so
 * layouts must have settled before the call.
 */
#include "page_fit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextEdit>
#include <algorithm>

namespace vorn::testing {
namespace {

// Position, then size: a rect at 5,10 that is 80 wide and 20 high gives "5,10 80x20".
std::string shown(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// A widget without an object name is told by its class and text, as in QLabel "Altitude"; a
// label's text is cut to 40 characters.
std::string name_of(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName().toStdString();
  std::string text;
  if (const auto* l = qobject_cast<const QLabel*>(w)) text = l->text().left(40).toStdString();
  else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text().toStdString();
  else if (const auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title().toStdString();
  return std::string(w->metaObject()->className()) + (text.empty() ? "" : " \"" + text + "\"");
}

// Whether the walk looks inside: a scroll area's bars and viewport are its
// own business (its content is walked), and so are a memo's.
bool walked_inside(const QWidget* w) {
  return qobject_cast<const QPlainTextEdit*>(w) == nullptr && qobject_cast<const QTextEdit*>(w) == nullptr;
}

// A plain label's text against its contents rect.
void check_label(const QLabel* l, std::vector<FitProblem>& out) {
  const QString text = l->text();
  // Font metrics would measure the tags of rich text as if they were printed characters.
  if (text.isEmpty() || l->textFormat() == Qt::RichText) return;
  // contentsRect already leaves out the frame, but not the label's margin: with a margin of 2, a
  // contents width of 100 leaves 96 for the text.
  QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
  const QFontMetrics fm(l->font());
  // Measured from the top left, as the label measures itself (centring in a
  // tall rectangle would round its height up).
  const QRect need = l->wordWrap()
                         ? fm.boundingRect(QRect(0, 0, r.width(), 1 << 20),
                                           int(l->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextWordWrap, text)
                         : fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, text);
  // A wrapped text is too wide only where a piece that cannot be broken exceeds the width;
  // otherwise the excess shows up as height below.
  if (need.width() > r.width())
    out.push_back({name_of(l), "text " + std::to_string(need.width()) + " px wide in " + std::to_string(r.width()) +
                                   " px: \"" + text.toStdString() + "\""});
  if (need.height() > r.height())
    out.push_back({name_of(l), "text " + std::to_string(need.height()) + " px high in " +
                                   std::to_string(r.height()) + " px: \"" + text.toStdString() + "\""});
}

void check_button(const QAbstractButton* b, std::vector<FitProblem>& out) {
  if (b->text().isEmpty()) return;
  const QFontMetrics fm(b->font());
  // The style's frame and padding around the text: 4 px a side at least.
  const int need = fm.horizontalAdvance(b->text()) + 8;
  // An exact fit passes: a text of 92 px needs 100, so a button of 99 is reported and one of 100
  // is not.
  if (need > b->width())
    out.push_back({name_of(b), "caption " + std::to_string(need) + " px wide in " + std::to_string(b->width()) + " px"});
  if (fm.height() > b->height())
    out.push_back({name_of(b), "caption " + std::to_string(fm.height()) + " px high in " +
                                   std::to_string(b->height()) + " px"});
}

void check_group(const QGroupBox* g, std::vector<FitProblem>& out) {
  if (g->title().isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(g);
  option.text = g->title();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  // The style decides where the title starts, so its rectangle is asked for rather than computed
  // from the font.
  const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
  // Both right edges are inclusive: in a box 200 wide the last column is 199, so a title starting
  // at 9 fits with a width of 191 but not 192.
  if (label.right() > g->rect().right())
    out.push_back({name_of(g), "title " + std::to_string(label.width()) + " px wide in " +
                                   std::to_string(g->width()) + " px: \"" + g->title().toStdString() + "\""});
}

void check_memo(const QAbstractScrollArea* m, std::vector<FitProblem>& out) {
  // A memo scrolls, but shows at least one whole row.
  const QFontMetrics fm(m->font());
  // The viewport's height excludes the frame and any horizontal scroll bar, leaving what the rows
  // really get.
  if (m->viewport()->height() < fm.height())
    out.push_back({name_of(m), "shows " + std::to_string(m->viewport()->height()) + " px of its rows, less than one"});
}

void walk(const QWidget* w, const QWidget* page, std::vector<FitProblem>& out) {
  if (const auto* l = qobject_cast<const QLabel*>(w)) check_label(l, out);
  else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) check_button(b, out);
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) check_group(g, out);
  if (!walked_inside(w)) {
    // The cast holds because walked_inside refuses only the two text editors, and both derive from
    // QAbstractScrollArea.
    check_memo(static_cast<const QAbstractScrollArea*>(w), out);
    return;
  }
  const auto* area = qobject_cast<const QAbstractScrollArea*>(w);
  std::vector<const QWidget*> children;
  for (const QObject* o : w->children()) {
    const auto* c = qobject_cast<const QWidget*>(o);
    // Visibility is judged relative to the page, so a control hidden on it is skipped even though
    // the page itself need not be on screen. A child that is a window has its own place on the
    // desktop, not in this parent.
    if (c == nullptr || c->isWindow() || !c->isVisibleTo(page)) continue;
    children.push_back(c);
  }
  if (area != nullptr) {
    // Only the content: reached by scrolling, so never cut.
    for (const QWidget* c : area->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (c->isVisibleTo(page)) walk(c, page, out);
    return;
  }
  const QRect inside = w->rect();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const QWidget* c = children[i];
    const QRect r = c->geometry();
    const auto* label = qobject_cast<const QLabel*>(c);
    // A label with neither text nor picture loses nothing when it has no size.
    const bool empty = label != nullptr && label->text().isEmpty() && label->pixmap().isNull();
    if ((r.width() <= 0 || r.height() <= 0) && !empty) {
      out.push_back({name_of(c), "squeezed to " + shown(r)});
      // One report is enough: its position, overlaps and content would only repeat the same cause.
      continue;
    }
    // A child's geometry is in its parent's coordinates, hence the comparison with a rect starting
    // at 0,0.
    if (!inside.contains(r))
      out.push_back({name_of(c), "at " + shown(r) + ", outside its parent " + name_of(w) + " (" + shown(inside) + ")"});
    // Comparing with earlier siblings only reports each overlapping pair once, under the later
    // control. Controls that merely touch, one ending at column 99 and the next starting at 100,
    // do not intersect.
    for (std::size_t j = 0; j < i; ++j)
      if (r.intersects(children[j]->geometry()))
        out.push_back({name_of(c), "at " + shown(r) + ", over " + name_of(children[j]) + " at " +
                                       shown(children[j]->geometry())});
    walk(c, page, out);
  }
}

}  // namespace

// The page's own place in its parent is not checked. An empty result means no problem was found.
std::vector<FitProblem> fit_problems(const QWidget* page) {
  std::vector<FitProblem> out;
  walk(page, page, out);
  return out;
}

std::string fit_report(const std::vector<FitProblem>& problems) {
  std::string s;
  // Each entry brings its own leading line break, so the report can follow a message directly and
  // is empty when there are no problems.
  for (const FitProblem& p : problems) s += "\n  " + p.control + ": " + p.what;
  return s;
}

}  // namespace vorn::testing
