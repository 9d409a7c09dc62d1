#pragma once
// One Tab stop for a row or a column of destinations (a sidebar's rows, a dock's slots): the
// arrow keys move focus between them, Home and End jump to the ends, and Tab leaves the group.
// The stop is the current item (the selection) and, while focus is inside, the focused one,
// so that Tab into the group lands where the user left it or on the selection.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace orvia {

class RovingFocusGroup : public QObject {
 public:
  // Up and Left go back, Down and Right forward (Left and Right mirrored in right-to-left
  // layouts), so a column and a row answer the same keys.
  explicit RovingFocusGroup(QObject* parent = nullptr);
  ~RovingFocusGroup() override;

  // The items in their visual order; each keeps its focus policy apart from Tab.
  void setItems(std::vector<QWidget*> items);
  const std::vector<QPointer<QWidget>>& items() const { return items_; }
  // The selected item: the stop while focus is outside the group. Call it again after an
  // owner reset the items' focus policies.
  void setCurrent(int index);
  int current() const { return current_; }
  // The item that takes Tab focus now.
  QWidget* stop() const;
  // Focus onto the stop, as a key would move it; false without a focusable stop.
  bool focusStop(Qt::FocusReason reason = Qt::TabFocusReason);
  bool hasFocusInside() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int indexOf(const QObject* item) const;
  bool usable(int index) const;
  // Focus onto item `to`, or the next usable one in `step` direction.
  void moveFocus(int to, int step);
  void setStop(int index);

  std::vector<QPointer<QWidget>> items_;
  std::vector<Qt::FocusPolicy> policies_;  // each item's own policy
  int current_ = 0;
  int stop_ = -1;
};

}  // namespace orvia
