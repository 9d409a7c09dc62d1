/*
 * Draws a scrolling text editor over a controller and turns key, mouse and input-method events
 * into calls on it. The widget holds no text of its own: edits go to the controller, whose signals
 * come back to `onEdited` and `onSelectionChanged`, which drop stale layouts and repaint. The
 * vertical scroll bar counts lines and the horizontal one pixels; `topLine_` follows the former.
 * Painting, hit testing and caret geometry share the layouts that `layoutFor` builds on demand and
 * keeps per line, so a change to how a line looks must drop its entry. Lines longer than
 * `kHighlightMaxLine` are laid out in part, and their columns are converted with that part's
 * start.
 */
#include "orvia_ui/codeedit/code_editor.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCharFormat>

#include "orvia_ui/popups/popup_placement.h"
#include "orvia_ui/textinput/text_loupe.h"
#include "orvia_ui/textinput/text_selection_menu.h"

namespace orvia {

namespace {
// Pixels on either side of the line numbers.
constexpr int kGutterGap = 12;
// One phase, shown or hidden; a full blink takes twice this long.
constexpr int kBlinkMs = 530;
// A long line's laid-out part starts at a multiple of this many columns, this far before the
// view's left edge and past its right one, so that scrolling a little lays out nothing.
constexpr int kLongLineStep = 1024;
}  // namespace

// A backslash takes the next character literally, and "$0" marks the caret and is left out. "if
// ($0) {}" gives "if () {}" with the caret at 4. Without a mark the caret goes to the end, with
// several the last one counts, and a backslash at the very end stays in the text.
SnippetText expandSnippet(const QString& snippet) {
  SnippetText out;
  int caret = -1;
  for (int i = 0; i < snippet.size(); ++i) {
    const QChar c = snippet[i];
    if (c == u'\\' && i + 1 < snippet.size()) {
      out.text += snippet[++i];
    } else if (c == u'$' && i + 1 < snippet.size() && snippet[i + 1] == u'0') {
      caret = static_cast<int>(out.text.size());
      ++i;
    } else {
      out.text += c;
    }
  }
  out.caret = caret < 0 ? static_cast<int>(out.text.size()) : caret;
  return out;
}

CodeEditor::CodeEditor(CodeEditController* controller, FindController* find, QWidget* parent)
    : QAbstractScrollArea(parent), controller_(controller), find_(find), theme_(atomOneLightTheme()) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setFrameShape(QFrame::NoFrame);
  viewport()->setCursor(Qt::IBeamCursor);
  // Qt then does not clear the viewport before a repaint, so `paintEvent` has to fill the whole
  // area itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  QFont font(QStringLiteral("JetBrains Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(14);
  setTextFont(font);
  gutterFont_ = font;
  gutterFont_.setPixelSize(12);
  caretColour_ = QColor(0x52, 0x8b, 0xff);
  selectionColour_ = QColor(0x52, 0x8b, 0xff, 80);
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(20);
  highlighter_.reset(controller_->lineCount());
  connect(controller_, &CodeEditController::textEdited, this, &CodeEditor::onEdited);
  connect(controller_, &CodeEditController::selectionChanged, this, &CodeEditor::onSelectionChanged);
  connect(controller_, &CodeEditController::changed, viewport(), qOverload<>(&QWidget::update));
  if (find_) connect(find_, &FindController::changed, this, &CodeEditor::onFindChanged);
  updateScrollRange();
}

CodeEditor::~CodeEditor() { delete loupe_.data(); }


void CodeEditor::setLanguage(CodeLanguage language) {
  highlighter_.setLanguage(language);
  highlighter_.reset(controller_->lineCount());
  // Cached layouts carry the former language's colours.
  invalidateLayouts();
}

void CodeEditor::setTheme(const HighlightTheme& theme) {
  theme_ = theme;
  // Slim scrollbars in the text's colour, over the editor's background.
  QColor thumb = theme_.styles.value(QStringLiteral("root")).colour;
  thumb.setAlphaF(0.35f);
  const QString style = QStringLiteral(
                            "QScrollBar { background: %1; border: none; margin: 0; }"
                            "QScrollBar:vertical { width: 10px; } QScrollBar:horizontal { height: 10px; }"
                            "QScrollBar::handle { background: %2; border-radius: 3px; margin: 2px; min-height: 24px; min-width: 24px; }"
                            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                            .arg(theme_.background.name(QColor::HexArgb), thumb.name(QColor::HexArgb));
  verticalScrollBar()->setStyleSheet(style);
  horizontalScrollBar()->setStyleSheet(style);
  invalidateLayouts();
}

void CodeEditor::setTextFont(const QFont& font) {
  // An equal font is skipped only once layouts exist, so the constructor's call gets through in
  // either case and sets the line height and the advance.
  if (font == font_ && layouts_.empty() == false) return;
  font_ = font;
  lineHeight_ = static_cast<int>(std::ceil(QFontMetricsF(font_).lineSpacing() * 1.25));
  // At least 1, because pixel positions are divided by it to get columns.
  advance_ = std::max(1.0, QFontMetricsF(font_).horizontalAdvance(u'0'));
  invalidateLayouts();
  updateScrollRange();
}

void CodeEditor::setGutterFont(const QFont& font) {
  gutterFont_ = font;
  // The gutter's width decides how much is left for the text, and so where wrapped lines break.
  invalidateLayouts();
}

void CodeEditor::setSelectionColours(QColor caret, QColor selection) {
  caretColour_ = caret;
  selectionColour_ = selection;
  viewport()->update();
}

void CodeEditor::setInnerPadding(QMarginsF padding) {
  if (padding == padding_) return;
  padding_ = padding;
  invalidateLayouts();
}

void CodeEditor::setWordWrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  // Long lines are never wrapped: they scroll sideways either way.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  invalidateLayouts();
  updateScrollRange();
}

void CodeEditor::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  // Both flags are needed: the widget checks its own for keys and menus, the controller's commands
  // check theirs whoever calls them.
  controller_->setEditable(!readOnly);
  if (readOnly) closeSuggestions();
  viewport()->update();
}

void CodeEditor::setFindPanelBuilder(FindPanelBuilder builder) {
  findBuilder_ = std::move(builder);
  // Run at once, so that a search already open gets its panel.
  onFindChanged();
}

int CodeEditor::gutterWidth() const {
  const int digits = std::max(2, static_cast<int>(QString::number(controller_->lineCount()).size()));
  return static_cast<int>(std::ceil(QFontMetricsF(gutterFont_).horizontalAdvance(QString(digits, u'0')))) + 2 * kGutterGap;
}

double CodeEditor::textLeft() const { return gutterWidth() + padding_.left(); }

double CodeEditor::textWidth() const { return std::max(40.0, viewport()->width() - textLeft() - padding_.right()); }

// The two maps belong together: `layoutStarts_` holds the column at which each cached layout
// begins.
void CodeEditor::invalidateLayouts() {
  layouts_.clear();
  layoutStarts_.clear();
  viewport()->update();
}

bool CodeEditor::isLongLine(int line) const {
  return controller_->line(line).size() > kHighlightMaxLine;
}

double CodeEditor::offsetFor(int line) const {
  // A wrapped line stays put even if the scroll bar has been moved for the sake of a long line.
  return wrap_ && !isLongLine(line) ? 0 : horizontalScrollBar()->value();
}

// Returns the line's layout, cached or newly built, and in `start` the column of its first
// character. The cache owns the layout and a later call may drop it, so finish with the pointer
// before asking for another line.
QTextLayout* CodeEditor::layoutFor(int line, int* start) const {
  const QString text = controller_->line(line);
  int from = 0;
  if (text.size() > kHighlightMaxLine) {
    // Only the part in view, from a step before it, so that a keystroke or a small scroll lays
    // out a few thousand characters, not the whole line.
    const int first = static_cast<int>(horizontalScrollBar()->value() / advance_);
    // Rounding down to a step lets small scrolls find the same layout: with 5000 as the first
    // visible column, (5000 - 1024) / 1024 is 3, so the part starts at 3072. At column 0 the sum
    // gives -1024, hence the `max`.
    from = std::max(0, (first - kLongLineStep) / kLongLineStep * kLongLineStep);
    // Estimated from the number of characters, since a line laid out in part is not measured as a
    // whole.
    widestLongLine_ = std::max(widestLongLine_, text.size() * advance_);
  }
  if (start) *start = from;
  auto it = layouts_.find(line);
  // A cached layout counts only if it begins at the column wanted now. A start left behind without
  // its layout does no harm, as it is overwritten below.
  if (it != layouts_.end() && layoutStarts_[line] == from) return it->second.get();
  if (it != layouts_.end()) layouts_.erase(it);
  const bool partial = text.size() > kHighlightMaxLine;
  // The part begins up to two steps before the first visible column, so three steps on top of the
  // view's width reach about one step past the right edge.
  const int length =
      partial ? static_cast<int>(textWidth() / advance_) + 3 * kLongLineStep : static_cast<int>(text.size());
  auto layout = std::make_unique<QTextLayout>(partial ? text.mid(from, length) : text, font_);
  layoutStarts_[line] = from;
  QList<QTextLayout::FormatRange> formats;
  static const std::vector<HighlightSpan> none;
  // A part of a long line stays uncoloured. The cast is there because this method is const while
  // `spans` is called on a non-const highlighter.
  const auto& spans = partial ? none : const_cast<LineHighlighter&>(highlighter_).spans(controller_->store(), line);
  for (const HighlightSpan& span : spans) {
    const CodeTokenStyle* style = theme_.find(span.scope);
    if (!style) continue;
    QTextCharFormat format;
    format.setForeground(style->colour);
    if (style->italic) format.setFontItalic(true);
    if (style->bold) format.setFontWeight(QFont::Bold);
    formats.append({span.start, span.length, format});
  }
  layout->setFormats(formats);
  const TextSelection sel = controller_->selection();
  if (!controller_->composing().isEmpty() && sel.caret.line == line && sel.caret.column >= from &&
      sel.caret.column <= from + layout->text().size()) {
    // The layout shows the composition without making it part of `text()`, so a cached layout goes
    // stale when the composition changes and has to be erased by whoever changes it.
    layout->setPreeditArea(sel.caret.column - from, controller_->composing());
  }
  QTextOption option;
  option.setWrapMode(wrap_ && !partial ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setTabStopDistance(QFontMetricsF(font_).horizontalAdvance(QString(controller_->indentWidth(), u' ')));
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  int row = 0;
  const double width = textWidth();
  const double ascentPad = (lineHeight_ - QFontMetricsF(font_).height()) / 2;
  while (true) {
    QTextLine textLine = layout->createLine();
    if (!textLine.isValid()) break;
    if (wrap_ && !partial) textLine.setLineWidth(width);
    // Rows sit at fixed multiples of `lineHeight_`, with the glyphs centred by `ascentPad`.
    // `positionAt` divides by the same height to find a row, so the two must agree.
    textLine.setPosition(QPointF(0, row * lineHeight_ + ascentPad));
    // Only grows here; the scroll bar learns of it when `updateScrollRange` next runs.
    if (!partial) widestLine_ = std::max(widestLine_, textLine.naturalTextWidth());
    ++row;
  }
  layout->endLayout();
  // Layouts far from the view are dropped so memory follows the view, not the document.
  if (layouts_.size() > 400) {
    // Emptied before the new layout goes in, so that the pointer returned stays valid. The start
    // stored above is lost with the map and is written again.
    layouts_.clear();
    layoutStarts_.clear();
    layoutStarts_[line] = from;
  }
  return layouts_.emplace(line, std::move(layout)).first->second.get();
}

// Gives x from the line's beginning, before scrolling. Outside the laid-out part it is estimated
// at one advance per column: with an advance of 8, column 5000 is at 40000.
double CodeEditor::columnX(int line, int column) const {
  int start = 0;
  const QTextLayout* layout = layoutFor(line, &start);
  const int local = column - start;
  const int shown = static_cast<int>(layout->text().size());
  if (local < 0 || local > shown) return column * advance_;
  const QTextLine row = layout->lineForTextPosition(local);
  return start * advance_ + (row.isValid() ? row.cursorToX(local) : 0);
}

// The reverse of `columnX`: `x` counts from the line's beginning, with the scroll offset already
// added by the caller.
int CodeEditor::columnAt(int line, int rowIndex, double x) const {
  int start = 0;
  const QTextLayout* layout = layoutFor(line, &start);
  const double from = start * advance_;
  const int shown = static_cast<int>(layout->text().size());
  // Left or right of the laid-out part there are no glyphs to measure, so the column is estimated
  // from the advance and kept within the line.
  if (start > 0 && x < from) return std::max(0, static_cast<int>(x / advance_));
  if (start + shown < controller_->line(line).size() && x > from + shown * advance_) {
    return std::min(static_cast<int>(controller_->line(line).size()), static_cast<int>(x / advance_));
  }
  // The index may lie past the last row, for a point below the text; the last row then answers.
  const QTextLine row = layout->lineAt(std::clamp(rowIndex, 0, layout->lineCount() - 1));
  if (!row.isValid()) return start;
  return start + row.xToCursor(x - from);
}

// At least one row, so that a line takes up height wherever the callers add up `y`.
static int rowsOf(const QTextLayout* layout) { return std::max(1, layout->lineCount()); }

int CodeEditor::visibleRows() const { return std::max(1, viewport()->height() / std::max(1, lineHeight_)); }

void CodeEditor::updateScrollRange() {
  const int lines = controller_->lineCount();
  QScrollBar* v = verticalScrollBar();
  // Counts lines, not rows. With wrapping, a line's rows are unknown until it is laid out, so the
  // range lets even the last line reach the top. Without it, 100 lines in a view of 30 rows give a
  // maximum of 71.
  v->setRange(0, wrap_ ? std::max(0, lines - 1) : std::max(0, lines - visibleRows() + 1));
  v->setPageStep(visibleRows());
  QScrollBar* h = horizontalScrollBar();
  // With wrapping, only the long lines reach past the view, so the others' width does not count.
  const double widest = wrap_ ? widestLongLine_ : std::max(widestLine_, widestLongLine_);
  h->setRange(0, widest > 0 ? std::max(0, static_cast<int>(widest + padding_.right() + 8 - textWidth())) : 0);
  h->setPageStep(static_cast<int>(textWidth()));
}

void CodeEditor::scrollToLine(int line) {
  verticalScrollBar()->setValue(std::clamp(line, 0, controller_->lineCount() - 1));
}

void CodeEditor::scrollContentsBy(int, int) {
  const int top = verticalScrollBar()->value();
  // Sideways scrolling comes here too, hence the comparison before the signal.
  if (top != topLine_) {
    topLine_ = top;
    emit topLineChanged(top);
  }
  viewport()->update();
  // The caret has moved within the widget, and the popup is anchored to it.
  placePopup();
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Row breaks depend on the width.
  if (wrap_) layouts_.clear();
  updateScrollRange();
  placeFindPanel();
  placePopup();
}

void CodeEditor::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QRect area = viewport()->rect();
  const QColor background = theme_.background;
  p.fillRect(area, background);
  const QColor text = theme_.styles.value(QStringLiteral("root")).colour;
  const double left = textLeft();
  const TextSelection sel = controller_->selection();
  const TextPos selStart = sel.start(), selEnd = sel.end();
  const int lines = controller_->lineCount();
  const bool focused = hasFocus();

  // The find matches in view, as backgrounds.
  const std::vector<FindMatch>* matches = find_ && find_->isOpen() ? &find_->matches() : nullptr;
  // The binary search needs the matches in document order and skips those that end above the view.
  // Without matches the iterator is empty and must not be used; the loop below checks `matches`
  // first.
  auto firstMatch = matches ? std::lower_bound(matches->begin(), matches->end(), TextPos{topLine_, 0},
                                               [](const FindMatch& m, TextPos pos) { return m.end < pos; })
                            : std::vector<FindMatch>::const_iterator{};
  QColor matchColour = caretColour_;
  matchColour.setAlpha(50);
  QColor currentMatchColour = caretColour_;
  currentMatchColour.setAlpha(110);

  // The top padding belongs to the first line and scrolls away with it. `positionRect` and
  // `positionAt` start from the same value; if they differed, clicks would miss the text drawn
  // here.
  double y = topLine_ == 0 ? padding_.top() : 0;
  struct Numbered { int line; double y; };
  std::vector<Numbered> numbers;
  p.setClipRect(QRectF(left - 2, 0, area.width() - left + 2, area.height()));
  for (int line = topLine_; line < lines && y < area.height(); ++line) {
    int start = 0;
    QTextLayout* layout = layoutFor(line, &start);
    // With a scroll value of 40000, a part starting at column 3072 and an advance of 8, this is
    // 40000 - 24576 = 15424, so the part is drawn that far left of the text's edge.
    const double hOffset = offsetFor(line) - start * advance_;  // the laid-out part's own offset
    const int shown = static_cast<int>(layout->text().size());
    // Ranges of the line's columns as ranges of the laid-out part.
    QList<QTextLayout::FormatRange> overlays;
    const auto overlay = [&](int from, int to, const QTextCharFormat& format) {
      from = std::max(from - start, 0);
      // One position past the text is allowed, for a range that includes the line's end. A range
      // wholly outside the part comes out reversed and is dropped.
      to = std::min(to - start, shown + 1);
      if (to >= from) overlays.append({from, to - from, format});
    };
    if (matches) {
      for (auto it = firstMatch; it != matches->end() && it->start.line <= line; ++it) {
        if (it->start.line != line) continue;
        QTextCharFormat format;
        // Compared by address: `current()` is an index into this same vector.
        const bool current = find_->current() && &(*matches)[*find_->current()] == &*it;
        format.setBackground(current ? currentMatchColour : matchColour);
        overlay(it->start.column, it->end.column, format);
      }
    }
    // False while the laid-out part stops short of the line's end: the line break is then not in
    // this part and gets no block.
    const bool wholeLine = start + shown >= controller_->line(line).size();
    if (!sel.collapsed() && line >= selStart.line && line <= selEnd.line) {
      const int from = line == selStart.line ? selStart.column : 0;
      const int to = line == selEnd.line ? selEnd.column : start + shown + 1;
      QTextCharFormat format;
      format.setBackground(selectionColour_);
      overlay(from, to, format);
      if (line != selEnd.line && wholeLine) {
        // The line break of a selected line shows as a small block.
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        p.fillRect(QRectF(left - hOffset + last.naturalTextWidth(), y + last.y() - (lineHeight_ - last.height()) / 2,
                          QFontMetricsF(font_).horizontalAdvance(u' '), lineHeight_),
                   selectionColour_);
      }
    }
    p.setPen(text);
    layout->draw(&p, QPointF(left - hOffset, y), overlays);
    const int caretColumn = sel.caret.column - start;
    if (line == sel.caret.line && focused && caretOn_ && caretColumn >= 0 && caretColumn <= shown) {
      // The composed characters are not counted in `shown`, so the position and its limit are both
      // raised by their number: at column 5 with 3 composed characters, the caret is drawn at 8,
      // behind the composition.
      const int column = caretColumn + (controller_->composing().isEmpty() ? 0 : layout->preeditAreaText().size());
      const QTextLine row =
          layout->lineForTextPosition(std::min(column, shown + static_cast<int>(controller_->composing().size())));
      if (row.isValid()) {
        const double x = row.cursorToX(column);
        p.fillRect(QRectF(left - hOffset + x, y + row.y() - (lineHeight_ - row.height()) / 2, 2, lineHeight_), caretColour_);
      }
    }
    // Kept for the gutter, which is drawn after the loop and needs each line's `y` without laying
    // it out again.
    numbers.push_back({line, y});
    y += rowsOf(layout) * lineHeight_;
  }
  p.setClipping(false);
  const int gw = gutterWidth();
  // Filled after the text, because the clip above starts 2 pixels left of it; the numbers then go
  // on top.
  p.fillRect(QRectF(0, 0, gw, area.height()), background);
  p.setFont(gutterFont_);
  QColor dim = text;
  dim.setAlphaF(0.45f);
  // Centres the gutter font in the line's first row: with a line height of 24, an ascent of 12 and
  // a descent of 4, the baseline is 16 below the top.
  const double baseline = (lineHeight_ + QFontMetricsF(gutterFont_).ascent() - QFontMetricsF(gutterFont_).descent()) / 2;
  for (const Numbered& n : numbers) {
    p.setPen(n.line == sel.caret.line ? text : dim);
    const QString label = QString::number(n.line + 1);
    const double w = QFontMetricsF(gutterFont_).horizontalAdvance(label);
    p.drawText(QPointF(gw - kGutterGap - w, n.y + baseline), label);
  }
}

// Gives a rectangle in viewport coordinates, or nothing if the position's line is out of view.
// Lines differ in height when wrapped, so it walks down from the top line and adds up rows just as
// `paintEvent` does.
std::optional<QRectF> CodeEditor::positionRect(TextPos pos) const {
  if (pos.line < topLine_) return std::nullopt;
  double y = topLine_ == 0 ? padding_.top() : 0;
  for (int line = topLine_; line < controller_->lineCount() && y < viewport()->height(); ++line) {
    const double hOffset = offsetFor(line);
    // The layout of a long line may begin far from column 0; `columnX` allows for that, and
    // without wrapping the row is the one at `y`.
    if (line == pos.line && isLongLine(line))
      return QRectF(textLeft() - hOffset + columnX(line, pos.column), y, 2, lineHeight_);
    QTextLayout* layout = layoutFor(line);
    if (line == pos.line) {
      const QTextLine row = layout->lineForTextPosition(std::min(pos.column, static_cast<int>(layout->text().size())));
      if (!row.isValid()) return std::nullopt;
      const double x = row.cursorToX(pos.column);
      return QRectF(textLeft() - hOffset + x, y + row.lineNumber() * lineHeight_, 2, lineHeight_);
    }
    y += rowsOf(layout) * lineHeight_;
  }
  return std::nullopt;
}

// In the editor's own coordinates, because the popup is placed in the editor and the find panel
// pushes the viewport down. Empty while the caret's line is out of view.
QRectF CodeEditor::caretRect() const {
  const auto rect = positionRect(controller_->selection().caret);
  if (!rect) return {};
  return rect->translated(viewport()->pos());
}

TextPos CodeEditor::positionAt(QPointF point) const {
  double y = topLine_ == 0 ? padding_.top() : 0;
  const int lines = controller_->lineCount();
  // A point above the text counts as being on the first visible row, which keeps the row index
  // from going negative.
  if (point.y() < y) point.setY(y);
  int line = topLine_;
  for (; line < lines; ++line) {
    QTextLayout* layout = layoutFor(line);
    const double height = rowsOf(layout) * lineHeight_;
    // The last line takes everything below it as well.
    if (point.y() < y + height || line == lines - 1) {
      const int rowIndex = static_cast<int>((point.y() - y) / lineHeight_);
      return {line, columnAt(line, rowIndex, point.x() - textLeft() + offsetFor(line))};
    }
    y += height;
    // Gives up two rows below the view, so that a point far down does not lay out the rest of the
    // document.
    if (y > viewport()->height() + lineHeight_ * 2) break;
  }
  return controller_->clamp({line, 0});
}

void CodeEditor::ensureCaretVisible() {
  const TextPos caret = controller_->selection().caret;
  QScrollBar* v = verticalScrollBar();
  if (caret.line < topLine_) {
    v->setValue(caret.line);
  } else {
    // Walk up from the caret until the view's height is used.
    double used = 0;
    int top = caret.line;
    const double room = viewport()->height() - (topLine_ == 0 ? padding_.top() : 0);
    while (top >= 0) {
      const double h = rowsOf(layoutFor(top)) * lineHeight_;
      if (used + h > room) break;
      used += h;
      --top;
    }
    const int minTop = top + 1;
    if (topLine_ < minTop) v->setValue(minTop);
  }
  if (!wrap_ || isLongLine(caret.line)) {
    const double x = columnX(caret.line, caret.column);
    QScrollBar* h = horizontalScrollBar();
    // Comes after `columnX`, which may lay out the line and find a new widest width, and before
    // `setValue`, which cuts its value to the range.
    updateScrollRange();
    if (x < h->value()) h->setValue(static_cast<int>(x) - 20);
    else if (x > h->value() + textWidth() - 4) h->setValue(static_cast<int>(x - textWidth()) + 20);
  }
}

void CodeEditor::onEdited(int first, int oldLines, int newLines) {
  // Told before anything is laid out again, since new layouts take their colours from it.
  highlighter_.edited(first, oldLines, newLines);
  if (oldLines == newLines) {
    // Later layouts keep their lines: only the edited ones and those whose highlight may follow.
    for (auto it = layouts_.begin(); it != layouts_.end();) {
      if (it->first >= first) it = layouts_.erase(it);
      else ++it;
    }
  } else {
    // Added or removed lines shift the numbers the layouts are stored under, so the whole cache
    // goes.
    layouts_.clear();
  }
  if (first == 0 && oldLines > 1 && newLines > 1) widestLine_ = 0;
  updateScrollRange();
  viewport()->update();
}

void CodeEditor::onSelectionChanged() {
  // The composition is part of a line's layout, so the line the caret is now in has to be laid out
  // again to show it.
  if (!controller_->composing().isEmpty()) layouts_.erase(controller_->selection().caret.line);
  restartBlink();
  viewport()->update();
  if (suggestions_) {
    // The completion lasts while the caret stays in the word it completes.
    const TextPos caret = controller_->selection().caret;
    if (!controller_->selection().collapsed()) closeSuggestions();
    else if (completion_ && !controller_->line(caret.line).left(caret.column).endsWith(completion_->prefix)) closeSuggestions();
  }
}

void CodeEditor::onFindChanged() {
  const bool open = find_ && find_->isOpen();
  if (open && !findPanel_ && findBuilder_) {
    // Built on the first opening and kept; from then on it is shown and hidden.
    findPanel_ = findBuilder_(find_, this);
    if (findPanel_) findPanel_->show();
  }
  if (findPanel_) findPanel_->setVisible(open);
  // Placed before the match is looked at, because the panel's height changes the viewport and with
  // it the number of visible rows.
  placeFindPanel();
  if (open && find_->current() && viewport()->height() > lineHeight_) {
    const FindMatch& m = find_->matches()[*find_->current()];
    if (m.start.line < topLine_ || m.start.line >= topLine_ + visibleRows() - 1) scrollToLine(std::max(0, m.start.line - visibleRows() / 3));
    if (!wrap_ || isLongLine(m.start.line)) {
      // A match past the right edge of a narrow view is brought in sideways too; its line's
      // width goes into the scroll range first (a cached layout may predate the widest width).
      const double from = columnX(m.start.line, m.start.column);
      const double to = m.end.line == m.start.line ? columnX(m.start.line, m.end.column) : from;
      if (!isLongLine(m.start.line))
        widestLine_ = std::max(widestLine_, layoutFor(m.start.line)->lineAt(0).naturalTextWidth());
      updateScrollRange();
      QScrollBar* h = horizontalScrollBar();
      // To the right, the end of the match is brought in with 20 pixels to spare, but `min` gives
      // way to its start if the match is wider than the view.
      if (from < h->value()) h->setValue(static_cast<int>(from) - 20);
      else if (to > h->value() + textWidth() - 4) h->setValue(static_cast<int>(std::min(from - 20, to - textWidth() + 20)));
    }
  }
  viewport()->update();
}

void CodeEditor::placeFindPanel() {
  const bool open = findPanel_ && find_ && find_->isOpen();
  const int height = open ? findPanel_->sizeHint().height() : 0;
  if (open) {
    findPanel_->setGeometry(0, 0, width(), height);
    findPanel_->raise();
  }
  // The margin moves the text down by the panel's height instead of letting the panel cover it; a
  // height of 0 gives the room back.
  setViewportMargins(0, height, 0, 0);
}

void CodeEditor::restartBlink() {
  // The caret shows at once after a move instead of staying hidden for the rest of a blink phase.
  caretOn_ = true;
  if (hasFocus()) blink_.start(kBlinkMs, this);
}

void CodeEditor::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caretOn_ = !caretOn_;
    // Repaints just the caret's strip, and nothing at all while its line is out of view.
    if (const auto r = positionRect(controller_->selection().caret)) viewport()->update(r->toAlignedRect().adjusted(-2, 0, 2, 0));
    return;
  }
  if (event->timerId() == dragScroll_.timerId()) {
    if (!dragging_) return dragScroll_.stop();
    // Scrolls one line per tick, then sets the caret again at the same point, which now lies over
    // other text. Back inside the view the timer stops itself.
    QScrollBar* v = verticalScrollBar();
    if (dragPoint_.y() < 0) v->setValue(v->value() - 1);
    else if (dragPoint_.y() > viewport()->height()) v->setValue(v->value() + 1);
    else dragScroll_.stop();
    controller_->setCaret(positionAt(dragPoint_), true);
    return;
  }
  QAbstractScrollArea::timerEvent(event);
}

void CodeEditor::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  restartBlink();
  viewport()->update();
}

void CodeEditor::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  viewport()->update();
}

bool CodeEditor::event(QEvent* event) {
  // Tab and Shift+Tab indent here rather than move the focus.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

// Sees each key before the editor does. False passes it on, so typing goes into the text and the
// list is renewed by `updateCompletion`.
bool CodeEditor::handleSuggestionKey(QKeyEvent* event) {
  if (!suggestions_ || suggestions_->suggestions.empty()) return false;
  const int count = static_cast<int>(suggestions_->suggestions.size());
  const int selected = suggestions_->selected.value_or(0);
  switch (event->key()) {
    case Qt::Key_Down: suggestions_->selected = (selected + 1) % count; break;
    // Adding `count - 1` steps back without going below zero: from 0 of 5 to 4.
    case Qt::Key_Up: suggestions_->selected = (selected + count - 1) % count; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      acceptSuggestion(selected);
      return true;
    case Qt::Key_Escape: closeSuggestions(); return true;
    default: return false;
  }
  // The popup is built for one state of the list, so a new selection means building it again.
  placePopup();
  return true;
}

void CodeEditor::keyPressEvent(QKeyEvent* event) {
  if (handleSuggestionKey(event)) return;
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  CodeEditController* c = controller_;
  // Tells `updateCompletion` whether to ask for suggestions. Caret moves and most commands leave
  // it false.
  bool typed = false;
  bool handled = true;
  if (event == QKeySequence::Undo) {
    if (c->undoHistory() && !readOnly_) c->undoHistory()->undo();
  } else if (event == QKeySequence::Redo || (ctrl && event->key() == Qt::Key_Y)) {
    if (c->undoHistory() && !readOnly_) c->undoHistory()->redo();
  } else if (event == QKeySequence::SelectAll) {
    c->selectAll();
  } else if (event == QKeySequence::Copy) {
    c->copy();
  } else if (event == QKeySequence::Cut) {
    if (!readOnly_) c->cut();
  } else if (event == QKeySequence::Paste) {
    if (!readOnly_) c->paste();
  } else {
    switch (event->key()) {
      case Qt::Key_Left: c->moveCaret(ctrl ? CaretMove::wordLeft : CaretMove::left, shift); break;
      case Qt::Key_Right: c->moveCaret(ctrl ? CaretMove::wordRight : CaretMove::right, shift); break;
      case Qt::Key_Up:
        if (ctrl) verticalScrollBar()->setValue(topLine_ - 1);
        else c->moveCaret(CaretMove::up, shift);
        break;
      case Qt::Key_Down:
        if (ctrl) verticalScrollBar()->setValue(topLine_ + 1);
        else c->moveCaret(CaretMove::down, shift);
        break;
      case Qt::Key_Home: c->moveCaret(ctrl ? CaretMove::documentStart : CaretMove::lineStart, shift); break;
      case Qt::Key_End: c->moveCaret(ctrl ? CaretMove::documentEnd : CaretMove::lineEnd, shift); break;
      case Qt::Key_PageUp: c->moveCaret(CaretMove::pageUp, shift, visibleRows() - 1); break;
      case Qt::Key_PageDown: c->moveCaret(CaretMove::pageDown, shift, visibleRows() - 1); break;
      case Qt::Key_Backspace:
        if (!readOnly_) {
          if (ctrl) c->deleteWordBackward();
          else c->backspace();
          // Backspace renews an open list but does not open one. Asked after the deletion, as that
          // may have closed the list.
          typed = suggestions_.has_value();
        }
        break;
      case Qt::Key_Delete:
        if (!readOnly_) ctrl ? c->deleteWordForward() : c->deleteForward();
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!readOnly_) c->newline();
        break;
      case Qt::Key_Tab:
        if (!readOnly_) c->tab();
        break;
      case Qt::Key_Backtab:
        if (!readOnly_) c->backtab();
        break;
      case Qt::Key_Escape:
        if (find_ && find_->isOpen()) find_->hide();
        else handled = false;
        break;
      default: {
        const QString text = event->text();
        // Ctrl alone makes a shortcut, not text. Ctrl with Alt is let through because AltGr
        // arrives that way on Windows, and characters such as "@" or "{" depend on it. `isPrint`
        // turns away control characters.
        if (!readOnly_ && !text.isEmpty() && !(ctrl && !(mods & Qt::AltModifier)) && text.at(0).isPrint()) {
          c->insertText(text, EditKind::typing);
          typed = true;
        } else {
          handled = false;
        }
      }
    }
  }
  // Left unaccepted here, so that the base class decides what becomes of the key.
  if (!handled) return QAbstractScrollArea::keyPressEvent(event);
  event->accept();
  ensureCaretVisible();
  updateCompletion(typed);
}

void CodeEditor::updateCompletion(bool typed) {
  if (!typed || readOnly_ || !completionSource_) {
    // A key that typed nothing leaves an open list alone; closing it after a caret move is up to
    // `onSelectionChanged`.
    if (!typed) return;
    return closeSuggestions();
  }
  // A long line (a pasted blob) offers nothing: a source reads the whole line at each key.
  if (isLongLine(controller_->selection().caret.line)) return closeSuggestions();
  completion_ = completionSource_(*controller_);
  if (!completion_ || completion_->suggestions.empty()) return closeSuggestions();
  SuggestionDetails details;
  details.suggestions = completion_->suggestions;
  details.selected = 0;
  details.select = [this](int index) { acceptSuggestion(index); };
  suggestions_ = std::move(details);
  placePopup();
}

void CodeEditor::acceptSuggestion(int index) {
  if (!suggestions_ || !completion_ || index < 0 || index >= static_cast<int>(suggestions_->suggestions.size())) return;
  // Copied, along with the prefix, because `closeSuggestions` destroys the lists they come from.
  const CodeSuggestion suggestion = suggestions_->suggestions[static_cast<size_t>(index)];
  const QString prefix = completion_->prefix;
  closeSuggestions();
  const TextPos caret = controller_->selection().caret;
  // Goes back over the prefix already typed: with "pri" ending at column 7, columns 4 to 7 are
  // replaced.
  const TextPos from{caret.line, std::max(0, caret.column - static_cast<int>(prefix.size()))};
  // A plain label is escaped, so that a "$0" in it is not taken for the caret mark. Backslashes
  // are doubled before the dollar signs get theirs; in the other order the new ones would be
  // doubled too.
  const SnippetText snippet = expandSnippet(suggestion.snippet.value_or(QString(suggestion.label).replace(u'\\', QStringLiteral("\\\\")).replace(u'$', QStringLiteral("\\$"))));
  controller_->replaceRange(from, caret, snippet.text, EditKind::other);
  // `replaceRange` leaves the caret behind the whole snippet. Measuring only the text before the
  // mark finds its place across line breaks as well.
  const TextPos at = endOfInsert(from, QStringView(snippet.text).left(snippet.caret));
  controller_->setSelection({at, at});
  ensureCaretVisible();
  setFocus();
}

void CodeEditor::closeSuggestions() {
  suggestions_.reset();
  completion_.reset();
  dropPopup();
}

// Hidden at once: deletion waits for the event loop, and until then a shown popup is painted
// under its replacement (a burst of keys stacked one per key).
void CodeEditor::dropPopup() {
  if (popup_) {
    popup_->hide();
    // Choosing an entry leads here through `select`, possibly from the popup's own event handler,
    // so it must not be deleted on the spot.
    popup_->deleteLater();
  }
  popup_ = nullptr;
}

void CodeEditor::placePopup() {
  if (!suggestions_) return;
  suggestions_->caret = caretRect();
  dropPopup();
  // With the caret out of view the popup goes but the suggestions stay, so that scrolling back
  // shows it again.
  if (!popupBuilder_ || suggestions_->caret.isEmpty()) return;
  popup_ = popupBuilder_(this, *suggestions_);
  if (!popup_) return;
  CaretPopupLayout layout{suggestions_->caret, QMarginsF(8, viewport()->y() + padding_.top(), 8, 8)};
  const QSizeF area = size();
  const QSizeF max = layout.maxSize(area);
  QSizeF hint = popup_->sizeHint();
  // Cut to the room available before the position is worked out, since that depends on the final
  // size.
  hint = hint.boundedTo(max);
  const QPointF pos = layout.position(area, hint);
  popup_->setGeometry(QRectF(pos, hint).toAlignedRect());
  popup_->show();
  popup_->raise();
}

void CodeEditor::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  closeSuggestions();
  if (event->button() == Qt::LeftButton) {
    const TextPos pos = positionAt(event->position());
    // With Shift the anchor stays and the selection runs to the click.
    controller_->setCaret(pos, event->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
    dragPoint_ = event->position();
  } else if (event->button() == Qt::RightButton) {
    // A right click outside the selection moves the caret there first.
    const TextPos pos = positionAt(event->position());
    const TextSelection sel = controller_->selection();
    if (sel.collapsed() || pos < sel.start() || pos > sel.end()) controller_->setCaret(pos);
  }
}

void CodeEditor::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  dragPoint_ = event->position();
  controller_->setCaret(positionAt(dragPoint_), true);
  // A resting pointer sends no move events, so beyond the top or bottom edge a timer goes on
  // scrolling every 50 ms, using the point stored above.
  if (dragPoint_.y() < 0 || dragPoint_.y() > viewport()->height()) {
    if (!dragScroll_.isActive()) dragScroll_.start(50, this);
  }
  // The loupe follows the caret under the finger.
  if (textLoupeAvailable(platform_)) {
    if (!loupe_) loupe_ = new TextLoupe(this);
    const QRectF caret = caretRect();
    loupe_->setInfo({QRectF(mapToGlobal(caret.topLeft()), caret.size()), event->globalPosition()});
  }
}

void CodeEditor::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
  dragScroll_.stop();
  if (loupe_) loupe_->dismiss();
}

void CodeEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // This event takes the place of the second press, so `dragging_` stays false and a slight move
  // before the release does not change the selected word.
  controller_->selectWordAt(positionAt(event->position()));
}

void CodeEditor::contextMenuEvent(QContextMenuEvent* event) {
  showContextMenu(event->globalPos());
  event->accept();
}

void CodeEditor::showContextMenu(QPoint globalPosition) {
  CodeEditController* c = controller_;
  const TextSelection sel = c->selection();
  CodeContextMenuRequest request;
  request.globalPosition = globalPosition;
  request.selection = sel;
  request.readOnly = readOnly_;
  request.hasSelection = !sel.collapsed();
  request.allSelected = c->allSelected();
  if (!sel.collapsed()) {
    const auto a = positionRect(sel.start()), b = positionRect(sel.end());
    // Set only if both ends are in view. The end of a selection over several rows may lie left of
    // its start, hence `normalized()`.
    if (a && b) request.globalSelectionRect = QRect(viewport()->mapToGlobal(a->topLeft().toPoint()), viewport()->mapToGlobal(b->bottomRight().toPoint())).normalized();
  }
  // The actions capture the controller, not the editor, so the controller must live as long as the
  // menu can call them.
  request.cut = [c] { c->cut(); };
  request.copy = [c] { c->copy(); };
  request.paste = [c] { c->paste(); };
  request.selectAll = [c] { c->selectAll(); };
  // A custom builder replaces the kit's menu altogether; the request carries the state it needs to
  // choose its entries.
  if (menuBuilder_) return menuBuilder_(request);
  // The kit's text selection menu.
  TextMenuRequest menu;
  menu.host = this;
  menu.globalAnchor = globalPosition;
  menu.globalAvoid = request.globalSelectionRect;
  const UiLocalizations& texts = uiLocalizationsOrFallback(this);
  const auto add = [&](TextMenuAction kind, std::function<void()> action) {
    menu.items.push_back(TextMenuItem{kind, textMenuLabel(kind, &texts), textMenuGlyph(kind), true, std::move(action)});
  };
  if (request.hasSelection && !readOnly_) add(TextMenuAction::cut, request.cut);
  if (request.hasSelection) add(TextMenuAction::copy, request.copy);
  if (!readOnly_) add(TextMenuAction::paste, request.paste);
  if (!request.allSelected) add(TextMenuAction::selectAll, request.selectAll);
  presentTextMenu(menu);
}

void CodeEditor::inputMethodEvent(QInputMethodEvent* event) {
  if (readOnly_) return event->ignore();
  // The old composition goes first, then the committed text is inserted, then the new composition
  // is set. Left in place, the old one would be shown next to the text it has just become.
  controller_->setComposing({});
  if (!event->commitString().isEmpty()) {
    controller_->insertText(event->commitString(), EditKind::typing);
  }
  controller_->setComposing(event->preeditString());
  // `setComposing` emits `changed`, which repaints but keeps the cached layout with the earlier
  // composition in it.
  layouts_.erase(controller_->selection().caret.line);
  ensureCaretVisible();
  updateCompletion(!event->commitString().isEmpty());
  event->accept();
}

QVariant CodeEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return !readOnly_;
    // Takes off the offset that `caretRect` added, which gives viewport coordinates again.
    case Qt::ImCursorRectangle: return caretRect().translated(-viewport()->pos());
    case Qt::ImFont: return font_;
    case Qt::ImCursorPosition: return controller_->selection().caret.column;
    case Qt::ImSurroundingText: return controller_->line(controller_->selection().caret.line);
    case Qt::ImAnchorPosition:
      // Text and positions cover the caret's line alone, so columns serve as positions. An anchor
      // on another line cannot be expressed that way and is reported at the caret, as if nothing
      // were selected.
      return controller_->selection().anchor.line == controller_->selection().caret.line ? controller_->selection().anchor.column
                                                                                         : controller_->selection().caret.column;
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace orvia
