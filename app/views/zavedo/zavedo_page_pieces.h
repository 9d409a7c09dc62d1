#pragma once
// Pieces of the panel screens that belong to no one page: the home page's column that drops
// one card when the window is too short, the sheet the account page opens its sub-pages in,
// and the motion of a desktop form.
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "orvia_ui/navigation/route_future.h"

namespace veldra {

// Where the column's children go: the visible ones in order with their tops, the dropped one.
struct DashboardColumnPlan {
  std::vector<int> visible;
  std::vector<double> tops;  // per visible child
  std::optional<int> hidden;
  double height = 0;
};
// No gap between the first and the second child, 12 before every later one; when the children
// do not fit `availableHeight`, the child at `collapsibleIndex` is dropped.
DashboardColumnPlan planDashboardColumn(const std::vector<double>& heights, double availableHeight, int collapsibleIndex);

class ZAvedoDashboardColumn : public QWidget {
 public:
  explicit ZAvedoDashboardColumn(QWidget* parent = nullptr);
  void setChildren(std::vector<QWidget*> children);
  void setAvailableHeight(double height);
  void setCollapsibleIndex(int index);
  double availableHeight() const { return availableHeight_; }
  int collapsibleIndex() const { return collapsibleIndex_; }
  // The child the last layout dropped (hidden: not painted, hit or read out).
  QWidget* hiddenChild() const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  DashboardColumnPlan plan(int width) const;
  void place();
  std::vector<QWidget*> children_;
  double availableHeight_ = 0;
  int collapsibleIndex_ = 0;
  std::optional<int> hidden_;
};

// Opens a sub-page of the account page in a snapping sheet (one detent at 0.9, sized to its
// content, over the alert scrim, labelled "Close"); completes when it closes.
orvia::RouteFuture<QVariant> showZAvedoAccountSheet(QWidget* context, std::function<QWidget*(QWidget* parent)> page);

}  // namespace veldra
