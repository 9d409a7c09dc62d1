#pragma once
// The kit's menu content: rows grouped into sections, check marks, destructive rows, rows that
// toggle without closing, and submenus that unfold in place as a stack of cards aligned at
// their top-right corners. A menu returns nothing: each item carries its action, which runs
// after the popup route has closed. Rows are focusable press regions: Up and Down move between
// the enabled rows of the top card, Enter chooses, Escape (the back action) folds the top
// submenu before it closes the menu.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/physics.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

struct PopupMenuSection {
  std::optional<QString> title;
};

struct PopupMenuItem;
using PopupMenuItemPtr = std::shared_ptr<const PopupMenuItem>;

// Compared by identity (the shared pointer).
struct PopupMenuItem {
  QString label;
  std::optional<QString> subtitle;
  GlyphPtr glyph;
  std::function<void()> onSelected;
  bool destructive = false;
  std::optional<bool> checked;
  bool keepsOpen = false;
  std::optional<PopupMenuSection> section;
  std::vector<PopupMenuItemPtr> children;

  static PopupMenuItemPtr make(PopupMenuItem item) { return std::make_shared<const PopupMenuItem>(std::move(item)); }
};

struct MenuStep {
  int index = 0;
  double top = 0;
  double height = 0;
  double width = 160;
};

struct MenuLevel {
  std::vector<PopupMenuItemPtr> items;
  PopupMenuItemPtr parent;
  std::optional<MenuStep> step;
  double top = 0;
  double fromWidth = 160;
  double minWidth = 160;
  double maxWidth = 280;
};

// The root level, then one level per step while the step still matches the items.
std::vector<MenuLevel> resolveMenuLevels(const std::vector<PopupMenuItemPtr>& items, const std::vector<MenuStep>& steps);

class ElasticPress;
class PopupMenuCard;
class PopupMenuLazyList;
class PopupMenuRow;
class ScrollPosition;

class PopupMenu : public QWidget {
 public:
  static constexpr Duration kHold = milliseconds(400);
  static const SpringDescription& foldSpring();  // 340 ms, no bounce

  explicit PopupMenu(std::vector<PopupMenuItemPtr> items, std::optional<int> maxVisibleItems = std::nullopt,
                     QWidget* parent = nullptr);
  ~PopupMenu() override;

  const std::vector<MenuStep>& steps() const { return steps_; }
  std::vector<MenuLevel> levels() const { return resolveMenuLevels(items_, steps_); }
  bool isFolding() const { return folding_; }
  double unfoldValue() const { return unfold_; }
  bool isChecked(const PopupMenuItem& item) const;
  int maxVisibleItems() const { return maxVisibleItems_.value_or(7); }
  double rowExtent() const;
  // The root card's height for its natural height.
  double rootHeight(double natural) const;
  // A root level of plain items with a given visible count is a fixed-extent list sized without
  // laying out every row.
  bool buildsLazily(int level) const;
  // The widest row of `items` (without card padding), from the shared label-width cache; the
  // scan stops once a row reaches the root card's limit.
  static double lazyWidthOf(const std::vector<PopupMenuItemPtr>& items, const TextStyle& style,
                            const EmojiFont* emoji = nullptr, bool boldText = false);
  // The starting scroll offset of a lazy list that puts the first checked item in the middle.
  static double lazyInitialOffset(int count, int visible, double extent, int firstChecked);

  // The rows of level `level` (the header row of a submenu first), for tests and focus.
  std::vector<PopupMenuRow*> rowsOf(int level) const;
  PopupMenuCard* cardOf(int level) const;
  // The root card's list when the root is built lazily (it holds only the rows near its viewport).
  PopupMenuLazyList* lazyRoot() const;
  // The root card's scroll offset (0 when it does not scroll).
  int rootScrollOffset() const;
  int rootCardHeight() const;
  // Level `level`'s current rectangle in the menu (an unfolding card grows from its opening row).
  QRectF cardRect(int level) const;
  // Whether level `level`'s card is left unpainted (covered while the route's plate shows).
  bool cardConcealed(int level) const;
  // The scale level `level`'s card is painted at (below 1 while covered).
  double cardScale(int level) const;
  // The enabled or disabled row under a global position (none over covered or folding cards).
  PopupMenuRow* rowAt(QPointF global) const;
  // The row a carried press highlights, if any.
  PopupMenuRow* pressedRow() const { return pressedRow_; }
  // The press around the stack of cards: the whole menu swells under a press.
  ElasticPress* elasticPress() const { return elastic_; }

  // Operations behind rows, keys and the back action.
  void push(int index, QWidget* row);
  void pop();
  void toggleTop();

  QSize sizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class PopupMenuRow;
  void rebuild();
  void layoutCards();
  void activate(int level, int index);
  void select(const PopupMenuItemPtr& item);
  void springTo(const SpringDescription& spring, double target, std::function<void()> done);
  void tick(Duration elapsed);
  void focusRow(int level, int index);
  void revealChecked();
  void moveFocus(int delta);
  std::function<void()> actionOf(int level, int index);
  std::function<void()> actionOfRow(int level, int index);

  std::vector<PopupMenuItemPtr> items_;
  std::optional<int> maxVisibleItems_;
  // The root list's offset to restore once its scroll range can take it.
  std::optional<double> rootOffset_;
  bool builtOnce_ = false;
  void applyRootOffset();
  // A lazy root's position: made once, at the offset that centres the checked item, and kept
  // across rebuilds.
  std::shared_ptr<ScrollPosition> lazyPosition_;
  Subscription lazyScrollWatch_;
  bool scrollingItself_ = false;
  PopupMenuCard* buildLazyRoot(const MenuLevel& level);
  std::vector<MenuStep> steps_;
  std::set<const PopupMenuItem*> toggled_;
  bool folding_ = false;
  double unfold_ = 1;
  double velocity_ = 0;
  std::unique_ptr<SpringSimulation> sim_;
  std::function<void()> simDone_;
  Ticker ticker_;
  // The cards live in one stack inside the elastic press.
  QWidget* stack_ = nullptr;
  ElasticPress* elastic_ = nullptr;
  std::vector<PopupMenuCard*> cards_;
  WidgetThemeContext theme_;
  Lifetime subscriptions_;
  Subscription platterWatch_;
  Subscription reachWatch_;
  std::optional<std::pair<int, int>> focusAfterBuild_;
  // A press held on a submenu or header row runs it after 400 ms; its release then chooses nothing.
  std::unique_ptr<FrameDelay> hold_;
  bool consumed_ = false;
  void holdRow(PopupMenuRow* row);
  void releaseRow();
  // The press carried over from the opener: slides highlight rows, its release chooses.
  QPointer<PopupMenuRow> pressedRow_;
  bool carrying_ = false;
  void setPressedRow(PopupMenuRow* row);
  void slidePress(QPointF global);
  void endPress(QPointF global);
  void cancelPress();
  void slideCarried(QPointF global);
  void releaseCarried(QPointF global);
  void cancelCarried();
  void stopCarrying();
  // Tells the route where the swollen stack paints past the popup's box.
  void reportReach();
  void rootScrolled();
};

class PopupMenuRowFace;

// One menu row: a focusable press region with the item's look.
class PopupMenuRow : public PressRegion {
 public:
  PopupMenuRow(PopupMenu* menu, int level, int index, PopupMenuItemPtr item, std::function<void()> action,
               bool destructive, QWidget* parent);
  int level() const { return level_; }
  int index() const { return index_; }
  const PopupMenuItemPtr& item() const { return item_; }
  PopupMenuRowFace* face() const { return face_; }
  bool showsCheck() const;
  AccessibleNode accessibleNode() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PopupMenu* menu_;
  int level_, index_;
  PopupMenuItemPtr item_;
  PopupMenuRowFace* face_;
};

}  // namespace orvia
