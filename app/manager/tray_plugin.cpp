#include "manager/tray_plugin.h"

#include <QCursor>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

#include "base/common_print.h"
#include "base/platform_channel.h"
#include "base/start_task.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/window_control.h"

namespace veldra::manager {

namespace {

QString jsonText(const Json& map, const char* key) {
  const auto it = map.find(key);
  return it != map.end() && it->is_string() ? fromStd(it->get<std::string>()) : QString();
}

// A status dot when the icon file is not there (stopped, running, TUN, safe mode).
QIcon trayFallbackIcon(const QString& path, int size) {
  const QString name = QFileInfo(path).completeBaseName();
  QColor color(0x9e, 0x9e, 0x9e);
  if (name.endsWith(QLatin1Char('2'))) color = QColor(0x2e, 0x9d, 0x5b);
  if (name.endsWith(QLatin1Char('3'))) color = QColor(0x2f, 0x6f, 0xd6);
  if (name.endsWith(QLatin1Char('4'))) color = QColor(0xe0, 0x8a, 0x1e);
  QPixmap pixmap(size * 2, size * 2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(color);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(2, 2, size * 2 - 4, size * 2 - 4));
  return QIcon(pixmap);
}

}  // namespace

QtTrayPlugin::QtTrayPlugin(Callback onCall, std::function<void(bool)> onHostMissing, std::function<bool()> hostAvailable)
    : onCall_(std::move(onCall)),
      onHostMissing_(std::move(onHostMissing)),
      hostAvailable_(hostAvailable ? std::move(hostAvailable) : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {}

QtTrayPlugin::~QtTrayPlugin() = default;

QCoro::Task<Json> QtTrayPlugin::invoke(QString method, Json arguments) { co_return answer(method, arguments); }

Json QtTrayPlugin::answer(const QString& method, const Json& arguments) {
  if (method == QLatin1String("show")) return showTray(arguments);
  if (method == QLatin1String("hide")) {
    if (icon_) icon_->hide();
    return nullptr;
  }
  if (method == QLatin1String("openMenu")) {
    if (icon_ && icon_->isVisible() && menu_ && !menu_->isVisible()) menu_->popup(QCursor::pos());
    return nullptr;
  }
  throw PlatformChannelException(QStringLiteral("unimplemented"), method + QStringLiteral(" is not a tray method"));
}

void QtTrayPlugin::setHostMissing(bool missing) {
  if (hostMissing_ == missing) return;
  if (missing) logWarning(QStringLiteral("no tray host: the tray icon is not shown and closing minimises the window"));
  hostMissing_ = missing;
  if (onHostMissing_) onHostMissing_(missing);
}

Json QtTrayPlugin::showTray(const Json& arguments) {
  if (!arguments.is_object()) throw PlatformChannelException(QStringLiteral("bad_arguments"), QStringLiteral("show needs a map"));
  if (!hostAvailable_()) {
    setHostMissing(true);
    return false;
  }
  setHostMissing(false);
  if (!icon_) {
    menu_ = std::make_unique<QMenu>();
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setContextMenu(menu_.get());
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Context) {
        onCall_(QStringLiteral("onMenuRequested"), nullptr);
      } else if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
        onCall_(QStringLiteral("onIconActivated"), nullptr);
      }
    });
  }
  int size = 16;
  QString path;
  if (auto it = arguments.find("icon"); it != arguments.end() && it->is_object()) {
    path = jsonText(*it, "path");
    if (auto s = it->find("size"); s != it->end() && s->is_number_integer()) size = s->get<int>();
  }
  QIcon image(path);
  if (path.isEmpty() || !QFileInfo::exists(path) || image.isNull()) image = trayFallbackIcon(path, size);
  icon_->setIcon(image);
  icon_->setToolTip(jsonText(arguments, "toolTip"));
  const auto menu = arguments.find("menu");
  rebuildMenu(menu != arguments.end() ? *menu : Json::array());
  icon_->show();
  return true;
}

void QtTrayPlugin::rebuildMenu(const Json& entries) {
  menu_->clear();
  if (!entries.is_array()) return;
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    const auto id = entry.value("id", qint64(-1));
    const QString type = jsonText(entry, "type");
    if (type == QLatin1String("separator")) {
      menu_->addSeparator();
      continue;
    }
    QString text = jsonText(entry, "label");
    const QString detail = jsonText(entry, "detail");
    if (!detail.isEmpty()) text += QLatin1Char('\t') + detail;  // the menu's shortcut column
    QAction* action = menu_->addAction(text);
    action->setEnabled(entry.value("enabled", true));
    if (type == QLatin1String("checkbox")) {
      action->setCheckable(true);
      action->setChecked(entry.value("checked", false));
    }
    QObject::connect(action, &QAction::triggered, this,
                     [this, id] { onCall_(QStringLiteral("onMenuItemSelected"), Json{{"id", id}}); });
  }
}

namespace {

// The tray client's native side for as long as the plug-in lives: the plug-in belongs to the
// tray layer of the manager stack, the client to the process.
class LayerTrayPlatform : public TrayPlatform {
 public:
  explicit LayerTrayPlatform(std::weak_ptr<QtTrayPlugin> plugin) : plugin_(std::move(plugin)) {}
  QCoro::Task<Json> invoke(QString method, Json arguments) override {
    const std::shared_ptr<QtTrayPlugin> plugin = plugin_.lock();
    if (!plugin) throw PlatformChannelException(QStringLiteral("no_tray"), method + QStringLiteral(" has no tray"));
    co_return plugin->answer(method, arguments);
  }

 private:
  std::weak_ptr<QtTrayPlugin> plugin_;
};

}  // namespace

QString trayUnavailableNoticeText() {
  return AppLocalizations().trayUnavailableMinimized();
}

QCoro::Task<void> showTrayUnavailableNotice(Dialogs& dialogs, std::function<void()> openCloseSetting) {
  const QString text = trayUnavailableNoticeText();
  logInfo(QStringLiteral("notice: ") + text);
  const AppLocalizations l10n;
  // Three lines to read and the way to the switch: a dialog, not a banner that times out.
  const std::optional<bool> answer =
      co_await dialogs.showMessage(text, MessageOptions{.confirmText = l10n.generalSettings(), .cancelText = l10n.close()});
  if (answer == true && openCloseSetting) openCloseSetting();
}

std::shared_ptr<QtTrayPlugin> makeTrayPlugin(Tray& tray, state::Container& container, std::function<void()> openCloseSetting) {
  WindowVisibilityController& visibility = Window::instance().visibility();
  // The first close that minimises for want of a tray says why, once, and leads to the switch.
  visibility.onMinimizedWithoutTray = [open = std::move(openCloseSetting)] {
    startTask(showTrayUnavailableNotice(dialogs(), open));
  };
  auto plugin = std::make_shared<QtTrayPlugin>(
      [&tray](const QString& method, const Json& arguments) { tray.handleMethodCall(method, arguments); },
      [&container, &visibility](bool missing) {
        container.notifier(trayHostMissingProvider).setState(missing);
        visibility.setTrayHostMissing(missing);
      });
  // The tray client calls this plug-in from now on (without it every show failed "no_tray").
  tray.setPlatform(std::make_shared<LayerTrayPlatform>(plugin));
  return plugin;
}

const state::NotifierProvider<TrayHostMissing> trayHostMissingProvider("trayHostMissingProvider",
                                                                       state::Lifespan::keepAlive);

}  // namespace veldra::manager
