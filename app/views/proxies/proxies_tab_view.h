#pragma once
// The proxies page's tab layout: a strip of group tabs over one page per group, each page a grid
// of proxy cards. The shown tab is stored as the current profile's current group.

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "base/subscription.h"
#include "models/proxies_view_state.h"
#include "orvia_ui/runtime/lifetime.h"
#include "state/container/provider.h"

namespace orvia {
class TabController;
class TabBarView;
}  // namespace orvia

namespace veldra {

class ProxiesListView;
class GroupTabs;

class ProxiesTabView : public QWidget {
 public:
  explicit ProxiesTabView(state::Container& container, QWidget* parent = nullptr);
  ~ProxiesTabView() override;

  // The group of the shown tab, or none.
  std::optional<Group> currentGroup() const;
  void delayTestCurrentGroup();
  void scrollToGroupSelected();
  orvia::TabController* controller() const { return controller_.get(); }
  ProxiesListView* pageOf(const QString& group) const { return pages_.value(group); }
  GroupTabs* tabs() const { return tabs_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateController(const ProxiesTabControllerState& state);
  void place();

  state::Container& container_;
  ProxiesTabState state_;
  QStringList names_;
  std::unique_ptr<orvia::TabController> controller_;
  orvia::TabBarView* pagesView_ = nullptr;
  GroupTabs* tabs_ = nullptr;
  QHash<QString, QPointer<ProxiesListView>> pages_;
  orvia::Subscription controllerSub_;
  Lifetime lifetime_;
};

// The strip of group tabs: pills as wide as their names, the shown one highlighted, scrolled so
// that the shown one is in view, fading at the end while more tabs lie beyond.
class GroupTabs : public QWidget {
 public:
  GroupTabs(QWidget* parent = nullptr);
  void setTabs(QStringList names, int selected);
  void setSelected(int index);
  int selected() const { return selected_; }
  std::function<void(int)> onSelect;
  QRectF tabRect(int index) const;
  bool overflowing() const;
  QSize sizeHint() const override { return {400, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void measure();
  void reveal();
  QStringList names_;
  std::vector<double> widths_;
  std::vector<double> starts_;
  int selected_ = 0;
  double offset_ = 0;
};

}  // namespace veldra
