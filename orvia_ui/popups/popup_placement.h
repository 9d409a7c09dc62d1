#pragma once
// Where an anchored popup's box goes inside the area its route covers: one of three placements
// against an anchor rectangle, inside a 16 px margin of the safe area, optionally clear of a
// second rectangle, and with the top-right corner held while only the popup's size changes.
// Also the caret popup rule (below a caret, or above it when there is more room there).
// All rectangles are in the coordinates of the covered area.
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace orvia {

enum class PopupPlacement { overAnchorEnd, overAnchorStart, belowPoint };

class PopupPin;

struct PopupLayoutDelegate {
  static constexpr double kMargin = 16;
  static constexpr double kGap = 8;

  QRectF anchor;
  QMarginsF insets;  // safe area plus keyboard
  PopupPlacement placement = PopupPlacement::overAnchorEnd;
  std::optional<QRectF> avoid;
  PopupPin* pin = nullptr;

  QMarginsF marginInsets() const { return insets + QMarginsF(kMargin, kMargin, kMargin, kMargin); }
  // The largest popup the area allows (loose: the popup may be smaller).
  QSizeF maxSize(QSizeF area) const;
  // The popup's top-left; a fresh placement is remembered by the pin.
  QPointF position(QSizeF area, QSizeF popup) const;
  bool placesLike(const PopupLayoutDelegate& other) const;
};

// One per route: the last fresh placement, so that a popup that only changes size keeps its
// top-right corner.
class PopupPin {
 public:
  void hold(const PopupLayoutDelegate& delegate, QSizeF area, QPointF topRight);
  std::optional<QPointF> topRightFor(const PopupLayoutDelegate& delegate, QSizeF area) const;
  void clear() { held_.reset(); }

 private:
  std::optional<PopupLayoutDelegate> held_;
  QSizeF area_;
  QPointF topRight_;
};

// The completion list under a caret.
struct CaretPopupLayout {
  QRectF caret;
  QMarginsF insets;
  QSizeF maxSize(QSizeF area) const;
  QPointF position(QSizeF area, QSizeF popup) const;
};

}  // namespace orvia
