#pragma once
// The native side of the channel "tray" over QSystemTrayIcon: the icon file (a drawn status
// dot when the file is missing), the tool tip, and the menu with checked states and shortcut
// hints. Without a tray host it says so once and answers "show" with false; the window's
// hides then minimise it instead (`trayHostMissingProvider`, `WindowVisibilityController`),
// and the first such close tells the user why.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "manager/tray_channel.h"
#include "state/providers/runtime_providers.h"

namespace veldra::manager {

// True while no tray host takes the icon: closing the window must keep it reachable.
struct TrayHostMissing : state::SimpleNotifier<bool> {};
extern const state::NotifierProvider<TrayHostMissing> trayHostMissingProvider;

class QtTrayPlugin : public QObject, public TrayPlatform {
 public:
  using Callback = std::function<void(const QString&, const Json&)>;
  // `onCall` receives the native side's calls (as Tray::handleMethodCall); `onHostMissing`
  // hears whether a tray host is missing whenever that changes.
  explicit QtTrayPlugin(Callback onCall, std::function<void(bool)> onHostMissing = {},
                        std::function<bool()> hostAvailable = {});
  ~QtTrayPlugin() override;

  QCoro::Task<Json> invoke(QString method, Json arguments) override;
  Json answer(const QString& method, const Json& arguments);

  QSystemTrayIcon* icon() const { return icon_.get(); }
  QMenu* menu() const { return menu_.get(); }
  bool hostMissing() const { return hostMissing_.value_or(false); }

 private:
  Json showTray(const Json& arguments);
  void rebuildMenu(const Json& entries);
  void setHostMissing(bool missing);

  Callback onCall_;
  std::function<void(bool)> onHostMissing_;
  std::function<bool()> hostAvailable_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::optional<bool> hostMissing_;
};

// The entry's wiring: the plug-in's calls into `tray`, the missing host into the container.
// `openCloseSetting` opens the page with the "Minimize on exit" switch: a tap on the tray-less
// notice, which names that switch, runs it.
std::shared_ptr<QtTrayPlugin> makeTrayPlugin(Tray& tray, state::Container& container,
                                             std::function<void()> openCloseSetting = {});
class Dialogs;

// The tray-less notice: a close minimises, and how to make it quit instead.
QString trayUnavailableNoticeText();
// Says it in a dialog that stays until the user closes it, the keyboard on its "System
// settings", which runs `openCloseSetting`.
QCoro::Task<void> showTrayUnavailableNotice(Dialogs& dialogs, std::function<void()> openCloseSetting);

}  // namespace veldra::manager
