#pragma once
// The "Force restart core" row of the system settings: it follows the core status, shows a
// spinner (and ignores taps) while the core connects, held for at least 600 ms so that a quick
// reconnect does not flicker, and otherwise asks before restarting the core.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "enum/core_status.h"
#include "state/container/provider.h"

namespace veldra {

class ListItem;

// What the row asks of the world; empty members are filled with the application's own.
struct CoreStatusHooks {
  // True to go on; none or false stops.
  std::function<QCoro::Task<std::optional<bool>>(QString message, QWidget* context)> confirm;
  // Fails with the restart's error.
  std::function<QCoro::Task<void>()> restart;
  std::function<void(QString text)> showError;
};

class CoreStatusButton : public QWidget {
 public:
  static constexpr Millis kHold{600};

  CoreStatusButton(state::Container& container, CoreStatusHooks hooks = {}, QWidget* parent = nullptr);
  ~CoreStatusButton() override;

  // `connecting` while the hold runs, else the last status heard.
  CoreStatus displayedStatus() const;
  bool holding() const { return holding_; }
  ListItem* row() const { return row_; }
  // The tap action (what a tap on the row runs when it takes taps).
  void handleConnection();
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onStatusChanged(CoreStatus status);
  void rebuild();
  void cancelHold();

  state::Container& container_;
  CoreStatusHooks hooks_;
  CoreStatus status_ = CoreStatus::disconnected;
  bool holding_ = false;
  TimerHandle hold_;
  ListItem* row_ = nullptr;
  Subscription listening_;
  Lifetime lifetime_;
};

}  // namespace veldra
