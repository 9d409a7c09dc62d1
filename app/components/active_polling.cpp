/*
 * Repeats an asynchronous poll for a host widget while the application and the widget's page are
 * active, and builds a tick counter and a self-refreshing relative time text on it. Changes in the
 * application lifecycle and the page scopes end in syncPolling(), which starts or stops a run.
 * Within a run, runPoll() and schedulePoll() take turns, both carrying that run's generation
 * number, so work left over from an earlier run finds itself outdated. LastUpdateTimeText owns a
 * TickBuilder, which owns the ActivePolling that drives it.
 */
#include "components/active_polling.h"

#include <QGuiApplication>
#include <QPainter>

#include "base/common_print.h"
#include "base/completion.h"
#include "base/timing.h"
#include "l10n/date_format.h"
#include "orvia_ui/frame/keep_scope.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/window_exposure.h"
#include "orvia_ui/theme/theme.h"

namespace veldra {

namespace {

// In the foreground: active, with a window that can be seen (a window covered by others while
// it keeps the focus is not: nothing of it shows).
class QtLifecycle : public AppLifecycle {
 public:
  std::optional<bool> resumed() const override {
    return QGuiApplication::applicationState() == Qt::ApplicationActive && orvia::WindowExposure::instance().anySeen();
  }
  Subscription listen(std::function<void()> onChange) override {
    auto* app = qGuiApp;
    if (!app) return {};
    auto shared = std::make_shared<std::function<void()>>(std::move(onChange));
    auto c = QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [shared](Qt::ApplicationState) { (*shared)(); });
    auto exposure = std::make_shared<Subscription>(orvia::WindowExposure::instance().listen([shared] { (*shared)(); }));
    // The closure holds both the connection and the exposure subscription, so ending the returned
    // subscription ends both sources.
    return Subscription([c, exposure] {
      QObject::disconnect(c);
      exposure->reset();
    });
  }
};

}  // namespace

AppLifecycle& appLifecycle() {
  static QtLifecycle lifecycle;
  return lifecycle;
}

Subscription ManualLifecycle::listen(std::function<void()> onChange) {
  const int id = nextId_++;
  listeners_->emplace_back(id, std::move(onChange));
  // The subscription may outlive this object; it then finds the weak pointer expired and removes
  // nothing.
  std::weak_ptr<std::vector<std::pair<int, std::function<void()>>>> weak = listeners_;
  return Subscription([weak, id] {
    if (auto list = weak.lock()) std::erase_if(*list, [id](const auto& e) { return e.first == id; });
  });
}

void ManualLifecycle::set(bool resumed) {
  // resumed_ starts empty, so the first call notifies even when it sets false.
  if (resumed_ == resumed) return;
  resumed_ = resumed;
  // Iterating over a copy lets a callback add or remove listeners without invalidating the loop.
  const auto copy = *listeners_;
  for (const auto& [id, fn] : copy) fn();
}

// ---- ActivePolling

ActivePolling::ActivePolling(QWidget* host, Config config) : host_(host), config_(std::move(config)) {
  AppLifecycle& lifecycle = config_.lifecycle ? *config_.lifecycle : appLifecycle();
  const std::optional<bool> resumed = lifecycle.resumed();
  // A state not reported yet counts as foreground; onLifecycle() makes the same choice with
  // value_or(true).
  appActive_ = !resumed || *resumed;
  lifecycleSub_ = lifecycle.listen([this] { onLifecycle(); });
  if (host) {
    scopes_.add(orvia::Scope<orvia::PageActivity>::watch(host, [this](const orvia::PageActivity*, orvia::AspectMask) {
      readPageActivity();
    }));
    scopes_.add(orvia::Scope<orvia::TickerMode>::watch(host, [this](const orvia::TickerMode*, orvia::AspectMask) {
      readPageActivity();
    }));
    pageActive_ = orvia::isPageActive(host) && orvia::tickersEnabledOf(host);
  }
  // Never during the host's construction: after the event loop turned.
  runAfterFrame([this, alive = lifetime_.watch()] {
    if (alive) syncPolling();
  });
}

// The lifecycle subscription goes first so that no change arrives during teardown. With mounted_
// false, canPoll() refuses, and stopPolling() cancels the timer and outdates a cycle still
// awaiting its result.
ActivePolling::~ActivePolling() {
  lifecycleSub_.reset();
  appActive_ = false;
  mounted_ = false;
  stopPolling();
}

Clock& ActivePolling::clock() const { return config_.clock ? *config_.clock : appClock(); }

bool ActivePolling::canPoll() const {
  if (!mounted_ || !host_ || !appActive_ || !pageActive_) return false;
  return !config_.hostCondition || config_.hostCondition();
}

void ActivePolling::startPolling() {
  if (!canPoll() || active_) return;
  active_ = true;
  // From a new object the first start gives 1, a stop 2 and the next start 3, so a cycle that
  // still carries 1 no longer matches.
  const quint64 g = ++generation_;
  if (config_.pollImmediately) {
    runPoll(g);
  } else {
    schedulePoll(g);
  }
}

void ActivePolling::stopPolling() {
  active_ = false;
  // A coroutine already under way is not aborted; the new number only makes its isCurrent() false
  // and keeps it from scheduling again.
  ++generation_;
  timer_.cancel();
  timer_ = {};
}

void ActivePolling::restartPolling() {
  stopPolling();
  syncPolling();
}

void ActivePolling::syncPolling() {
  if (canPoll()) {
    startPolling();
  } else {
    stopPolling();
  }
}

// canPoll() is asked afresh, so a cycle that ends while the host condition is false schedules
// nothing but leaves active_ set. That is why syncPolling() has to be called when the condition
// turns false: its stop clears active_, without which a later start would return early.
bool ActivePolling::isCurrentPoll(quint64 generation) const {
  return active_ && generation == generation_ && canPoll();
}

namespace {

// A free coroutine: it owns copies of what it needs and reaches the polling object only
// through the watch, which is dead once the object is gone.
QCoro::Task<void> pollCycle(std::function<QCoro::Task<void>(ActivePolling::IsCurrent)> poll,
                            ActivePolling::IsCurrent isCurrent, QString hostName, std::function<void()> then) {
  try {
    co_await poll(isCurrent);
  } catch (const std::exception& e) {
    // Building the log line may itself throw; swallowing that keeps then() reachable, without
    // which polling would end after one failure.
    try {
      logWarning(hostName + QStringLiteral(" poll error: ") + compactError(e));
    } catch (...) {
    }
  } catch (...) {
    try {
      logWarning(hostName + QStringLiteral(" poll error: unknown error"));
    } catch (...) {
    }
  }
  then();
}

}  // namespace

void ActivePolling::runPoll(quint64 g) {
  LifeWatch alive = lifetime_.watch();
  auto isCurrent = [this, alive, g] { return alive && isCurrentPoll(g); };
  auto then = [this, alive, g] {
    if (alive && isCurrentPoll(g)) schedulePoll(g);
  };
  if (!config_.poll) {
    then();
    return;
  }
  (void)Completion<>::from(pollCycle(config_.poll, isCurrent, config_.hostName, then));
}

void ActivePolling::schedulePoll(quint64 g) {
  timer_.cancel();
  timer_ = clock().schedule(config_.interval, [this, alive = lifetime_.watch(), g] {
    if (!alive) return;
    // Cleared before runPoll(), because a cycle that finishes at once stores the next timer here
    // and a later reset would drop it.
    timer_ = {};
    if (isCurrentPoll(g)) runPoll(g);
  });
}

void ActivePolling::readPageActivity() {
  const bool now = host_ && orvia::isPageActive(host_) && orvia::tickersEnabledOf(host_);
  if (now == pageActive_) return;
  pageActive_ = now;
  syncPolling();
}

void ActivePolling::onLifecycle() {
  AppLifecycle& lifecycle = config_.lifecycle ? *config_.lifecycle : appLifecycle();
  const bool now = lifecycle.resumed().value_or(true);
  if (now == appActive_) return;
  // Taken before appActive_ changes, so the hook gets the old answer while canPoll() inside it
  // already gives the new one.
  const bool before = canPoll();
  appActive_ = now;
  syncPolling();
  if (lifecycleHook_) lifecycleHook_(before);
}

// ---- TickBuilder

TickBuilder::TickBuilder(QWidget* host, Config config) : config_(std::move(config)) {
  polling_ = std::make_unique<ActivePolling>(
      host, ActivePolling::Config{.hostName = QStringLiteral("TickBuilder"),
                                  .interval = config_.interval,
                                  .pollImmediately = false,
                                  .poll = [this](ActivePolling::IsCurrent) -> QCoro::Task<void> {
                                    bump();
                                    co_return;
                                  },
                                  .lifecycle = config_.lifecycle,
                                  .clock = config_.clock});
  polling_->setLifecycleHook([this](bool couldPollBefore) {
    // A return to the foreground ticks at once, and the timer, already started, counts a full
    // interval. If the page is inactive, polling is impossible before and after, and nothing
    // ticks.
    if (!couldPollBefore && polling_->canPoll()) bump();
  });
}

void TickBuilder::bump() {
  ++tick_;
  if (config_.onTick) config_.onTick(tick_);
}

// ---- LastUpdateTimeText

LastUpdateTimeText::LastUpdateTimeText(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), theme_(this, [this] {
        updateGeometry();
        update();
      }) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (config_.time) {
    ticker_ = std::make_unique<TickBuilder>(this, TickBuilder::Config{.interval = Millis(60000),
                                                                       .onTick = [this](int) { refresh(); },
                                                                       .lifecycle = config_.lifecycle,
                                                                       .clock = config_.clock});
  }
  refresh();
}

LastUpdateTimeText::~LastUpdateTimeText() = default;

void LastUpdateTimeText::refresh() {
  const QString next = config_.time ? getLastUpdateTimeDesc(*config_.time, config_.compact) : QString();
  // A tick that leaves the wording unchanged costs no new layout or repaint.
  if (next == text_) return;
  text_ = next;
  setAccessibleName(text_);
  updateGeometry();
  update();
}

orvia::TextStyle LastUpdateTimeText::style() const {
  // Laid out at the frame's text scale; the context measures again when it changes.
  return orvia::laidOutTextStyle(theme_, config_.style.value_or(orvia::TextStyle{}));
}

QSize LastUpdateTimeText::sizeHint() const {
  const orvia::TextStyle style = this->style();
  return QSize(int(std::ceil(orvia::textLineWidth(text_, style))), int(std::ceil(style.lineHeight())));
}

void LastUpdateTimeText::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter p(this);
  orvia::TextStyle style = this->style();
  if (!style.color) style.color = palette().color(QPalette::WindowText);
  orvia::drawTextLine(p, QPointF(0, 0), text_, style);
}

}  // namespace veldra
