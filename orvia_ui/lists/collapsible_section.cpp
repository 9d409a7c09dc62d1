/*
 * Lays groups out as one flat list of rows and animates their opening and folding. rebuildRows
 * derives rows_ and the key index from groups_, the open keys and the running motions: a moving
 * group is a single block row, a settled one its item rows or none. A toggle changes open_, starts
 * or turns a motion in move, then rebuilds; when the motion ends, settle removes it and rebuilds
 * again. Header and block items read openness through a callback during layout, so a motion tick
 * shows only once the owner lays the rows out again.
 */
#include "orvia_ui/lists/collapsible_section.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtGlobal>

#include <cmath>

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/shapes/app_shape.h"

namespace orvia {

// Header: leading, title with " (count)" elided to the room left, trailing, and a chevron that
// turns from right (folded) to down (open); 8 between the parts.
class SliverCollapsibleGroups::HeaderItem : public ListItem {
 public:
  HeaderItem(const ListLook* look) : look_(look) {}
  void set(const CollapsibleGroup& group, double openness, bool enabled, bool focused) {
    title_ = group.title;
    count_ = group.count;
    leading_ = group.leading;
    trailing_ = group.trailing;
    openness_ = openness;
    enabled_ = enabled;
    focused_ = focused;
    markNeedsPaint();
  }
  void follow(std::function<double()> value) { value_ = std::move(value); }
  // The height does not depend on openness: it is 28 plus the line, so 48 when nothing is taller
  // than the 20 minimum. The motion's value is still picked up here, because paint is const and
  // draws only the stored openness_.
  double layout(double) override {
    const double v = value_ ? value_() : openness_;
    if (v != openness_) {
      openness_ = v;
      markNeedsPaint();
    }
    return 12 + 8 + lineExtent() + 8;
  }
  void paint(QPainter& p, const QRectF& r) const override {
    const TextStyle headline = headlineStyle();
    TextStyle count = headline;
    count.color = look_->onSurfaceVariant;
    count.fontWeight = 400;
    // Marked by its owner, or the row the list view's keyboard focus is on.
    if ((focused_ || keyboardFocused()) && enabled_) {
      // The focus ring around the header's row: 8 in from the sides, 12 below the top.
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      QPen ring(look_->focusRing.isValid() ? look_->focusRing : look_->onSurface, 2);
      p.setPen(ring);
      p.setBrush(Qt::NoBrush);
      // The second inset is half the pen's width of 2, so the stroke stays inside the box instead
      // of spilling over its edge.
      const QRectF box = r.adjusted(8, 12, -8, 0).adjusted(1, 1, -1, -1);
      p.drawPath(AppShape::all(16).toPath(box));
      p.restore();
    }
    const double lineTop = r.top() + 12 + 8;
    const double line = lineExtent();
    const double centre = lineTop + line / 2;
    double x = r.left() + 16;
    // In a row 360 wide without leading or trailing part, x is 16 and right is 316, which leaves
    // 300 for the text. A trailing part 40 wide is drawn from 276 and cuts that to 252.
    double right = r.right() - 16 - 20 - 8;  // the chevron and its gap
    if (leading_) {
      leading_->paint(p, QRectF(QPointF(x, centre - leading_->size.height() / 2), leading_->size), defaultStyle());
      x += leading_->size.width() + 8;
    }
    if (trailing_) {
      right -= trailing_->size.width();
      trailing_->paint(p, QRectF(QPointF(right, centre - trailing_->size.height() / 2), trailing_->size),
                       trailingStyle());
      right -= 8;
    }
    // Title and count on one line, elided as a whole to the width left.
    const QString countText = QStringLiteral(" (%1)").arg(count_);
    const double textTop = centre - headline.lineHeight() / 2;
    const double room = std::max(0.0, right - x);
    const QFontMetricsF titleMetrics(headline.toFont());
    const double countWidth = QFontMetricsF(count.toFont()).horizontalAdvance(countText);
    // The count is kept whole as long as it leaves some room for the title. With 300 of room and a
    // count of 30, a title of 250 is drawn in full and one of 290 is elided to 270; a count as
    // wide as the room is left out.
    if (titleMetrics.horizontalAdvance(title_) + countWidth <= room) {
      const double w = drawTextLine(p, QPointF(x, textTop), title_, headline);
      drawTextLine(p, QPointF(x + w, textTop), countText, count);
    } else if (countWidth < room) {
      const QString shown = titleMetrics.elidedText(title_, Qt::ElideRight, room - countWidth);
      const double w = drawTextLine(p, QPointF(x, textTop), shown, headline);
      drawTextLine(p, QPointF(x + w, textTop), countText, count);
    } else {
      drawTextLine(p, QPointF(x, textTop), titleMetrics.elidedText(title_, Qt::ElideRight, room), headline);
    }
    // Chevron, 20 px: a quarter turn counter-clockwise when folded.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(r.right() - 16 - 10, centre);
    p.translate(c);
    // The shape is drawn pointing down, so openness 1 needs no turn, 0.5 gives -45 degrees and 0
    // gives -90. The save and restore keep this turn from reaching whatever is painted next.
    p.rotate(-90.0 * (1.0 - openness_));
    QPen pen(look_->onSurfaceVariant, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath chevron;
    chevron.moveTo(-5, -2.5);
    chevron.lineTo(0, 2.5);
    chevron.lineTo(5, -2.5);
    p.drawPath(chevron);
    p.restore();
  }

 private:
  TextStyle headlineStyle() const {
    TextStyle headline = look_->title;
    headline.fontWeight = 600;
    return headline;
  }
  TextStyle defaultStyle() const { return headlineStyle(); }
  // The trailing part's default: caption figures in line, in the secondary colour.
  TextStyle trailingStyle() const {
    TextStyle style = look_->trailing.toTabular();
    style.color = look_->onSurfaceVariant;
    return style;
  }
  double lineExtent() const {
    double h = std::max(headlineStyle().lineHeight(), 20.0);
    if (leading_) h = std::max(h, leading_->size.height());
    if (trailing_) h = std::max(h, trailing_->size.height());
    return h;
  }

  const ListLook* look_;
  QString title_;
  int count_ = 0;
  std::optional<HeaderPart> leading_, trailing_;
  double openness_ = 0;
  bool enabled_ = true;
  bool focused_ = false;
  std::function<double()> value_;
};

// The rows of a moving group as one block, as high as its rows times the motion's value and
// cut to that height; each row fans out from half a row above the group's top and fades in,
// the middle rows first. The rows beyond one screen are not built during the motion.
class SliverCollapsibleGroups::UnfoldingItem : public ListItem {
 public:
  void set(std::vector<std::unique_ptr<ListItem>> rows, std::function<double()> value, double shown) {
    rows_ = std::move(rows);
    value_ = std::move(value);
    shown_ = shown;
    markNeedsPaint();
  }
  // Rows are measured at full height and only the total is scaled, so they are uncovered rather
  // than squeezed: ten rows of 64 make 640, and 160 at a value of 0.25. paint reads extents_ and
  // lastValue_, so layout must run after each set and before painting.
  double layout(double width) override {
    natural_ = 0;
    extents_.clear();
    for (auto& row : rows_) {
      extents_.push_back(row->layout(width));
      natural_ += extents_.back();
    }
    const double v = std::clamp(value_(), 0.0, 1.0);
    if (v != lastValue_) markNeedsPaint();
    lastValue_ = v;
    return natural_ * v;
  }
  void paint(QPainter& p, const QRectF& r) const override {
    p.save();
    p.setClipRect(r);
    const double v = std::clamp(lastValue_, 0.0, 1.0);
    const double opacity = p.opacity();
    double y = r.top();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const int index = int(i);
      const double alpha = UnfoldEntryTransition::opacityAt(v, index, shown_);
      if (alpha > 0) {
        // For rows 64 high at value 0, row 2 belongs at 128 and is shifted by -2.5 * 64 = -160, so
        // it starts 32 above the block's top.
        const double shift = UnfoldEntryTransition::shiftAt(v, index) * extents_[i];
        p.setOpacity(opacity * alpha);
        rows_[i]->paint(p, QRectF(r.left(), y + shift, r.width(), extents_[i]));
      }
      y += extents_[i];
    }
    p.restore();
  }

 private:
  std::vector<std::unique_ptr<ListItem>> rows_;
  std::vector<double> extents_;
  std::function<double()> value_;
  double shown_ = 0;
  double natural_ = 0;
  double lastValue_ = -1;
};

SliverCollapsibleGroups::SliverCollapsibleGroups(FrameClock& clock, const ListLook* look, ItemBuilder itemBuilder,
                                                 double itemExtent, bool collapsible)
    : clock_(clock), look_(look), itemBuilder_(std::move(itemBuilder)), itemExtent_(itemExtent),
      collapsible_(collapsible) {}

SliverCollapsibleGroups::~SliverCollapsibleGroups() = default;

ItemKey SliverCollapsibleGroups::rowKey(Kind kind, int group, int item) const {
  // Keys follow the group's key, not its position, so rows keep identity when groups move.
  const ItemKey g = qHash(groups_[std::size_t(group)].key, 0x5eed);
  // The item is offset by 2 so that the -1 of headers and blocks stays positive: -1 becomes 4 and
  // item 0 becomes 8 before the kind is mixed into the low bits. Items up to about four million
  // stay below bit 24, where the group's hash begins.
  return (g << 24) ^ (ItemKey(item + 2) << 2) ^ ItemKey(kind);
}

// Open state and motions are held by group key, so they carry over to the new list, and keys must
// differ between groups. onRowsChanged is not called here, unlike in toggle, so the caller has to
// refresh the list itself.
void SliverCollapsibleGroups::setGroups(std::vector<CollapsibleGroup> groups) {
  groups_ = std::move(groups);
  rebuildRows();
}

void SliverCollapsibleGroups::setCollapsible(bool collapsible) {
  if (collapsible == collapsible_) return;
  std::vector<std::pair<QString, bool>> changes;
  for (const CollapsibleGroup& g : groups_) {
    // Compared while collapsible_ still holds the old setting, so that before is the state being
    // left. A group open both before and after gets no motion.
    const bool before = isOpen(g.key);
    const bool now = !collapsible || open_.count(g.key) > 0;
    if (before != now) changes.emplace_back(g.key, now);
  }
  collapsible_ = collapsible;
  for (const auto& [key, open] : changes) move(key, open);
  rebuildRows();
  if (onRowsChanged) onRowsChanged();
}

// A running motion wins over the settled state: a group being folded falls from 1 towards 0
// although its key has already left open_.
double SliverCollapsibleGroups::openness(const QString& key) const {
  auto it = motions_.find(key);
  if (it == motions_.end()) return isOpen(key) ? 1.0 : 0.0;
  return it->second.curve->value();
}

void SliverCollapsibleGroups::toggle(const QString& key) {
  if (!collapsible_) return;
  if (open_.count(key)) {
    open_.erase(key);
  } else {
    open_.insert(key);
  }
  // This comes before rebuildRows, which looks in motions_ to choose the block row; without the
  // motion the item rows would appear or vanish at once.
  move(key, isOpen(key));
  rebuildRows();
  if (onRowsChanged) onRowsChanged();
}

void SliverCollapsibleGroups::move(const QString& key, bool open) {
  auto it = motions_.find(key);
  if (it == motions_.end()) {
    Motion m;
    AnimationController::Options o;
    o.duration = std::chrono::milliseconds(240);
    // The start is the state being left: 0 for opening, 1 for folding. A motion already running is
    // reused without a reset, so a second tap turns it back from its present value.
    o.value = open ? 0.0 : 1.0;
    m.controller = std::make_unique<AnimationController>(clock_, o);
    // Set off before the first run: the curve is that of the direction the motion starts in.
    m.curve = UnfoldEntryTransition::curveOf(*m.controller);
    m.tick = m.controller->listen([this]() {
      if (onMotionTick) onMotionTick();
    });
    m.status = m.controller->listenStatus([this, key](AnimationStatus s) { settle(key, s); });
    it = motions_.emplace(key, std::move(m)).first;
  }
  AnimationController& c = *it->second.controller;
  if (open) {
    c.forward();
  } else {
    c.reverse();
  }
}

void SliverCollapsibleGroups::settle(const QString& key, AnimationStatus status) {
  // Statuses also report the start of a run; only an end lets the settled rows replace the block.
  if (status == AnimationStatus::forward || status == AnimationStatus::reverse) return;
  auto it = motions_.find(key);
  if (it == motions_.end()) return;
  // Destroyed after this status call returns: the controller is notifying.
  auto done = std::make_shared<Motion>(std::move(it->second));
  motions_.erase(it);
  // The empty callback exists for its capture, which holds the last reference to the Motion once
  // the local one is gone.
  clock_.addPostFrameCallback([done]() {});
  rebuildRows();
  if (onRowsChanged) onRowsChanged();
}

void SliverCollapsibleGroups::rebuildRows() {
  rows_.clear();
  index_.clear();
  for (int g = 0; g < int(groups_.size()); ++g) {
    rows_.push_back({Kind::header, g, -1, rowKey(Kind::header, g, -1)});
    const QString& key = groups_[std::size_t(g)].key;
    // With group A open on 3 items and group B folded on 5, the rows are header, three items,
    // header: 5 in all. While B moves there are 6, since its block is one row whatever its count.
    if (motions_.count(key)) {
      rows_.push_back({Kind::unfolding, g, -1, rowKey(Kind::unfolding, g, -1)});
    } else if (isOpen(key)) {
      for (int j = 0; j < groups_[std::size_t(g)].count; ++j) rows_.push_back({Kind::item, g, j, rowKey(Kind::item, g, j)});
    }
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) index_[rows_[i].key] = i;
}

std::optional<std::size_t> SliverCollapsibleGroups::indexOfKey(ItemKey key) const {
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

bool SliverCollapsibleGroups::handleTap(std::size_t index) {
  if (!collapsible_ || index >= rows_.size() || rows_[index].kind != Kind::header) return false;
  toggle(groups_[std::size_t(rows_[index].group)].key);
  return true;
}

void SliverCollapsibleGroups::setFocusedRow(std::optional<std::size_t> index) {
  if (focusedRow_ == index) return;
  focusedRow_ = index;
  // build puts the ring into a header item, so a change of focus is announced like a change of
  // rows.
  if (onRowsChanged) onRowsChanged();
}

bool SliverCollapsibleGroups::headerFocusRingShown(std::size_t index) const {
  return collapsible_ && focusedRow_ == index && index < rows_.size() && rows_[index].kind == Kind::header;
}

AccessibleNode SliverCollapsibleGroups::accessibleNodeOf(std::size_t index) const {
  AccessibleNode node;
  if (index >= rows_.size()) return node;
  const Row& row = rows_[index];
  const CollapsibleGroup& group = groups_[std::size_t(row.group)];
  if (row.kind != Kind::header) {
    node.role = QAccessible::ListItem;
    node.name = group.title;
    return node;
  }
  node.name = QStringLiteral("%1 (%2)").arg(group.title).arg(group.count);
  if (!collapsible_) {
    node.role = QAccessible::StaticText;
    return node;
  }
  node.role = QAccessible::Button;
  node.focusable = true;
  node.expandable = true;
  // Read from the motion, so a folding group still counts as expanded until its value reaches 0.
  node.expanded = openness(group.key) > 0;
  node.actions = {QAccessibleActionInterface::pressAction()};
  return node;
}

std::optional<std::size_t> SliverCollapsibleGroups::headerIndex(const QString& key) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].kind == Kind::header && groups_[std::size_t(rows_[i].group)].key == key) return i;
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> SliverCollapsibleGroups::itemAt(std::size_t index) const {
  if (index >= rows_.size() || rows_[index].kind != Kind::item) return std::nullopt;
  return std::make_pair(rows_[index].group, rows_[index].item);
}

std::unique_ptr<ListItem> SliverCollapsibleGroups::build(std::size_t index, std::unique_ptr<ListItem> recycled) {
  const Row& row = rows_[index];
  const CollapsibleGroup& group = groups_[std::size_t(row.group)];
  switch (row.kind) {
    case Kind::header: {
      auto* header = dynamic_cast<HeaderItem*>(recycled.get());
      std::unique_ptr<ListItem> item = header ? std::move(recycled) : std::make_unique<HeaderItem>(look_);
      header = static_cast<HeaderItem*>(item.get());
      header->set(group, openness(group.key), collapsible_, headerFocusRingShown(index));
      const QString key = group.key;
      // Looked up by key at each call, so the item follows its group even after setGroups has
      // moved it. The callback holds this, so the item must not be laid out once the groups object
      // is gone.
      header->follow([this, key]() { return openness(key); });
      return item;
    }
    case Kind::item:
      // The item builder is never handed this class's own header or block items to recycle.
      if (dynamic_cast<HeaderItem*>(recycled.get()) || dynamic_cast<UnfoldingItem*>(recycled.get())) recycled.reset();
      return buildItem(row.group, row.item, std::move(recycled));
    case Kind::unfolding: {
      // The rows that fit on the screen unfold; one more than fit at 48 each is built.
      const double shown = std::min(double(group.count), itemExtent_ > 0 ? screenHeight_ / itemExtent_ : 0.0);
      // For a screen 800 high, an item extent of 64 and 100 items, shown is 12.5 and 17 rows are
      // built (16 at 48 each, plus one). A group of 5 gives 5 for both.
      const int built = std::min(group.count, int(std::floor(screenHeight_ / 48.0)) + 1);
      std::vector<std::unique_ptr<ListItem>> rows;
      for (int j = 0; j < built; ++j) rows.push_back(buildItem(row.group, j, nullptr));
      auto block = std::make_unique<UnfoldingItem>();
      const QString key = group.key;
      block->set(std::move(rows), [this, key]() { return openness(key); }, shown);
      return block;
    }
  }
  return nullptr;
}

std::unique_ptr<ListItem> SliverCollapsibleGroups::buildItem(int group, int row, std::unique_ptr<ListItem> recycled) {
  // The position is worked out against the group's whole count, so the last row built for a block
  // is not taken for the group's last when more follow.
  return itemBuilder_(group, row, itemPositionIn(row, groups_[std::size_t(group)].count), std::move(recycled));
}

double SliverCollapsibleGroups::estimateExtent(std::optional<std::size_t>, double) { return itemExtent_; }

const QString SliverCollapsibleSection::kKey = QStringLiteral("section");

SliverCollapsibleSection::SliverCollapsibleSection(FrameClock& clock, const ListLook* look, QString title, int count,
                                                   RowBuilder itemBuilder, bool collapsible)
    : SliverCollapsibleGroups(
          clock, look,
          [itemBuilder = std::move(itemBuilder)](int, int row, ItemPosition position, std::unique_ptr<ListItem> recycled) {
            return itemBuilder(row, position, std::move(recycled));
          },
          64, collapsible) {
  setSection(std::move(title), count);
}

void SliverCollapsibleSection::setSection(QString title, int count) {
  CollapsibleGroup group;
  // The key is the same at each call, so a new title or count keeps the section's open state and a
  // running motion.
  group.key = kKey;
  group.title = std::move(title);
  group.count = count;
  setGroups({std::move(group)});
}

}  // namespace orvia
