#pragma once
// The application's client of the tray plug-in's channel "tray": the tray description, its
// encoding with numbered menu entries, one serial chain of show/hide/open-menu operations,
// and the native side's callbacks turned into events and entry actions.

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "base/json.h"
#include "lifetime/lifetime.h"
#include "enum/tray_icon_position.h"

namespace veldra::manager {

struct TrayIcon {
  QString asset;
  bool isTemplate = false;
  int size = 16;
  TrayIconPosition position = TrayIconPosition::leading;
};

struct TrayMenuAction {
  QString label;
  std::optional<QString> detail;
  bool enabled = true;
  std::function<void()> action;
};
struct TrayMenuCheckbox {
  QString label;
  bool checked = false;
  std::optional<QString> detail;
  bool enabled = true;
  std::function<void()> action;  // may be empty
};
struct TrayMenuSeparator {};
using TrayMenuItem = std::variant<TrayMenuAction, TrayMenuCheckbox, TrayMenuSeparator>;

struct TrayLook {
  TrayIcon icon;
  QString toolTip;
  std::vector<TrayMenuItem> menu;
};

struct EncodedTray {
  QString toolTip;
  Json menu = Json::array();
  std::map<qint64, TrayMenuItem> items;
  std::string json;  // only for recognising an unchanged tray
};

inline constexpr qint64 kFirstTrayEntryId = 1024;

struct TrayCodec {
  static EncodedTray encode(const TrayLook& decl);
};

enum class TrayEvent { iconActivated, menuRequested, menuItemSelected };

// The channel's native side: answers a method with its reply (null for none).
class TrayPlatform {
 public:
  virtual ~TrayPlatform() = default;
  virtual QCoro::Task<Json> invoke(QString method, Json arguments) = 0;
};

class Tray {
 public:
  static Tray& instance();
  Tray();

  void setPlatform(std::shared_ptr<TrayPlatform> platform) { platform_ = std::move(platform); }
  // The running executable's folder and base name (defaults: the application's).
  void setExecutable(QString folder, QString baseName);

  QCoro::Task<void> show(TrayLook decl);
  QCoro::Task<void> hide();
  QCoro::Task<void> openMenu();

  // Every event until the subscription ends.
  Subscription listen(std::function<void(TrayEvent)> listener);

  // A call from the native side.
  void handleMethodCall(const QString& method, const Json& arguments);

  bool isShown() const { return shown_; }
  // The full path the native side is given for an icon asset.
  QString iconPath(const QString& asset) const;

 private:
  QCoro::Task<void> enqueue(std::function<QCoro::Task<void>()> operation);
  QCoro::Task<void> showStep(TrayLook decl);
  QCoro::Task<void> hideStep();
  QCoro::Task<void> openMenuStep();
  QCoro::Task<Json> call(QString method, Json arguments);
  void emitEvent(TrayEvent event);

  std::shared_ptr<TrayPlatform> platform_;
  QString folder_;
  QString baseName_;
  std::map<qint64, TrayMenuItem> items_;
  std::optional<std::string> shownJson_;
  QString title_;
  bool shown_ = false;
  std::optional<Completion<>> tail_;
  std::vector<std::pair<int, std::function<void(TrayEvent)>>> listeners_;
  int nextListener_ = 0;
  Lifetime lifetime_;
};

inline Tray& tray() { return Tray::instance(); }

}  // namespace veldra::manager
