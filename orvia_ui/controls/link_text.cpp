/*
 * Lays out and paints wrapped text that runs a callback when it is clicked or activated from the
 * keyboard. Measuring and painting both go through layOut, so the height promised to the parent
 * layout matches the lines that are drawn. Whether config_.onPressed is set decides focus, cursor,
 * colour and input handling. A mouse press sets held_, and the release clears it and fires the
 * callback if the pointer is still inside.
 */
#include "orvia_ui/controls/link_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include <cmath>

#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/surfaces/surface_level.h"

namespace orvia {

namespace {
// Room for the focus ring around the text.
constexpr double kInset = 4.0;
}  // namespace

LinkText::LinkText(LinkTextConfig config, QWidget* parent) : ControlBase(parent), config_(std::move(config)) {
  setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
  // sizePolicy() returns a copy, so the height-for-width flag has to be set on it and stored back.
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setFocusPolicy(config_.onPressed ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(config_.onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAttribute(Qt::WA_Hover);
}

void LinkText::setConfig(LinkTextConfig config) {
  // Only these three fields feed the measurements; a new callback alone repaints without asking
  // the parent to lay out again.
  const bool relayout = config.text != config_.text || config.style != config_.style || config.emphasized != config_.emphasized;
  config_ = std::move(config);
  setFocusPolicy(config_.onPressed ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(config_.onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (relayout) updateGeometry();
  update();
}

TextStyle LinkText::textStyle() const { return laidOut(themeTextStyle(theme(), config_.style, config_.emphasized)); }

double LinkText::layOut(QTextLayout& layout, double width, bool underline) const {
  const TextStyle style = textStyle();
  layout.setText(config_.text);
  QFont font = style.toFont();
  font.setUnderline(underline);
  layout.setFont(font);
  QTextOption option(layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(layoutDirection());
  layout.setTextOption(option);
  const double lineHeight = style.lineHeight();
  // Both insets come off, so a width of 100 leaves 92 for the text. The floor of 1 keeps the line
  // width positive in a widget narrower than the insets.
  const double lineWidth = std::max(1.0, width - 2 * kInset);
  double y = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(lineWidth);
    // The style's line box, the leading split above and below as single lines are drawn.
    line.setPosition(QPointF(kInset, kInset + y + (lineHeight - line.height()) / 2));
    // Advances by the style's line height rather than the font's own, so three lines at 20 return
    // 60 and heightForWidth answers 68.
    y += lineHeight;
  }
  layout.endLayout();
  return y;
}

int LinkText::heightForWidth(int width) const {
  QTextLayout layout;
  return static_cast<int>(std::ceil(layOut(layout, width) + 2 * kInset));
}

QSize LinkText::sizeHint() const {
  const TextStyle style = textStyle();
  const double w = textLineWidth(config_.text, style);
  // Text 50.2 wide gives 58.2 with the insets, then 59, then 60. layOut takes 8 off again and
  // still has 52, enough to stay on one line.
  return QSize(static_cast<int>(std::ceil(w + 2 * kInset)) + 1, static_cast<int>(std::ceil(style.lineHeight() + 2 * kInset)));
}

QSize LinkText::minimumSizeHint() const {
  // The longest word, so a narrow window wraps between words rather than inside them.
  const TextStyle style = textStyle();
  double widest = 0;
  for (const QString& word : config_.text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) widest = std::max(widest, textLineWidth(word, style));
  return QSize(static_cast<int>(std::ceil(widest + 2 * kInset)) + 1, static_cast<int>(std::ceil(style.lineHeight() + 2 * kInset)));
}

AccessibleNode LinkText::accessibleNode() const {
  return {.role = QAccessible::Link,
          .name = config_.text,
          .disabled = !config_.onPressed,
          .focusable = bool(config_.onPressed),
          .actions = {QAccessibleActionInterface::pressAction()}};
}

void LinkText::dependenciesChanged() { updateGeometry(); }

void LinkText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme colours = scheme();
  QTextLayout layout;
  const double textHeight = layOut(layout, width(), hovered() && config_.onPressed);
  QColor ink = colours.primary.toQColor();
  if (!config_.onPressed) {
    ink = colours.onSurface.toQColor();
    ink.setAlphaF(0.38);
  }
  // Multiplies the alpha already chosen, so a link that loses its callback while held is drawn at
  // 0.38 * 0.6.
  if (held_) ink.setAlphaF(ink.alphaF() * 0.6);
  p.setPen(ink);
  layout.draw(&p, QPointF());
  if (focusHighlight()) {
    // The ring hugs the text when the widget is taller than it needs to be: text 40 high in a
    // height of 100 gives a ring 47 high. The half-pixel offset keeps its outline on pixel
    // centres.
    const QRectF ring(0.5, 0.5, width() - 1.0, std::min<double>(height(), textHeight + 2 * kInset) - 1.0);
    paintShapeSide(p, AppShape::all(6), ring, focusRingSide(colours, false));
  }
}

void LinkText::press() {
  if (config_.onPressed) config_.onPressed();
}

void LinkText::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && config_.onPressed) {
    held_ = true;
    update();
    event->accept();
    return;
  }
  ControlBase::mousePressEvent(event);
}

void LinkText::mouseReleaseEvent(QMouseEvent* event) {
  // Tests held_ and not the callback, so the held look ends even if setConfig removed the callback
  // during the press; press() checks for it again.
  if (event->button() == Qt::LeftButton && held_) {
    held_ = false;
    update();
    // Releasing outside the widget cancels the click.
    if (rect().contains(event->position().toPoint())) press();
    event->accept();
    return;
  }
  ControlBase::mouseReleaseEvent(event);
}

void LinkText::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && config_.onPressed &&
      event->modifiers() == Qt::NoModifier) {
    press();
    event->accept();
    return;
  }
  ControlBase::keyPressEvent(event);
}

}  // namespace orvia
