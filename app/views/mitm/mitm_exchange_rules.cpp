/*
 * Supplies the steps behind the exchange menu: loading an exchange, fetching a body, and turning a
 * capture into a reject or Map Local line for a module. Both rule entries load the exchange, build
 * their line and end in addRule, which tries the line on the chosen module's stored text before
 * opening the editor. The editor gets an edit function and the attachments; nothing here writes
 * the module file. Since each step may suspend, the context widget is tested again before it is
 * used.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QSet>
#include <QUrl>

#include "actions/action_env.h"
#include "base/app_path.h"
#include "base/file_utils.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "mitm/body_decoding.h"
#include "mitm/module_lines.h"
#include "state/collections/resources.h"
#include "state/guarded_run.h"
#include "state/providers/mitm_readers.h"
#include "views/mitm/mitm_exchange_menu_steps.h"
#include "views/mitm/mitm_module_editor.h"

namespace veldra {

namespace mitm_menu {


state::GlobalState& global() { return state::GlobalState::instance(); }

void copyText(const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  manager::dialogs().showBanner(AppLocalizations().copySuccess(), orvia::BannerLevel::success);
}

// The side's body when it has one and the exchange has finished; else none without a call.
QCoro::Task<std::optional<MitmBody>> sideBody(state::Container* state, MitmExchange exchange, bool response) {
  const qint64 size = response ? exchange.responseSize : exchange.requestSize;
  if (size == 0 || exchange.pending) co_return std::nullopt;
  std::optional<MitmBody> body = co_await state::fetchMitmBody(*state, exchange.id, response);
  co_return body;
}

// Loads the exchange; none (dropped, or the load failed and was reported) shows the banner
// "This request is no longer kept" and ends the action.
QCoro::Task<std::optional<MitmExchange>> withExchange(MitmExchangeLoader load) {
  std::function<QCoro::Task<std::optional<MitmExchange>>()> job = load;
  const std::optional<std::optional<MitmExchange>> loaded = co_await global().safeRun(job);
  if (!loaded || !*loaded) {
    manager::dialogs().showBanner(AppLocalizations().httpRequestCleared(), orvia::BannerLevel::info);
    co_return std::nullopt;
  }
  co_return **loaded;
}

namespace {

// For an existing module the line is first tried on the text from disk, and if it cannot be added
// it goes to the clipboard and no editor opens. A new module has no text to try, so it goes
// straight to the editor.
QCoro::Task<void> addRule(QPointer<QWidget> context, state::Container* state, std::optional<MitmModule> module,
                          QString section, QString line, std::map<QString, QByteArray> attachments) {
  if (module) {
    AppPath* paths = state->read(actions::actionEnvProvider)->paths;  // the container's folders
    std::function<QCoro::Task<QString>()> read = [module, paths]() -> QCoro::Task<QString> {
      const QString folder = co_await paths->mitmModulesDirPath();
      const QByteArray bytes = co_await readAsBytesOrEmpty(folder + QLatin1Char('/') + module->fileName());
      co_return QString::fromUtf8(bytes);
    };
    const std::optional<QString> text = co_await global().safeRun(read);
    if (!text) co_return;
    // Only whether a value comes back matters here; the changed text is thrown away, and the edit
    // below is made on the text the editor passes in.
    if (!mitmAddLine(*text, section, line)) {
      // Sets the clipboard directly, since copyText would also show its own success banner.
      QGuiApplication::clipboard()->setText(line);
      manager::dialogs().showBanner(AppLocalizations().mitmRuleCopiedForStash(), orvia::BannerLevel::info);
      co_return;
    }
  }
  // Checked after the awaits: the page may have been closed or hidden while the file was read, and
  // then no editor opens.
  if (!context || !context->isVisible()) co_return;
  // If the line cannot be added to the text given at that time, the text comes back unchanged.
  MitmModuleEdit edit = [section, line](const QString& text) { return mitmAddLine(text, section, line).value_or(text); };
  openMitmModuleEditor(context, *state, module, std::move(edit), std::move(attachments));
}

}  // namespace

QCoro::Task<void> addReject(QPointer<QWidget> context, state::Container* state, MitmExchangeLoader load,
                            std::optional<MitmModule> module) {
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  // A reject line needs only the address, so no body is fetched and this works for a pending
  // exchange too.
  co_await addRule(context, state, module, QStringLiteral("URL Rewrite"),
                   mitmRejectLine(mitmCaptureLineAddress(*exchange)), {});
}

QCoro::Task<void> addMapLocal(QPointer<QWidget> context, state::Container* state, MitmExchangeLoader load,
                              std::optional<MitmModule> module) {
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  // This lambda is not a coroutine itself: it hands its exchange by value to sideBody, whose frame
  // then owns the copy.
  std::function<QCoro::Task<std::optional<MitmBody>>()> job = [state, exchange = *exchange]() {
    return sideBody(state, exchange, true);
  };
  const std::optional<std::optional<MitmBody>> body = co_await global().safeRun(job, AppLocalizations().mitmAddMapLocalRule());
  // An empty outer optional means the read gave no result and ends the action. An empty inner one
  // means there is no body, and the line is still made, without an attachment.
  if (!body) co_return;
  if (!context || !context->isVisible()) co_return;
  MitmMapLocal local = mitmMapLocalOf(*exchange, *body, module);
  co_await addRule(context, state, module, QStringLiteral("Map Local"), local.line, std::move(local.attachments));
}

}  // namespace mitm_menu

// Reads the current value once. The views listen to mitmModulesProvider themselves and call this
// again when it changes.
std::vector<MitmModule> watchLocalMitmModules(state::Container& state) {
  std::vector<MitmModule> out;
  const auto value = state.read(state::mitmModulesProvider);
  if (const auto& list = value.valueOrNull()) {
    for (const MitmModule& m : *list) {
      if (!m.url) out.push_back(m);
    }
  }
  return out;
}

QString mitmCaptureLineAddress(const MitmExchange& exchange) {
  const QString address = exchange.originalUrl.isEmpty() ? exchange.url : exchange.originalUrl;
  QUrl url(address);
  if (!url.isValid() || url.userInfo().isEmpty()) return address;
  url.setUserInfo(QString());
  return url.toString(QUrl::FullyEncoded);
}

MitmMapLocal mitmMapLocalOf(const MitmExchange& exchange, const std::optional<MitmBody>& body,
                            const std::optional<MitmModule>& module) {
  std::optional<QByteArray> recorded;
  // A cut body would replay an incomplete response, and one with an encoding still set is not
  // plain content, so neither is attached.
  if (body && !body->truncated && body->encoding.isEmpty()) {
    try {
      recorded = mitmBodyBytes(*body);
    } catch (const MitmBodyDataException&) {
      // Data that is not Base64 is not reused.
    }
  }
  const QString address = mitmCaptureLineAddress(exchange);
  std::optional<QString> name;
  MitmMapLocal out;
  if (recorded) {
    // Names already used in the chosen module are collected so that the new attachment can be
    // given another; a new module has none.
    QSet<QString> taken;
    if (module) {
      for (const auto& [file, stored] : mitmAttachments(*module)) taken.insert(file);
    }
    name = mitmAttachmentName(address, taken);
    // The same name keys the attachment and goes into the line below, which is what ties the two
    // together.
    out.attachments.emplace(*name, *recorded);
  }
  out.line = mitmMapLocalLine(address, mitmHeaderValue(exchange.responseHeader, QStringLiteral("Content-Type")), name,
                              int(exchange.status));
  return out;
}

}  // namespace veldra
