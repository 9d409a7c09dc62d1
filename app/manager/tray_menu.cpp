#include "manager/tray_menu.h"

#include "l10n/app_localizations.h"
#include "system/shortcut_labels.h"

namespace veldra::manager {

AppTray& AppTray::instance() {
  static AppTray glue;
  return glue;
}

QString AppTray::getTrayIcon(bool running, bool /*monochrome*/, bool safeMode, bool tunEnable) {
  const int status = safeMode ? 4 : !running ? 1 : tunEnable ? 3 : 2;
  return QString::fromLatin1(kTrayIconFolder) + QStringLiteral("/status_") + QString::number(status) +
         QStringLiteral(".ico");
}

QCoro::Task<void> AppTray::updateTitle(bool, std::optional<Traffic>) { co_return; }

std::optional<QString> AppTray::shortcut(const TrayState& state, HotAction action) {
  const auto it = state.hotKeys.constFind(action);
  if (it == state.hotKeys.constEnd() || !it->key) return std::nullopt;
  return ShortcutLabels::text(it->modifiers, *it->key);
}

std::vector<TrayMenuItem> AppTray::buildMenu(const TrayState& state, bool unifiedProxyControl) const {
  const AppLocalizations l10n{};
  const DesktopActionHooks h = hooks;
  std::vector<TrayMenuItem> menu;
  menu.push_back(TrayMenuAction{l10n.show(), shortcut(state, HotAction::view), true,
                                [h] { DesktopActionHooks::run(h.showWindow); }});
  menu.push_back(TrayMenuCheckbox{state.isStart ? l10n.stop() : l10n.start(), false,
                                  shortcut(state, HotAction::start), true,
                                  [h] { DesktopActionHooks::run(h.toggleRunning); }});
  menu.push_back(TrayMenuSeparator{});
  const std::pair<Mode, HotAction> modes[] = {
      {Mode::rule, HotAction::ruleMode}, {Mode::global, HotAction::globalMode}, {Mode::direct, HotAction::directMode}};
  for (const auto& [mode, hot] : modes) {
    const QString label = mode == Mode::rule ? l10n.rule() : mode == Mode::global ? l10n.global() : l10n.direct();
    menu.push_back(TrayMenuCheckbox{label, state.mode == mode, shortcut(state, hot), true, [h, mode = mode] {
                                      if (h.changeMode) h.changeMode(mode);
                                    }});
  }
  menu.push_back(TrayMenuSeparator{});
  if (state.isStart) {
    menu.push_back(TrayMenuCheckbox{l10n.tun(), state.tunEnable, shortcut(state, HotAction::tun), true,
                                    [h] { DesktopActionHooks::run(h.toggleTun); }});
    if (!unifiedProxyControl) {
      menu.push_back(TrayMenuCheckbox{l10n.systemProxy(), state.systemProxy, shortcut(state, HotAction::proxy), true,
                                      [h] { DesktopActionHooks::run(h.toggleSystemProxy); }});
    }
    menu.push_back(TrayMenuSeparator{});
  }
  menu.push_back(TrayMenuCheckbox{l10n.autoLaunch(), state.autoLaunch, std::nullopt, true,
                                  [h] { DesktopActionHooks::run(h.toggleAutoLaunch); }});
  menu.push_back(TrayMenuAction{l10n.copyEnvVar(), shortcut(state, HotAction::copyEnv), true,
                                [h] { DesktopActionHooks::run(h.copyProxyEnv); }});
  menu.push_back(TrayMenuSeparator{});
  menu.push_back(TrayMenuAction{l10n.exit(), shortcut(state, HotAction::exit), true,
                                [h] { DesktopActionHooks::run(h.exit); }});
  return menu;
}

QCoro::Task<void> AppTray::update(TrayState state, bool unifiedProxyControl, std::optional<Traffic> traffic) {
  if (shutDown_) co_return;
  const bool running = state.isStart && !state.suspended;
  TrayLook decl;
  decl.icon.asset = getTrayIcon(running, state.monochromeTrayIcon, state.safeMode, state.tunEnable);
  decl.toolTip = state.safeMode ? AppLocalizations().safeModeAppTitle(QStringLiteral("VELDRA")) : QStringLiteral("VELDRA");
  decl.menu = buildMenu(state, unifiedProxyControl);
  co_await tray_.show(std::move(decl));
  co_await updateTitle(state.showTrayTitle, std::move(traffic));
}

QCoro::Task<void> AppTray::shutdown() {
  shutDown_ = true;
  co_await tray_.hide();
}

}  // namespace veldra::manager
