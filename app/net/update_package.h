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

class QUrl;

namespace veldra {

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
