#pragma once
// The dashboard's polled cards: connection stats (open connections polled every 2 s, request
// and DNS counts throttled to one redraw per 300 ms, each a shortcut to its traffic page) and
// memory (application and core, every 2 s, with its sheet and "Release memory").
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "models/core_messages.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class AnimationController;
}

namespace veldra {

namespace state {
class Container;
}
class ActivePolling;
class AppLifecycle;
class DashboardLine;

// Where the polled cards take the foreground state and time from (none: the application's).
struct LivePollHooks {
  AppLifecycle* lifecycle = nullptr;
  Clock* clock = nullptr;
};

enum class DashboardFeed { connections, requests, dns };
QString dashboardFeedLabel(DashboardFeed feed);
// Opens the feed's traffic page in a snap sheet above the dashboard, at the sheet's scroll
// offset for the feed (the start for live connections, the far end for the recorded feeds).
void openDashboardFeed(QWidget* context, state::Container& container, DashboardFeed feed);
double dashboardFeedInitialOffset(DashboardFeed feed);

// Shows the latest of a stream of counts at most once per 300 ms; a burst shows its newest
// value 300 ms after its first change.
class ThrottledCount {
 public:
  static constexpr Millis kInterval{300};
  ThrottledCount(qint64 initial, std::function<void(qint64)> show, Clock* clock = nullptr);
  ~ThrottledCount();
  void push(qint64 value);
  // Leaving the tree cancels a pending redraw; coming back shows the newest value at once.
  void setActive(bool active);
  qint64 shown() const { return count_; }

 private:
  std::function<void(qint64)> show_;
  Clock* clock_;
  qint64 count_, latest_;
  bool active_ = true;
  bool timer_active_ = false;
  TimerHandle timer_;
  Lifetime lifetime_;
};

class ConnectionStatsCard : public QWidget {
 public:
  ConnectionStatsCard(state::Container& container, bool showDns, QWidget* parent = nullptr, LivePollHooks hooks = {});
  ~ConnectionStatsCard() override;
  QString countShown(DashboardFeed feed) const;
  ActivePolling& polling() { return *polling_; }
  // One poll of the open-connection count (the polling's cycle).
  QCoro::Task<void> poll(std::function<bool()> isCurrent);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  state::Container& container_;
  DashboardLine* counts_[3] = {};
  std::unique_ptr<ThrottledCount> requests_, dns_;
  std::unique_ptr<ActivePolling> polling_;
  Lifetime lifetime_;
};

struct MemorySnapshot {
  qint64 app = 0;
  qint64 core = 0;
  std::optional<CoreMemoryStats> stats;
  bool operator==(const MemorySnapshot&) const = default;
  static MemorySnapshot resolve(const std::optional<CoreMemoryStats>& stats, qint64 appBytes);
  qint64 total() const { return app + core; }
  // The core's resident bytes the statistics do not explain; 0 when not positive.
  qint64 coreOther() const;
};

// Percent shares of the bar's segments (rounded), from byte counts.
std::vector<int> memoryBarShares(const std::vector<qint64>& bytes);

// One reading: the own process's resident bytes and, while the core is connected, its
// statistics; none (logged) on failure.
QCoro::Task<std::optional<MemorySnapshot>> readMemory(state::Container& container);

// Segments whose widths (share × 100 as flex) and 2-pixel gaps move from the old reading to
// the new one over 300 ms; a new bar starts at its first reading.
class MemoryBar : public QWidget {
 public:
  MemoryBar(QWidget* parent = nullptr);
  ~MemoryBar() override;
  void setParts(std::vector<std::pair<qint64, QColor>> parts);
  QSize sizeHint() const override { return QSize(100, 8); }
  // The flex of each segment and the gap before it as drawn now.
  std::vector<double> flexShown() const;
  std::vector<double> gapsShown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::pair<qint64, QColor>> parts_;
  std::vector<double> fromFlex_, toFlex_, fromGaps_, toGaps_;
  std::unique_ptr<orvia::AnimationController> motion_;
  Subscription repaint_;
  orvia::WidgetThemeContext theme_;
};

class MemoryInfo : public QWidget {
 public:
  explicit MemoryInfo(state::Container& container, QWidget* parent = nullptr, LivePollHooks hooks = {});
  ~MemoryInfo() override;
  const MemorySnapshot& snapshot() const { return snapshot_; }
  ActivePolling& polling() { return *polling_; }
  bool sheetOpen() const { return sheetOpen_; }
  void showDetail();

 private:
  void apply(const MemorySnapshot& s);
  state::Container& container_;
  MemorySnapshot snapshot_;
  bool sheetOpen_ = false;
  DashboardLine* figure_;
  MemoryBar* bar_;
  DashboardLine* appSize_;
  DashboardLine* coreSize_;
  std::unique_ptr<ActivePolling> polling_;
  Lifetime lifetime_;
  orvia::WidgetThemeContext theme_{this};
};

class MemoryDetailSheet : public QWidget {
 public:
  MemoryDetailSheet(state::Container& container, MemorySnapshot snapshot, QWidget* parent = nullptr);
  ~MemoryDetailSheet() override;
  const MemorySnapshot& snapshot() const { return snapshot_; }
  bool busy() const { return busy_; }
  // The bytes freed by a garbage collection of the core (0 when none or memory grew).
  QCoro::Task<qint64> release();
  void handleRelease();
  // The last message the release reported.
  const QString& lastMessage() const { return lastMessage_; }

 private:
  void rebuild();
  state::Container& container_;
  MemorySnapshot snapshot_;
  bool busy_ = false;
  QString lastMessage_;
  QWidget* body_ = nullptr;
  class Scaffold* scaffold_ = nullptr;
  std::unique_ptr<ActivePolling> polling_;
  Lifetime lifetime_;
  orvia::WidgetThemeContext theme_{this};
};

}  // namespace veldra
