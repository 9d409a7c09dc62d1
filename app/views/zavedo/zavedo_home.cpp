/*
 * Builds the home page of a panel account: a header with notices and plan guidance above a list of
 * dashboard cards, or an editor for that list. Listeners on the controller, settings, run state,
 * update download and locale lead to refresh(), which works out a Plan value and calls rebuild()
 * when it differs from the one on screen. Cards and guidance outlive a rebuild: they are parked on
 * a hidden shelf while the old content is thrown away, then taken back. The clock wraps the body,
 * stays across rebuilds for one controller and supplies the plan status once it exists. Small
 * layout helpers stack and centre the content by height for width.
 */
#include "views/zavedo/zavedo_home.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

#include <algorithm>

#include "actions/update_action.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/list_item.h"
#include "components/page_activity.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "components/zavedo_support_notification.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "pages/zavedo_live_support_page.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_live_support.h"
#include "panel/zavedo_notice_feed.h"
#include "state/providers/core_params.h"
#include "state/providers/navigation.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "state/providers/zavedo_node_selection.h"
#include "views/dashboard/cards/current_outbound_card.h"
#include "views/dashboard/cards/live_cards.h"
#include "views/dashboard/cards/profile_cards.h"
#include "views/dashboard/cards/service_status_card.h"
#include "views/dashboard/cards/simple_cards.h"
#include "views/dashboard/dashboard_registry.h"
#include "views/dashboard/dashboard_view.h"
#include "views/dashboard/update_progress.h"
#include "views/zavedo/zavedo_dashboard_clock.h"
#include "views/zavedo/zavedo_guidance.h"
#include "views/zavedo/zavedo_notices_page.h"
#include "views/zavedo/zavedo_page_pieces.h"
#include "views/zavedo/zavedo_plan_card.h"
#include "views/zavedo/zavedo_refresh_notice.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"

namespace veldra {
namespace {

// Widest card column in pixels; Stack's size hint and Centred's column both use it, so they agree
// on the preferred width.
constexpr int kMaxContent = 560;

int heightOf(QWidget* c, int w) {
  if (c->isHidden() && !c->testAttribute(Qt::WA_WState_ExplicitShowHide)) return 0;
  // The widget's own answer for this width comes first, then its layout's; a widget with neither
  // has the same height at every width, the larger of its two hints.
  if (c->hasHeightForWidth()) return c->heightForWidth(w);
  if (c->layout() && c->layout()->hasHeightForWidth()) return c->layout()->totalHeightForWidth(w);
  return std::max(c->sizeHint().height(), c->minimumSizeHint().height());
}

// Widgets one under the other with fixed gaps after each.
class Stack : public QWidget {
 public:
  // The widget becomes a child of the stack and stays in items_ for the stack's life. The page
  // changes its content by building a new stack, not by taking widgets out of this one.
  void add(QWidget* w, int gapAfter) {
    w->setParent(this);
    items_.emplace_back(w, gapAfter);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    int y = 0;
    for (const auto& [c, gap] : items_) {
      const int h = heightOf(c, w);
      // A child of height 0 loses its gap too, so an empty one leaves no double space. Heights
      // 100, 0 and 50 with gaps of 12 give 112 + 0 + 62 = 174; the gap after the last child
      // counts.
      if (h > 0) y += h + gap;
    }
    return y;
  }
  QSize sizeHint() const override { return QSize(kMaxContent, heightForWidth(kMaxContent)); }

 protected:
  // A card asks for another height (its texts laid out at a new scale): placed again.
  bool event(QEvent* e) override {
    // resizeEvent() works from width() and ignores its argument, so it can be called without an
    // event.
    if (childAskedForSize(this, e)) resizeEvent(nullptr);
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override {
    int y = 0;
    for (const auto& [c, gap] : items_) {
      const int h = heightOf(c, width());
      c->setGeometry(0, y, width(), h);
      // Must add up exactly as heightForWidth() does, or the children would not fit the height
      // that was asked for.
      if (h > 0) y += h + gap;
    }
  }

 private:
  std::vector<std::pair<QWidget*, int>> items_;
};

// The content centred, at most 560 wide, 16 from each side at least.
class Centred : public QWidget {
 public:
  explicit Centred(QWidget* child) : child_(child) { child_->setParent(this); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return heightOf(child_, columnWidth(w)); }
  // The two 16 pixel margins are added so that columnWidth() gives the full 560 back at the hinted
  // width of 592.
  QSize sizeHint() const override { return QSize(kMaxContent + 32, heightForWidth(kMaxContent + 32)); }
  // A width of 800 gives 560, 400 gives 368, and anything up to 32 gives 0 rather than a negative
  // width.
  static int columnWidth(int w) { return std::max(0, std::min(kMaxContent, w - 32)); }

 protected:
  bool event(QEvent* e) override {
    if (childAskedForSize(this, e)) resizeEvent(nullptr);
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override {
    const int w = columnWidth(width());
    // The height is measured at the column's width, not the widget's. At a width of 800 the child
    // is 560 wide and starts at x = 120.
    child_->setGeometry((width() - w) / 2, 0, w, heightOf(child_, w));
  }

 private:
  QWidget* child_;
};

// Calls `onResize` whenever the watched widget changes size.
class ResizeWatch : public QObject {
 public:
  // The watched widget is the parent, so the watch is deleted with it and the caller need not keep
  // the pointer.
  ResizeWatch(QWidget* watched, std::function<void()> onResize) : QObject(watched), onResize_(std::move(onResize)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) onResize_();
    // The event is passed on, so the watched widget still handles its own resize.
    return false;
  }

 private:
  std::function<void()> onResize_;
};

}  // namespace

// ---- status card ------------------------------------------------------------------------

ZAvedoCurrentOutboundCard::ZAvedoCurrentOutboundCard(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("zavedo-current-outbound"));
  lifetime_ += container_.listen(state::zavedoNodeSelectionProvider, [this](const auto&, const auto&) { rebuild(); });
  // The first card is made before the constructor ends, because the size methods and resizeEvent()
  // rely on card_ being set.
  rebuild();
}

ZAvedoCurrentOutboundCard::~ZAvedoCurrentOutboundCard() = default;

void ZAvedoCurrentOutboundCard::rebuild() {
  const ZAvedoNodeSelection selection = container_.read(state::zavedoNodeSelectionProvider);
  const QString label = selection.nodeName.value_or(AppLocalizations().zavedoNoNodeSelected());
  // Only the label matters here: a selection change that leaves the same node name keeps the card
  // and whatever state it has.
  if (card_ && label == label_) return;
  label_ = label;
  // The tap handler captures the container rather than this wrapper, so the container has to
  // outlive the card.
  state::Container* c = &container_;
  auto* next = new CurrentOutboundCard(container_,
                                       {.nodeLabel = label,
                                        .onNodeTap = [c] { c->notifier(state::currentPageLabelProvider).setState(PageLabel::proxies); },
                                        .connectedWording = true},
                                       this);
  // The old card is deleted once control is back in the event loop, so a call still running inside
  // it can finish. Until then the new one covers it.
  if (card_) card_->deleteLater();
  card_ = next;
  card_->setGeometry(rect());
  // A child added to a parent that is already visible stays hidden until it is shown.
  card_->show();
  // The wrapper has no layout of its own, so this is how its holder learns that the new card may
  // want another height.
  updateGeometry();
}

QSize ZAvedoCurrentOutboundCard::sizeHint() const { return card_->sizeHint(); }
bool ZAvedoCurrentOutboundCard::hasHeightForWidth() const { return card_->hasHeightForWidth(); }
int ZAvedoCurrentOutboundCard::heightForWidth(int width) const { return heightOf(card_, width); }
void ZAvedoCurrentOutboundCard::resizeEvent(QResizeEvent*) { card_->setGeometry(rect()); }

bool ZAvedoCurrentOutboundCard::event(QEvent* e) {
  // The card already fills the whole wrapper, so there is nothing to place again and the result is
  // not used.
  childAskedForSize(this, e);
  return QWidget::event(e);
}

// ---- home page --------------------------------------------------------------------------

ZAvedoHomeCards zavedoHomeCards(const std::vector<DashboardWidget>& stored, bool adaptive, bool unifiedProxyControl,
                                std::optional<ZAvedoSubscriptionStatus> status, bool editing, bool profileReady, bool running) {
  ZAvedoHomeCards out;
  // The adaptive set stands in for the stored list without changing it; the stored list is
  // overwritten when the user saves from the editor.
  out.chosen = adaptive ? std::vector<DashboardWidget>{DashboardWidget::currentOutbound, DashboardWidget::outboundMode,
                                                       DashboardWidget::profiles}
                        : stored;
  out.offered = dashboardOfferedWidgets(unifiedProxyControl);
  // An unknown status is neither inactive nor lapsed, so the cards are shown until a status says
  // otherwise.
  const bool inactive = status && *status != ZAvedoSubscriptionStatus::active;
  out.lapsed = status == ZAvedoSubscriptionStatus::expired || status == ZAvedoSubscriptionStatus::exhausted;
  // A lapsed plan closes the editor whatever the caller asks. With status expired and editing
  // true, the result is editing false and the profiles card alone.
  out.editing = editing && !out.lapsed;
  if (out.lapsed) {
    out.shown = {DashboardWidget::profiles};
  } else if (status != ZAvedoSubscriptionStatus::noPlan || out.editing) {
    // Reached with no plan only while editing; otherwise the list stays empty for an account
    // without a plan and the header stands alone.
    for (DashboardWidget w : out.chosen) {
      if (!dashboardWidgetAvailable(w, out.offered)) continue;
      // Outside the editor this card needs a plan that is not inactive, and a ready profile or a
      // running core. With an active plan but neither of those, {currentOutbound, networkSpeed}
      // becomes {networkSpeed}. The editor keeps it so that it can still be arranged.
      if (w == DashboardWidget::currentOutbound && !out.editing && (inactive || !(profileReady || running))) continue;
      out.shown.push_back(w);
    }
  }
  return out;
}

ZAvedoHomePage::ZAvedoHomePage(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("zavedo-home"));
  // Holds the reusable cards and the guidance between two builds. It stays hidden, so nothing
  // parked on it shows.
  shelf_ = new QWidget(this);
  shelf_->hide();
  scaffold_ = new Scaffold({}, this);
  lifetime_ += container_.listen(
      zavedoControllerProvider,
      [this](const auto&, const state::AsyncValue<std::shared_ptr<ZAvedoController>>& value) {
        // Loading and error states count as no controller, for which rebuild() shows the spinner.
        std::shared_ptr<ZAvedoController> next =
            value.kind() == state::AsyncValue<std::shared_ptr<ZAvedoController>>::Kind::data ? *value.valueOrNull() : nullptr;
        if (next == controller_) return;
        controller_ = std::move(next);
        controllerWatch_ = controller_ ? controller_->listen([this] { refresh(); }) : Subscription();
        // This forgets the clock without deleting it; the old one goes when the scaffold gets a
        // new body. With clock_ empty, rebuild() makes one for the new controller.
        clock_.clear();
        dropCards();
        delete guidance_.data();  // bound to the controller and its clock
        // Lets refresh() pass both the hidden-page check and the equal-plan check, so the page is
        // rebuilt at once even if the plan looks the same.
        built_ = false;
        refresh();
      },
      true);
  // Narrowed to the two settings that choose the cards, so other settings do not cause a refresh.
  lifetime_ += container_.listen(state::select(state::appSettingProvider,
                                               [](const AppSettingProps& s) {
                                                 return std::make_pair(s.zavedoDashboardWidgets, s.adaptiveZavedoDashboard);
                                               }),
                                 [this](const auto&, const auto&) { refresh(); });
  lifetime_ += container_.listen(state::isStartProvider, [this](const auto&, const auto&) { refresh(); });
  lifetime_ += container_.listen(actions::updateDownloadStateProvider, [this](const auto&, const auto&) { refresh(); });
  lifetime_ += container_.listen(state::unifiedProxyControlProvider, [this](const auto&, const auto&) { refresh(); });
  lifetime_ += container_.listen(state::loadedLocaleProvider, [this](const auto&, const auto&) {
    // Texts are fixed when a widget is built and the plan holds no language, so an equal plan
    // would otherwise keep the old texts.
    built_ = false;
    dropCards();
    refresh();
  });
  refresh();
}

ZAvedoHomePage::~ZAvedoHomePage() {
  // The watches end before the members and child widgets are destroyed, so no late notification
  // can call refresh() on a half-destroyed page.
  controllerWatch_ = Subscription();
  statusWatch_ = Subscription();
  lifetime_.end();
}

void ZAvedoHomePage::setEditing(bool on) {
  if (on == editing_) return;
  // This is the user's wish; zavedoHomeCards() decides whether the editor shows. While the plan is
  // lapsed the wish is kept but has no effect.
  editing_ = on;
  refresh();
}

QWidget* ZAvedoHomePage::cardWidget(DashboardWidget kind) const {
  // cards_ is left empty while editing, so the editor has to be asked for its own cards.
  if (editor_) return editor_->cardWidget(kind);
  for (const auto& [k, w] : cards_) {
    if (k == kind) return w;
  }
  return nullptr;
}

// Gathers everything the page's structure depends on into one comparable value and changes
// nothing. A new condition that alters the structure belongs in Plan, or refresh() will not notice
// it.
ZAvedoHomePage::Plan ZAvedoHomePage::currentPlan() const {
  Plan plan;
  plan.hasController = controller_ != nullptr;
  plan.updating = container_.read(actions::updateDownloadStateProvider).has_value();
  if (!controller_) return plan;
  const AppSettingProps& settings = container_.read(state::appSettingProvider);
  // Once there is a clock, its status is used so that the page and the clock's content agree.
  // Before that the status is worked out from the subscription at the application clock's time; no
  // subscription means no status.
  const std::optional<ZAvedoSubscriptionStatus> status =
      clock_ ? ZAvedoDashboardClock::statusOf(static_cast<ZAvedoDashboardClock*>(clock_.data())->content())
             : (controller_->subscription() ? std::optional(controller_->subscription()->statusAt(appClock().now())) : std::nullopt);
  const ZAvedoController& c = *controller_;
  plan.cards = zavedoHomeCards(settings.zavedoDashboardWidgets, settings.adaptiveZavedoDashboard,
                               container_.read(state::unifiedProxyControlProvider), status, editing_, c.profileReady(),
                               container_.read(state::isStartProvider));
  const bool inactive = status && *status != ZAvedoSubscriptionStatus::active;
  plan.notice = !plan.cards.lapsed && !c.usingSavedProfile() && c.failure().has_value();
  // The hint about missing nodes gives way to the other explanations: an inactive plan, a failed
  // refresh or work still under way.
  plan.noUsable = !c.profileReady() && !inactive && !plan.notice && !c.busy();
  const auto& shown = plan.cards.shown;
  const bool both = std::count(shown.begin(), shown.end(), DashboardWidget::networkSpeed) &&
                    std::count(shown.begin(), shown.end(), DashboardWidget::currentOutbound);
  const QWidget* w = window();
  const double ratio = w && w->height() > 0 ? double(w->width()) / w->height() : 1.0;
  // The column needs both the speed and outbound cards and a window that is not too narrow: 360 by
  // 800 is 0.45 and gets the plain stack, 1000 by 700 is about 1.43 and gets the column. Exactly
  // 0.6 still counts.
  plan.columnMode = !plan.cards.editing && ratio >= 0.6 && both;
  return plan;
}

void ZAvedoHomePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The widget already counts as visible inside its show event, so refresh() does not put the work
  // off again.
  if (std::exchange(stale_, false)) refresh();
}

void ZAvedoHomePage::refresh() {
  // Hidden, the page may already be out of the themed window (a session that ended takes the
  // gate back to sign-in): it builds nothing until it shows again.
  if (built_ && !isVisible()) {
    stale_ = true;
    return;
  }
  const Plan plan = currentPlan();
  // Notifications that change nothing structural stop here, so the cards keep their state and the
  // list its scroll position.
  if (built_ && plan == plan_) return;
  // The editor's own saves come back as a new card list: it already shows it, so it stays
  // (with its cards, scroll and any drag) rather than being built again.
  Plan same = plan;
  same.cards.shown = plan_.cards.shown;
  if (built_ && editor_ && plan_.cards.editing && plan.cards.editing && same == plan_) {
    // Updated even though nothing is rebuilt, so that the next refresh compares with the list now
    // on screen.
    plan_ = plan;
    editor_->setCards(plan.cards.shown);
    return;
  }
  // Stored first because rebuild() and header() read plan_.
  plan_ = plan;
  rebuild();
}

// Makes a new card without a parent; the holder it is put into takes it over. Each kind needs a
// case here, since cardFor() uses the result straight away.
QWidget* ZAvedoHomePage::cardOf(DashboardWidget kind) {
  switch (kind) {
    case DashboardWidget::currentOutbound: return new ZAvedoCurrentOutboundCard(container_);
    case DashboardWidget::networkSpeed: return new NetworkSpeedCard(container_, false);
    case DashboardWidget::outboundMode: return new OutboundModeCard(container_, true);
    case DashboardWidget::vpnButton: return new VpnCard(container_);
    case DashboardWidget::networkTakeover: return new NetworkTakeoverCard(container_);
    case DashboardWidget::serviceStatus: return new ServiceStatusCard(container_, 2);
    case DashboardWidget::profiles: return new ZAvedoProfileCard(container_, controller_);
    case DashboardWidget::proxyGroups: return new ProxyGroupsCard(container_);
    case DashboardWidget::connectionStats: return new ConnectionStatsCard(container_, false);
    case DashboardWidget::intranetIp: return new IntranetIpCard(container_);
    case DashboardWidget::memoryInfo: return new MemoryInfo(container_);
  }
  return nullptr;
}

QWidget* ZAvedoHomePage::cardFor(DashboardWidget kind) {
  // The entry is a guarded pointer: if the card was destroyed elsewhere it reads as null and a new
  // card is made.
  QPointer<QWidget>& kept = cardKeys_[kind];
  if (kept) {
    // Off the shelf as a card is made: without a parent and not hidden on purpose (the short
    // column hides the speed card), so its next holder shows it with itself. Back from the
    // editor, which draws its cards without input, it takes input again.
    kept->show();  // the shelf is hidden: this only lifts a hide
    kept->setParent(nullptr);
    kept->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return kept;
  }
  QWidget* card = cardOf(kind);
  // A name the card gave itself is kept, as with "zavedo-current-outbound"; the others get one
  // from their label.
  if (card->objectName().isEmpty()) card->setObjectName(QStringLiteral("zavedo-card-") + DashboardWidgetView::label(kind));
  kept = card;
  return card;
}

// Has to run before the old content is marked for deletion, because a card still inside it would
// be deleted along with its parent.
void ZAvedoHomePage::parkCards() {
  for (auto& [kind, card] : cardKeys_) {
    if (card) card->setParent(shelf_);
  }
  if (guidance_) guidance_->setParent(shelf_);
}

// One guidance is kept for as long as its controller, since it remembers only in memory what it
// has already reminded of. A new one on each rebuild could raise the same reminder again.
QWidget* ZAvedoHomePage::guidanceFor(QWidget* clockContent) {
  if (!guidance_) {
    // Made inside the clock's content so that it follows the clock's minute and its page's
    // activity.
    guidance_ = new ZAvedoSubscriptionGuidance(controller_, true, clockContent);
    return guidance_;
  }
  guidance_->show();  // off the shelf, as a kept card
  guidance_->setParent(nullptr);
  guidance_->rebuild();  // in the current language
  return guidance_;
}

void ZAvedoHomePage::dropCards() {
  for (auto& [kind, card] : cardKeys_) {
    if (card) {
      card->hide();
      card->deleteLater();
    }
  }
  // With the entries gone, cardFor() makes new cards. Callers clear built_ as well, so that the
  // content holding the old cards is replaced too.
  cardKeys_.clear();
}

QWidget* ZAvedoHomePage::header(QWidget* clockContent) {
  const AppLocalizations l10n;
  auto* stack = new Stack;
  stack->setObjectName(QStringLiteral("zavedo-home-header"));
  // The notice and the "no usable nodes" group below never appear together, because currentPlan()
  // sets noUsable only when there is no notice.
  if (plan_.notice) stack->add(new ZAvedoRefreshNotice(controller_), 12);
  stack->add(guidanceFor(clockContent), 0);
  if (plan_.noUsable) {
    auto* message = ListItem::plain({.title = l10n.zavedoNoUsableNodes()});
    message->setObjectName(QStringLiteral("zavedo-no-usable-nodes"));
    state::Container* c = &container_;
    std::shared_ptr<ZAvedoController> panel = controller_;
    QPointer<ZAvedoHomePage> self(this);
    auto* shop = ListItem::open({.title = l10n.zavedoShop()},
                                [c](QWidget* parent) -> QWidget* { return new ZAvedoShopPage(*c, parent); });
    shop->setObjectName(QStringLiteral("zavedo-home-buy-plans"));
    stack->add(settingsGroup({message, shop}), 12);
  }
  return stack;
}

void ZAvedoHomePage::save(const std::vector<DashboardWidget>& list) {
  container_.notifier(state::appSettingProvider).update([list](AppSettingProps s) {
    s.zavedoDashboardWidgets = list;
    // Saving turns the adaptive set off, since zavedoHomeCards() would otherwise ignore the stored
    // list.
    s.adaptiveZavedoDashboard = false;
    return s;
  });
}

void ZAvedoHomePage::rebuild() {
  ++builds_;
  built_ = true;
  const AppLocalizations l10n;
  // These point into the content about to be discarded. Clearing them first keeps cardWidget() and
  // placeColumn() from using it.
  editor_ = nullptr;
  column_ = nullptr;
  cards_.clear();
  parkCards();
  if (!controller_) {
    auto* spinner = new QWidget;
    auto* layout = new QVBoxLayout(spinner);
    layout->addWidget(new orvia::ActivityIndicator(), 0, Qt::AlignCenter);
    scaffold_->setConfig(ScaffoldConfig{.body = spinner, .title = l10n.dashboard()});
    clock_.clear();
    return;
  }
  // The clock wraps the page's body once; its content is replaced on each rebuild.
  if (!clock_) {
    auto* clock = new ZAvedoDashboardClock(controller_, [](QWidget* parent) -> QWidget* {
      auto* host = new QWidget(parent);
      auto* layout = new QVBoxLayout(host);
      layout->setContentsMargins(0, 0, 0, 0);
      return host;
    });
    clock_ = clock;
    // A plan can expire with no change in the controller; the clock's status then brings the page
    // up to date.
    statusWatch_ = ZAvedoDashboardClock::watchStatus(clock->content(), [this] { refresh(); });
    // The plan was worked out before this clock existed, so it is taken again with the clock as
    // the source of the status.
    plan_ = currentPlan();
  }
  auto* clock = static_cast<ZAvedoDashboardClock*>(clock_.data());
  QWidget* host = clock->content();
  while (QLayoutItem* item = host->layout()->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, so the old content is hidden now to keep it from
      // showing beside the new.
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the layout item but not the widget it refers to, so the two are disposed
    // of separately.
    delete item;
  }
  auto* scroll = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20});
  scroll->setObjectName(QStringLiteral("zavedo-home-scroll"));
  scroll->setAccessibleName(plan_.cards.editing ? l10n.editDashboard() : l10n.dashboard());
  scroll_ = scroll;
  QWidget* content = nullptr;
  QWidget* head = header(host);
  // The callbacks below hold a guarded pointer and do nothing once the page is gone.
  QPointer<ZAvedoHomePage> self(this);
  if (plan_.cards.editing) {
    auto* stack = new Stack;
    stack->add(head, 0);
    DashboardEditorConfig config{.cards = plan_.cards.shown, .offered = plan_.cards.offered, .cardGap = 12,
                                 .allWidgets = plan_.cards.chosen};
    config.cardOf = [self](DashboardWidget kind) -> QWidget* { return self ? self->cardFor(kind) : nullptr; };
    config.labelOf = [](DashboardWidget kind) -> std::optional<QString> {
      // Here the profiles card shows the account's plan, so the editor names it accordingly
      // instead of using the general dashboard label.
      if (kind == DashboardWidget::profiles) return AppLocalizations().zavedoMyPlan();
      return DashboardWidgetView::label(kind);
    };
    config.onChanged = [self](const std::vector<DashboardWidget>& list) {
      if (self) self->save(list);
    };
    editor_ = new DashboardEditor(container_, std::move(config));
    stack->add(editor_, 0);
    content = stack;
  } else {
    std::vector<QWidget*> children{head};
    for (DashboardWidget kind : plan_.cards.shown) {
      QWidget* card = cardFor(kind);
      cards_.emplace_back(kind, card);
      children.push_back(card);
    }
    if (plan_.columnMode) {
      column_ = new ZAvedoDashboardColumn;
      const auto at = std::find(plan_.cards.shown.begin(), plan_.cards.shown.end(), DashboardWidget::networkSpeed);
      // The header is child 0, which shifts each card by one: with the speed card second in the
      // shown list, at index 1, the collapsible child is 2. columnMode guarantees that the card is
      // found.
      column_->setCollapsibleIndex(int(at - plan_.cards.shown.begin()) + 1);
      column_->setChildren(children);
      content = column_;
    } else {
      auto* stack = new Stack;
      // The header gets no gap after it because its own notice and group already end with 12.
      for (std::size_t i = 0; i < children.size(); ++i) stack->add(children[i], i == 0 ? 0 : 12);
      content = stack;
    }
  }
  QStringList names;
  for (DashboardWidget kind : plan_.cards.shown) names << wireNameQ(kind);
  logInfo(QStringLiteral("panel home: ") + (plan_.cards.editing ? QStringLiteral("editing ") : QString()) + names.join(u','));
  scroll->add(new Centred(content), 0);
  // The column's height depends on the visible area, which can change without a resize of the page
  // itself.
  new ResizeWatch(scroll->viewport(), [self] {
    if (self) self->placeColumn();
  });
  host->layout()->addWidget(scroll);

  ScaffoldConfig config{.body = clock, .title = plan_.cards.editing ? l10n.editDashboard() : controller_->config().name};
  if (!plan_.cards.editing) {
    state::Container* c = &container_;
    std::shared_ptr<ZAvedoController> panel = controller_;
    config.extraActions.push_back([c, panel](QWidget* parent) -> QWidget* { return new ZAvedoSupportAction(*c, panel, parent); });
    config.extraActions.push_back([c](QWidget* parent) -> QWidget* { return new ZAvedoNoticeAction(*c, parent); });
    // Only while an update downloads: an empty slot would push "Edit dashboard" into the menu.
    if (plan_.updating) {
      config.extraActions.push_back([c](QWidget* parent) -> QWidget* { return new UpdateProgressButton(*c, parent); });
    }
    // A lapsed plan cannot be edited, so the pencil is left out rather than doing nothing when
    // pressed.
    if (!plan_.cards.lapsed) {
      config.actions.push_back(orvia::IconButtonData{AppGlyphs::pencil(), [self] {
                                                       if (self) self->setEditing(true);
                                                     },
                                                     l10n.editDashboard()});
    }
  } else {
    config.primaryAction = orvia::IconButtonData{orvia::Glyphs::check(), [self] {
                                                   if (self) self->setEditing(false);
                                                 },
                                                 l10n.done()};
  }
  scaffold_->setConfig(config);
  placeColumn();
}

void ZAvedoHomePage::placeColumn() {
  if (!column_ || !scroll_) return;
  auto* area = static_cast<QScrollArea*>(scroll_.data());
  // The column fills the visible area below its top; what does not fit drops the speed card.
  const int top = column_->mapTo(area->widget(), QPoint()).y();
  // The 20 matches the scroll column's bottom padding, so a column that fits needs no scrolling. A
  // viewport of 700 with the column at 10 leaves 670; a very short viewport gives 0.
  column_->setAvailableHeight(std::max(0, area->viewport()->height() - top - 20));
}

void ZAvedoHomePage::resizeEvent(QResizeEvent*) {
  scaffold_->setGeometry(rect());
  // Resizing the window can cross the 0.6 ratio and so switch between column and stack, which no
  // listener reports.
  const Plan plan = currentPlan();
  if (built_ && !(plan == plan_)) {
    plan_ = plan;
    rebuild();
  }
  placeColumn();
}

}  // namespace veldra
