#pragma once
// The proxies page ("Node list"): the scaffold with search, the options menu and, in the tab
// layout, the delay test and scroll-to-selected actions, over the list or the tab layout as the
// stored proxies style asks. The tab layout is made once and kept while it is shown.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "lifetime/lifetime.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/popups/popup_menu.h"
#include "state/container/provider.h"

namespace orvia {
class ContextMenuRegion;
}

namespace veldra {

class Scaffold;
class ProxiesListView;
class ProxiesTabView;

class ProxiesView : public QWidget {
 public:
  struct Options {
    std::optional<QString> groupName;
    std::optional<orvia::IconButtonData> primaryAction;
    bool isSheet = false;
  };
  ProxiesView(state::Container& container, Options options, QWidget* parent = nullptr);
  ~ProxiesView() override;

  Scaffold* scaffold() const { return scaffold_; }
  ProxiesListView* listView() const;
  ProxiesTabView* tabView() const;
  bool isTab() const { return isTab_; }
  // The options menu as built now (empty in sheet mode).
  std::vector<orvia::PopupMenuItemPtr> menuItems();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QWidget* body();
  std::optional<orvia::IconButtonData> delayTestAction();

  state::Container& container_;
  Options options_;
  Scaffold* scaffold_ = nullptr;
  QPointer<ProxiesListView> list_;
  QPointer<ProxiesTabView> tab_;
  QPointer<QWidget> bodyHost_;
  orvia::ContextMenuRegion* region_ = nullptr;
  bool isTab_ = false;
  bool built_ = false;
  Lifetime lifetime_;
};

}  // namespace veldra
