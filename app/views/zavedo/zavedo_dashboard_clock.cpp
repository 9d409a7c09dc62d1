/*
 * Holds one local time together with the subscription status computed at that time, and passes
 * changes on to the widgets below. The minute ticker and the controller's listener both end in
 * rebuildModel, which compares fresh values with the stored ones and publishes on a separate
 * channel for each. Readers and watchers find their clock by walking up the parent chain, so a
 * widget must already have its parents when it asks.
 */
#include "views/zavedo/zavedo_dashboard_clock.h"

#include "base/clock.h"
#include "components/active_polling.h"
#include "panel/zavedo_controller.h"

namespace veldra {

ZAvedoDashboardClock::ZAvedoDashboardClock(std::shared_ptr<ZAvedoController> controller, Builder builder, QWidget* parent,
                                           AppLifecycle* lifecycle, Clock* clock)
    : QWidget(parent), controller_(std::move(controller)), clock_(clock) {
  setObjectName(QStringLiteral("zavedo-dashboard-clock"));
  // The model stands before the content is built, so the content reads it while it builds.
  time_ = (clock_ ? *clock_ : appClock()).now().toLocalTime();
  if (controller_ && controller_->subscription()) status_ = controller_->subscription()->statusAt(time_);
  if (builder) {
    // The builder receives this widget as parent, so content that uses it can already find the
    // clock through the static lookups.
    content_ = builder(this);
    // Covers a builder that ignored the parent it was given; a null result leaves the clock
    // without content.
    if (content_) content_->setParent(this);
  }
  if (controller_) controllerChanges_ = controller_->listen([this] { rebuildModel(); });
  ticker_ = std::make_unique<TickBuilder>(
      this, TickBuilder::Config{.interval = Millis(60000), .onTick = [this](int) { rebuildModel(); }, .lifecycle = lifecycle, .clock = clock});
}

ZAvedoDashboardClock::~ZAvedoDashboardClock() {
  // Dependents below unsubscribe while the content goes; the channels outlive them.
  ticker_.reset();
  // Left to the base class, children would be deleted only after the members, channels included,
  // are gone.
  delete content_;
}

void ZAvedoDashboardClock::rebuildModel() {
  const QDateTime time = (clock_ ? *clock_ : appClock()).now().toLocalTime();
  std::optional<ZAvedoSubscriptionStatus> status;
  if (controller_ && controller_->subscription()) status = controller_->subscription()->statusAt(time);
  const bool timeChanged = time != time_;
  const bool statusChanged = status != status_;
  // Both fields are stored before either publish, so a subscriber reading time and status sees a
  // matching pair. From 10:00 to 10:01 with an equal status, only the time channel fires.
  time_ = time;
  status_ = status;
  if (timeChanged) timeChanges_.publish(0);
  if (statusChanged) statusChanges_.publish(0);
}

const ZAvedoDashboardClock* ZAvedoDashboardClock::nearest(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (const auto* clock = dynamic_cast<const ZAvedoDashboardClock*>(w)) return clock;
  }
  return nullptr;
}

std::optional<ZAvedoSubscriptionStatus> ZAvedoDashboardClock::statusOf(const QWidget* context) {
  const ZAvedoDashboardClock* clock = nearest(context);
  return clock ? clock->status_ : std::nullopt;
}

std::optional<QDateTime> ZAvedoDashboardClock::maybeOf(const QWidget* context) {
  const ZAvedoDashboardClock* clock = nearest(context);
  return clock ? std::optional<QDateTime>(clock->time_) : std::nullopt;
}

Subscription ZAvedoDashboardClock::watchStatus(const QWidget* context, std::function<void()> onChange) {
  const ZAvedoDashboardClock* clock = nearest(context);
  if (!clock) return {};
  // The published int carries nothing; the callback reads the value it needs itself.
  return clock->statusChanges_.subscribe([fn = std::move(onChange)](const int&) { fn(); });
}

Subscription ZAvedoDashboardClock::watchTime(const QWidget* context, std::function<void()> onChange) {
  const ZAvedoDashboardClock* clock = nearest(context);
  if (!clock) return {};
  return clock->timeChanges_.subscribe([fn = std::move(onChange)](const int&) { fn(); });
}

QSize ZAvedoDashboardClock::sizeHint() const { return content_ ? content_->sizeHint() : QWidget::sizeHint(); }

bool ZAvedoDashboardClock::hasHeightForWidth() const { return content_ && content_->hasHeightForWidth(); }

int ZAvedoDashboardClock::heightForWidth(int width) const {
  return content_ ? content_->heightForWidth(width) : QWidget::heightForWidth(width);
}

void ZAvedoDashboardClock::resizeEvent(QResizeEvent*) {
  // No layout manages the content, so its geometry follows here.
  if (content_) content_->setGeometry(rect());
}

}  // namespace veldra
