#include "actions/update_action.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "actions/system_action.h"
#include "base/app_path.h"
#include "base/common_print.h"
#include "state/global_state.h"
#include "state/providers/progress.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"
#include "system/helper_authorization.h"

namespace veldra::actions {

namespace {

constexpr qint64 kUnknownLengthStep = 1048576;

}  // namespace

std::optional<QString> updateInstallerFileName(const std::optional<QString>& assetSuffix) {
  if (!assetSuffix || assetSuffix->isEmpty()) return std::nullopt;
  const QString extension = QFileInfo(*assetSuffix).suffix();
  if (extension.isEmpty()) return std::nullopt;
  return QStringLiteral("VELDRA-update.") + extension;
}

UpdateHooks UpdateHooks::processDefaults() {
  UpdateHooks h;
  h.download = [](CancelToken token, QString directory, QString fileName, std::function<void(qint64, qint64)> progress,
                  QString url) {
    return request().downloadPanelRelease(std::move(token), std::move(directory), std::move(fileName),
                                          std::move(progress), std::move(url));
  };
  h.assetSuffix = [] { return selfUpdateSuffix(); };
  h.runElevated = [](const platform::HeldInstaller& held, QString arguments) {
    return platformElevationRunner()->runas(QString::fromStdString(held.path()),
                                            arguments.split(u' ', Qt::SkipEmptyParts), true, std::nullopt);
  };
  h.processId = [] { return QCoreApplication::applicationPid(); };
  h.installedVersion = [] {
    auto& global = state::GlobalState::instance();
    return global.packageInfo.isSet() ? global.packageInfo.get().version : QString();
  };
  return h;
}

const Provider<UpdateHooks*> updateHooksProvider("updateHooksProvider", Lifespan::keepAlive, [](Ref&) {
  static UpdateHooks hooks = UpdateHooks::processDefaults();
  return &hooks;
});

bool AppUpdateAction::build() {
  ref().onDispose([this] {
    if (cancelToken_) cancelToken_->cancel();
  });
  return false;
}

// ---- checking

QCoro::Task<std::optional<AppUpdateRelease>> AppUpdateAction::checkForUpdate() {
  if (!pendingCheck_ || pendingCheck_->isDone()) pendingCheck_ = Completion<std::optional<AppUpdateRelease>>::from(runCheck());
  Completion<std::optional<AppUpdateRelease>> pending = *pendingCheck_;
  co_await pending.wait();
  std::optional<AppUpdateRelease> result = pending.get();
  co_return result;
}

QCoro::Task<std::optional<AppUpdateRelease>> AppUpdateAction::runCheck() {
  LifeWatch alive = lifetime_.watch();
  UpdateHooks& h = hooks();
  if (!h.fetchRelease) co_return std::nullopt;
  const QString installed = h.installedVersion ? h.installedVersion() : QString();
  std::optional<AppUpdateRelease> release;
  try {
    release = co_await h.fetchRelease(installed);
  } catch (const UpdateFeedException& e) {
    const auto l10n = currentAppLocalizations();
    throw MessageException(e.network() ? l10n.zavedoNetworkError() : l10n.zavedoUpdateUnavailable());
  }
  if (!alive || !release) co_return std::nullopt;
  // Only https addresses are ever downloaded or opened.
  secureUri(release->downloadUrl);
  if (!release->version.startsWith(u'v')) release->version.prepend(u'v');
  co_return release;
}

QCoro::Task<bool> AppUpdateAction::autoCheckUpdate() {
  LifeWatch alive = lifetime_.watch();
  std::optional<AppUpdateRelease> release;
  try {
    release = co_await checkForUpdate();
  } catch (...) {
    logWarning(QStringLiteral("checkForUpdate failed: ") + compactError(std::current_exception()));
    co_return false;
  }
  if (!alive || !mounted()) co_return false;
  if (container().read(loadingProvider(LoadingTag::checkUpdate))) co_return false;
  co_return co_await checkUpdateResultHandle(release);
}

QCoro::Task<bool> AppUpdateAction::checkUpdateResultHandle(std::optional<AppUpdateRelease> release, bool isUser) {
  LifeWatch alive = lifetime_.watch();
  const auto l10n = currentAppLocalizations();
  UpdateHooks& h = hooks();
  if (!release) {
    if (isUser && h.showAlert) h.showAlert(l10n.checkUpdate(), l10n.checkUpdateError());
    co_return false;
  }
  if (container().read(updateDownloadStateProvider)) co_return false;
  const QString key = release->version.trimmed();
  if (!isUser) {
    if (dialogOpen_ || skippedThisSession_.contains(key) ||
        container().read(appSettingProvider).skippedUpdateVersions.contains(key)) {
      co_return false;
    }
    dialogOpen_ = true;
  }
  const std::optional<QString> fileName = updateInstallerFileName(h.assetSuffix ? h.assetSuffix() : std::nullopt);
  UpdateOfferAnswer answer = UpdateOfferAnswer::closed;
  try {
    UpdateOfferDialog dialog{l10n.discoverNewVersion(), release->version, release->releaseNotes,
                             fileName ? l10n.update() : l10n.goDownload(),
                             isUser ? l10n.cancel() : l10n.skipUpdateVersion()};
    if (dialog.notes && dialog.notes->trimmed().isEmpty()) dialog.notes.reset();
    if (h.showOffer) answer = co_await h.showOffer(dialog);
  } catch (...) {
    if (alive) dialogOpen_ = false;
    throw;
  }
  if (!alive || !mounted()) co_return true;
  if (answer == UpdateOfferAnswer::confirmed) {
    if (fileName) {
      downloadUpdate(release->version, *fileName, release->downloadUrl);  // runs on by itself
    } else if (h.openUrl) {
      h.openUrl(release->downloadUrl);
    }
  } else if (!isUser) {
    if (answer == UpdateOfferAnswer::cancelled) {
      container().notifier(appSettingProvider).update([key](AppSettingProps s) {
        if (!s.skippedUpdateVersions.contains(key)) s.skippedUpdateVersions << key;
        return s;
      });
    } else if (!skippedThisSession_.contains(key)) {
      skippedThisSession_ << key;
    }
  }
  if (!isUser) dialogOpen_ = false;
  co_return true;
}

// ---- download

void AppUpdateAction::onProgress(const QString& version, qint64 received, qint64 total) {
  if (!mounted()) return;
  const qint64 step = total < 1 ? kUnknownLengthStep : total / 100;
  if (received - lastPublished_ < step && received != total) return;
  lastPublished_ = received;
  container().notifier(updateDownloadStateProvider).setState(UpdateDownloading{version, received, total});
}

QCoro::Task<void> AppUpdateAction::downloadUpdate(QString version, QString fileName, QString url) {
  if (container().read(updateDownloadStateProvider) || installing_) co_return;
  LifeWatch alive = lifetime_.watch();
  CancelToken token;
  cancelToken_ = token;
  lastPublished_ = 0;
  container().notifier(updateDownloadStateProvider).setState(UpdateDownloading{version, 0, 0});
  UpdateHooks& h = hooks();
  if (h.showInfo) h.showInfo(currentAppLocalizations().updateDownloadStarted());
  AppPath* paths = env().paths ? env().paths : &appPath();
  try {
    co_await clearUpdateDownloads(*paths);
    const QString folder = co_await paths->privateUpdateDirPath();
    QDir().mkpath(folder);
    std::function<void(qint64, qint64)> progress = [this, alive, version](qint64 received, qint64 total) {
      if (alive) onProgress(version, received, total);
    };
    const QString saved = co_await h.download(token, folder, fileName, progress, url);
    if (token.isCancelled()) throw AppException(QStringLiteral("update download cancelled"));
    if (!alive || !mounted()) co_return;
    container().notifier(updateDownloadStateProvider).setState(UpdateReady{version, saved, url});
    cancelToken_.reset();
    if (h.showUpdatePopover) h.showUpdatePopover();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    clearUpdateDownloads(*paths);  // runs on by itself
    if (!alive || !mounted()) co_return;
    cancelToken_.reset();
    container().notifier(updateDownloadStateProvider).setState(std::nullopt);
    if (token.isCancelled()) co_return;
    logWarning(QStringLiteral("Update download failed: ") + compactError(error));
    showUpdateFailure(state::GlobalState::instance().userMessage(error), url);  // runs on by itself
  }
}

QCoro::Task<void> AppUpdateAction::showUpdateFailure(QString message, QString url) {
  UpdateHooks& h = hooks();
  const auto l10n = currentAppLocalizations();
  if (!h.showMessage) co_return;
  const bool confirmed = co_await h.showMessage(l10n.updateFailed(), message, l10n.goDownload());
  if (confirmed && h.openUrl) h.openUrl(url);
}

void AppUpdateAction::cancelUpdateDownload() {
  if (cancelToken_) cancelToken_->cancel();
}

// ---- install

QCoro::Task<void> AppUpdateAction::installUpdate() {
  const UpdateDownload state = container().read(updateDownloadStateProvider);
  if (!state || !std::holds_alternative<UpdateReady>(*state) || installing_) co_return;
  const UpdateReady ready = std::get<UpdateReady>(*state);
  LifeWatch alive = lifetime_.watch();
  installing_ = true;
  bool opened = false;
  try {
    opened = co_await openUpdateInstaller(ready);
  } catch (...) {
    logWarning(QStringLiteral("Update install failed: ") + compactError(std::current_exception()));
  }
  if (!alive) co_return;
  if (!opened && mounted()) co_await showUpdateFailure(currentAppLocalizations().updateInstallFailed(), ready.url);
  if (alive) installing_ = false;
}

QCoro::Task<bool> AppUpdateAction::openUpdateInstaller(UpdateReady ready) {
  LifeWatch alive = lifetime_.watch();
  if (!QFileInfo::exists(ready.path)) {
    if (alive && mounted()) container().notifier(updateDownloadStateProvider).setState(std::nullopt);
    co_return false;
  }
  if (!alive || !mounted()) co_return false;
  // Held open (others cannot write it) from the signature check until it has been started.
  const std::shared_ptr<platform::HeldInstaller> held = co_await verifyAndHoldInstaller(ready.path);
  if (!held || !alive || !mounted()) co_return false;
  UpdateHooks& h = hooks();
  const qint64 pid = h.processId ? h.processId() : QCoreApplication::applicationPid();
  if (!h.runElevated || !h.runElevated(*held, windowsUpdateArguments(pid))) co_return false;
  container().notifier(systemActionProvider).handleExit();  // ends the process
  co_return true;
}

const NotifierProvider<UpdateDownloadState> updateDownloadStateProvider("updateDownloadStateProvider",
                                                                        Lifespan::keepAlive);
const NotifierProvider<AppUpdateAction> appUpdateActionProvider("appUpdateActionProvider", Lifespan::keepAlive);

}  // namespace veldra::actions
