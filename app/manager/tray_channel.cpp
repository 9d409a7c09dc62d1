/*
 * Keeps the native tray in step with a described look and routes the native side's calls back to
 * the application. Show, hide and open-menu requests pass through one chain, so each step sees the
 * state left by the step before it. Encoding numbers the menu entries, and the table of those
 * numbers later leads a selected id back to its action. Incoming calls do not wait in the chain:
 * they are handled at once against the current table.
 */
#include "manager/tray_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "base/enum_table.h"
#include "base/platform_channel.h"

namespace veldra::manager {

namespace {

Json trayEntryMap(qint64 id, const TrayMenuItem& item) {
  // An absent and an empty detail are encoded alike, by leaving the key out.
  const auto withDetail = [](Json& map, const std::optional<QString>& detail) {
    if (detail && !detail->isEmpty()) map["detail"] = toStd(*detail);
  };
  return std::visit(
      [&](const auto& entry) -> Json {
        using T = std::decay_t<decltype(entry)>;
        Json map = Json::object();
        map["id"] = id;
        if constexpr (std::is_same_v<T, TrayMenuSeparator>) {
          map["type"] = "separator";
        } else if constexpr (std::is_same_v<T, TrayMenuCheckbox>) {
          map["type"] = "checkbox";
          map["label"] = toStd(entry.label);
          withDetail(map, entry.detail);
          map["enabled"] = entry.enabled;
          map["checked"] = entry.checked;
        } else {
          map["type"] = "action";
          map["label"] = toStd(entry.label);
          withDetail(map, entry.detail);
          map["enabled"] = entry.enabled;
        }
        return map;
      },
      item);
}

}  // namespace

EncodedTray TrayCodec::encode(const TrayLook& decl) {
  EncodedTray out;
  out.toolTip = decl.toolTip;
  // Separators use up a number too: an action, a separator and a checkbox get 1024, 1025 and 1026.
  // The menu and the table must share this numbering for selections to find their entry.
  qint64 id = kFirstTrayEntryId;
  for (const auto& item : decl.menu) {
    out.menu.push_back(trayEntryMap(id, item));
    out.items.emplace(id, item);
    ++id;
  }
  // Actions are not part of this text, so two looks that differ just in their callbacks compare as
  // equal, and showStep() then swaps the table alone.
  Json whole = Json::object();
  whole["icon"] = Json{{"asset", toStd(decl.icon.asset)},
                       {"isTemplate", decl.icon.isTemplate},
                       {"size", decl.icon.size},
                       {"position", std::string(wireName(decl.icon.position))}};
  whole["toolTip"] = toStd(decl.toolTip);
  whole["menu"] = out.menu;
  out.json = whole.dump();
  return out;
}

Tray& Tray::instance() {
  static Tray tray;
  return tray;
}

Tray::Tray() {
  // The application path is available once a QCoreApplication exists. Without one, both names stay
  // empty until setExecutable() is called.
  if (QCoreApplication::instance()) {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    folder_ = exe.absolutePath();
    baseName_ = exe.completeBaseName();
  }
}

void Tray::setExecutable(QString folder, QString baseName) {
  folder_ = std::move(folder);
  baseName_ = std::move(baseName);
}

// With the folder "/opt/app", the asset "tray.png" gives "/opt/app/data/assets/tray.png".
QString Tray::iconPath(const QString& asset) const {
  return QDir(folder_).filePath(QStringLiteral("data/assets/") + asset);
}

QCoro::Task<void> Tray::enqueue(std::function<QCoro::Task<void>()> operation) {
  // Taking the old tail and leaving a new one happens before the first suspension, so no other
  // request can slip in between. With A running, B waits for A and C waits for B.
  const std::optional<Completion<>> previous = tail_;
  Completion<> done;  // the operation's end, its failure kept for the caller only
  tail_ = done;
  if (previous) co_await previous->wait();
  // A failure is held back until the completion is signalled. Otherwise a failed operation would
  // leave the ones behind it waiting forever; so they go on, and just this caller gets the
  // exception.
  std::exception_ptr failure;
  try {
    co_await operation();
  } catch (...) {
    failure = std::current_exception();
  }
  done.complete();
  // The tail is cleared only if it is still this operation's own; a later request has otherwise
  // put its completion there, and clearing that would break the chain.
  if (tail_ && tail_->sameAs(done)) tail_.reset();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<Json> Tray::call(QString method, Json arguments) {
  if (!platform_) throw PlatformChannelException(QStringLiteral("no_tray"), method + QStringLiteral(" has no tray"));
  // The local copy keeps the platform alive during the wait, even if setPlatform() replaces it
  // meanwhile.
  auto platform = platform_;
  co_return co_await platform->invoke(std::move(method), std::move(arguments));
}

QCoro::Task<void> Tray::show(TrayLook decl) {
  // The lambda is a plain function that passes the look on to the step as a parameter, so the
  // step's coroutine owns it while suspended.
  co_await enqueue([this, decl = std::move(decl)]() mutable { return showStep(std::move(decl)); });
}
QCoro::Task<void> Tray::hide() {
  co_await enqueue([this] { return hideStep(); });
}
QCoro::Task<void> Tray::openMenu() {
  co_await enqueue([this] { return openMenuStep(); });
}

QCoro::Task<void> Tray::showStep(TrayLook decl) {
  EncodedTray encoded = TrayCodec::encode(decl);
  if (shown_ && shownJson_ == encoded.json) {
    items_ = std::move(encoded.items);  // same menu: only the new actions
    co_return;
  }
  Json icon = Json::object();
  icon["isTemplate"] = decl.icon.isTemplate;
  icon["size"] = decl.icon.size;
  icon["position"] = std::string(wireName(decl.icon.position));
  icon["path"] = toStd(iconPath(decl.icon.asset));
  Json arguments = Json::object();
  arguments["id"] = toStd(baseName_);
  arguments["icon"] = std::move(icon);
  arguments["toolTip"] = toStd(encoded.toolTip);
  arguments["title"] = toStd(title_);
  arguments["menu"] = encoded.menu;
  // The table is replaced after a reply of true, so a selection arriving during the wait still
  // resolves against the previous menu. Any other reply leaves the table and shown_ as they were.
  const Json reply = co_await call(QStringLiteral("show"), std::move(arguments));
  if (reply.is_boolean() && reply.get<bool>()) {
    items_ = std::move(encoded.items);
    shownJson_ = std::move(encoded.json);
    shown_ = true;
  } else {
    shownJson_.reset();  // the next show always reaches the native side
  }
}

// The local state is cleared before the native call, so even if that call fails, the tray counts
// as hidden and the next show sends the full description.
QCoro::Task<void> Tray::hideStep() {
  items_.clear();
  shownJson_.reset();
  title_.clear();
  if (!shown_) co_return;
  shown_ = false;
  co_await call(QStringLiteral("hide"), nullptr);
}

QCoro::Task<void> Tray::openMenuStep() {
  if (!shown_) co_return;
  co_await call(QStringLiteral("openMenu"), nullptr);
}

Subscription Tray::listen(std::function<void(TrayEvent)> listener) {
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return Subscription([this, id, watch = lifetime_.watch()] {
    if (!watch) return;
    std::erase_if(listeners_, [id](const auto& e) { return e.first == id; });
  });
}

void Tray::emitEvent(TrayEvent event) {
  const auto snapshot = listeners_;
  for (const auto& [id, listener] : snapshot) listener(event);
}

void Tray::handleMethodCall(const QString& method, const Json& arguments) {
  if (method == QLatin1String("onIconActivated")) {
    emitEvent(TrayEvent::iconActivated);
  } else if (method == QLatin1String("onMenuRequested")) {
    emitEvent(TrayEvent::menuRequested);
  } else if (method == QLatin1String("onMenuItemSelected")) {
    if (!arguments.is_object()) return;
    const auto id = arguments.find("id");
    // A missing or non-integer id, or one not in the table, such as a late selection after a hide,
    // is dropped without an event.
    if (id == arguments.end() || !id->is_number_integer()) return;
    const auto it = items_.find(id->get<qint64>());
    if (it == items_.end()) return;
    const TrayMenuItem item = it->second;  // the action may replace the table
    if (const auto* action = std::get_if<TrayMenuAction>(&item)) {
      if (action->action) action->action();
    } else if (const auto* box = std::get_if<TrayMenuCheckbox>(&item)) {
      if (box->action) box->action();
    }
    // Listeners hear of the selection after the entry's action has run, and also when the entry
    // has no action.
    emitEvent(TrayEvent::menuItemSelected);
  }
}

}  // namespace veldra::manager
