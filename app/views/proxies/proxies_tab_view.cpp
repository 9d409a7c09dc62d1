/*
 * Shows one page of proxy cards per group under a strip of tabs and writes the shown tab back as
 * the current group. Two container subscriptions feed it: one stores the groups, the other passes
 * the group names to updateController, which creates the tab controller and page view on the first
 * non-empty list and resizes them later. The strip and the page view share that controller, and
 * pages are built on demand through pageAt. `names_` gives the meaning of a tab index, so it is
 * updated before either of them is told of a new count.
 */
#include "views/proxies/proxies_tab_view.h"

#include <algorithm>
#include <cmath>

#include "actions/proxies_action.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/lists/tab_view.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/group_views.h"
#include "state/providers/settings.h"
#include "views/proxies/proxies_list_view.h"

namespace veldra {

GroupTabs::GroupTabs(QWidget* parent) : orvia::TabStrip({.moreLabel = AppLocalizations().proxyGroup()}, parent) {
  setObjectName(QStringLiteral("groupTabs"));
}

// ---- the layout

namespace {
// Created on first use and never emptied, so the keys outlive any one view.
QHash<QString, QString>& pageListStoreMap() {
  static QHash<QString, QString> map;
  return map;
}
}  // namespace

// Profile 7 and group Auto give "7_proxiesTabList_Auto"; without a profile the first part is
// "null".
QString ProxiesTabView::pageStorageKeyOf(std::optional<qint64> profileId, const QString& group) {
  const QString name = (profileId ? QString::number(*profileId) : QStringLiteral("null")) +
                       QStringLiteral("_proxiesTabList_") + group;
  auto it = pageListStoreMap().find(name);
  if (it == pageListStoreMap().end()) it = pageListStoreMap().insert(name, name);
  return *it;
}

ProxiesTabView::ProxiesTabView(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("proxiesTabView"));
  // The strip has to exist before the subscriptions, as updateController uses `tabs_` without a
  // check.
  tabs_ = new GroupTabs(this);
  lifetime_ += container_.listen(
      state::proxiesTabStateProvider,
      [this](const std::optional<ProxiesTabState>&, const ProxiesTabState& s) { state_ = s; }, true);
  lifetime_ += container_.listen(
      state::proxiesTabControllerStateProvider,
      [this](const std::optional<ProxiesTabControllerState>&, const ProxiesTabControllerState& s) { updateController(s); },
      true);
}

// The strip is a child widget, deleted by the QWidget base only after the members are gone, so it
// must let go of the controller first. Both kinds of subscription end before the controller is
// disposed, so no callback meets a half-destroyed view.
ProxiesTabView::~ProxiesTabView() {
  controllerSub_.reset();
  tabs_->setController(nullptr);
  lifetime_.end();
  if (controller_) controller_->dispose();
}

void ProxiesTabView::updateController(const ProxiesTabControllerState& state) {
  if (state.groupNames == names_) return;  // a change of the current group alone moves nothing
  names_ = state.groupNames;
  if (names_.isEmpty()) return;  // the empty state shows; the old tabs stay until groups return
  // A missing or unknown current group falls back to the first tab.
  int index = state.currentGroupName ? static_cast<int>(names_.indexOf(*state.currentGroupName)) : -1;
  if (index < 0) index = 0;
  tabs_->setLabels(names_);
  // Pages are built as their tabs come near the view; a group that stays keeps its page (with
  // its scroll and subscriptions) while the page lives.
  if (controller_) {
    controller_->setTabCount(static_cast<int>(names_.size()), index);
    pagesView_->setPageCount(static_cast<int>(names_.size()));
    prunePages();
    return;
  }
  controller_ = std::make_unique<orvia::TabController>(orvia::FrameClock::of(this), static_cast<int>(names_.size()), index);
  pagesView_ = new orvia::TabBarView(*controller_, static_cast<int>(names_.size()), [this](int i) { return pageAt(i); }, this);
  tabs_->setController(controller_.get());
  // Stores the shown group after the frame instead of within the notification. The name is copied,
  // since `names_` may change before then, and the QPointer covers a view deleted in the meantime.
  auto listener = [this] {
    if (!controller_) return;
    const int i = controller_->index();
    if (i < 0 || i >= names_.size()) return;
    const QString name = names_[i];
    QPointer<ProxiesTabView> self(this);
    orvia::FrameClock::of(this).addPostFrameCallback([self, name] {
      if (self) self->container_.notifier(actions::proxiesActionProvider).updateCurrentGroupName(name);
    });
    // Asks for a frame so that the callback runs even when nothing else needs repainting.
    orvia::FrameClock::of(this).scheduleFrame();
  };
  // Called once by hand so the starting tab is stored too, which matters when the index fell back
  // to 0.
  listener();
  controllerSub_ = controller_->listen(listener);
  place();
  pagesView_->show();
}

// Reuses a living page only if its storage key still matches. The key contains the profile, so a
// group of the same name in another profile gets a new page. `pages_` holds weak pointers and does
// not keep a page alive.
QWidget* ProxiesTabView::pageAt(int index) {
  prunePages();
  const QString& name = names_[index];
  const QString key = pageStorageKeyOf(container_.read(state::currentProfileIdProvider), name);
  ProxiesListView* page = pages_.value(name);
  if (!page || page->storageKey() != key) {
    page = new ProxiesListView(container_, ProxiesListView::Options{.singleGroup = name, .topPadding = 0.0, .storageKey = key});
    pages_.insert(name, page);
  }
  return page;
}

void ProxiesTabView::prunePages() {
  // A QPointer turns null when its page is deleted; erase returns the next entry, so the loop
  // advances only once.
  for (auto it = pages_.begin(); it != pages_.end();) it = it.value() ? std::next(it) : pages_.erase(it);
}

// Looks up the tab index in `state_.groups`, which relies on the groups being in the same order as
// `names_`. The range check covers moments when one list has changed before the other.
std::optional<Group> ProxiesTabView::currentGroup() const {
  if (!controller_) return std::nullopt;
  const int i = controller_->index();
  if (i < 0 || i >= state_.groups.size()) return std::nullopt;
  return state_.groups[i];
}

void ProxiesTabView::delayTestCurrentGroup() {
  if (auto g = currentGroup()) (void)container_.notifier(actions::proxiesActionProvider).delayTestPageGroup(g->name);
}

// Does nothing when the group's page is not built at the moment.
void ProxiesTabView::scrollToGroupSelected() {
  const auto g = currentGroup();
  if (!g) return;
  if (ProxiesListView* page = pages_.value(g->name)) page->scrollToGroupSelected(g->name);
}

void ProxiesTabView::place() {
  // Comes to the larger of the two values: a padding of 80 with an inset of 56 gives 80, a padding
  // of 40 gives 56.
  const double top = std::max(0.0, orvia::contentTopPaddingOf(this) - orvia::appBarInsetOf(this)) + orvia::appBarInsetOf(this);
  const int stripTop = static_cast<int>(top);
  const int strip = static_cast<int>(orvia::extentOf(orvia::TonalButtonSize::section));
  tabs_->setGeometry(0, stripTop, width(), strip);
  // There is no page view until the first groups arrive. The pages start 16 below the strip, and
  // their height stops at 0 in a very low window.
  if (pagesView_) pagesView_->setGeometry(0, stripTop + strip + 16, width(), std::max(0, height() - stripTop - strip - 16));
}

void ProxiesTabView::resizeEvent(QResizeEvent*) { place(); }

}  // namespace veldra
