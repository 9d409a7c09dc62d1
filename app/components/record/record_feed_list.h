#pragma once
// `RecordFeedList`: a flat keyed list of records, newest at the top, on the kit's virtualised
// list. Rows keep their identity (and stripe) by key across list changes, including records
// dropped from the head; row lookups by key cost one map probe in the common cases. The list
// follows its newest end until the user scrolls away, and reports leaving and reaching it.
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/lists/list_view.h"
#include "lifetime/lifetime.h"

namespace orvia {
class ArrivalCacheExtentMixin;
class FloatingScrollbar;
class WidgetThemeContext;
}  // namespace orvia

namespace veldra {

// The cache extent of a record list once its page has arrived (the kit list's default).
inline constexpr double kRecordListCacheExtent = 250;

// The item at drag fraction f of `count` items: f × (count − 1), halves upwards.
std::size_t recordRowAtFraction(double fraction, std::size_t count);

// A floating bar over a kit list view, as wide and tall as the view, in the theme's colours,
// its pill showing `label` of the scroll fraction while the thumb is dragged. It holds the
// view's scroll position: its owner deletes it before the view.
class RecordScrollbar : public QObject {
 public:
  RecordScrollbar(orvia::OrviaListView* view, std::function<std::optional<QString>(double fraction)> label);
  ~RecordScrollbar() override;
  orvia::FloatingScrollbar* bar() const { return bar_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void colour();
  orvia::OrviaListView* view_;
  orvia::FloatingScrollbar* bar_;  // the view's child
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
};

// Index bookkeeping of a keyed feed (index 0 the oldest record).
class RecordFeedIndex {
 public:
  // A new list: keeps the stripes on the same records when records were dropped from the head.
  void setKeys(QStringList keys);
  const QStringList& keys() const { return keys_; }
  qsizetype size() const { return keys_.size(); }
  // A row was built for the record at `index`.
  void noteBuilt(qsizetype index);
  std::optional<qsizetype> indexOf(const QString& key);
  bool striped(qsizetype index) const { return ((parity_ + index) & 1) != 0; }
  qsizetype shift() const { return shift_; }
  qsizetype parity() const { return parity_; }
  bool fullMapBuilt() const { return full_.has_value(); }

 private:
  QStringList keys_;
  QHash<QString, qsizetype> current_;
  QHash<QString, qsizetype> previous_;
  std::optional<QHash<QString, qsizetype>> full_;
  qsizetype shift_ = 0;
  qsizetype parity_ = 0;
};

class RecordFeedList : public QWidget, private orvia::ListChildDelegate {
 public:
  // Builds the row of the record at `index` (0 the oldest), reusing `recycled` when given.
  using Builder = std::function<std::unique_ptr<orvia::ListItem>(qsizetype index, bool striped,
                                                                 std::unique_ptr<orvia::ListItem> recycled)>;
  struct Config {
    Builder build;
    // A press on the row of `index`, at a point in row coordinates.
    std::function<void(qsizetype index, QPointF point)> onTap;
    std::function<void(qsizetype index, QPoint globalPos)> onContextMenu;
    double estimatedItemExtent = 100;
    double spacing = 0;
    // Following the newest end: leaving it by a user scroll, and coming back to it.
    std::function<void()> onLeaveEnd;
    std::function<void()> onReachEnd;
    // With a label: a floating bar whose drag pill shows the label of the scroll fraction
    // (0 at the top); none gives the bar no pill.
    std::function<std::optional<QString>(double fraction)> scrollLabel;
  };
  explicit RecordFeedList(Config config, QWidget* parent = nullptr);
  ~RecordFeedList() override;

  // A new list of keys (oldest first). Rows of unchanged keys stay where they are on screen
  // unless the list follows its end.
  void setKeys(QStringList keys);
  // Rows changed their look without a change of keys (a new table, new column widths).
  void refreshRows();
  void setFollowing(bool following);
  bool following() const { return following_; }
  bool atEnd() const;
  void setPadding(double top, double bottom);

  orvia::OrviaListView& view() { return *view_; }
  // Whether the arrival is over and rows beyond the viewport are built too.
  bool cacheWidened() const;
  orvia::FloatingScrollbar* floatingBar() const { return bar_ ? bar_->bar() : nullptr; }
  RecordFeedIndex& index() { return index_; }
  // The record index shown at display row `row` (0 at the top).
  qsizetype recordIndexOfRow(std::size_t row) const { return index_.size() - 1 - qsizetype(row); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::size_t itemCount() const override { return std::size_t(index_.size()); }
  orvia::ItemKey keyOf(std::size_t index) const override;
  std::optional<std::size_t> indexOfKey(orvia::ItemKey key) const override;
  std::unique_ptr<orvia::ListItem> build(std::size_t index, std::unique_ptr<orvia::ListItem> recycled) override;
  double estimateExtent(std::optional<std::size_t>, double) override { return config_.estimatedItemExtent; }
  bool rebuildRepaints() const override { return false; }
  void onScroll(const orvia::ScrollNotification& n);
  void pinToEnd();
  void resumeIfItFits();

  Config config_;
  RecordFeedIndex index_;
  // Kept up to date in place across lists (a live feed changes few keys per update).
  struct Id {
    orvia::ItemKey key = 0;
    quint64 seen = 0;  // the last list that held it
  };
  QHash<QString, Id> ids_;
  QHash<orvia::ItemKey, QString> names_;
  quint64 generation_ = 0;
  orvia::ItemKey nextId_ = 1;
  std::unique_ptr<orvia::OrviaListView> view_;
  std::unique_ptr<RecordScrollbar> bar_;
  orvia::ArrivalCacheExtentMixin* arrival_ = nullptr;
  bool following_ = true;
  bool pinning_ = false;  // the list's own move back to the end: no scroll of the user's
  QPointF lastPress_;
  Subscription scrollSub_;
};

}  // namespace veldra
