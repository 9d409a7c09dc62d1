/*
 * Builds the popup menu of one captured exchange and carries out its copy and export entries.
 * Apart from the plain link, each of these loads the exchange, asks a warning, then fetches bodies
 * and formats the text in a job run under safeRun. That order means a dropped exchange raises no
 * question and a declined warning fetches no body. An accepted warning is remembered in
 * mitmExportWarnedProvider, which the entries share through the container. The rule entries are
 * passed on to addReject and addMapLocal.
 */
#include "views/mitm/mitm_exchange_menu.h"
#include "views/mitm/mitm_exchange_menu_steps.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

#include "base/app_path.h"
#include "base/async.h"
#include "base/file_utils.h"
#include "components/record/record_copy.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "mitm/body_decoding.h"
#include "mitm/exchange_exports.h"
#include "mitm/module_lines.h"
#include "state/collections/resources.h"
#include "state/guarded_run.h"
#include "state/providers/mitm_readers.h"
#include "views/mitm/mitm_module_editor.h"

namespace veldra {

namespace {

using namespace mitm_menu;

using RawFormatter = QString (*)(const MitmRawExport&);

// Serves both raw copies: formatter chooses the text and response chooses which side's body is
// fetched, so the two arguments must name the same side.
QCoro::Task<void> copyRaw(state::Container* state, MitmExchangeLoader load, QString label, RawFormatter formatter,
                          bool response) {
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  if (!co_await mitmExportWarned(*state, label)) co_return;
  // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so job is a
  // named local that stays alive across the await below.
  std::function<QCoro::Task<QString>()> job = [state, exchange = *exchange, formatter, response]() -> QCoro::Task<QString> {
    const std::optional<MitmBody> body = co_await sideBody(state, exchange, response);
    MitmRawExport record{exchange, body, {}};
    // The worker gets its own copies of the record and the function pointer, so it shares nothing
    // with this coroutine. A side without a body is still formatted, with body set to none.
    QString text = co_await runInWorker([record, formatter] { return formatter(record); });
    co_return text;
  };
  const std::optional<QString> text = co_await global().safeRun(job, label);
  // When safeRun gives no value, the clipboard keeps what it had and no success banner appears.
  if (text) copyText(*text);
}

QString curlOf(const std::pair<MitmExchange, std::optional<MitmBody>>& record) { return mitmCurl(record.first, record.second); }

QCoro::Task<void> copyCurl(state::Container* state, MitmExchangeLoader load) {
  const QString label = AppLocalizations().copyAsCurl();
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  if (!co_await mitmExportWarned(*state, label)) co_return;
  std::function<QCoro::Task<QString>()> job = [state, exchange = *exchange]() -> QCoro::Task<QString> {
    // A curl command repeats only the request, so the response body is not fetched.
    const std::optional<MitmBody> body = co_await sideBody(state, exchange, false);
    const auto record = std::make_pair(exchange, body);
    QString text = co_await runInWorker([record] { return curlOf(record); });
    co_return text;
  };
  const std::optional<QString> text = co_await global().safeRun(job, label);
  if (text) copyText(*text);
}

QCoro::Task<void> copyResponseBody(state::Container* state, MitmExchangeLoader load) {
  const QString label = AppLocalizations().copyResponseBody();
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  if (!co_await mitmExportWarned(*state, label)) co_return;
  std::function<QCoro::Task<std::optional<QString>>()> job = [state, exchange = *exchange]() -> QCoro::Task<std::optional<QString>> {
    const std::optional<MitmBody> body = co_await sideBody(state, exchange, true);
    // With no body there is nothing to decode, so the job ends before starting a worker.
    if (!body) co_return std::nullopt;
    const MitmBody copy = *body;
    std::optional<QString> text = co_await runInWorker([copy] { return mitmBodyCopyText(copy); });
    co_return text;
  };
  const std::optional<std::optional<QString>> text = co_await global().safeRun(job, label);
  // The outer optional is empty when the job gave no result, the inner one when the body has no
  // text to copy. Either way the clipboard is left alone.
  if (text && *text) copyText(**text);
}

// `secrets`: cookies and authorisation headers stay in the file, after their own warning.
QCoro::Task<void> exportHar(state::Container* state, MitmExchangeLoader load, bool secrets) {
  const QString label = secrets ? mitmExportHarWithSecretsLabel() : AppLocalizations().exportHar();
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  // Just one of the two warnings is asked, since the conditional evaluates only the chosen call.
  if (!co_await (secrets ? mitmSecretsWarned(*state, label) : mitmExportWarned(*state, label))) co_return;
  std::function<QCoro::Task<bool>()> job = [state, exchange = *exchange, secrets]() -> QCoro::Task<bool> {
    // Both bodies at the same time.
    auto request = sideBody(state, exchange, false);
    // A QCoro task starts running when it is called, so both must be created before the first
    // co_await; awaiting each call in place would fetch them one after the other.
    auto response = sideBody(state, exchange, true);
    const std::optional<MitmBody> requestBody = co_await request;
    const std::optional<MitmBody> responseBody = co_await response;
    // The package information may not be set yet; the export then carries an empty version instead
    // of waiting for it.
    const QString version = global().packageInfo.isSet() ? global().packageInfo.get().version : QString();
    MitmHarExport record{exchange, requestBody, responseBody, version, MitmExportOptions{.includeSecrets = secrets}};
    const QByteArray bytes = co_await runInWorker([record] { return mitmHar(record).toUtf8(); });
    // The host made safe as a file name on every platform ("::1" included).
    const std::optional<QUrl> saved = co_await manager::Picker::instance().saveFile(mitmHarFileName(exchange.url, exchange.id), bytes);
    // No saved location counts as false, which keeps the success banner from showing although the
    // job itself did not fail.
    co_return saved.has_value();
  };
  const std::optional<bool> saved = co_await global().safeRun(job, label);
  if (saved && *saved) manager::dialogs().showBanner(AppLocalizations().exportSuccess(), orvia::BannerLevel::success);
}

// One entry for a new module, passed on as none, then one for each stored module: two modules give
// three entries. Each callback keeps its own copy of the module, because it runs after the
// caller's list may be gone.
std::vector<orvia::PopupMenuItemPtr> targets(const std::vector<MitmModule>& modules,
                                             std::function<void(std::optional<MitmModule>)> add) {
  std::vector<orvia::PopupMenuItemPtr> out;
  out.push_back(orvia::PopupMenuItem::make({.label = AppLocalizations().mitmNewModule(), .onSelected = [add] { add(std::nullopt); }}));
  for (const MitmModule& m : modules) {
    out.push_back(orvia::PopupMenuItem::make({.label = m.name, .onSelected = [add, m] { add(m); }}));
  }
  return out;
}

}  // namespace

QCoro::Task<bool> mitmExportWarned(state::Container& state, QString label) {
  // One flag for every copy and export of captured data in this run.
  if (state.read(state::mitmExportWarnedProvider)) {
    // Nothing is asked here, but the acceptance is still passed on before the caller goes ahead.
    acceptPrivateDataWarning();
    co_return true;
  }
  state::Container* c = &state;
  const bool confirmed = co_await confirmCapturedData(label);
  // Declining leaves the flag unset, so the next copy or export asks again.
  if (confirmed) c->notifier(state::mitmExportWarnedProvider).accept();
  co_return confirmed;
}

MitmMenuHooks& mitmMenuHooks() {
  // Built on the first call and shared by the whole process. The reference returned is mutable, so
  // assigning to showMessage redirects later questions.
  static MitmMenuHooks hooks{[](QString message, manager::MessageOptions options) {
    return manager::dialogs().showMessage(std::move(message), std::move(options));
  }};
  return hooks;
}

QString mitmExportHarWithSecretsLabel() {
  return AppLocalizations().exportHarWithSecrets();
}

QCoro::Task<bool> mitmSecretsWarned(state::Container& state, QString label) {
  // Asked every time: the file holds what lets anyone act as the user on that site.
  state::Container* c = &state;
  manager::MessageOptions options;
  const AppLocalizations l10n;
  options.title = l10n.httpExportSecretsTitle();
  options.confirmText = std::move(label);
  options.destructive = true;
  const std::optional<bool> answer = co_await mitmMenuHooks().showMessage(
      l10n.httpExportSecrets(),
      std::move(options));
  // The answer is optional: none and false both differ from true, so only an explicit confirmation
  // goes on.
  if (answer != true) co_return false;
  // It says more than the private-data warning, so that one is not asked again in this run.
  c->notifier(state::mitmExportWarnedProvider).accept();
  acceptPrivateDataWarning();
  co_return true;
}

// The entries are fixed by the values passed in, so a menu must be built again when the exchange
// changes. A pending exchange with status 0 gets six: link, curl, request, both HAR exports and
// reject. A finished one with status 204 and no response bytes gets eight, lacking only the
// response body.
std::vector<orvia::PopupMenuItemPtr> mitmExchangeMenuItems(QWidget* context, state::Container& state,
                                                           MitmExchangeLoader load, std::vector<MitmModule> modules,
                                                           bool pending, qint64 responseSize, qint64 status,
                                                           QString url) {
  const AppLocalizations l10n;
  state::Container* c = &state;
  // The rule entries wait for the exchange to load, and the widget may be destroyed meanwhile;
  // QPointer then reads as null.
  QPointer<QWidget> ctx(context);
  std::vector<orvia::PopupMenuItemPtr> items;
  const auto item = [&](const QString& label, std::function<void()> run) {
    items.push_back(orvia::PopupMenuItem::make({.label = label, .onSelected = std::move(run)}));
  };
  item(l10n.copyLink(), [url] { copyText(url); });
  // Dropping the returned task does not cancel it: a QCoro coroutine runs on to its end. The
  // loader is captured by value because the menu outlives this call.
  item(l10n.copyAsCurl(), [c, load] { (void)copyCurl(c, load); });
  item(l10n.copyRequest(), [c, load, label = l10n.copyRequest()] { (void)copyRaw(c, load, label, &mitmRawRequest, false); });
  if (status != 0) {
    item(l10n.copyResponse(), [c, load, label = l10n.copyResponse()] { (void)copyRaw(c, load, label, &mitmRawResponse, true); });
  }
  // Matches sideBody, which gives none for an empty or pending side, so the entry is not offered
  // when it could copy nothing.
  if (!pending && responseSize > 0) item(l10n.copyResponseBody(), [c, load] { (void)copyResponseBody(c, load); });
  item(l10n.exportHar(), [c, load] { (void)exportHar(c, load, false); });
  item(mitmExportHarWithSecretsLabel(), [c, load] { (void)exportHar(c, load, true); });
  items.push_back(orvia::PopupMenuItem::make(
      {.label = l10n.mitmAddRejectRule(), .section = orvia::PopupMenuSection{},
       .children = targets(modules, [ctx, c, load](std::optional<MitmModule> m) { (void)addReject(ctx, c, load, m); })}));
  // A Map Local line is made from the response's status, content type and body, so it needs a
  // finished exchange with a status.
  if (!pending && status != 0) {
    items.push_back(orvia::PopupMenuItem::make(
        {.label = l10n.mitmAddMapLocalRule(),
         .children = targets(modules, [ctx, c, load](std::optional<MitmModule> m) { (void)addMapLocal(ctx, c, load, m); })}));
  }
  return items;
}

}  // namespace veldra
