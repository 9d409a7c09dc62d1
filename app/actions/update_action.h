#pragma once
// The application's self-update: the release feed, the offer dialog, the installer download
// with progress into the private update folder, and the hand-off to the installer, which is
// held open against writes from its signature check until it has been started.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "actions/action_env.h"
#include "base/completion.h"
#include "lifetime/lifetime.h"
#include "net/request.h"
#include "net/update_package.h"
#include "state/container/provider.h"

namespace veldra::actions {

struct AppUpdateRelease {
  QString version;  // "v" and the feed's version
  std::optional<QString> releaseNotes;
  QString downloadUrl;  // always https
  bool operator==(const AppUpdateRelease&) const = default;
};

struct UpdateDownloadState : Notifier<UpdateDownload> {
  UpdateDownload build() override { return std::nullopt; }
};
extern const NotifierProvider<UpdateDownloadState> updateDownloadStateProvider;

// The feed could not be read; `network` for time-outs and missing answers.
class UpdateFeedException : public AppException {
 public:
  UpdateFeedException(QString message, bool network) : AppException(std::move(message)), network_(network) {}
  bool network() const { return network_; }

 private:
  bool network_;
};

struct UpdateOfferDialog {
  QString title;
  QString version;
  std::optional<QString> notes;
  QString confirmLabel;
  QString cancelLabel;
};
// How the user left the offer: confirmed, the cancel button, or closed without an answer.
enum class UpdateOfferAnswer { confirmed, cancelled, closed };

// What the update reaches outside the state container; the entry fills in the panel feed and
// the dialogs (they live above this layer). The defaults are the process's own services.
struct UpdateHooks {
  // The newest release above the installed version; none when there is none or no panel.
  // Fails with UpdateFeedException.
  std::function<QCoro::Task<std::optional<AppUpdateRelease>>(QString installedVersion)> fetchRelease;
  std::function<QCoro::Task<UpdateOfferAnswer>(UpdateOfferDialog)> showOffer;
  // A message dialog with one confirm button; true when confirmed.
  std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)> showMessage;
  std::function<void(QString title, QString text)> showAlert;
  std::function<void(QString text)> showInfo;
  std::function<void()> showUpdatePopover;
  std::function<void(QString url)> openUrl;
  std::function<QCoro::Task<QString>(CancelToken, QString directory, QString fileName,
                                     std::function<void(qint64, qint64)> onProgress, QString url)>
      download;
  std::function<std::optional<QString>()> assetSuffix;
  // Starts the held installer elevated with the given arguments; true when accepted.
  std::function<bool(const platform::HeldInstaller&, QString arguments)> runElevated;
  std::function<qint64()> processId;
  std::function<QString()> installedVersion;

  static UpdateHooks processDefaults();
};
extern const Provider<UpdateHooks*> updateHooksProvider;

class AppUpdateAction : public Notifier<bool> {
 public:
  bool build() override;

  QCoro::Task<std::optional<AppUpdateRelease>> checkForUpdate();
  QCoro::Task<bool> autoCheckUpdate();
  QCoro::Task<bool> checkUpdateResultHandle(std::optional<AppUpdateRelease> release, bool isUser = false);
  void cancelUpdateDownload();
  QCoro::Task<void> installUpdate();

  bool installing() const { return installing_; }
  const QStringList& skippedThisSession() const { return skippedThisSession_; }

 private:
  Container& container() { return ref().container(); }
  UpdateHooks& hooks() { return *container().read(updateHooksProvider); }
  ActionEnv& env() { return *container().read(actionEnvProvider); }
  QCoro::Task<std::optional<AppUpdateRelease>> runCheck();
  QCoro::Task<void> downloadUpdate(QString version, QString fileName, QString url);
  QCoro::Task<void> showUpdateFailure(QString message, QString url);
  QCoro::Task<bool> openUpdateInstaller(UpdateReady ready);
  void onProgress(const QString& version, qint64 received, qint64 total);

  std::optional<Completion<std::optional<AppUpdateRelease>>> pendingCheck_;
  std::optional<CancelToken> cancelToken_;
  bool installing_ = false;
  bool dialogOpen_ = false;
  QStringList skippedThisSession_;
  qint64 lastPublished_ = 0;
  Lifetime lifetime_;
};

extern const NotifierProvider<AppUpdateAction> appUpdateActionProvider;

// The installer's file name for the build's asset suffix; none for a build that cannot
// install updates (portable, or no installer for this platform).
std::optional<QString> updateInstallerFileName(const std::optional<QString>& assetSuffix);

}  // namespace veldra::actions
