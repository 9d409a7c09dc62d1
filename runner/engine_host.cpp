#include "runner/engine_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include "base/common_print.h"
#include "base/completion.h"
#include "base/local_config_encryption.h"
#include "base/resting_memory.h"
#include "manager/desktop_window.h"
#include "manager/window_plugin.h"
#include "runner/config_key_channel.h"
#include "system/desktop_system_proxy.h"
#include "system/url_schemes.h"

namespace veldra::runner {

namespace {

// The window channel's native side, with the calls reported to the runner first.
class ObservedWindowPlatform : public manager::WindowPlatform {
 public:
  ObservedWindowPlatform(std::shared_ptr<manager::QtWindowPlugin> plugin, std::function<void(const QString&)> observe)
      : plugin_(std::move(plugin)), observe_(std::move(observe)) {}
  QCoro::Task<Json> invoke(QString method, Json arguments) override {
    if (observe_) observe_(method);
    co_return plugin_->answer(method, arguments);
  }

 private:
  std::shared_ptr<manager::QtWindowPlugin> plugin_;
  std::function<void(const QString&)> observe_;
};

QElapsedTimer& processClock() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer;
}

}  // namespace

EngineHostWindow::EngineHostWindow(shell::HostOptions options, QWidget* parent) : QWidget(parent) {
  processClock();
  setWindowTitle(QStringLiteral("VELDRA"));
  setGeometry(QRect(kInitialOrigin, kInitialSize));
  options.window = this;
  host_ = std::make_unique<shell::AppHost>(std::move(options));
}

EngineHostWindow::~EngineHostWindow() {
  host_.reset();
  manager::desktopWindow().setPlatform(nullptr);
}

bool EngineHostWindow::open() {
  // The channels, in the order the application expects to find them.
  windowPlugin_ = std::make_shared<manager::QtWindowPlugin>(
      this, [](const QString& method, const Json& arguments) { manager::desktopWindow().handleMethodCall(method, arguments); });
  manager::desktopWindow().setPlatform(std::make_shared<ObservedWindowPlatform>(windowPlugin_, [this](const QString& m) {
    if (onChannelCall) onChannelCall(m);
  }));
  manager::desktopWindow().setScreenInfo(manager::qtScreenInfo());
  Protocol::instance().executable = [] { return QCoreApplication::applicationFilePath(); };
  LocalConfigEncryption::installKeyLoader(std::make_shared<ChannelConfigKeyLoader>());
  QCoreApplication::instance()->installEventFilter(this);
  // The tray, the system proxy and the Wi-Fi name register with the state they serve once
  // the application has built it.
  (void)Completion<>::from(host_->run());
  return true;
}

bool EngineHostWindow::activateForLaunch(const QStringList& arguments) {
  host_->receiveLaunch(arguments);
  // A window minimised by a tray-less close comes back too (show() alone keeps it minimised).
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  if (windowPlugin_) windowPlugin_->activate();
  return isVisible();
}

bool EngineHostWindow::eventFilter(QObject* watched, QEvent* event) {
  // The first paint of anything inside this window is its first frame.
  if (!firstFrame_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    firstFrame_ = true;
    QCoreApplication::instance()->removeEventFilter(this);
    logInfo(QStringLiteral("first frame after %1 ms").arg(processClock().elapsed()));
    // The start's pages (code run once, heap freed again) are given back once it has settled.
    QTimer::singleShot(platform::RestingMemorySchedule::afterFirstFrameMs, this, [] {
      const platform::RestingMemoryGiven given = platform::giveBackRestingMemory();
      logInfo(QStringLiteral("start settled: %1 MiB of the program's code, %2 MiB of read-only library and data pages"
                             " and the free heap given back")
                  .arg(given.codeBytes >> 20)
                  .arg(given.libraryBytes >> 20));
    });
  }
  return QWidget::eventFilter(watched, event);
}

bool clearStaleProxy() {
  // What an earlier instance set is undone only from the snapshot it kept; a crashed
  // instance leaves none, so the desktop's setting is left as the user sees it.
  const DesktopProxyResult result = DesktopSystemProxy::instance().stop();
  return result != DesktopProxyResult::failed;
}

}  // namespace veldra::runner
