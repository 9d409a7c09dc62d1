#include "orvia_ui/lists/list_sections.h"

#include <QPainter>

#include <algorithm>

#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/surfaces/card.h"

namespace orvia {

QMarginsF listHeaderContentPadding(double textScale, double titleLineHeight, double buttonSide) {
  const QMarginsF p = listHeaderPadding(textScale);
  const double g = (buttonSide - titleLineHeight) / 2;
  return QMarginsF(p.left(), std::max(0.0, p.top() - g), p.right(), std::max(6.0, p.bottom() - g));
}

ListFooter::ListFooter(QString footer, QWidget* parent)
    : QWidget(parent), footer_(std::move(footer)), theme_(this, [this]() { update(); }) {}

void ListFooter::setTextScale(double scale) {
  textScale_ = scale;
  updateGeometry();
  update();
}

QMarginsF ListFooter::padding() const {
  return QMarginsF(mAp(16, textScale_), mAp(8, textScale_), mAp(16, textScale_), 0);
}

QSize ListFooter::sizeHint() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  const double line = theme ? themeTextStyle(*theme, AppTextStyle::footnote).lineHeight() : 18;
  const QMarginsF p = padding();
  return QSize(int(std::ceil(p.left() + p.right() + 100)), int(std::ceil(p.top() + line + p.bottom())));
}

void ListFooter::paintEvent(QPaintEvent*) {
  const ThemeDataPtr theme = Theme::of(theme_);
  if (!theme) return;
  QPainter p(this);
  TextStyle style = themeTextStyle(*theme, AppTextStyle::footnote);
  style.color = theme->colorScheme().onSurfaceVariant.toQColor();
  const QMarginsF pad = padding();
  const double top = pad.top() + std::max(0.0, (height() - pad.top() - pad.bottom() - style.lineHeight()) / 2);
  drawTextLine(p, QPointF(pad.left(), top), footer_, style);
}

SelectionBadge::SelectionBadge(double size, GlyphPtr glyph, bool soft, QWidget* parent)
    : QWidget(parent), size_(size), glyph_(std::move(glyph)), soft_(soft), theme_(this, [this]() { update(); }) {
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

QColor SelectionBadge::fillColour() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  QColor primary = theme ? theme->colorScheme().primary.toQColor() : QColor(Qt::blue);
  if (soft_) primary.setAlphaF(0.14);
  return primary;
}

QColor SelectionBadge::glyphColour() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  if (!theme) return soft_ ? QColor(Qt::blue) : QColor(Qt::white);
  return (soft_ ? theme->colorScheme().primary : theme->colorScheme().onPrimary).toQColor();
}

QSize SelectionBadge::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void SelectionBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fillColour());
  p.drawEllipse(QRectF(0, 0, size_, size_));
  if (!glyph_) return;
  const double edge = size_ - 6;
  p.translate(3, 3);
  paintGlyph(p, QSizeF(edge, edge), *glyph_, 0, glyphColour());
}

}  // namespace orvia
