#pragma once
// What a signed-in user should do about their panel plan: nothing, a no-plan card, an
// expired-plan card or an inline card with renew and reset actions; on the home dashboard an
// active plan that is about to expire or has almost used its traffic raises a reminder dialog
// once instead, with a choice, stored per account, not to be reminded again.
//
// The decisions are plain functions of the subscription and "now", so they are checked on a
// fake clock without a screen; the widget only draws them and runs the dialog.
#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "lifetime/lifetime.h"
#include "panel/zavedo_store.h"
#include "panel/zavedo_subscription.h"

namespace veldra {

namespace state {
class Container;
}

class ZAvedoController;

enum class ZAvedoGuidanceCard { none, noPlan, expired, inlineCard };

// The inline card's contents, as the user reads them.
struct ZAvedoGuidanceView {
  ZAvedoGuidanceCard card = ZAvedoGuidanceCard::none;
  ZAvedoSubscriptionStatus status = ZAvedoSubscriptionStatus::active;
  bool soon = false;  // expires in less than 3 days
  bool low = false;   // at least 95 % of the traffic used
  std::optional<qint64> days;
  bool queueReminder = false;  // dashboard mode: a reminder instead of a card
  QString title;
  QStringList lines;
  std::optional<QString> expiryLine;
  std::optional<QString> trafficLine;  // the used / total figures
  std::optional<QString> resetCountdown;
  std::optional<qint64> resetDays;  // the number drawn semi-bold in the countdown
  bool resetHint = false;
  bool shopButton = false;
  bool renewButton = false;
  bool resetButton = false;
  bool operator==(const ZAvedoGuidanceView&) const = default;
};
ZAvedoGuidanceView zavedoGuidanceAt(const ZAvedoSubscription& subscription, const QDateTime& now, bool dashboard);

// "2025-03-01 14:05" in local time.
QString zavedoExpiryTime(const QDateTime& time);

// `message` as rich text with the first occurrence of `value` semi-bold (in `colour` when
// given); the plain escaped message when the value does not occur.
QString zavedoEmphasizedValue(const QString& message, const QString& value, std::optional<QColor> colour = std::nullopt);

struct ZAvedoReminderKey {
  std::optional<QDateTime> expiry;
  std::optional<qint64> planId;
  bool operator==(const ZAvedoReminderKey&) const = default;
};

struct ZAvedoDueReminder {
  std::optional<qint64> days;
  ZAvedoReminderKey key;
  std::optional<QString> trafficPercent;
  bool operator==(const ZAvedoDueReminder&) const = default;
};

// What the guidance already reminded of while it lives (memory only).
struct ZAvedoReminded {
  std::optional<QDateTime> expiry;
  std::optional<ZAvedoReminderKey> trafficKey;
};

// The reminder due at `now` on the dashboard: none for any status but active, and none for a
// part already reminded in this guidance or dismissed for good by the account.
std::optional<ZAvedoDueReminder> zavedoReminderAt(const ZAvedoSubscription& subscription, const QDateTime& now,
                                                  const ZAvedoReminded& reminded,
                                                  const std::optional<ZAvedoReminderDismissals>& dismissed);

// The dialog's texts for a due reminder.
struct ZAvedoReminderTexts {
  QString title;
  QStringList messages;  // traffic first, then the expiry
  QStringList emphasised;  // the value inserted in each message
  QString dismiss;
  QString action;
};
ZAvedoReminderTexts zavedoReminderTexts(const ZAvedoDueReminder& reminder);

// Where the guidance's buttons lead: the shop and the plan purchase sheet.
void zavedoOpenShop(QWidget* context, std::shared_ptr<ZAvedoController> controller);
// The shop as a full page on the navigator of `context`, on every layout.
void zavedoPushShop(QWidget* context, state::Container& container);
void zavedoOpenPlanPurchase(QWidget* context, std::shared_ptr<ZAvedoController> controller, bool trafficReset,
                            bool shopWhenUnavailable, bool skipExpiredRenewal = false);

class ZAvedoSubscriptionGuidance : public QWidget {
 public:
  struct Hooks {
    // Shows the reminder; calls `done` with true (the action), false ("Don't remind me
    // again") or none (dismissed). Returns a way to close it from outside. Empty: the
    // application's dialog.
    std::function<std::function<void()>(const ZAvedoDueReminder& reminder, std::function<void(std::optional<bool>)> done)>
        presentReminder;
    std::function<void(bool trafficReset)> openPurchase;  // empty: zavedoOpenPlanPurchase
  };
  ZAvedoSubscriptionGuidance(std::shared_ptr<ZAvedoController> controller, bool dashboard, QWidget* parent = nullptr,
                             Hooks hooks = {});
  ~ZAvedoSubscriptionGuidance() override;

  const ZAvedoGuidanceView& view() const { return view_; }
  bool reminderQueued() const { return queued_; }
  // The reminder on screen, if any.
  const std::optional<ZAvedoDueReminder>& shownReminder() const { return shown_; }
  const ZAvedoReminded& reminded() const { return reminded_; }
  void rebuild();

 private:
  QDateTime now() const;
  void reconfigure();
  void queueReminder(const QDateTime& now);
  void presentReminder();
  void reminderEnded(ZAvedoDueReminder shown, std::optional<bool> result, bool closedAutomatically);
  bool canPresent() const;
  void followOpenReminder();
  void closeReminderAutomatically();

  std::shared_ptr<ZAvedoController> controller_;
  bool dashboard_;
  Hooks hooks_;
  std::shared_ptr<const ZAvedoSession> boundSession_;
  ZAvedoReminded reminded_;
  bool queued_ = false;
  std::optional<ZAvedoDueReminder> shown_;
  std::function<void()> closeShown_;
  bool closedAutomatically_ = false;
  ZAvedoGuidanceView view_;
  QWidget* content_ = nullptr;
  Subscription controllerChanges_;
  Subscription clockChanges_;
  Subscription activityChanges_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra
