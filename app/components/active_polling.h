#pragma once
// A repeating poll that runs only while its host widget exists, the application is in the
// foreground and the host's page is the active one (page scope active, tickers enabled).
// Cycles never overlap: the next one is scheduled one interval after the previous ended. Every
// start and stop moves the generation on, so a timer or an awaited cycle of an older run does
// nothing when it comes due; the cycle itself asks `isCurrent()` after each wait before it
// applies a result. A failed cycle is logged ("<host> poll error: ...") and polling goes on.
//
//   polling_ = std::make_unique<ActivePolling>(this, ActivePolling::Config{
//       .hostName = "LiveFeed", .interval = Millis(1000),
//       .poll = [this](auto isCurrent) { return refresh(std::move(isCurrent)); }});
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"

namespace veldra {

// Whether the application is in the foreground ("resumed"), and its changes.
class AppLifecycle {
 public:
  virtual ~AppLifecycle() = default;
  // None until the platform reported a state.
  virtual std::optional<bool> resumed() const = 0;
  virtual Subscription listen(std::function<void()> onChange) = 0;
};
// The application's: active while one of its windows is the active window.
AppLifecycle& appLifecycle();

// A lifecycle set by hand (tests, hosts without windows).
class ManualLifecycle : public AppLifecycle {
 public:
  std::optional<bool> resumed() const override { return resumed_; }
  Subscription listen(std::function<void()> onChange) override;
  void set(bool resumed);

 private:
  std::optional<bool> resumed_;
  std::shared_ptr<std::vector<std::pair<int, std::function<void()>>>> listeners_ =
      std::make_shared<std::vector<std::pair<int, std::function<void()>>>>();
  int nextId_ = 0;
};

class ActivePolling {
 public:
  using IsCurrent = std::function<bool()>;
  struct Config {
    QString hostName;  // in the failure log line
    Millis interval{1000};
    bool pollImmediately = true;
    std::function<QCoro::Task<void>(IsCurrent isCurrent)> poll;
    // The host's own condition on top of the mixin's (none: always).
    std::function<bool()> hostCondition;
    AppLifecycle* lifecycle = nullptr;  // none: appLifecycle()
    Clock* clock = nullptr;             // none: appClock()
  };

  // Polling starts after the event loop turned (never during the host's construction).
  ActivePolling(QWidget* host, Config config);
  ~ActivePolling();
  ActivePolling(const ActivePolling&) = delete;
  ActivePolling& operator=(const ActivePolling&) = delete;

  bool canPoll() const;
  void startPolling();
  void stopPolling();
  void restartPolling();
  // Starts when the condition holds, else stops; call it when the host's own condition changed.
  void syncPolling();
  bool active() const { return active_; }
  quint64 generation() const { return generation_; }
  bool appActive() const { return appActive_; }
  bool pageActive() const { return pageActive_; }
  // Called after the lifecycle changed, with whether polling could run before the change.
  void setLifecycleHook(std::function<void(bool couldPollBefore)> hook) { lifecycleHook_ = std::move(hook); }

 private:
  bool isCurrentPoll(quint64 generation) const;
  void runPoll(quint64 generation);
  void schedulePoll(quint64 generation);
  void readPageActivity();
  void onLifecycle();
  Clock& clock() const;

  QPointer<QWidget> host_;
  Config config_;
  bool appActive_ = false;
  bool pageActive_ = true;
  bool active_ = false;
  bool mounted_ = true;
  quint64 generation_ = 0;
  TimerHandle timer_;
  std::function<void(bool)> lifecycleHook_;
  Lifetime scopes_;
  Subscription lifecycleSub_;
  Lifetime lifetime_;  // last: ends first
};

// Calls `onTick(count)` every `interval` while it may poll (first one interval after the start)
// and at once when the application comes back to the foreground, so relative times stay fresh.
class TickBuilder {
 public:
  struct Config {
    Millis interval{60000};
    std::function<void(int tick)> onTick;
    AppLifecycle* lifecycle = nullptr;
    Clock* clock = nullptr;
  };
  TickBuilder(QWidget* host, Config config);
  int tick() const { return tick_; }
  ActivePolling& polling() { return *polling_; }

 private:
  void bump();
  Config config_;
  int tick_ = 0;
  std::unique_ptr<ActivePolling> polling_;
};

// The relative time of a last update ("Just now", "5 minutes ago"), refreshed every minute
// while shown; an empty text and no timer without a time.
class LastUpdateTimeText : public QWidget {
 public:
  struct Config {
    std::optional<QDateTime> time;
    std::optional<orvia::TextStyle> style;
    bool compact = false;
    AppLifecycle* lifecycle = nullptr;
    Clock* clock = nullptr;
  };
  explicit LastUpdateTimeText(Config config, QWidget* parent = nullptr);
  ~LastUpdateTimeText() override;
  QString text() const { return text_; }
  TickBuilder* ticker() const { return ticker_.get(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  orvia::TextStyle style() const;
  Config config_;
  QString text_;
  std::unique_ptr<TickBuilder> ticker_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace veldra
