#include "views/mitm/mitm_exchange_menu.h"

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
#include "state/global_state.h"
#include "state/providers/mitm_readers.h"
#include "views/mitm/mitm_module_editor.h"

namespace veldra {

namespace {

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

using RawFormatter = QString (*)(const MitmRawExport&);

QCoro::Task<void> copyRaw(state::Container* state, MitmExchangeLoader load, QString label, RawFormatter formatter,
                          bool response) {
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  if (!co_await mitmExportWarned(*state, label)) co_return;
  std::function<QCoro::Task<QString>()> job = [state, exchange = *exchange, formatter, response]() -> QCoro::Task<QString> {
    const std::optional<MitmBody> body = co_await sideBody(state, exchange, response);
    MitmRawExport record{exchange, body, {}};
    QString text = co_await runInWorker([record, formatter] { return formatter(record); });
    co_return text;
  };
  const std::optional<QString> text = co_await global().safeRun(job, label);
  if (text) copyText(*text);
}

QString curlOf(const std::pair<MitmExchange, std::optional<MitmBody>>& record) { return mitmCurl(record.first, record.second); }

QCoro::Task<void> copyCurl(state::Container* state, MitmExchangeLoader load) {
  const QString label = AppLocalizations().copyAsCurl();
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  if (!co_await mitmExportWarned(*state, label)) co_return;
  std::function<QCoro::Task<QString>()> job = [state, exchange = *exchange]() -> QCoro::Task<QString> {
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
    if (!body) co_return std::nullopt;
    const MitmBody copy = *body;
    std::optional<QString> text = co_await runInWorker([copy] { return mitmBodyCopyText(copy); });
    co_return text;
  };
  const std::optional<std::optional<QString>> text = co_await global().safeRun(job, label);
  if (text && *text) copyText(**text);
}

QCoro::Task<void> exportHar(state::Container* state, MitmExchangeLoader load) {
  const QString label = AppLocalizations().exportHar();
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  if (!co_await mitmExportWarned(*state, label)) co_return;
  std::function<QCoro::Task<bool>()> job = [state, exchange = *exchange]() -> QCoro::Task<bool> {
    // Both bodies at the same time.
    auto request = sideBody(state, exchange, false);
    auto response = sideBody(state, exchange, true);
    const std::optional<MitmBody> requestBody = co_await request;
    const std::optional<MitmBody> responseBody = co_await response;
    const QString version = global().packageInfo.isSet() ? global().packageInfo.get().version : QString();
    MitmHarExport record{exchange, requestBody, responseBody, version, {}};
    const QByteArray bytes = co_await runInWorker([record] { return mitmHar(record).toUtf8(); });
    // The host made safe as a file name on every platform ("::1" included).
    const std::optional<QUrl> saved = co_await manager::Picker::instance().saveFile(mitmHarFileName(exchange.url, exchange.id), bytes);
    co_return saved.has_value();
  };
  const std::optional<bool> saved = co_await global().safeRun(job, label);
  if (saved && *saved) manager::dialogs().showBanner(AppLocalizations().exportSuccess(), orvia::BannerLevel::success);
}

QCoro::Task<void> addRule(QPointer<QWidget> context, state::Container* state, std::optional<MitmModule> module,
                          QString section, QString line, std::map<QString, QByteArray> attachments) {
  if (module) {
    std::function<QCoro::Task<QString>()> read = [module]() -> QCoro::Task<QString> {
      const QString folder = co_await appPath().mitmModulesDirPath();
      const QByteArray bytes = co_await readAsBytesOrEmpty(folder + QLatin1Char('/') + module->fileName());
      co_return QString::fromUtf8(bytes);
    };
    const std::optional<QString> text = co_await global().safeRun(read);
    if (!text) co_return;
    if (!mitmAddLine(*text, section, line)) {
      QGuiApplication::clipboard()->setText(line);
      manager::dialogs().showBanner(AppLocalizations().mitmRuleCopiedForStash(), orvia::BannerLevel::info);
      co_return;
    }
  }
  if (!context || !context->isVisible()) co_return;
  MitmModuleEdit edit = [section, line](const QString& text) { return mitmAddLine(text, section, line).value_or(text); };
  openMitmModuleEditor(context, *state, module, std::move(edit), std::move(attachments));
}

QCoro::Task<void> addReject(QPointer<QWidget> context, state::Container* state, MitmExchangeLoader load,
                            std::optional<MitmModule> module) {
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  co_await addRule(context, state, module, QStringLiteral("URL Rewrite"),
                   mitmRejectLine(mitmCaptureLineAddress(*exchange)), {});
}

QCoro::Task<void> addMapLocal(QPointer<QWidget> context, state::Container* state, MitmExchangeLoader load,
                              std::optional<MitmModule> module) {
  const std::optional<MitmExchange> exchange = co_await withExchange(load);
  if (!exchange) co_return;
  std::function<QCoro::Task<std::optional<MitmBody>>()> job = [state, exchange = *exchange]() {
    return sideBody(state, exchange, true);
  };
  const std::optional<std::optional<MitmBody>> body = co_await global().safeRun(job, AppLocalizations().mitmAddMapLocalRule());
  if (!body) co_return;
  if (!context || !context->isVisible()) co_return;
  MitmMapLocal local = mitmMapLocalOf(*exchange, *body, module);
  co_await addRule(context, state, module, QStringLiteral("Map Local"), local.line, std::move(local.attachments));
}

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
    acceptPrivateDataWarning();
    co_return true;
  }
  state::Container* c = &state;
  const bool confirmed = co_await confirmCapturedData(label);
  if (confirmed) c->notifier(state::mitmExportWarnedProvider).accept();
  co_return confirmed;
}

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
    QSet<QString> taken;
    if (module) {
      for (const auto& [file, stored] : mitmAttachments(*module)) taken.insert(file);
    }
    name = mitmAttachmentName(address, taken);
    out.attachments.emplace(*name, *recorded);
  }
  out.line = mitmMapLocalLine(address, mitmHeaderValue(exchange.responseHeader, QStringLiteral("Content-Type")), name,
                              int(exchange.status));
  return out;
}

std::vector<orvia::PopupMenuItemPtr> mitmExchangeMenuItems(QWidget* context, state::Container& state,
                                                           MitmExchangeLoader load, std::vector<MitmModule> modules,
                                                           bool pending, qint64 responseSize, qint64 status,
                                                           QString url) {
  const AppLocalizations l10n;
  state::Container* c = &state;
  QPointer<QWidget> ctx(context);
  std::vector<orvia::PopupMenuItemPtr> items;
  const auto item = [&](const QString& label, std::function<void()> run) {
    items.push_back(orvia::PopupMenuItem::make({.label = label, .onSelected = std::move(run)}));
  };
  item(l10n.copyLink(), [url] { copyText(url); });
  item(l10n.copyAsCurl(), [c, load] { (void)copyCurl(c, load); });
  item(l10n.copyRequest(), [c, load, label = l10n.copyRequest()] { (void)copyRaw(c, load, label, &mitmRawRequest, false); });
  if (status != 0) {
    item(l10n.copyResponse(), [c, load, label = l10n.copyResponse()] { (void)copyRaw(c, load, label, &mitmRawResponse, true); });
  }
  if (!pending && responseSize > 0) item(l10n.copyResponseBody(), [c, load] { (void)copyResponseBody(c, load); });
  item(l10n.exportHar(), [c, load] { (void)exportHar(c, load); });
  items.push_back(orvia::PopupMenuItem::make(
      {.label = l10n.mitmAddRejectRule(), .section = orvia::PopupMenuSection{},
       .children = targets(modules, [ctx, c, load](std::optional<MitmModule> m) { (void)addReject(ctx, c, load, m); })}));
  if (!pending && status != 0) {
    items.push_back(orvia::PopupMenuItem::make(
        {.label = l10n.mitmAddMapLocalRule(),
         .children = targets(modules, [ctx, c, load](std::optional<MitmModule> m) { (void)addMapLocal(ctx, c, load, m); })}));
  }
  return items;
}

}  // namespace veldra
