#pragma once
// One shared "now" for the panel home page and what sits below it, with the subscription's
// status at that time. It moves once a minute while the page is active and in the
// foreground, and whenever the panel controller changes. Dependents say which part they use:
// a minute passing reaches those that show the time, and reaches those that read only the
// status only when the status itself changed (for example at the moment the plan expires).
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "base/completion.h"
#include "lifetime/lifetime.h"
#include "panel/zavedo_subscription.h"

namespace veldra {

class AppLifecycle;
class Clock;
class TickBuilder;
class ZAvedoController;

class ZAvedoDashboardClock : public QWidget {
 public:
  using Builder = std::function<QWidget*(QWidget* parent)>;
  // The content is built once and kept; `lifecycle` and `clock` default to the process's own.
  ZAvedoDashboardClock(std::shared_ptr<ZAvedoController> controller, Builder builder, QWidget* parent = nullptr,
                       AppLifecycle* lifecycle = nullptr, Clock* clock = nullptr);
  ~ZAvedoDashboardClock() override;

  // The status of the nearest clock around `context`; none without a clock above or while
  // the controller holds no subscription.
  static std::optional<ZAvedoSubscriptionStatus> statusOf(const QWidget* context);
  // The time of the nearest clock around `context`; none without one (callers then use the
  // current time themselves).
  static std::optional<QDateTime> maybeOf(const QWidget* context);
  // Calls `onChange` when the nearest clock's status (or time) changes; an empty handle
  // without a clock above.
  static Subscription watchStatus(const QWidget* context, std::function<void()> onChange);
  static Subscription watchTime(const QWidget* context, std::function<void()> onChange);

  const QDateTime& time() const { return time_; }
  std::optional<ZAvedoSubscriptionStatus> status() const { return status_; }
  QWidget* content() const { return content_; }
  TickBuilder* ticker() const { return ticker_.get(); }
  // Builds the model again at the current time; tells the dependents whose part changed.
  void rebuildModel();

  // As tall as its content (a dialog's body sizes itself by it).
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  static const ZAvedoDashboardClock* nearest(const QWidget* context);
  std::shared_ptr<ZAvedoController> controller_;
  Clock* clock_;
  QWidget* content_ = nullptr;
  QDateTime time_;
  std::optional<ZAvedoSubscriptionStatus> status_;
  mutable Broadcast<int> timeChanges_;
  mutable Broadcast<int> statusChanges_;
  std::unique_ptr<TickBuilder> ticker_;
  Subscription controllerChanges_;
};

}  // namespace veldra
