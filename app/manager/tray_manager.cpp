#include "manager/tray_manager.h"

#include "base/common_print.h"
#include "base/completion.h"
#include "manager/hotkey_manager.h"
#include "state/providers/core_params.h"
#include "state/providers/group_views.h"
#include "state/providers/settings.h"

namespace veldra::manager {

namespace {

struct TrayGeneralPart {
  bool autoLaunch = false;
  bool monochromeTrayIcon = false;
  bool showTrayTitle = false;
  bool operator==(const TrayGeneralPart&) const = default;
};
struct TrayCorePart {
  qint64 mixedPort = 0;
  Mode mode = Mode::rule;
  bool tunEnable = false;
  bool operator==(const TrayCorePart&) const = default;
};

void logTrayFailure(std::exception_ptr error) {
  logError(QStringLiteral("Tray operation failed: ") + compactError(std::move(error)));
}

}  // namespace

const state::Provider<TrayState> trayStateProvider(
    "trayStateProvider", state::Lifespan::autoDispose, [](state::Ref& ref) {
      using namespace state;
      TrayState s;
      s.isStart = ref.watch(select(runTimeProvider, [](const std::optional<qint64>& t) { return t.has_value(); }));
      s.systemProxy = ref.watch(select(networkSettingProvider, [](const NetworkProps& n) { return n.systemProxy; }));
      const auto core = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) {
        return TrayCorePart{p.mixedPort, p.mode, p.tun.enable};
      }));
      s.port = core.mixedPort;
      s.mode = core.mode;
      s.tunEnable = core.tunEnable;
      const auto general = ref.watch(select(appSettingProvider, [](const AppSettingProps& a) {
        return TrayGeneralPart{a.autoLaunch, a.monochromeTrayIcon, a.showTrayTitle};
      }));
      s.autoLaunch = general.autoLaunch;
      s.monochromeTrayIcon = general.monochromeTrayIcon;
      s.showTrayTitle = general.showTrayTitle;
      s.groups = ref.watch(currentGroupsStateProvider).value;
      s.selectedMap = ref.watch(selectedMapProvider);
      s.safeMode = ref.watch(safeModeProvider);
      s.suspended = s.isStart && ref.watch(suspendProvider);
      const auto failures = ref.watch(hotKeyFailuresProvider);
      s.hotKeys = trayHotKeys(ref.watch(hotKeyActionsProvider), failures.keys());
      return s;
    });

TrayManager::TrayManager(state::Container& container, Hooks hooks, Tray& tray) : hooks_(std::move(hooks)), tray_(tray) {
  lifetime_ += tray_.listen([this](TrayEvent event) { handleTrayEvent(event); });
  lifetime_ += container.listen(trayStateProvider, [this](const std::optional<TrayState>& previous, const TrayState& next) {
    if (!previous || *previous != next) requestUpdate();
  });
  lifetime_ += container.listen(state::loadedLocaleProvider,
                                [this](const std::optional<std::optional<QString>>& previous, const std::optional<QString>& next) {
                                  if (previous && previous->has_value() && *previous != next) requestUpdate();
                                });
}

TrayManager::~TrayManager() = default;

void TrayManager::requestUpdate() {
  if (running_) {
    pending_ = true;
    return;
  }
  running_ = true;
  (void)Completion<>::from(drain());
}

QCoro::Task<void> TrayManager::drain() {
  const auto watch = lifetime_.watch();
  try {
    do {
      pending_ = false;
      if (hooks_.updateTray) co_await hooks_.updateTray();
      if (!watch) co_return;
    } while (pending_);
    running_ = false;
  } catch (...) {
    const auto error = std::current_exception();
    if (!watch) co_return;
    running_ = false;
    if (pending_) requestUpdate();
    logTrayFailure(error);
  }
}

void TrayManager::handleTrayEvent(TrayEvent event) {
  switch (event) {
    case TrayEvent::iconActivated:
      if (hooks_.showWindow) hooks_.showWindow();
      break;
    case TrayEvent::menuRequested:
      (void)Completion<>::from([](Tray& tray) -> QCoro::Task<void> {
        try {
          co_await tray.openMenu();
        } catch (...) {
          logTrayFailure(std::current_exception());
        }
      }(tray_));
      break;
    case TrayEvent::menuItemSelected: break;
  }
}

}  // namespace veldra::manager
