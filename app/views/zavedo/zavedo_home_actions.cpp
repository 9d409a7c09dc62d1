// The home page's bar actions: live support and the notices, each with its unread dot.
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
#include "orvia_ui/focus/focus_coordinator.h"

namespace veldra {
namespace {

// A 7 × 7 dot in the destructive colour at the top end corner of an action's glyph.
class UnreadDot : public QWidget {
 public:
  // The theme context gets a callback that repaints the dot, so its colour follows the theme
  // instead of staying at the one first painted.
  explicit UnreadDot(QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) {
    // The dot lies over the button's glyph; without this, a click landing on it would not reach
    // the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(7, 7);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = orvia::Theme::of(theme_);
    p.setPen(Qt::NoPen);
    // With no theme to be found above the widget, plain red stands in, so the dot is never painted
    // without a brush.
    p.setBrush(theme ? theme->colorScheme().destructive().toQColor() : QColor(Qt::red));
    p.drawEllipse(QRectF(0, 0, 7, 7));
  }

 private:
  orvia::WidgetThemeContext theme_;
};

// Places the dot over the glyph's top end corner (0 from the top, 2 beyond the end edge).
void placeDot(QWidget* button, QWidget* dot) {
  // Assumes a 24-unit glyph centred in the button. For a 48 × 48 button, right is (48 + 24) / 2 +
  // 2 = 38 and top is (48 - 24) / 2 = 12, so the 7-wide dot sits at x 31 to 38, two past the
  // glyph's edge at 36.
  const QSize s = button->size();
  const int glyph = 24;
  const int right = (s.width() + glyph) / 2 + 2;
  const int top = (s.height() - glyph) / 2;
  dot->move(right - 7, top);
  dot->raise();
}

// Keeps the dot in place by watching its button's events, since no layout manages the dot. It is a
// child of the button, as the dot is, so it needs no other owner, and its plain pointers rely on
// that shared parent.
class DotFollower : public QObject {
 public:
  DotFollower(QWidget* button, QWidget* dot) : QObject(button), button_(button), dot_(dot) { button->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    // Qt has already stored the new size when the resize event arrives, so placeDot reads the
    // right geometry here. Show is handled too, for a button whose final size was settled before
    // it appeared.
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show) placeDot(button_, dot_);
    // Returning false lets the event go on to the button; returning true would swallow its own
    // resize and show handling.
    return false;
  }

 private:
  QWidget* button_;
  QWidget* dot_;
};

// Hands the dot back through the reference argument so the caller can toggle it later, and returns
// the same button. The dot starts hidden and stays so until the owner's first refresh() or show()
// decides.
QWidget* withDot(QWidget* button, QWidget*& dot, const QString& key) {
  dot = new UnreadDot(button);
  dot->setObjectName(key);
  dot->hide();
  new DotFollower(button, dot);
  placeDot(button, dot);
  return button;
}

}  // namespace

// ---- home actions -----------------------------------------------------------------------

ZAvedoSupportAction::ZAvedoSupportAction(state::Container& container, std::shared_ptr<ZAvedoController> controller, QWidget* parent)
    : QWidget(parent), container_(container), controller_(std::move(controller)) {
  state::Container* c = &container_;
  // The button's callback holds this shared copy, so the controller lives as long as the button
  // can be pressed. The container is held only by plain pointer and must outlive the action.
  std::shared_ptr<ZAvedoController> panel = controller_;
  QPointer<ZAvedoSupportAction> self(this);
  auto* button = new orvia::AppBarActionButton(orvia::IconButtonData{AppGlyphs::headset(), [self, c, panel] {
                                                 if (self) (void)Completion<>::from(showZAvedoLiveSupport(self, *c, *panel));
                                               },
                                               AppLocalizations().zavedoSupport()});
  button->setObjectName(QStringLiteral("zavedo-contact-support"));
  withDot(button, dot_, QStringLiteral("zavedo-unread-support"));
  const auto client = container_.read(zavedoLiveSupportProvider(controller_.get()));
  // The notification's callbacks hold the client weakly and do nothing once it has gone; the
  // listener added further down is what keeps it in use.
  std::weak_ptr<ZAvedoLiveSupport> weak = client;
  notification_ = new ZAvedoSupportNotification(
      button,
      [self, c, panel, weak] {
        const auto live = weak.lock();
        if (!live || !self) return;
        // The previewed conversation is opened on the client first, and only then is the support
        // page shown.
        live->openPreviewConversation();
        (void)Completion<>::from(showZAvedoLiveSupport(self, *c, *panel));
      },
      [self, weak] {
        const auto live = weak.lock();
        // The preview can disappear between being drawn and being dismissed, so it is checked
        // again before it is dereferenced below.
        if (!live || !live->preview()) return;
        // Taken before the wait, because the action may be destroyed while the dismissal is under
        // way; the failure banner is then left out.
        const LifeWatch alive = self ? self->lifetime_.watch() : LifeWatch();
        (void)Completion<>::from([](std::shared_ptr<ZAvedoLiveSupport> l, ZAvedoSupportPreview preview, LifeWatch alive) -> QCoro::Task<void> {
          // The coroutine receives everything as parameters, which are copied into its frame.
          // Captures would belong to the temporary lambda and be gone when the coroutine resumes
          // after this wait. The shared pointer also keeps the client alive until the reply comes.
          const bool ok = co_await l->dismissPreview(preview);
          if (!ok && alive) manager::dialogs().showBanner(AppLocalizations().zavedoNetworkError());
        }(live, *live->preview(), alive));
      },
      this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(notification_);
  if (client) lifetime_ += client->listen([this] { refresh(); });
  // Keeps the client alive while the action is shown.
  lifetime_ += container_.listen(zavedoLiveSupportProvider(controller_.get()), [](const auto&, const auto&) {});
  // The reply preview depends on whether the page is active, so a change of activity must run
  // refresh() even when the client reports nothing new.
  scopes_.add(PageActivityScope::watch(this, [this](bool) { refresh(); }));
  refresh();
}

ZAvedoSupportAction::~ZAvedoSupportAction() = default;

// Reads the whole state from the client each time rather than taking a change as an argument, so
// the client's listener, the activity watch and the constructor can all call it in any order.
// Without a client there is neither dot nor preview.
void ZAvedoSupportAction::refresh() {
  const auto client = container_.read(zavedoLiveSupportProvider(controller_.get()));
  const bool unread = client && client->unread();
  dot_->setVisible(unread);
  std::optional<ZAvedoSupportPreview> preview = client ? client->preview() : std::nullopt;
  // Only the preview is withheld on an inactive page; the dot stays, so an unread reply is still
  // marked there.
  if (!PageActivityScope::isActiveOf(this)) preview.reset();
  notification_->setPreview(preview);
}

ZAvedoNoticeAction::ZAvedoNoticeAction(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  state::Container* c = &container_;
  QPointer<ZAvedoNoticeAction> self(this);
  auto* button = new orvia::AppBarActionButton(orvia::IconButtonData{AppGlyphs::bell(), [self, c] {
                                                 if (self) showZAvedoNotices(self, *c);
                                               },
                                               AppLocalizations().zavedoNotices()});
  button->setObjectName(QStringLiteral("zavedo-notices-action"));
  orvia::setFocusId(button, QStringLiteral("home/notices"));
  button_ = button;
  withDot(button, dot_, QStringLiteral("zavedo-unread-notices"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button);
  // Subscribing comes last in the constructor because the callback reaches show(), which uses
  // button_ and dot_ without checking them.
  lifetime_ += container_.listen(
      zavedoNoticeFeedProvider,
      [this](const auto&, const state::AsyncValue<std::shared_ptr<ZAvedoNoticeFeed>>& value) {
        // While the feed is loading or has failed, null is passed on, which drops the previous
        // feed and puts the dot out.
        follow(value.kind() == state::AsyncValue<std::shared_ptr<ZAvedoNoticeFeed>>::Kind::data ? *value.valueOrNull() : nullptr);
      },
      true);
}

ZAvedoNoticeAction::~ZAvedoNoticeAction() = default;

void ZAvedoNoticeAction::follow(std::shared_ptr<ZAvedoNoticeFeed> feed) {
  feed_ = std::move(feed);
  // The old watch is ended even when no feed replaces it, so a feed that was left behind can no
  // longer switch the dot.
  unreadWatch_ = Subscription();
  if (feed_) unreadWatch_ = feed_->listenUnread([this](bool unread) { show(unread); });
  // Shows the state as it stands now instead of waiting for the next change; with no feed this is
  // false.
  show(feed_ && feed_->unread());
}

// Changes the dot, tooltip and accessible name together, so the unread state is also available to
// a screen reader, which cannot see the dot.
void ZAvedoNoticeAction::show(bool unread) {
  const AppLocalizations l10n;
  dot_->setVisible(unread);
  // The cast is sound because the constructor stores nothing but an AppBarActionButton in button_.
  // The button's data is copied and only the tooltip replaced, which keeps the glyph and the press
  // callback.
  auto* button = static_cast<orvia::AppBarActionButton*>(button_);
  orvia::IconButtonData data = button->data();
  data.tooltip = unread ? l10n.zavedoUnreadNotices() : l10n.zavedoNotices();
  button->setData(data);
  button->setAccessibleName(*data.tooltip);
}

// isHidden() tells only whether the dot itself was hidden, so an unread dot counts as shown even
// while the page around it is off screen; isVisible() would be false there.
bool ZAvedoNoticeAction::unreadShown() const { return dot_ && !dot_->isHidden(); }

}  // namespace veldra
