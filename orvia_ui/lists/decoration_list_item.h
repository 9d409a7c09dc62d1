#pragma once
// The widget forms of list rows for short, non-virtualised lists: `ListRow` places leading,
// title, subtitle and trailing widgets by the row layout of list_row.h; `DisclosureIndicator`
// is the trailing chevron of rows that lead to another page; `DecorationListItem` puts a row on
// the kit's card with its group corners and draws the hairline separator under it, hidden next
// to a pressed, keyboard-focused or faulty item and kept on whole device pixels when the item
// moves by a fraction of a pixel.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/press/interaction_states.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class Card;
class SortableTrailing;
struct SortableItemState;

struct ListRowConfig {
  QMarginsF padding{16, 0, 16, 0};
  std::optional<double> horizontalTitleGap;  // 16 when absent
  double minVerticalPadding = 10;
  double minHeight = 56;
  ListRowAlignment alignment = ListRowAlignment::center;
};

class ListRow : public QWidget {
 public:
  // The title is required; the row takes the widgets as children.
  ListRow(QWidget* title, ListRowConfig config = {}, QWidget* parent = nullptr);
  ~ListRow() override;
  void setLeading(QWidget* leading);
  void setSubtitle(QWidget* subtitle);
  void setTrailing(QWidget* trailing);
  void setConfig(ListRowConfig config);
  // The view's horizontal safe-area padding (the row keeps its content clear of it).

  QWidget* title() const { return title_; }
  QWidget* leading() const { return leading_; }
  QWidget* trailing() const { return trailing_; }
  // Inside a `SortableItem`: the slot that swaps the trailing content for the sort handle.
  SortableTrailing* sortableTrailing() const { return sortable_; }
  const ListRowGeometry& geometry() const { return geometry_; }
  ListRowGeometry layoutFor(double width) const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // A plain text label's heights at the widths asked, kept while its text and text settings
  // stay: Qt lays a label's text out afresh on every ask, and a row asks its title many times
  // while its page is built.
  struct LabelHeights;
  double heightOf(const QWidget* w, double width, std::unique_ptr<LabelHeights>& kept) const;
  void applySortable(std::optional<SortableItemState> state);
  void unwrapTrailing();
  QWidget* shownTrailing() const;
  // Places the slots when shown; a hidden row (one being built, or on a hidden page) is placed
  // when it shows, at the width it has then.
  void place();
  void placeNow();
  bool placePending_ = false;
  void adopt(QWidget*& slot, QWidget* widget);
  // The list title and subtitle styles, and on-surface-variant for leading and trailing.
  void applyTextStyles();
  WidgetThemeContext theme_;
  QWidget* title_;
  QWidget* leading_ = nullptr;
  QWidget* subtitle_ = nullptr;
  QWidget* trailing_ = nullptr;
  SortableTrailing* sortable_ = nullptr;
  Subscription sortableSub_;
  ListRowConfig config_;
  ListRowGeometry geometry_;
  mutable std::unique_ptr<LabelHeights> titleHeights_, subtitleHeights_;
};

// A 48 × 48 box with the chevron centred in it, in the ambient icon colour.
class DisclosureIndicator : public QWidget {
 public:
  explicit DisclosureIndicator(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {48, 48}; }
};

// An item's place in its group, published to the item's subtree by the group that lays it out,
// so rows below find it without being told.
struct ItemPositionProvider {
  static void provide(QWidget* host, ItemPosition position);
  static void remove(QWidget* host);
  static std::optional<ItemPosition> of(const QWidget* widget);
  // Called when the position seen by `widget` changes (none when no provider is left).
  static Subscription watch(QWidget* widget, std::function<void(std::optional<ItemPosition>)> onChange);
};

class DecorationListItem;

// The hairline under an item; painted above the card, transparent to the pointer.
class ListRowSeparator : public QWidget {
 public:
  explicit ListRowSeparator(DecorationListItem* item);
  ~ListRowSeparator() override;
  bool highlighted() const { return highlighted_; }
  bool lineShown() const;
  // The span and rectangle painted now (widget coordinates).
  QRectF lineRect() const;
  double paintedOverhang() const { return paintedOverhang_.value_or(0); }
  // Repaints a separator whose bottom edge settled off the device-pixel grid; returns whether
  // the check should run again next frame.
  bool realign();
  void resolveHighlight();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend class DecorationListItem;
  std::optional<double> currentOverhang() const;
  ListRowSeparator* neighbour(bool next) const;
  void arm();

  DecorationListItem* item_;
  bool highlighted_ = false;
  std::optional<double> paintedOverhang_;
  std::optional<double> pendingOverhang_;
  bool repaintRequested_ = false;
  std::uint64_t checkId_ = 0;
  bool watching_ = false;
  WidgetThemeContext theme_;
};

struct DecorationListItemConfig {
  // The item's place in its group; when absent, the nearest `ItemPositionProvider`'s.
  std::optional<ItemPosition> position;
  bool selected = false;
  bool error = false;
  std::optional<double> horizontalTitleGap;
  std::optional<QMarginsF> padding;  // 16 left and right when absent
  std::optional<double> minVerticalPadding;  // 10 when absent
  std::function<void()> onTap;
};

class DecorationListItem : public QWidget {
 public:
  DecorationListItem(QWidget* title, DecorationListItemConfig config = {}, QWidget* parent = nullptr);
  void setConfig(DecorationListItemConfig config);
  const DecorationListItemConfig& config() const { return config_; }
  // The place in effect: the configured one, else the provided one, else none.
  std::optional<ItemPosition> position() const { return config_.position ? config_.position : provided_; }
  // Under the drag proxy: the lift's eased progress (the item then draws no separator and its
  // corners round to 24 × the progress).
  std::optional<double> dragProgress() const { return drag_; }

  ListRow* row() const { return row_; }
  Card* card() const { return card_; }
  ListRowSeparator* separator() const { return separator_; }
  InteractionStatesController& states() { return states_; }
  // Whether the card shows its focus ring (focus moved by keys).
  bool keyboardFocused() const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply();
  DecorationListItemConfig config_;
  std::optional<ItemPosition> provided_;
  std::optional<double> drag_;
  Subscription positionSub_;
  Subscription dragSub_;
  InteractionStatesController states_;
  Subscription statesSub_;
  ListRow* row_;
  Card* card_;
  ListRowSeparator* separator_;
};

}  // namespace orvia
