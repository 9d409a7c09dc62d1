/*
 * Works out the geometry of grouped-card rows and paints them. A row's position in its group picks
 * its corner radii and decides on its separator, while `computeListRowLayout` turns child sizes
 * into offsets in row coordinates. `TextListItem::layout` feeds that function the line heights of
 * the shared look and keeps the result, which `paint` then reads. So after `set`, a layout has to
 * run before the next paint.
 */
#include "orvia_ui/lists/list_row.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvia {

ListItemRadius listItemRadiusOf(std::optional<ItemPosition> position) {
  if (!position) return {};
  const bool top = *position == ItemPosition::start || *position == ItemPosition::startAndEnd;
  const bool bottom = *position == ItemPosition::end || *position == ItemPosition::startAndEnd;
  return {top ? 24.0 : 0.0, top ? 24.0 : 0.0, bottom ? 24.0 : 0.0, bottom ? 24.0 : 0.0};
}

bool itemDrawsSeparator(std::optional<ItemPosition> position, bool dragging) {
  if (dragging) return false;
  // A row without a position gets square corners but still draws its separator.
  return !position || (*position != ItemPosition::end && *position != ItemPosition::startAndEnd);
}

ItemPosition itemPositionIn(int j, int count) {
  // A lone row is both first and last, so it has to be caught before the two end tests. For a
  // count of 3, rows 0, 1 and 2 give start, middle and end.
  if (count == 1) return ItemPosition::startAndEnd;
  if (j == count - 1) return ItemPosition::end;
  if (j == 0) return ItemPosition::start;
  return ItemPosition::middle;
}

// At a ratio of 2, 1.5 rounds to 2 device pixels, or 1 logical; at 3, 2.25 rounds to 2, or about
// 0.67 logical.
double separatorThickness(double dpr) { return std::max(std::round(0.75 * dpr), 1.0) / dpr; }

double separatorPixelOverhang(double deviceY) {
  if (!std::isfinite(deviceY)) return 0;
  // The 0.001 absorbs floating-point error: 9.9995 counts as pixel 10 and gives about -0.0005
  // instead of an overhang of nearly a whole pixel.
  return deviceY - std::floor(deviceY + 0.001);
}

// `overhang` is in device pixels, all else in logical ones. A 300 by 56 row with its title at 40,
// a ratio of 2 and no overhang gives a line from x 40 to 286 and from y 55 to 56.
QRectF separatorRect(QSizeF size, double titleStart, double dpr, double overhang, bool rtl) {
  const double thickness = separatorThickness(dpr);
  const double bottom = size.height() - overhang / dpr;
  const double left = rtl ? 14.0 : titleStart;
  const double right = rtl ? size.width() - titleStart : size.width() - 14.0;
  return QRectF(left, bottom - thickness, std::max(0.0, right - left), thickness);
}

// Runs clockwise from the top edge, with each corner point as the control point of its curve. A
// zero radius needs no curve, since the straight edges already meet there.
QPainterPath roundedItemPath(const QRectF& r, const ListItemRadius& rad) {
  QPainterPath path;
  path.moveTo(r.left() + rad.topLeft, r.top());
  path.lineTo(r.right() - rad.topRight, r.top());
  if (rad.topRight > 0) path.quadTo(r.topRight(), QPointF(r.right(), r.top() + rad.topRight));
  path.lineTo(r.right(), r.bottom() - rad.bottomRight);
  if (rad.bottomRight > 0) path.quadTo(r.bottomRight(), QPointF(r.right() - rad.bottomRight, r.bottom()));
  path.lineTo(r.left() + rad.bottomLeft, r.bottom());
  if (rad.bottomLeft > 0) path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - rad.bottomLeft));
  path.lineTo(r.left(), r.top() + rad.topLeft);
  if (rad.topLeft > 0) path.quadTo(r.topLeft(), QPointF(r.left() + rad.topLeft, r.top()));
  path.closeSubpath();
  return path;
}

ListRowGeometry computeListRowLayout(const ListRowInput& in) {
  QMarginsF pad(std::max(in.safeArea.left(), in.padding.left()), std::max(0.0, in.padding.top()),
                std::max(in.safeArea.right(), in.padding.right()), std::max(0.0, in.padding.bottom()));
  const double width = std::max(0.0, in.width - pad.left() - pad.right());
  const double dx = in.density.x(), dy = in.density.y();
  // The leading column is at least 24 wide: a 20 wide mark with a gap of 16 and no density puts
  // the title at 40.
  const double titleStart =
      in.leading ? std::max(in.leading->width(), 24.0) + in.horizontalTitleGap + 2 * dx : 0.0;
  const double trailingWidth =
      in.trailing ? std::max(in.horizontalTitleGap + 2 * dx + in.trailing->width(), 32.0) : 0.0;
  ListRowGeometry g;
  g.titleWidth = std::max(0.0, width - titleStart - trailingWidth);
  const double textX = in.rightToLeft ? trailingWidth : titleStart;
  const double titleHeight = in.title.height();
  double height, titleY, subtitleY = 0;
  if (!in.subtitle) {
    height = std::max(in.minHeight, 2 * in.minVerticalPadding + titleHeight);
    titleY = (height - titleHeight) / 2;
  } else {
    // With a subtitle, the baselines aim for 32 and 52 from the top, and any overlap of the two
    // boxes is shared equally between them.
    titleY = 32 - in.titleBaseline;
    subtitleY = (52 + 2 * dy) - in.subtitleBaseline;
    const double overlap = std::max(titleY + titleHeight - subtitleY, 0.0);
    titleY -= overlap / 2;
    subtitleY += overlap / 2;
    // If that breaks the vertical padding or `minHeight`, the lines are stacked and the row grows.
    // Heights of 24 and 20 with baselines 18.72 and 15.6 would end at 66.84 with padding, over 56,
    // so the row becomes 64 high.
    if (titleY < in.minVerticalPadding ||
        subtitleY + in.subtitle->height() + in.minVerticalPadding > in.minHeight) {
      titleY = in.minVerticalPadding;
      subtitleY = in.minVerticalPadding + titleHeight;
      height = 2 * in.minVerticalPadding + titleHeight + in.subtitle->height();
    } else {
      height = in.minHeight;
    }
  }
  // Captures `height` by reference, so it can only be used once a branch above has set it.
  auto sideY = [&](double h) {
    return in.alignment == ListRowAlignment::top ? in.minVerticalPadding : (height - h) / 2;
  };
  const QPointF origin(pad.left(), pad.top());
  g.title = origin + QPointF(textX, titleY);
  g.subtitle = origin + QPointF(textX, subtitleY);
  if (in.leading) {
    g.leading = origin + QPointF(in.rightToLeft ? width - in.leading->width() : 0, sideY(in.leading->height()));
  }
  if (in.trailing) {
    g.trailing =
        origin + QPointF(in.rightToLeft ? 0 : width - in.trailing->width(), sideY(in.trailing->height()));
  }
  g.size = QSizeF(in.width, height + pad.top() + pad.bottom());
  g.content = QRectF(QPointF(0, 0), g.size).marginsRemoved(pad);
  return g;
}

void TextListItem::set(QString title, QString subtitle, QString trailing, std::optional<ItemPosition> position) {
  title_ = std::move(title);
  subtitle_ = std::move(subtitle);
  trailing_ = std::move(trailing);
  position_ = position;
  // No real width equals -1, so the next layout recomputes even at an unchanged width; a subtitle
  // may have come or gone.
  laidOutWidth_ = -1;
  markNeedsPaint();
}

void TextListItem::setHighlight(bool highlighted, bool nextHighlighted, bool error) {
  if (highlighted == highlighted_ && nextHighlighted == nextHighlighted_ && error == error_) return;
  // An error counts as a highlight, which also hides the separator.
  highlighted_ = highlighted || error;
  nextHighlighted_ = nextHighlighted;
  error_ = error;
  markNeedsPaint();
}

double TextListItem::layout(double width) {
  if (width == laidOutWidth_) return geometry_.size.height();
  laidOutWidth_ = width;
  ListRowInput in;
  in.width = width;
  in.leading = QSizeF(20, 20);
  // Title and subtitle widths stay 0 because the row layout reads only their heights.
  in.title = QSizeF(0, look_->title.lineHeight());
  in.titleBaseline = look_->title.lineHeight() * 0.78;
  if (!subtitle_.isEmpty()) {
    in.subtitle = QSizeF(0, look_->subtitle.lineHeight());
    in.subtitleBaseline = look_->subtitle.lineHeight() * 0.78;
  }
  if (!trailing_.isEmpty()) in.trailing = QSizeF(textLineWidth(trailing_, look_->trailing), look_->trailing.lineHeight());
  geometry_ = computeListRowLayout(in);
  return geometry_.size.height();
}

void paintRowFocusRing(QPainter& p, const QRectF& box, const ListItemRadius& radius, const QColor& colour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on its path, so insetting by half its width keeps the stroke inside the
  // box.
  p.strokePath(roundedItemPath(box.adjusted(1, 1, -1, -1), radius), QPen(colour, 2));
  p.restore();
}

void TextListItem::paint(QPainter& p, const QRectF& rect) const {
  const ListLook& look = *look_;
  p.save();
  p.translate(rect.topLeft());
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, rect.width(), rect.height());
  // The error colour is tested first, as an error sets `highlighted_` too.
  const QColor card = error_ ? look.cardError : highlighted_ ? look.cardPressed : look.card;
  p.fillPath(roundedItemPath(box, listItemRadiusOf(position_)), card);
  if (keyboardFocused()) paintRowFocusRing(p, box, listItemRadiusOf(position_), look.focusRing.isValid() ? look.focusRing : look.onSurface);
  p.setPen(Qt::NoPen);
  p.setBrush(look.leading);
  p.drawEllipse(QRectF(geometry_.leading, QSizeF(20, 20)));
  drawTextLine(p, geometry_.title, title_, look.title);
  if (!subtitle_.isEmpty()) drawTextLine(p, geometry_.subtitle, subtitle_, look.subtitle);
  if (!trailing_.isEmpty()) drawTextLine(p, geometry_.trailing, trailing_, look.trailing);
  if (separatorShown(itemDrawsSeparator(position_, dragged()), highlighted_ || keyboardFocused(), nextHighlighted_)) {
    // Without antialiasing the thin line fills whole device pixels instead of blurring over two.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Rows are placed on whole device pixels by the list, so no overhang remains here.
    p.fillRect(separatorRect(box.size(), geometry_.title.x(), look.devicePixelRatio, 0, false), look.divider);
  }
  p.restore();
}

}  // namespace orvia
