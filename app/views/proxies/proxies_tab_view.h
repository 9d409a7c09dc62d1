#pragma once
// The proxies page's tab layout: a strip of group tabs over one page per group, each page a grid
// of proxy cards. The shown tab is stored as the current profile's current group.

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "lifetime/lifetime.h"
#include "models/proxies_view_state.h"
#include "orvia_ui/lists/tab_strip.h"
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

  // The page storage key of a group's page: one per profile and group, made once and kept for
  // the process, so that a page built again keeps its scroll position.
  static QString pageStorageKeyOf(std::optional<qint64> profileId, const QString& group);

  // The group of the shown tab, or none.
  std::optional<Group> currentGroup() const;
  void delayTestCurrentGroup();
  void scrollToGroupSelected();
  orvia::TabController* controller() const { return controller_.get(); }
  // A group's page, while its tab is near the view (pages are built as they come into view).
  ProxiesListView* pageOf(const QString& group) const { return pages_.value(group); }
  GroupTabs* tabs() const { return tabs_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateController(const ProxiesTabControllerState& state);
  void place();
  QWidget* pageAt(int index);
  void prunePages();

  state::Container& container_;
  ProxiesTabState state_;
  QStringList names_;
  std::unique_ptr<orvia::TabController> controller_;
  orvia::TabBarView* pagesView_ = nullptr;
  GroupTabs* tabs_ = nullptr;
  QHash<QString, QPointer<ProxiesListView>> pages_;
  Subscription controllerSub_;
  Lifetime lifetime_;
};

// The strip of group tabs: the kit's tab strip with the "Proxy group" menu.
class GroupTabs : public orvia::TabStrip {
 public:
  explicit GroupTabs(QWidget* parent = nullptr);
};

}  // namespace veldra
