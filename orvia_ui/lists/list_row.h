#pragma once
// List rows drawn as grouped cards: an item's place in its group (`ItemPosition`) decides its
// corners and whether it draws a separator; the row layout places leading, title, subtitle and
// trailing; `TextListItem` is the painted row of the virtualised list.

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <optional>

#include "orvia_ui/lists/sliver_list.h"
#include "orvia_ui/runtime/typography.h"

namespace orvia {

enum class ItemPosition { start, middle, end, startAndEnd };

struct ListItemRadius {
  double topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
  bool operator==(const ListItemRadius&) const = default;
};

// Group ends get 24 px corners.
ListItemRadius listItemRadiusOf(std::optional<ItemPosition> position);
// Every item but the last of its group draws a separator (none while dragged).
bool itemDrawsSeparator(std::optional<ItemPosition> position, bool dragging = false);
// Position of row j of a group of `count`.
ItemPosition itemPositionIn(int j, int count);
// 0.75 logical px rounded to whole device pixels, never under one device pixel.
double separatorThickness(double devicePixelRatio);
// How far a bottom edge at device y overhangs the pixel grid (the line is drawn that much higher).
double separatorPixelOverhang(double deviceY);
// The line between two items disappears when either is highlighted (pressed, focused from the
// keyboard, faulty).
inline bool separatorShown(bool separated, bool highlighted, bool nextHighlighted) {
  return separated && !highlighted && !nextHighlighted;
}
// The separator rect under a row of `size`: from the title start to 14 before the far edge.
QRectF separatorRect(QSizeF size, double titleStart, double devicePixelRatio, double overhang, bool rightToLeft);
QPainterPath roundedItemPath(const QRectF& rect, const ListItemRadius& radius);
// The kit's focus ring on a painted row the keyboard focused (`ListItem::keyboardFocused`), 2 wide
// inside the row's outline; the row hides its separator beside it.
void paintRowFocusRing(QPainter& p, const QRectF& box, const ListItemRadius& radius, const QColor& colour);

enum class ListRowAlignment { center, top };

// The row layout's inputs: child sizes (none when absent) and the row's settings.
struct ListRowInput {
  std::optional<QSizeF> leading;
  QSizeF title;
  double titleBaseline = 0;
  std::optional<QSizeF> subtitle;
  double subtitleBaseline = 0;
  std::optional<QSizeF> trailing;
  QMarginsF padding{16, 0, 16, 0};
  QMarginsF safeArea;  // the view's horizontal safe-area padding
  double horizontalTitleGap = 16;
  double minVerticalPadding = 10;
  double minHeight = 56;
  ListRowAlignment alignment = ListRowAlignment::center;
  QPointF density;  // visual density (horizontal, vertical)
  bool rightToLeft = false;
  double width = 0;
};

struct ListRowGeometry {
  QSizeF size;
  QRectF content;  // the row deflated by padding; taps outside it miss the row
  QPointF title, subtitle, leading, trailing;  // in row coordinates
  double titleWidth = 0;                       // the width the title and subtitle get
};

ListRowGeometry computeListRowLayout(const ListRowInput& in);

// Colours and styles of painted rows, taken from the theme by the list's owner.
struct ListLook {
  QColor card, cardPressed, cardError, onSurface, onSurfaceVariant, divider, leading;
  QColor focusRing;  // the kit's focus ring around keyboard-focused rows (on-surface when unset)
  TextStyle title, subtitle, trailing;
  double devicePixelRatio = 2;
};

// A painted grouped-card row: a round leading mark, a title, an optional subtitle and trailing
// text. The look is shared by every row of a list.
class TextListItem : public ListItem {
 public:
  explicit TextListItem(const ListLook* look) : look_(look) {}
  void set(QString title, QString subtitle, QString trailing, std::optional<ItemPosition> position);
  void setHighlight(bool highlighted, bool nextHighlighted, bool error = false);
  double layout(double crossAxisExtent) override;
  void paint(QPainter& painter, const QRectF& rect) const override;
  const ListRowGeometry& geometry() const { return geometry_; }

 private:
  const ListLook* look_;
  QString title_, subtitle_, trailing_;
  std::optional<ItemPosition> position_;
  bool highlighted_ = false, nextHighlighted_ = false, error_ = false;
  double laidOutWidth_ = -1;
  ListRowGeometry geometry_;
};

}  // namespace orvia
