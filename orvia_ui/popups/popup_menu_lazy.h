#pragma once
// The long flat root list of a menu: rows of one fixed extent, of which only those in (or one
// row around) the viewport exist as widgets; rows that scroll away are dropped and made again
// when they come back. The scroll position belongs to the menu, so a list rebuilt on a theme or
// state change keeps its offset and makes only the rows it shows.
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "lifetime/lifetime.h"

namespace orvia {

class FrameClock;
class PopupMenuRow;
class ScrollPosition;
class WheelScrollInput;

class PopupMenuLazyList : public QWidget {
 public:
  // Makes the widget of row `index` as a child of `parent`.
  using RowFactory = std::function<PopupMenuRow*(int index, QWidget* parent)>;
  // Rows that must outlive their leaving the viewport (the focused one, the pressed one).
  using KeepRow = std::function<bool(const PopupMenuRow*)>;

  // A clamping position at `offset`, made once per menu and handed to every list it builds.
  static std::shared_ptr<ScrollPosition> makePosition(FrameClock& clock, double offset);

  PopupMenuLazyList(std::shared_ptr<ScrollPosition> position, int count, double extent, RowFactory make, KeepRow keep,
                    QWidget* parent);
  ~PopupMenuLazyList() override;

  int count() const { return count_; }
  double extent() const { return extent_; }
  double offset() const;
  ScrollPosition& position() const { return *position_; }
  // The rows that exist, in index order.
  std::vector<PopupMenuRow*> rows() const;
  PopupMenuRow* rowOf(int index) const;
  // Row `index`, made where it stands without scrolling (focus may rest on a row out of view).
  PopupMenuRow* materialize(int index);
  // Scrolls by the least that shows row `index` whole and returns its row.
  PopupMenuRow* reveal(int index);
  // Drops rows that are out of range and no longer kept.
  void trim() { sync(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void applyDimensions();
  void sync();
  // Makes the rows in and around the viewport, drops the others that are not kept.
  void band();
  void place(int index, PopupMenuRow* row) const;

  std::shared_ptr<ScrollPosition> position_;
  int count_;
  double extent_;
  RowFactory make_;
  KeepRow keep_;
  std::map<int, PopupMenuRow*> rows_;
  std::unique_ptr<WheelScrollInput> wheel_;
  Subscription positionWatch_;
};

}  // namespace orvia
