#pragma once
// The program's one top-level window and the host of the application inside it: created
// hidden at (10, 10) with 1280 × 720 logical pixels and the title "VELDRA", it registers the
// native sides of the channels the application receives (window, screens, tray, system
// proxy, configuration key, URL schemes), then runs the application's entry. The window is
// never shown here: the application shows it through the window channel when it is ready.
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "shell/app_host.h"

namespace veldra::manager {
class QtWindowPlugin;
}

namespace veldra::runner {

inline constexpr QPoint kInitialOrigin{10, 10};
inline constexpr QSize kInitialSize{1280, 720};

class EngineHostWindow : public QWidget {
 public:
  EngineHostWindow(shell::HostOptions options, QWidget* parent = nullptr);
  ~EngineHostWindow() override;

  // Registers the channels and starts the application's entry; false when the host cannot
  // be set up (the program then exits with 1).
  bool open();
  shell::AppHost& host() { return *host_; }
  manager::QtWindowPlugin* windowPlugin() const { return windowPlugin_.get(); }
  // A later launch handed over: the window comes to the front, its links go to the inbox.
  // True when the window came to the front.
  bool activateForLaunch(const QStringList& arguments);
  // Called whenever the application asks the window channel something (the runner watches
  // for the start of the exit).
  std::function<void(const QString& method)> onChannelCall;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<shell::AppHost> host_;
  std::shared_ptr<manager::QtWindowPlugin> windowPlugin_;
  bool firstFrame_ = false;
};

// Clears a system proxy that this program left set; true on success (nothing left is success).
bool clearStaleProxy();

}  // namespace veldra::runner
