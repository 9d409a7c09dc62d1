/*
 * Lays out and paints a label's text itself, in a limited number of lines, and keeps a tooltip in
 * step with whether the text was cut. linesAt() is the one source of line breaks: height, painting
 * and the tooltip decision all use it, so they agree for the same width and font.
 */
#include "components/tooltip_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "orvia_ui/controls/tooltip.h"

namespace veldra {

TooltipText::TooltipText(const QString& text, int maxLines, QWidget* parent)
    : QLabel(text, parent), maxLines_(std::max(1, maxLines)) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

int TooltipText::lineHeight() const { return int(std::ceil(QFontMetricsF(font()).lineSpacing())); }

TooltipText::Lines TooltipText::linesAt(int width) const {
  // Line breaks in the text are spaces here: the lines are the label's own.
  QString whole = text();
  whole.replace(QLatin1Char('\n'), QLatin1Char(' '));
  Lines out;
  // Empty text yields no lines; heightForWidth() still counts one, so an empty label keeps its
  // line height.
  if (whole.isEmpty()) return out;
  const QFontMetricsF metrics(font());
  width = std::max(width, 1);
  QTextLayout layout(whole, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (int n = 0; n < maxLines_; ++n) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // With a limit of 2 and text that would need 4 lines, the first keeps its word break and the
    // second gets everything after it, elided. With a limit of 1 the whole text is elided
    // directly.
    if (n == maxLines_ - 1) {
      // The last line takes the rest of the text, cut to fit.
      const QString rest = whole.mid(line.textStart()).trimmed();
      const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
      out.cut = shown != rest;
      out.lines << shown;
      break;
    }
    out.lines << whole.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

QSize TooltipText::sizeHint() const {
  const QMarginsF m = contentsMargins();
  const double w = QFontMetricsF(font()).horizontalAdvance(QString(text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  return QSize(int(std::ceil(w + m.left() + m.right())), lineHeight() + int(m.top() + m.bottom()));
}

QSize TooltipText::minimumSizeHint() const {
  const QMarginsF m = contentsMargins();
  // The width of the ellipsis character is the least the label asks for, so a layout can shrink it
  // far below its text.
  const double w = QFontMetricsF(font()).horizontalAdvance(QChar(0x2026));
  return QSize(int(std::ceil(w + m.left() + m.right())), lineHeight() + int(m.top() + m.bottom()));
}

int TooltipText::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  const int lines = std::max<int>(1, int(linesAt(width - m.left() - m.right()).lines.size()));
  return lines * lineHeight() + m.top() + m.bottom();
}

void TooltipText::paintEvent(QPaintEvent*) {
  // QLabel's setText is not virtual and reaches none of the overrides here, so a changed text gets
  // its tooltip brought up to date when it is painted.
  updateCut();
  QPainter p(this);
  const QRect box = contentsRect();
  const Lines shown = linesAt(box.width());
  const QFontMetricsF metrics(font());
  const int h = lineHeight();
  // Turns leading and trailing alignment into left and right for the layout direction, so the
  // tests below can use plain sides.
  const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
  double y = box.top();
  if (align & Qt::AlignVCenter) y += (box.height() - h * double(shown.lines.size())) / 2;
  else if (align & Qt::AlignBottom) y += box.height() - h * double(shown.lines.size());
  p.setFont(font());
  p.setPen(palette().color(foregroundRole()));
  for (const QString& line : shown.lines) {
    const double w = metrics.horizontalAdvance(line);
    double x = box.left();
    // QRect's right() is left + width - 1. In a box from 0 that is 100 wide, a 40-wide line starts
    // at 99 + 1 - 40 = 60.
    if (align & Qt::AlignRight) x = box.right() + 1 - w;
    else if (align & Qt::AlignHCenter) x = box.left() + (box.width() - w) / 2;
    // Drawing at a point takes the baseline, so the ascent is added to the line's top.
    p.drawText(QPointF(x, y + metrics.ascent()), line);
    y += h;
  }
}

void TooltipText::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  updateCut();
}

void TooltipText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    updateGeometry();
    updateCut();
  }
}

void TooltipText::updateCut() {
  // Unlaid-out labels (no width yet) are not judged: they would all read as cut.
  const bool cut = width() > 0 && linesAt(contentsRect().width()).cut;
  // Keeps the existing tooltip while its message still matches, as this runs on every paint. A
  // text that changed but is still cut gets a new one.
  if (cut && tooltip_ && tooltip_->message() == text()) return;
  if (!cut && !tooltip_) return;
  delete tooltip_;
  tooltip_ = cut ? new orvia::Tooltip(this, text()) : nullptr;
}

}  // namespace veldra
