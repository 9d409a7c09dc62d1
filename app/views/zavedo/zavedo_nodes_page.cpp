/*
 * Shows one of three bodies under a bar with an update action: the proxies list, a help column, or
 * an empty frame while a focus on the primary group is pending. Changes to the controller, groups
 * or locale lead to rebuild(), which reads the current state afresh and chooses the body. Arriving
 * on the page or switching profile instead sets needsFocus_ and queues runFocus(), which picks the
 * group, raises generation_ and then rebuilds. The generation tells rebuild() whether the existing
 * list may stay, so ordinary updates do not lose the user's place.
 */
#include "views/zavedo/zavedo_nodes_page.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "actions/setup_action.h"
#include "base/clock.h"
#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/theme/spacing.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_failure.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/group_views.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/proxies/proxies_view.h"
#include "views/zavedo/zavedo_account_glyphs.h"
#include "views/zavedo/zavedo_account_page.h"
#include "views/zavedo/zavedo_guidance.h"
#include "views/zavedo/zavedo_page_pieces.h"
#include "views/zavedo/zavedo_text.h"

namespace veldra {

namespace {
using ControllerValue = state::AsyncValue<std::shared_ptr<ZAvedoController>>;
}

ZAvedoNodesPage::ZAvedoNodesPage(state::Container& container, QWidget* parent, Hooks hooks)
    : QWidget(parent), container_(container), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("zavedo-nodes-page"));
  lifetime_ += container_.listen(zavedoControllerProvider, [this](const std::optional<ControllerValue>&, const ControllerValue&) {
    rebuild();
  });
  // Each arrival on the page and each change of profile opens the list on the primary group.
  lifetime_ += container_.listen(state::currentPageLabelProvider, [this](const std::optional<PageLabel>& previous, const PageLabel& now) {
    // Only a real move counts: dashboard to proxies asks for focus, while a first report with no
    // previous label, or proxies to proxies, does not.
    if (now == PageLabel::proxies && previous && *previous != PageLabel::proxies) {
      needsFocus_ = true;
      scheduleFocus();
    }
  });
  lifetime_ += container_.listen(state::currentProfileProvider,
                                 [this](const std::optional<std::optional<Profile>>& previous, const std::optional<Profile>& now) {
                                   const auto idOf = [](const std::optional<Profile>& p) { return p ? std::optional<qint64>(p->id) : std::nullopt; };
                                   // Comparing ids alone ignores edits within the same profile.
                                   // runFocus() itself writes the group into the current profile,
                                   // so comparing whole profiles would make each focus ask for
                                   // another.
                                   if (previous && idOf(*previous) == idOf(now)) return;
                                   needsFocus_ = true;
                                   scheduleFocus();
                                 });
  lifetime_ += container_.listen(state::currentGroupsStateProvider, [this](const std::optional<GroupsState>&, const GroupsState&) {
    // A focus that found no groups is still pending, and this is where it gets its next try.
    if (needsFocus_) scheduleFocus();
    rebuild();
  });
  // A new language builds the list again (it keeps its place in the page's storage).
  lifetime_ += container_.listen(state::loadedLocaleProvider, [this](const auto&, const auto&) {
    // Makes the built generation differ from generation_, so rebuild() creates a new list with the
    // new texts instead of keeping the old one.
    builtGeneration_ = -1;
    rebuild();
  });
  scheduleFocus();
  rebuild();
}

// The controller is shared and can outlive the page, so its listener, which captures this, is
// ended first.
ZAvedoNodesPage::~ZAvedoNodesPage() { controllerChanges_.reset(); }

// Subscribes to the controller only when it has changed. rebuild() calls this every time, and the
// early return keeps the existing subscription.
void ZAvedoNodesPage::follow(std::shared_ptr<ZAvedoController> controller) {
  if (controller == controller_) return;
  controller_ = std::move(controller);
  controllerChanges_.reset();
  if (controller_) controllerChanges_ = controller_->listen([this] { rebuild(); });
}

// Merges requests: however many arrive before the event loop turns, runFocus() runs once. Queuing
// also keeps its writes to the profile and the query out of the provider notification that asked
// for it.
void ZAvedoNodesPage::scheduleFocus() {
  if (focusScheduled_) return;
  focusScheduled_ = true;
  const LifeWatch alive = lifetime_.watch();
  QMetaObject::invokeMethod(
      this,
      [this, alive] {
        // The page may be torn down before the queued call is delivered.
        if (alive) runFocus();
      },
      Qt::QueuedConnection);
}

void ZAvedoNodesPage::runFocus() {
  // Cleared before the early returns; otherwise a run that finds no groups would block every later
  // request.
  focusScheduled_ = false;
  if (!needsFocus_) return;
  const Groups groups = container_.read(state::currentGroupsStateProvider).value;
  if (groups.isEmpty()) return;  // again once the core reports groups
  const std::optional<Profile> profile = container_.read(state::currentProfileProvider);
  const Mode mode = container_.read(state::patchClashConfigProvider).mode;
  // Can be empty, in which case the profile is left untouched, but the focus still counts as done
  // and the list is built without a group name.
  const std::optional<QString> group = zavedoPrimaryGroupName(container_.read(state::groupsProvider), mode);
  if (profile && group) {
    container_.notifier(state::profilesProvider).updateProfile(profile->id, [group](const Profile& p) {
      Profile next = p;
      next.currentGroupName = *group;
      // Replaces the whole set, so the primary group is the only one left unfolded.
      next.unfoldSet = QStringList{*group};
      return next;
    });
  }
  // Clears the search text, so an earlier search does not filter the newly opened list.
  container_.notifier(state::queryProvider(QueryTag::proxies)).setState(QString());
  focusGroup_ = group;
  // Must precede rebuild(), which refuses to show the list while a focus is pending. Raising the
  // generation then forces a new list that takes focusGroup_.
  needsFocus_ = false;
  ++generation_;
  rebuild();
}

// Can be called at any time: it derives everything from the providers and the controller, and
// keeps the current list where it can.
void ZAvedoNodesPage::rebuild() {
  const ControllerValue value = container_.read(zavedoControllerProvider);
  const auto& controller = value.valueOrNull();
  follow(controller && *controller ? *controller : nullptr);
  const AppLocalizations l10n;
  const bool hasGroups = !container_.read(state::currentGroupsStateProvider).value.isEmpty();
  const auto& s = controller_ ? controller_->subscription() : std::nullopt;
  // Having no subscription data does not count as inactive; only a known status other than active
  // hides the list, even if groups are present.
  const bool inactive = s && s->statusAt(appClock().now()) != ZAvedoSubscriptionStatus::active;
  const bool busy = controller_ && controller_->busy();
  const bool canUpdate = controller_ && !busy && controller_->session();
  const LifeWatch alive = lifetime_.watch();
  orvia::IconButtonData update{.glyph = AppGlyphs::refresh(),
                               .onPressed = canUpdate ? std::function<void()>([this, alive] {
                                 if (alive) (void)Completion<>::from(updateNodes());
                               })
                                                      : std::function<void()>(),
                               .tooltip = l10n.updateNodes(),
                               .isLoading = busy};
  // With groups, an active plan and a pending focus, the page stays empty rather than flashing a
  // list that runFocus() is about to replace. No groups or an inactive plan gives help, pending
  // focus or not.
  Shown next = Shown::empty;
  if (hasGroups && !needsFocus_ && !inactive) {
    next = Shown::proxies;
  } else if (!hasGroups || inactive) {
    next = Shown::help;
  }
  if (next == Shown::proxies) {
    auto* view = dynamic_cast<ProxiesView*>(body_.data());
    if (shown_ == Shown::proxies && view && builtGeneration_ == generation_) {
      // Keeps the user's scrolling and unfolding; only the bar action follows the controller.
      if (Scaffold* frame = view->scaffold()) {
        ScaffoldConfig config = frame->config();
        // Callbacks cannot be compared, so only their presence is, together with the loading flag.
        // Keeping the old callback is fine, since it calls updateNodes() on this same page.
        if (!config.primaryAction || config.primaryAction->isLoading != update.isLoading ||
            bool(config.primaryAction->onPressed) != bool(update.onPressed)) {
          config.primaryAction = update;
          frame->setConfig(std::move(config));
        }
      }
      return;
    }
    // Deletion is deferred because a rebuild can be started from a button or row inside this very
    // body, whose handler may still be running.
    if (body_) body_->deleteLater();
    body_ = new ProxiesView(container_, ProxiesView::Options{.groupName = focusGroup_, .primaryAction = update}, this);
    builtGeneration_ = generation_;
  } else {
    if (body_) body_->deleteLater();
    QWidget* content = next == Shown::help ? helpBody() : new QWidget;
    body_ = new Scaffold(ScaffoldConfig{.body = content, .title = l10n.nodeList(), .primaryAction = update}, this);
  }
  shown_ = next;
  // No layout holds the body, so it is sized by hand here and again in resizeEvent(). A child
  // created after its parent is shown also stays hidden until show() is called.
  body_->setGeometry(rect());
  body_->show();
}

// Puts the guidance first when there is a controller. With an inactive plan it stops there;
// otherwise it adds the no-nodes text and rows for rule mode, syncing and the account page.
QWidget* ZAvedoNodesPage::helpBody() {
  const AppLocalizations l10n;
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  if (controller_) column->add(new ZAvedoSubscriptionGuidance(controller_, false, column->column()), 0);
  const auto& s = controller_ ? controller_->subscription() : std::nullopt;
  const bool inactive = s && s->statusAt(appClock().now()) != ZAvedoSubscriptionStatus::active;
  if (inactive) return column;
  std::vector<QWidget*> rows;
  auto* text = new ZAvedoText(l10n.zavedoNoUsableNodes(), orvia::AppTextStyle::body, false, ZAvedoText::Ink::secondary);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setContentsMargins(orvia::space::lg, orvia::space::md, orvia::space::lg, orvia::space::md);
  text->setObjectName(QStringLiteral("zavedo-no-usable-nodes"));
  column->add(text, 0);
  state::Container* c = &container_;
  auto* rule = ListItem::plain({.title = l10n.zavedoUseRuleMode()},
                               [c] { c->notifier(actions::setupActionProvider).changeMode(Mode::rule); });
  rule->setObjectName(QStringLiteral("zavedo-use-rule-mode"));
  rows.push_back(rule);
  if (controller_) {
    const LifeWatch alive = lifetime_.watch();
    // The row's state is fixed when it is built. It changes with the controller because each
    // controller change rebuilds the page, and the help body is made anew every time.
    auto* sync = ListItem::plain({.title = l10n.zavedoSync()}, controller_->busy() ? std::function<void()>() : std::function<void()>([this, alive] {
      if (alive) (void)Completion<>::from(updateNodes());
    }));
    sync->setObjectName(QStringLiteral("zavedo-sync"));
    sync->setEnabled(!controller_->busy());
    rows.push_back(sync);
  }
  auto* account = ListItem::plain({.title = l10n.zavedoAccount(), .trailing = zavedoChevron()}, [this, c] {
    (void)showZAvedoAccountSheet(this, [c](QWidget* parent) { return new ZAvedoAccountPage(*c, parent); });
  });
  account->setObjectName(QStringLiteral("zavedo-open-account"));
  rows.push_back(account);
  column->add(settingsGroup(std::move(rows)), 0);
  return column;
}

QCoro::Task<void> ZAvedoNodesPage::updateNodes() {
  // The local copy keeps this controller alive through the wait and makes the result below come
  // from the one refreshed, even if follow() has switched to another meanwhile.
  auto controller = controller_;
  // Checked again here, since the state may have changed after the pressed button was built.
  if (!controller || controller->busy() || !controller->session()) co_return;
  const LifeWatch alive = lifetime_.watch();
  co_await controller->refresh();
  // The page can be destroyed during the refresh, so no member may be touched before this check.
  if (!alive) co_return;
  const AppLocalizations l10n;
  QString text;
  manager::BannerLevel level = manager::BannerLevel::info;
  if (const auto failure = controller->failure()) {
    // A failed refresh is only a warning when saved nodes are still in use; without them, the
    // failure's own label is shown as an error.
    if (controller->usingSavedProfile()) {
      text = l10n.zavedoUsingSavedNodes();
      level = manager::BannerLevel::warning;
    } else {
      text = zavedoFailureLabel(l10n, *failure);
      level = manager::BannerLevel::error;
    }
  } else if (controller->profileReady()) {
    text = l10n.geoUpdated(l10n.nodeList());
  } else {
    const auto& s = controller->subscription();
    // Without subscription data the status is taken as active, so the message is the general one
    // about no usable nodes rather than a claim about the plan.
    switch (s ? s->statusAt(appClock().now()) : ZAvedoSubscriptionStatus::active) {
      case ZAvedoSubscriptionStatus::noPlan: text = l10n.zavedoPlanNeededHint(); break;
      case ZAvedoSubscriptionStatus::expired: text = l10n.zavedoPlanExpiredHint(); break;
      case ZAvedoSubscriptionStatus::exhausted: text = l10n.zavedoTrafficExhaustedHint(); break;
      case ZAvedoSubscriptionStatus::active: text = l10n.zavedoNoUsableNodes(); break;
    }
  }
  // A banner hook, when given, replaces the application's banner and gets the level as an int.
  if (hooks_.banner) {
    hooks_.banner(text, int(level));
  } else {
    manager::dialogs().showBanner(text, level);
  }
}

void ZAvedoNodesPage::resizeEvent(QResizeEvent*) {
  // The body may not exist yet if a resize comes before the first rebuild.
  if (body_) body_->setGeometry(rect());
}

}  // namespace veldra
