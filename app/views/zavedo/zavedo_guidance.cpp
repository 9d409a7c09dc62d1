/*
 * Works out what to tell the user about the state of a subscription and shows it as a card or as a
 * reminder dialog. The free functions turn a subscription and a time into plain data:
 * zavedoGuidanceAt() for the card, zavedoReminderAt() for the reminder that is due. The widget
 * runs them again on every controller change, clock tick and change of page activity; rebuild()
 * replaces the card and may queue a reminder. A reminder goes from queueReminder() through
 * presentReminder() to reminderEnded(), and queued_ stays set all that way, so two are not open at
 * once. What the user has answered is remembered in the controller's stored dismissals and, within
 * this widget, in reminded_.
 */
#include "views/zavedo/zavedo_guidance.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "base/clock.h"
#include "base/completion.h"
#include "components/page_activity.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/theme/spacing.h"
#include "panel/zavedo_controller.h"
#include "state/global_state.h"
#include "views/dashboard/dashboard_card.h"
#include "views/zavedo/zavedo_dashboard_clock.h"
#include "views/zavedo/zavedo_navigation.h"
#include "views/zavedo/zavedo_page_pieces.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_text.h"

namespace veldra {

namespace {

// Bytes in one GiB, 1024 to the third power.
constexpr double kGiB = 1073741824.0;

// Two decimals: 1610612736 bytes give "1.50".
QString gib(qint64 bytes) { return QString::number(double(bytes) / kGiB, 'f', 2); }

// The reminder's messages with each inserted value semi-bold in the warning colour.
QString reminderHtml(const ZAvedoReminderTexts& texts, const QColor& warning) {
  // Both lists are read at the same index, so zavedoReminderTexts() must add one emphasised value
  // for each message.
  QStringList html;
  for (int i = 0; i < texts.messages.size(); ++i) html << zavedoEmphasizedValue(texts.messages[i], texts.emphasised[i], warning);
  return html.join(QStringLiteral("<br><br>"));
}

// The reminder dialog's body, under a dashboard clock of the controller: built again on every
// controller change and every minute with the reminder due at the clock's time.
class ReminderBody : public QWidget {
 public:
  using DueAt = std::function<std::optional<ZAvedoDueReminder>(const QDateTime&)>;
  ReminderBody(ZAvedoDueReminder shown, DueAt dueAt, std::function<void(const ZAvedoDueReminder&)> onShown,
               std::function<void()> onGone, QWidget* parent)
      : QWidget(parent),
        shown_(std::move(shown)),
        dueAt_(std::move(dueAt)),
        onShown_(std::move(onShown)),
        onGone_(std::move(onGone)),
        theme_(this, [this] { show(shown_); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    text_ = new ZAvedoText(QString(), orvia::AppTextStyle::body);
    text_->setTextFormat(Qt::RichText);
    text_->setObjectName(QStringLiteral("zavedo-reminder-text"));
    column->addWidget(text_);
    show(shown_);
    // Watches the clock above the given parent; each notification asks again which reminder is
    // due.
    clock_ = ZAvedoDashboardClock::watchTime(parent, [this] { follow(); });
  }

 private:
  void show(const ZAvedoDueReminder& reminder) {
    // The colour of the scheme the dialog is shown under (it is built before it joins it), and
    // again whenever that scheme changes.
    const QColor warning = DashboardColors::of(orvia::colorSchemeOf(theme_)).warning.toQColor();
    text_->setText(reminderHtml(zavedoReminderTexts(reminder), warning));
    // The accessible name is the messages without their markup, joined by spaces.
    text_->setAccessibleName(zavedoReminderTexts(reminder).messages.join(QLatin1Char(' ')));
  }
  void follow() {
    const QDateTime at = ZAvedoDashboardClock::maybeOf(this).value_or(appClock().now());
    // A reminder that gained or lost a part replaces the shown one in place; the owner retitles.
    if (const auto due = dueAt_(at)) {
      // Stored before it is shown, since a later scheme change draws from shown_ again.
      shown_ = *due;
      show(shown_);
      onShown_(shown_);
      return;
    }
    // Gone at the clock's time: after the frame, unless due again at the wall-clock time.
    QPointer<ReminderBody> self = this;
    // onGone_ closes the dialog that holds this widget, so it waits until the notification under
    // way has returned. The second look uses the present time because the clock's time may lag
    // behind it.
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (!self) return;
          const auto due = self->dueAt_(appClock().now());
          if (due) return;
          self->onGone_();
        },
        Qt::QueuedConnection);
  }
  ZAvedoDueReminder shown_;
  DueAt dueAt_;
  std::function<void(const ZAvedoDueReminder&)> onShown_;
  std::function<void()> onGone_;
  ZAvedoText* text_ = nullptr;
  orvia::WidgetThemeContext theme_;
  Subscription clock_;
};

}  // namespace

// Makes the first occurrence of the value semi-bold, for a rich text label. The text before, the
// value and the text after are escaped separately, so none of them can bring in markup of its own.
// With "5 days left" and "5", only the digit is wrapped.
QString zavedoEmphasizedValue(const QString& message, const QString& value, std::optional<QColor> colour) {
  // An empty value would be found at position 0 and give an empty span, so it counts as not found,
  // and the message is returned escaped but plain.
  const int at = value.isEmpty() ? -1 : message.indexOf(value);
  if (at < 0) return message.toHtmlEscaped();
  const QString style = colour ? QStringLiteral("font-weight:600;color:%1").arg(colour->name()) : QStringLiteral("font-weight:600");
  return message.left(at).toHtmlEscaped() + QStringLiteral("<span style=\"%1\">").arg(style) + value.toHtmlEscaped() +
         QStringLiteral("</span>") + message.mid(at + value.size()).toHtmlEscaped();
}

QString zavedoExpiryTime(const QDateTime& time) {
  // The first 16 characters of the ISO form are the date, the T and the hours and minutes; seconds
  // and whatever follows are cut off, and the T becomes a space.
  return time.toLocalTime().toString(Qt::ISODate).left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}

// Reads nothing but its arguments and the current language, so the same subscription and time give
// the same view. Three cases return early; whatever leaves the switch is described as an inline
// card. That is an exhausted plan anywhere, and, off the dashboard, a missing plan or an active
// one that ends soon or is low on traffic.
ZAvedoGuidanceView zavedoGuidanceAt(const ZAvedoSubscription& s, const QDateTime& now, bool dashboard) {
  const AppLocalizations l10n;
  ZAvedoGuidanceView v;
  v.status = s.statusAt(now);
  v.soon = s.expiresSoonAt(now);
  // Days are filled in only for a plan that ends soon, and the lines below use their presence as
  // that test.
  if (v.soon) v.days = s.remainingDaysAt(now);
  v.low = s.trafficAlmostUsed();
  using St = ZAvedoSubscriptionStatus;
  switch (v.status) {
    case St::active:
      // A healthy plan returns with the card still at none, and the widget then takes no height.
      if (!v.soon && !v.low) return v;
      if (dashboard) {
        // On the dashboard an active plan gets no card: its warnings come as the reminder dialog
        // instead.
        v.queueReminder = true;
        return v;
      }
      break;
    case St::noPlan:
      if (dashboard) {
        v.card = ZAvedoGuidanceCard::noPlan;
        v.title = l10n.zavedoPlanNeeded();
        v.lines << l10n.zavedoPlanNeededHint();
        v.shopButton = true;
        return v;
      }
      break;
    // An expired plan gets the same card on the dashboard and elsewhere.
    case St::expired:
      v.card = ZAvedoGuidanceCard::expired;
      v.title = l10n.zavedoPlanExpired();
      v.lines << l10n.zavedoPlanExpiredHint();
      if (s.expiresAt) v.expiryLine = l10n.zavedoExpires() + QStringLiteral("  ") + zavedoExpiryTime(*s.expiresAt);
      v.renewButton = true;
      v.shopButton = true;
      return v;
    case St::exhausted: break;
  }
  v.card = ZAvedoGuidanceCard::inlineCard;
  if (v.status == St::noPlan) {
    v.title = l10n.zavedoPlanNeeded();
  } else if (v.status == St::exhausted) {
    v.title = l10n.zavedoTrafficExhausted();
  } else {
    // With both warnings the title speaks of the expiry, while the lines below mention each of
    // them.
    v.title = v.soon ? l10n.zavedoPlanExpiring() : l10n.zavedoTrafficLow();
  }
  if (v.status == St::noPlan) {
    v.lines << l10n.zavedoPlanNeededHint();
  } else {
    // On the dashboard only an exhausted plan reaches this line; the wording with the number of
    // days is for that case.
    if (v.days) v.lines << (dashboard ? l10n.zavedoPlanExpiringRemaining(l10n.zavedoDays(*v.days)) : l10n.zavedoPlanExpiringHint());
    if (v.status == St::exhausted) {
      v.lines << l10n.zavedoTrafficExhaustedHint();
    } else if (v.low) {
      v.lines << l10n.zavedoTrafficLowHint();
    }
  }
  // Decide the small print and the reset button. Active and low but not ending soon: details is
  // false and resetOffered true, so the button appears without expiry, traffic or hint lines.
  // Active, low and ending soon: both are true, so all of these appear, the expiry line only if a
  // date is known. Active and only ending soon: the expiry line alone.
  const bool details = v.soon || v.status == St::exhausted;
  const bool resetOffered = v.status == St::exhausted || (v.status == St::active && v.low);
  if (details && s.expiresAt) v.expiryLine = l10n.zavedoExpires() + QStringLiteral(": ") + zavedoExpiryTime(*s.expiresAt);
  if (details && resetOffered) {
    if (v.status == St::exhausted) {
      // No scheduled reset gives an empty count, which selects the "not scheduled" text and leaves
      // nothing for the card to emphasise.
      const std::optional<qint64> resetDays = subscriptionDaysUntil(s.nextResetAt, now);
      v.resetCountdown = resetDays ? l10n.zavedoResetCountdown(*resetDays) : l10n.zavedoResetNotScheduled();
      v.resetDays = resetDays;
    } else {
      // Used and total traffic, for example "1.50 / 100.00 GB" after the label.
      v.trafficLine = l10n.zavedoTraffic() + QStringLiteral(": ") + gib(s.upload + s.download) + QStringLiteral(" / ") +
                      gib(s.transferEnable) + QStringLiteral(" GB");
    }
    v.resetHint = true;
  }
  v.shopButton = v.status == St::noPlan;
  // Independent of the reset button: a plan that is both low and ending soon offers the two
  // together.
  v.renewButton = v.soon;
  v.resetButton = resetOffered;
  return v;
}

// Gives the reminder due at a time, or none. Expiry and traffic are judged apart, and each can be
// silenced by a mark in `reminded` or by a stored dismissal, so the result may hold either part or
// both. Only active plans are reminded of; the other states are told by a card.
std::optional<ZAvedoDueReminder> zavedoReminderAt(const ZAvedoSubscription& s, const QDateTime& now, const ZAvedoReminded& reminded,
                                                  const std::optional<ZAvedoReminderDismissals>& dismissed) {
  if (s.statusAt(now) != ZAvedoSubscriptionStatus::active) return std::nullopt;
  ZAvedoDueReminder due;
  // Ties the reminder to one plan and one expiry time, so an answer can later be matched with what
  // it was about.
  due.key = {s.expiresAt, s.planId};
  // Stored dismissals keep the expiry in milliseconds, so the subscription's time is converted
  // before comparing.
  const std::optional<qint64> expiryMs = s.expiresAt ? std::optional<qint64>(s.expiresAt->toMSecsSinceEpoch()) : std::nullopt;
  // Both marks name one particular expiry, so a renewal that moves the date makes the reminder
  // possible again.
  if (s.expiresSoonAt(now) && s.expiresAt != reminded.expiry && (!dismissed || dismissed->expiry != expiryMs)) {
    due.days = s.remainingDaysAt(now);
  }
  // The mark in `reminded` holds for one plan and expiry, while the stored one is a plain yes or
  // no.
  if (s.trafficAlmostUsed() && reminded.trafficKey != due.key && !(dismissed && dismissed->traffic)) {
    due.trafficPercent =
        dashboardTrafficPercent(dashboardTrafficShare(double(s.upload + s.download), double(s.transferEnable)));
  }
  if (!due.days && !due.trafficPercent) return std::nullopt;
  return due;
}

// Turns a due reminder into dialog texts. With 3 days left and traffic low, the title names both,
// the traffic message comes before the expiry message, and the action is to renew. With traffic
// alone the action buys a reset. reminderEnded() follows the same preference for renewal when the
// action is pressed, so the two must change together.
ZAvedoReminderTexts zavedoReminderTexts(const ZAvedoDueReminder& r) {
  const AppLocalizations l10n;
  ZAvedoReminderTexts t;
  t.title = r.days && r.trafficPercent ? l10n.zavedoTrafficAndPlanExpiring() : r.days ? l10n.zavedoPlanExpiring() : l10n.zavedoTrafficLow();
  if (r.trafficPercent) {
    t.messages << l10n.zavedoTrafficUsageReminder(*r.trafficPercent);
    t.emphasised << *r.trafficPercent;
  }
  if (r.days) {
    const QString days = l10n.zavedoDays(*r.days);
    t.messages << l10n.zavedoPlanExpiringRemaining(days);
    // The same string that was put into the message, so that zavedoEmphasizedValue() can find it
    // there.
    t.emphasised << days;
  }
  t.dismiss = l10n.zavedoDismissReminder();
  t.action = r.days ? l10n.zavedoRenewPlan() : l10n.zavedoBuyReset();
  return t;
}

// The program's container holds the shop's state; a host without one (a bare test) opens nothing.
void zavedoOpenShop(QWidget* context, std::shared_ptr<ZAvedoController>) {
  auto& global = state::GlobalState::instance();
  if (!context || !global.isContainerSet()) return;
  zavedoPushShop(context, global.container());
}

void zavedoPushShop(QWidget* context, state::Container& container) {
  // The page is built through a callback, so the container is captured by pointer and must outlive
  // it.
  state::Container* c = &container;
  // A full page on every layout, never a sheet.
  (void)orvia::showExtend(context, [c](QWidget* p) { return new ZAvedoShopPage(*c, p); }, orvia::ExtendProps{.forceFull = true});
}

void zavedoOpenPlanPurchase(QWidget* context, std::shared_ptr<ZAvedoController> controller, bool trafficReset,
                            bool shopWhenUnavailable, bool skipExpiredRenewal) {
  auto& global = state::GlobalState::instance();
  // Without a context or a program container the call does nothing.
  if (!context || !global.isContainerSet()) return;
  (void)Completion<>::from(showZAvedoPlanPurchase(context, global.container(), std::move(controller), trafficReset,
                                                  shopWhenUnavailable, skipExpiredRenewal));
}

// ---- the widget

ZAvedoSubscriptionGuidance::ZAvedoSubscriptionGuidance(std::shared_ptr<ZAvedoController> controller, bool dashboard,
                                                       QWidget* parent, Hooks hooks)
    : QWidget(parent), controller_(std::move(controller)), dashboard_(dashboard), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("zavedo-subscription-guidance"));
  // Must exist before the first rebuild() at the end, which adds the card through layout().
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // A null controller is allowed: the widget then stays empty and without height.
  if (controller_) {
    boundSession_ = controller_->session();
    controllerChanges_ = controller_->listen([this] {
      // Runs before the rebuild so that outdated marks are gone when rebuild() asks whether a
      // reminder is due.
      reconfigure();
      rebuild();
    });
  }
  // The minute tick of the home page's clock, when there is one above.
  clockChanges_ = ZAvedoDashboardClock::watchTime(parent, [this] { rebuild(); });
  // A reminder waits until its page is the one shown.
  activityChanges_ = PageActivityScope::watch(this, [this](bool) { rebuild(); });
  rebuild();
}

// Closes a reminder still open when the guidance goes away. The flag is set before the call, so an
// answer delivered from within it counts as automatic and dismisses nothing.
ZAvedoSubscriptionGuidance::~ZAvedoSubscriptionGuidance() {
  if (closeShown_) {
    auto close = std::move(closeShown_);
    closeShown_ = nullptr;
    closedAutomatically_ = true;
    close();
  }
}

QDateTime ZAvedoSubscriptionGuidance::now() const {
  // The time of the dashboard clock above, so the card agrees with its surroundings; the
  // application clock where there is none.
  return ZAvedoDashboardClock::maybeOf(this).value_or(appClock().now());
}

// Forgets marks that no longer apply after a controller change, then brings an open reminder up to
// date.
void ZAvedoSubscriptionGuidance::reconfigure() {
  const auto session = controller_->session();
  const bool accountChanged = session != boundSession_;
  const auto& s = controller_->subscription();
  // A different expiry time means a renewed or changed plan, which may be reminded of afresh.
  if (accountChanged || !s || reminded_.expiry != s->expiresAt) reminded_.expiry.reset();
  // Cleared as soon as traffic is no longer almost used. After a reset, running low again brings a
  // new reminder even though plan and expiry are the same.
  if (accountChanged || !s || !s->trafficAlmostUsed()) reminded_.trafficKey.reset();
  boundSession_ = session;
  followOpenReminder();
}

// True only when the page is active and no other route covers it. A widget outside any route
// passes the second test.
bool ZAvedoSubscriptionGuidance::canPresent() const {
  if (!PageActivityScope::isActiveOf(this)) return false;
  const orvia::Route* route = orvia::Route::of(this);
  return !route || route->isCurrent();
}

void ZAvedoSubscriptionGuidance::queueReminder(const QDateTime& now) {
  // queued_ covers the waiting call as well as the open dialog, and is released in
  // presentReminder() when nothing is due any more, or in reminderEnded().
  if (queued_ || !canPresent() || !controller_->subscription()) return;
  if (!zavedoReminderAt(*controller_->subscription(), now, reminded_, controller_->reminderDismissals())) return;
  queued_ = true;
  const LifeWatch alive = lifetime_.watch();
  // rebuild() may be running inside the constructor or a controller notification, so the dialog is
  // opened from the event loop. The watch stops the call if the widget's lifetime has ended by
  // then.
  QMetaObject::invokeMethod(
      this, [this, alive] {
        if (alive) presentReminder();
      },
      Qt::QueuedConnection);
}

void ZAvedoSubscriptionGuidance::presentReminder() {
  const auto& s = controller_->subscription();
  // Judged again with the present time, as the plan, the page or the marks may have changed while
  // the call waited.
  const std::optional<ZAvedoDueReminder> due =
      s && canPresent() ? zavedoReminderAt(*s, appClock().now(), reminded_, controller_->reminderDismissals()) : std::nullopt;
  if (!due) {
    // Released so that a later rebuild can queue the reminder again, for example once the page is
    // active.
    queued_ = false;
    return;
  }
  shown_ = due;
  closedAutomatically_ = false;
  const LifeWatch alive = lifetime_.watch();
  const auto session = controller_->session();
  // Receives the end of the dialog: true for the action button, false for the dismiss button,
  // empty when it closed without an answer.
  auto done = [this, alive, session, shown = *due](std::optional<bool> result) {
    if (!alive) return;
    closeShown_ = nullptr;
    // An answer given under another session must not act on the new account, so it is treated as
    // an automatic close.
    const bool automatic = closedAutomatically_ || controller_->session() != session;
    // The reminder last shown: the dialog may have followed the plan since it opened.
    reminderEnded(shown_.value_or(shown), result, automatic);
  };
  // A hook replaces the whole dialog; it gets the callback for the answer and returns the function
  // that closes what it showed.
  if (hooks_.presentReminder) {
    closeShown_ = hooks_.presentReminder(*due, std::move(done));
    return;
  }
  // The application's own dialog, dismissible by a tap outside (no answer).
  const ZAvedoReminderTexts texts = zavedoReminderTexts(*due);
  QPointer<ZAvedoSubscriptionGuidance> self = this;
  auto controller = controller_;
  // Filled in when the builder runs. The button, update and close callbacks share it, so they can
  // be made before the dialog exists, and the QPointer inside turns null once the dialog is
  // destroyed.
  auto holder = std::make_shared<QPointer<QWidget>>();
  // What the dialog's body asks on each tick. An empty result leads to the dialog being closed, so
  // a changed account, controller or missing subscription ends it too.
  ReminderBody::DueAt dueAt = [self, controller, session](const QDateTime& at) -> std::optional<ZAvedoDueReminder> {
    // Same account: the guidance is still here, with the same controller and session.
    if (!self || self->controller_ != controller || controller->session() != session || !controller->subscription()) return std::nullopt;
    return zavedoReminderAt(*controller->subscription(), at, self->reminded_, controller->reminderDismissals());
  };
  manager::Dialogs::Builder builder = [=, shown = *due](QWidget* parent) -> QWidget* {
    orvia::AlertDialogConfig config;
    config.title = texts.title;
    // The dialog's content gets a clock of its own, which ReminderBody watches for its updates.
    config.content = new ZAvedoDashboardClock(controller, [=](QWidget* clockParent) -> QWidget* {
      return new ReminderBody(
          shown, dueAt,
          [self, holder](const ZAvedoDueReminder& r) {
            // Kept in step with the dialog, so reminderEnded() judges the answer against what the
            // user last saw.
            if (self) self->shown_ = r;
            if (auto* alert = dynamic_cast<orvia::AlertDialog*>(holder->data())) {
              const ZAvedoReminderTexts now = zavedoReminderTexts(r);
              alert->setTitle(now.title);
              // Index 1 is the second action added below; changing the order of the two would
              // relabel the wrong button.
              if (alert->actions()) alert->actions()->setLabel(1, now.action);
            }
          },
          [self] {
            if (self) self->closeReminderAutomatically();
          },
          clockParent);
    });
    // The answers are QVariants holding false and true, which keeps "dismissed" distinct from no
    // answer at all.
    config.actions.push_back({texts.dismiss, [holder] { manager::closeDialogOf(*holder, QVariant(false)); }});
    config.actions.push_back({texts.action, [holder] { manager::closeDialogOf(*holder, QVariant(true)); }});
    auto* alert = new orvia::AlertDialog(std::move(config), parent);
    alert->setObjectName(QStringLiteral("zavedo-reminder-dialog"));
    *holder = alert;
    return alert;
  };
  // Does nothing once the dialog is gone.
  closeShown_ = [holder] {
    if (*holder) manager::closeDialogOf(*holder);
  };
  (void)Completion<>::from([](QPointer<QWidget> context, manager::Dialogs::Builder builder, auto done) -> QCoro::Task<void> {
    // Context, builder and callback come in as parameters because those live in the coroutine's
    // frame. Captures would belong to the temporary lambda, which is destroyed while the dialog is
    // still open.
    const QVariant answer = co_await manager::dialogs().showCommonDialog(std::move(builder), manager::dialogs().dialogContextFrom(context), true);
    // An invalid QVariant means no button was pressed and becomes an empty result rather than
    // false, so a tap outside stores no dismissal.
    done(answer.isValid() ? std::optional<bool>(answer.toBool()) : std::nullopt);
  }(QPointer<QWidget>(this), std::move(builder), std::move(done)));
}

void ZAvedoSubscriptionGuidance::closeReminderAutomatically() {
  // Nothing open, or already being closed.
  if (!closeShown_) return;
  closedAutomatically_ = true;
  // Taken out of the member before it is called: the answer callback clears closeShown_, which
  // would otherwise destroy the function while it runs.
  auto close = std::move(closeShown_);
  closeShown_ = nullptr;
  close();
}

// After a controller change, either records the reminder now due or closes the dialog. The visible
// text is refreshed by ReminderBody itself.
void ZAvedoSubscriptionGuidance::followOpenReminder() {
  if (!shown_ || !closeShown_) return;
  const auto& s = controller_->subscription();
  const std::optional<ZAvedoDueReminder> due =
      s && controller_->session() == boundSession_
          ? zavedoReminderAt(*s, appClock().now(), reminded_, controller_->reminderDismissals())
          : std::nullopt;
  if (due) {
    shown_ = due;
    return;
  }
  // Renewed, reset or signed out meanwhile: the dialog goes by itself and stores nothing.
  closeReminderAutomatically();
}

// Settles a finished reminder: stores a dismissal, marks what was seen, opens the purchase if
// asked, and rebuilds. The reminder due now is worked out first, and the answer counts only if its
// key is unchanged. If the plan was renewed while the dialog was open, the keys differ and the
// answer has no effect.
void ZAvedoSubscriptionGuidance::reminderEnded(ZAvedoDueReminder shown, std::optional<bool> result, bool automatic) {
  shown_.reset();
  const auto& s = controller_->subscription();
  const bool sameAccount = controller_->session() == boundSession_;
  const std::optional<ZAvedoDueReminder> current =
      sameAccount && s ? zavedoReminderAt(*s, appClock().now(), reminded_, controller_->reminderDismissals()) : std::nullopt;
  const bool sameKey = current && current->key == shown.key;
  // Only a part that was shown and is still due can be dismissed. If the dialog showed traffic
  // alone, a dismissal leaves the expiry reminder free to appear later.
  const std::optional<QDateTime> expiryToDismiss =
      shown.days && current && current->days ? shown.key.expiry : std::nullopt;
  const bool trafficToDismiss = shown.trafficPercent && current && current->trafficPercent;
  bool dismissing = false;
  // An empty result doesn't equal false, so this is the dismiss button only.
  if (result == false && !automatic && sameKey) {
    dismissing = true;
    (void)Completion<>::from(controller_->dismissSubscriptionReminders(expiryToDismiss, trafficToDismiss));
  }
  // Read after the dismissal was started, so that the marks below can cover whatever is not stored
  // at this point.
  const std::optional<ZAvedoReminderDismissals> stored = controller_->reminderDismissals();
  // Must be released before the final rebuild(), which may queue the next reminder.
  queued_ = false;
  // Applies to every ending by the user, including a tap outside and the action button. Without
  // these marks the rebuild at the end would open the same reminder again at once.
  if (!automatic && sameKey) {
    const std::optional<qint64> expiryMs =
        expiryToDismiss ? std::optional<qint64>(expiryToDismiss->toMSecsSinceEpoch()) : std::nullopt;
    if (expiryToDismiss && (!stored || stored->expiry != expiryMs)) reminded_.expiry = expiryToDismiss;
    if (trafficToDismiss && !(stored && stored->traffic)) reminded_.trafficKey = shown.key;
  }
  if (!dismissing && result == true && sameKey) {
    // Stays empty when the part the action was about is no longer due, and then nothing opens.
    std::optional<bool> reset;
    // Traffic alone buys a reset (true); as soon as days were shown the action was to renew
    // (false), matching the button's label.
    if (!shown.days) {
      if (current->trafficPercent) reset = true;
    } else if (current->days) {
      reset = false;
    }
    if (reset) {
      if (hooks_.openPurchase) {
        hooks_.openPurchase(*reset);
      } else {
        zavedoOpenPlanPurchase(this, controller_, *reset, false);
      }
    }
  }
  // Shows the state after the answer, and queues another reminder if a part is due that was
  // neither marked nor dismissed.
  rebuild();
}

// ---- the cards

namespace {

ZAvedoText* line(QWidget* parent, const QString& text, orvia::AppTextStyle style, bool emphasised = false,
                 ZAvedoText::Ink ink = ZAvedoText::Ink::normal) {
  auto* label = new ZAvedoText(text, style, emphasised, ink, parent);
  label->setWordWrap(true);
  return label;
}

// The card surface of the dashboard, laid out by its own layout so wrapped lines keep their
// height at any width.
class GuidanceCard : public QWidget {
 public:
  // The layout takes ownership of the body by making it a child of the card.
  GuidanceCard(QWidget* body, const QMarginsF& padding, QWidget* parent = nullptr)
      : QWidget(parent), theme_(this, [this] { update(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding.toMargins());
    layout->addWidget(body);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto data = orvia::Theme::of(theme_);
    // Without a theme there is no card colour, so nothing is painted.
    if (!data) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 20, 20);
    p.fillPath(path, DashboardColors::of(data->colorScheme()).card.toQColor());
  }

 private:
  orvia::WidgetThemeContext theme_;
};

// A rounded square holding one glyph in the middle, in colours of the shown scheme.
class GlyphTile : public QWidget {
 public:
  using Colours = std::function<std::pair<QColor, QColor>(const orvia::ColorScheme&)>;  // tile, glyph
  GlyphTile(orvia::GlyphPtr glyph, int edge, int glyphEdge, double radius, Colours colours, QWidget* parent = nullptr)
      : QWidget(parent), glyph_(std::move(glyph)), glyphEdge_(glyphEdge), radius_(radius), colours_(std::move(colours)),
        theme_(this, [this] { update(); }) {
    setFixedSize(edge, edge);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Asked at each paint, so a scheme change needs no more than the update() requested by theme_.
    const auto colours = colours_(orvia::colorSchemeOf(theme_));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours.first);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    // One offset serves both axes because the tile is square: an edge of 68 with a glyph of 36
    // starts at 16.
    const double at = (width() - glyphEdge_) / 2.0;
    p.translate(at, at);
    orvia::paintGlyph(p, QSizeF(glyphEdge_, glyphEdge_), *glyph_, 0.0, colours.second);
  }

 private:
  orvia::GlyphPtr glyph_;
  int glyphEdge_;
  double radius_;
  Colours colours_;
  orvia::WidgetThemeContext theme_;
};

orvia::LabelButton* wideButton(QWidget* parent, bool filled, const QString& label, const char* key, std::function<void()> press) {
  auto* button = filled ? orvia::makeFilledButton({.label = label, .onPressed = std::move(press)}, parent)
                        : orvia::makeOutlinedButton({.label = label, .onPressed = std::move(press)}, parent);
  // The key becomes the object name by which the button can be found.
  button->setObjectName(QString::fromLatin1(key));
  return button;
}

}  // namespace

// Throws away the present card and builds the one for the current state. Safe to call at any time
// after the layout exists, and it also queues the reminder on the dashboard.
void ZAvedoSubscriptionGuidance::rebuild() {
  if (content_) {
    // Later: the press on one of its own buttons that led here may still be running.
    content_->hide();
    content_->deleteLater();
  }
  content_ = nullptr;
  const auto& s = controller_ ? controller_->subscription() : std::nullopt;
  if (!s) {
    view_ = {};
    // Collapses to no height instead of hiding, so the widget stays in its page and goes on
    // following changes.
    setMaximumHeight(0);
    updateGeometry();
    return;
  }
  const QDateTime at = now();
  view_ = zavedoGuidanceAt(*s, at, dashboard_);
  // Comes before the test for a card, because a view that asks for a reminder has none.
  if (view_.queueReminder) queueReminder(at);
  if (view_.card == ZAvedoGuidanceCard::none) {
    setMaximumHeight(0);
    updateGeometry();
    return;
  }
  // Lifts the zero height left by an earlier rebuild without a card.
  setMaximumHeight(QWIDGETSIZE_MAX);
  // The button callbacks hold the controller weakly and the widget through a QPointer, so a button
  // doesn't keep either of them alive.
  std::weak_ptr<ZAvedoController> weak = controller_;
  QPointer<ZAvedoSubscriptionGuidance> self = this;
  auto purchase = [self, weak](bool reset, bool shopWhenUnavailable) {
    if (!self) return;
    // The hook is told only whether a reset is wanted; shopWhenUnavailable matters to the built-in
    // purchase alone.
    if (self->hooks_.openPurchase) return self->hooks_.openPurchase(reset);
    zavedoOpenPlanPurchase(self, weak.lock(), reset, shopWhenUnavailable);
  };
  auto shop = [self, weak] {
    if (self) zavedoOpenShop(self, weak.lock());
  };

  // Has no parent until GuidanceCard adopts it further down.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const ZAvedoGuidanceView& v = view_;
  double width = 0;  // centred at this width; 0: the full width
  // The centred invitation to choose a plan, shown on the dashboard only; elsewhere a missing plan
  // gets the inline card.
  if (v.card == ZAvedoGuidanceCard::noPlan) {
    width = 452;
    column->setAlignment(Qt::AlignHCenter);
    auto* cart = new GlyphTile(zavedoNavigationGlyph(PageLabel::zavedoShop), 68, 36, 20, [](const orvia::ColorScheme& s) {
      return std::make_pair(s.primaryContainer.toQColor(), s.onPrimaryContainer.toQColor());
    }, body);
    cart->setObjectName(QStringLiteral("zavedo-guidance-cart"));
    column->addWidget(cart, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    auto* title = line(body, v.title, orvia::AppTextStyle::title2, true);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(orvia::space::sm);
    // value(0) gives an empty string rather than failing if the view has no lines.
    auto* hint = line(body, v.lines.value(0), orvia::AppTextStyle::subheadline, false, ZAvedoText::Ink::secondary);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    column->addSpacing(orvia::space::xl);
    auto* buy = wideButton(body, true, AppLocalizations().zavedoShop(), "zavedo-guidance-shop", shop);
    buy->setFixedWidth(248);
    column->addWidget(buy, 0, Qt::AlignHCenter);
  } else if (v.card == ZAvedoGuidanceCard::expired) {
    width = 560;
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    auto* clock = new GlyphTile(orvia::Glyphs::clock(), 46, 24, 8, [](const orvia::ColorScheme& s) {
      return std::make_pair(s.warningContainer().toQColor(), s.onWarningContainer().toQColor());
    }, body);
    clock->setObjectName(QStringLiteral("zavedo-guidance-clock"));
    row->addWidget(clock, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(line(body, v.title, orvia::AppTextStyle::title3, true));
    texts->addSpacing(6);
    texts->addWidget(line(body, v.lines.value(0), orvia::AppTextStyle::subheadline, false, ZAvedoText::Ink::secondary));
    if (v.expiryLine) {
      texts->addSpacing(10);
      texts->addWidget(line(body, *v.expiryLine, orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary));
    }
    row->addLayout(texts, 1);
    column->addLayout(row);
    column->addSpacing(18);
    // Renewal passes true for shopWhenUnavailable here, unlike the inline card below. The second
    // button goes straight to the shop to change the plan.
    column->addWidget(wideButton(body, true, AppLocalizations().zavedoRenewPlan(), "zavedo-guidance-renew",
                                 [purchase] { purchase(false, true); }));
    column->addSpacing(orvia::space::sm);
    column->addWidget(wideButton(body, false, AppLocalizations().zavedoChangePlanAction(), "zavedo-guidance-change-plan", shop));
  } else {
    column->addWidget(line(body, v.title, orvia::AppTextStyle::title3, true));
    column->addSpacing(10);
    for (const QString& text : v.lines) {
      column->addWidget(line(body, text, orvia::AppTextStyle::body));
      column->addSpacing(orvia::space::sm);
    }
    if (v.expiryLine) column->addWidget(line(body, *v.expiryLine, orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary));
    if (v.resetCountdown) {
      auto* countdown = line(body, QString(), orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary);
      countdown->setObjectName(QStringLiteral("zavedo-guidance-reset-countdown"));
      countdown->setTextFormat(Qt::RichText);
      // The label is rich text, so the message is escaped even when there is no number to
      // emphasise.
      countdown->setText(v.resetDays ? zavedoEmphasizedValue(*v.resetCountdown, QString::number(*v.resetDays)) : v.resetCountdown->toHtmlEscaped());
      // Set from the plain message, so the accessible name carries no markup.
      countdown->setAccessibleName(*v.resetCountdown);
      column->addWidget(countdown);
    }
    if (v.trafficLine) column->addWidget(line(body, *v.trafficLine, orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary));
    if (v.resetHint) {
      column->addSpacing(6);
      column->addWidget(line(body, AppLocalizations().zavedoResetHint(), orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary));
    }
    column->addSpacing(orvia::space::lg);
    if (v.shopButton) column->addWidget(wideButton(body, true, AppLocalizations().zavedoShop(), "zavedo-guidance-shop", shop));
    if (v.renewButton) {
      column->addWidget(wideButton(body, true, AppLocalizations().zavedoRenewPlan(), "zavedo-guidance-renew",
                                   [purchase] { purchase(false, false); }));
    }
    // The gap is needed only between two buttons.
    if (v.renewButton && v.resetButton) column->addSpacing(10);
    if (v.resetButton) {
      column->addWidget(wideButton(body, true, AppLocalizations().zavedoBuyReset(), "zavedo-guidance-reset",
                                   [purchase] { purchase(true, false); }));
    }
  }
  const QMarginsF padding = v.card == ZAvedoGuidanceCard::noPlan ? QMarginsF(20, 30, 20, 30) : QMarginsF(20, 20, 20, 20);
  auto* card = new GuidanceCard(body, padding);
  card->setAccessibleName(v.title);
  // Holds the card together with its outer margins, so the next rebuild removes everything by
  // deleting one widget.
  content_ = new QWidget(this);
  auto* outer = new QHBoxLayout(content_);
  const int below = v.card == ZAvedoGuidanceCard::expired ? 14 : 12;
  outer->setContentsMargins(0, v.card == ZAvedoGuidanceCard::noPlan ? 44 : 0, 0, below);
  if (width > 0) {
    card->setMaximumWidth(int(width));
    outer->addStretch(1);
    // With stretches of 1, 100 and 1 the card takes nearly all the width until it reaches its
    // maximum, and the rest is shared by the sides. An expired card in 800 pixels stays at 560
    // with 120 on either side.
    outer->addWidget(card, 100);
    outer->addStretch(1);
  } else {
    outer->addWidget(card);
  }
  layout()->addWidget(content_);
  updateGeometry();
}


}  // namespace veldra
