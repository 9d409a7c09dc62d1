#pragma once
// Background duties of panel mode while an account is signed in: the automatic subscription
// refresh (six hours after the latest synchronisation, shorter retries after network or
// response failures) and the services socket (pings, optional identify, opt-in remote tasks).

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/completion.h"
#include "base/json.h"
#include "lifetime/lifetime.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_socket_message.h"

class QWebSocket;

namespace veldra {

class PreferencesLayer;

inline constexpr Millis kZAvedoRefreshEvery{21600LL * 1000};
inline constexpr Millis kZAvedoRefreshRetry{900LL * 1000};
inline constexpr Millis kZAvedoRefreshBusyDelay{60LL * 1000};
// What the socket takes in as one frame or message: a longer text than kZAvedoMaxTaskText is
// read and ignored, and only one far past any panel's message (which Qt refuses as it
// arrives, closing the socket) could make the services reconnect. It bounds the buffering.
inline constexpr quint64 kZAvedoMaxSocketMessageBytes = 256ULL * 1024;

class ZAvedoServices {
 public:
  struct Parts {
    ZAvedoController* controller = nullptr;
    PreferencesLayer* preferences = nullptr;
    QString version;
    // The automatic refresh; defaults to the controller's refresh when a session exists and
    // the controller is idle.
    std::function<QCoro::Task<void>()> refresh;
    // The update check of the "check_update" task; defaults to the panel's app update check.
    std::function<QCoro::Task<void>()> updateCheck;
  };

  explicit ZAvedoServices(Parts parts);
  ~ZAvedoServices();
  ZAvedoServices(const ZAvedoServices&) = delete;
  ZAvedoServices& operator=(const ZAvedoServices&) = delete;

  Subscription listen(std::function<void()> listener);
  void refreshSubscriptionIfDue();
  // One check at a time; a call during a check returns at once and starts none.
  QCoro::Task<void> checkUpdate();
  void dispose();

  Json socketConfig() const;
  bool socketConfigured() const;
  bool tasksConfigured() const;
  bool reporting() const;
  bool tasksEnabled() const;
  QString preferenceKey(const char* name) const;

  bool connected() const { return socket_ != nullptr && open_; }
  bool updateCheckRunning() const { return updateRunning_; }
  bool updateCheckFailed() const { return updateFailed_; }
  int connectFailures() const { return connectFailures_; }
  const std::optional<QDateTime>& refreshDueAt() const { return refreshDue_; }

 private:
  using SessionKey = std::pair<ZAvedoController::SessionPtr, std::optional<QDateTime>>;
  void sessionChanged();
  void connectSocket();
  void opened(int generation);
  QCoro::Task<void> identify(int generation);
  void lost(int generation);
  void disconnectSocket();
  void closeSocket();
  void message(const QString& text);
  QCoro::Task<void> runTask(QString id, QString action, int generation);
  void send(const Json& message);
  void schedulePing(int generation);
  void scheduleRefresh(Millis delay);
  QCoro::Task<void> refreshSubscription();
  QCoro::Task<void> defaultRefresh();
  QCoro::Task<void> defaultUpdateCheck();
  void finishAttempt(int generation);
  void notify();

  Parts parts_;
  QWebSocket* socket_ = nullptr;
  bool open_ = false;
  std::optional<TimerHandle> reconnectTimer_;
  std::optional<TimerHandle> connectTimer_;
  std::optional<TimerHandle> pingTimer_;
  std::optional<TimerHandle> refreshTimer_;
  std::optional<QDateTime> refreshDue_;
  std::optional<SessionKey> sessionKey_;
  int refreshRetries_ = 0;
  QStringList recentTasks_;
  bool connecting_ = false;
  bool disposed_ = false;
  int connectFailures_ = 0;
  int generation_ = 0;
  bool updateRunning_ = false;
  bool updateFailed_ = false;
  Broadcast<int> changes_;
  Lifetime lifetime_;
};

}  // namespace veldra
