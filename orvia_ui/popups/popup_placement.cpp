/*
 * Works out a popup's size limit and top-left corner from plain rectangles, for popups tied to an
 * anchor and for lists at a caret. Callers fit the popup within maxSize, then pass the result to
 * position. The anchored path reuses a corner held in the pin, or else picks a spot by placement,
 * clamps it and stores it; the caret path keeps no state.
 */
#include "orvia_ui/popups/popup_placement.h"

#include <algorithm>

namespace orvia {

QSizeF PopupLayoutDelegate::maxSize(QSizeF area) const {
  const QMarginsF m = marginInsets();
  return QSizeF(std::max(0.0, area.width() - (m.left() + m.right())),
                std::max(0.0, area.height() - (m.top() + m.bottom())));
}

QPointF PopupLayoutDelegate::position(QSizeF area, QSizeF popup) const {
  const QMarginsF m = marginInsets();
  const double w = popup.width(), h = popup.height();
  double left = 0, top = 0;
  const std::optional<QPointF> held = pin ? pin->topRightFor(*this, area) : std::nullopt;
  if (held) {
    left = held->x() - w;
    top = held->y();
  } else {
    switch (placement) {
      case PopupPlacement::overAnchorEnd:
        left = anchor.right() - w;
        top = anchor.top() - kGap;
        break;
      case PopupPlacement::overAnchorStart:
        left = anchor.left();
        top = anchor.top() - kGap;
        break;
      case PopupPlacement::belowPoint: {
        left = anchor.left();
        const double maxTop = area.height() - m.bottom() - h;
        bool placed = false;
        if (avoid) {
          // Above the avoided rectangle wins over below it: with its top at 200 and a popup 150
          // high, the top is 200 - 8 - 150 = 42.
          if (avoid->top() - kGap - h >= m.top()) {
            top = avoid->top() - kGap - h;
            placed = true;
          } else if (avoid->bottom() + kGap <= maxTop) {
            top = avoid->bottom() + kGap;
            placed = true;
          }
        }
        if (!placed) {
          top = anchor.bottom();
          // Flips above only when the whole popup fits there; otherwise the clamp pulls it up,
          // possibly over the point.
          if (anchor.bottom() > maxTop && anchor.top() - h >= m.top()) top = anchor.top() - h;
        }
        break;
      }
    }
  }
  // Over an anchor near the top the popup may enter the margin, never the inset itself.
  const double lower = placement == PopupPlacement::belowPoint ? m.top() : std::max(insets.top(), std::min(m.top(), top));
  // The inner max keeps the bounds in order, as std::clamp requires; a popup too tall for the area
  // sits at the lower bound.
  top = std::clamp(top, lower, std::max(lower, area.height() - m.bottom() - h));
  left = std::clamp(left, m.left(), std::max(m.left(), area.width() - m.right() - w));
  // Only a fresh placement is stored, so a popup the clamp moved while it was larger returns to
  // this corner when it shrinks.
  if (!held && pin) pin->hold(*this, area, QPointF(left + w, top));
  return QPointF(left, top);
}

bool PopupLayoutDelegate::placesLike(const PopupLayoutDelegate& other) const {
  return anchor == other.anchor && insets == other.insets && placement == other.placement && avoid == other.avoid;
}

void PopupPin::hold(const PopupLayoutDelegate& delegate, QSizeF area, QPointF topRight) {
  held_ = delegate;
  area_ = area;
  topRight_ = topRight;
}

std::optional<QPointF> PopupPin::topRightFor(const PopupLayoutDelegate& delegate, QSizeF area) const {
  // Popup size is not compared, so a resize alone keeps the corner.
  if (!held_ || area_ != area || !held_->placesLike(delegate)) return std::nullopt;
  return topRight_;
}

QSizeF CaretPopupLayout::maxSize(QSizeF area) const {
  const double below = area.height() - insets.bottom() - 8 - (caret.bottom() + 4);
  const double above = caret.top() - 4 - (insets.top() + 8);
  const double w = std::clamp(area.width() - insets.left() - insets.right() - 16, 0.0, 400.0);
  return QSizeF(w, std::clamp(std::max(below, above), 0.0, 400.0));
}

QPointF CaretPopupLayout::position(QSizeF area, QSizeF popup) const {
  const double below = area.height() - insets.bottom() - 8 - (caret.bottom() + 4);
  const double above = caret.top() - 4 - (insets.top() + 8);
  double top = caret.bottom() + 4;
  // With 120 below and 300 above, a list 200 high goes above and one 100 high stays below.
  if (popup.height() > below && below < above) top = caret.top() - 4 - popup.height();
  const double minTop = insets.top() + 8;
  top = std::clamp(top, minTop, std::max(minTop, area.height() - insets.bottom() - 8 - popup.height()));
  const double minLeft = insets.left() + 8;
  const double left =
      std::clamp(caret.left(), minLeft, std::max(minLeft, area.width() - insets.right() - 8 - popup.width()));
  return QPointF(left, top);
}

}  // namespace orvia
