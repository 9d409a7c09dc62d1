#pragma once
// Update packages: name and kind, the HTTPS-only download with redirects followed by hand,
// the checks a package passes before it is stored under its final name, the signature
// check before it is started, and the small helpers around them.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "base/app_path.h"
#include "base/exceptions.h"
#include "system/installer_signature.h"

class QIODevice;
class QUrl;

namespace veldra {

struct HttpResponse;

// A package that failed a check; the user sees `updateNotVerified`.
class ReleaseNotVerifiedException : public AppException {
 public:
  explicit ReleaseNotVerifiedException(QString fileName)
      : AppException(QStringLiteral("ReleaseNotVerifiedException: ") + fileName), fileName_(std::move(fileName)) {}
  const QString& fileName() const { return fileName_; }

 private:
  QString fileName_;
};

// The update download the screens watch: absent, downloading, or a verified package.
struct UpdateDownloading {
  QString version;
  qint64 received = 0;
  qint64 total = 0;  // 0 or less when unknown
  bool operator==(const UpdateDownloading&) const = default;
};
struct UpdateReady {
  QString version;
  QString path;
  QString url;
  bool operator==(const UpdateReady&) const = default;
};
using UpdateDownload = std::optional<std::variant<UpdateDownloading, UpdateReady>>;

// An argument that a call refuses before doing anything.
class PackageArgumentError : public AppException {
 public:
  using AppException::AppException;
};

// The package kind of a valid package file name ("exe", "apk", "pkg"), none otherwise.
std::optional<QString> panelPackageKind(const QString& fileName);
bool matchesPanelPackage(const QString& kind, const QByteArray& leadingBytes);

// The address a redirect of the update download leads to: `location` resolved against the
// current address, again an https one (see secureUri); FormatError "Invalid update download
// redirect" otherwise.
QUrl updateRedirectTarget(const QUrl& current, const QString& location);

// The checks the bytes of a package pass as they arrive, written to `out`: no partial
// content, the kind's leading bytes, never more than a stated identity length; at the end,
// the whole stated length. A failed check throws ReleaseNotVerifiedException.
class UpdatePackageReceiver {
 public:
  UpdatePackageReceiver(QString fileName, QString kind, QIODevice& out, std::function<void(qint64, qint64)> onProgress = {});
  void piece(const HttpResponse& head, const QByteArray& bytes);
  void finish(const HttpResponse& head);
  qint64 received() const { return received_; }
  qint64 expected() const { return expected_; }

 private:
  void readHead(const HttpResponse& head);

  QString fileName_;
  QString kind_;
  QIODevice& out_;
  std::function<void(qint64, qint64)> onProgress_;
  QByteArray leading_;
  qint64 received_ = 0;
  qint64 expected_ = -1;  // unknown
  bool headRead_ = false;
};

// An https address with a host, without user information or fragment; FormatError
// "HTTPS address required" otherwise.
QUrl secureUri(const QString& text);

// The signer the build expects.
platform::ExpectedSigner expectedUpdateSigner();

// Verifies the installer's signature. The default asks the operating system (on Linux the
// package is not verifiable, so it is refused); tests replace it.
using InstallerVerifier = std::function<bool(const platform::HeldInstaller&)>;
void setInstallerVerifier(InstallerVerifier verifier);
QCoro::Task<bool> verifyInstallerSignature(QString path);
// Verifies the installer and keeps it held open for the launch; null when it fails.
QCoro::Task<std::shared_ptr<platform::HeldInstaller>> verifyAndHoldInstaller(QString path);

// Removes the update folder; concurrent calls share one run.
QCoro::Task<void> clearUpdateDownloads(AppPath& paths = appPath());

QString releaseAssetName(const QString& version, const QString& suffix);
// The package suffix of this build; none when it cannot update itself.
std::optional<QString> selfUpdateAssetSuffix(const QString& platform, const QString& cpu, bool installed);
std::optional<QString> selfUpdateSuffix();
// Replaceable (tests); the default answers for the running build.
void setResolveSelfUpdateSuffix(std::function<std::optional<QString>()> resolve);
bool isInstalledWindowsBuild(const QString& executableDir);
QString windowsUpdateArguments(qint64 processId);

}  // namespace veldra
