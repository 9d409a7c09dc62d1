#pragma once
// `RecordGroupedList`: records in collapsible groups on the kit's group sliver. Groups start
// folded; pressing a header unfolds or folds it. Another grouping starts again with every group
// folded. A floating bar with a caller's pill label stands over the list.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/lists/collapsible_section.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/list_view.h"

namespace orvia {
class ArrivalCacheExtentMixin;
}

namespace veldra {

class RecordScrollbar;
struct RecordLook;


class RecordGroupedList : public QWidget {
 public:
  struct Config {
    // Builds row `row` of group `group`, reusing `recycled` when given.
    std::function<std::unique_ptr<orvia::ListItem>(int group, int row, std::unique_ptr<orvia::ListItem> recycled)> build;
    std::function<void(int group, int row, QPointF point)> onTap;
    std::function<void(int group, int row, QPoint globalPos)> onContextMenu;
    double estimatedItemExtent = 100;
    std::function<std::optional<QString>(double fraction)> scrollLabel;
  };
  RecordGroupedList(Config config, const RecordLook* look, QWidget* parent = nullptr);
  ~RecordGroupedList() override;

  // The groups in display order; `grouping` names the grouping they come from: another one
  // folds every group again.
  void setGroups(std::vector<orvia::CollapsibleGroup> groups, const QString& grouping);
  // Rows changed their look without a change of groups (a new table, new column widths).
  void refreshRows();
  void setPadding(double top, double bottom);
  bool isOpen(const QString& key) const { return groups_->isOpen(key); }
  void toggle(const QString& key) { groups_->toggle(key); }

  orvia::SliverCollapsibleGroups& groups() { return *groups_; }
  orvia::OrviaListView& view() { return *view_; }
  orvia::FloatingScrollbar* floatingBar() const;
  // Whether the arrival is over and rows beyond the viewport are built too.
  bool cacheWidened() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void makeList();
  Config config_;
  orvia::ListLook listLook_;
  QString grouping_;
  std::unique_ptr<orvia::SliverCollapsibleGroups> groups_;
  std::unique_ptr<orvia::OrviaListView> view_;
  std::unique_ptr<RecordScrollbar> bar_;
  orvia::ArrivalCacheExtentMixin* arrival_ = nullptr;
  double padTop_ = 0, padBottom_ = 0;
  QPointF lastPress_;
};

}  // namespace veldra
