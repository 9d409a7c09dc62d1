/*
 * Downloads an update package into a temporary folder, checks it while it arrives and moves it to
 * its final name, with helpers that pick the package and verify its signer.
 * Request::downloadPanelRelease takes the kind from the file name, follows redirects itself and
 * feeds the body of a 200 answer to an UpdatePackageReceiver. The receiver throws on a mismatch,
 * and finish has to follow the last piece because a body that is too short shows up there. An exe
 * then passes verifyInstallerSignature before the rename. The verifier and the suffix resolver sit
 * in function-local statics, so a setter affects later calls.
 */
#include "net/update_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>

#include "base/app_path.h"
#include "base/async.h"
#include "base/file_utils.h"
#include "base/local_config_encryption.h"
#include "base/common_print.h"
#include "net/request.h"
#include "base/completion.h"

#ifndef VELDRA_UPDATE_SIGNER_SUBJECT
#define VELDRA_UPDATE_SIGNER_SUBJECT "VELDRA"
#endif
#ifndef VELDRA_UPDATE_SIGNER_SHA256
#define VELDRA_UPDATE_SIGNER_SHA256 ""
#endif

namespace veldra {

namespace {

// The first character is a letter or digit and the rest excludes slashes, so a matching name stays
// inside the folder it is joined to. Case counts in the extension: "app-1.2.exe" gives "exe",
// "app.EXE" gives no match.
const QRegularExpression& packageNamePattern() {
  static const QRegularExpression re(QStringLiteral("^[a-zA-Z0-9][a-zA-Z0-9._-]*\\.(exe|apk|pkg)$"));
  return re;
}

InstallerVerifier& verifierSlot() {
  static InstallerVerifier verifier;
  return verifier;
}

// While this function is empty, selfUpdateSuffix works out the answer from the running build.
std::function<std::optional<QString>()>& suffixResolver() {
  static std::function<std::optional<QString>()> resolve;
  return resolve;
}

bool isAnswerStatus(int status) {
  return status == 200 || status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::optional<QString> panelPackageKind(const QString& fileName) {
  const auto m = packageNamePattern().match(fileName);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1);
}

// exe looks at the first two bytes and accepts longer input, while apk and pkg compare the whole
// array, so the caller must pass exactly the first four bytes.
bool matchesPanelPackage(const QString& kind, const QByteArray& bytes) {
  if (kind == QLatin1String("exe")) return bytes.size() >= 2 && bytes[0] == 0x4D && bytes[1] == 0x5A;
  if (kind == QLatin1String("apk")) return bytes == QByteArray::fromHex("504b0304");
  if (kind == QLatin1String("pkg")) return bytes == QByteArray::fromHex("78617221");
  return false;
}

QUrl secureUri(const QString& text) {
  // StrictMode makes a malformed address invalid instead of letting QUrl repair it.
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty() ||
      url.hasFragment()) {
    throw FormatError(QStringLiteral("HTTPS address required"));
  }
  return url;
}

platform::ExpectedSigner expectedUpdateSigner() {
  return {VELDRA_UPDATE_SIGNER_SUBJECT, VELDRA_UPDATE_SIGNER_SHA256};
}

void setInstallerVerifier(InstallerVerifier verifier) { verifierSlot() = std::move(verifier); }

QCoro::Task<std::shared_ptr<platform::HeldInstaller>> verifyAndHoldInstaller(QString path) {
  // The verifier is copied before the job starts, so a later setInstallerVerifier does not change
  // a check that is under way.
  InstallerVerifier verifier = verifierSlot();
  auto job = [path, verifier]() -> std::shared_ptr<platform::HeldInstaller> {
    std::string error;
    std::shared_ptr<platform::HeldInstaller> held = platform::holdInstaller(path.toStdString(), error);
    bool ok = false;
    if (held) {
      ok = verifier ? verifier(*held) : platform::verifyAuthenticode(*held, expectedUpdateSigner(), error);
    }
    // Null covers both cases: the file could not be held, or its signature was refused.
    if (!ok) {
      logWarning(QStringLiteral("Update package not verified: ") + QString::fromStdString(error));
      return nullptr;
    }
    return held;
  };
  auto result = co_await runInWorker(std::move(job));
  co_return result;
}

QCoro::Task<bool> verifyInstallerSignature(QString path) {
  // The hold is dropped on return, so a caller that launches the file uses verifyAndHoldInstaller
  // instead.
  auto held = co_await verifyAndHoldInstaller(std::move(path));
  co_return held != nullptr;
}

QCoro::Task<void> clearUpdateDownloads(AppPath& paths) {
  static std::optional<Completion<>> running;
  if (!running || running->isDone()) {
    // The pointer is a parameter, not a capture: a coroutine copies its parameters into its frame,
    // while captures would go away with the lambda at the end of this block.
    auto run = [](AppPath* p) -> QCoro::Task<void> {
      try {
        const QString folder = co_await p->updateDirPath();
        co_await safeDeletePath(folder);
      } catch (const FileSystemException& e) {
        logWarning(QStringLiteral("Clearing update downloads failed: ") + compactError(e));
      }
    };
    running = Completion<>::from(run(&paths));
  }
  // A copy, because another call may replace the static once this run is done and before this
  // caller resumes.
  const Completion<> mine = *running;
  co_await mine.wait();
}

// One leading v is dropped, so "v1.4.0" and "1.4.0" both give "VELDRA-1.4.0-" plus the suffix.
QString releaseAssetName(const QString& version, const QString& suffix) {
  const QString v = version.startsWith(u'v') ? version.mid(1) : version;
  return QStringLiteral("VELDRA-") + v + u'-' + suffix;
}

std::optional<QString> selfUpdateAssetSuffix(const QString& platform, const QString& cpu, bool installed) {
  if (platform != QLatin1String("windows") || !installed) return std::nullopt;
  if (cpu == QLatin1String("x86_64")) return QStringLiteral("windows-amd64-setup.exe");
  if (cpu == QLatin1String("arm64")) return QStringLiteral("windows-arm64-setup.exe");
  return std::nullopt;
}

void setResolveSelfUpdateSuffix(std::function<std::optional<QString>()> resolve) {
  suffixResolver() = std::move(resolve);
}

std::optional<QString> selfUpdateSuffix() {
  // A resolver that is set has the last word, even when it answers none.
  if (suffixResolver()) return suffixResolver()();
#ifdef Q_OS_WIN
  const QString platform = QStringLiteral("windows");
#else
  const QString platform = QSysInfo::productType();
#endif
  // buildCpuArchitecture names the architecture of the build, not of the machine, so an x86_64
  // build on an arm64 machine keeps taking the amd64 setup.
  return selfUpdateAssetSuffix(platform, QSysInfo::buildCpuArchitecture(),
                               isInstalledWindowsBuild(appPath().executableDirPath()));
}

// An Inno Setup install leaves its uninstaller beside the program, which tells it from a copied
// folder.
bool isInstalledWindowsBuild(const QString& executableDir) {
  return QFileInfo::exists(QDir(executableDir).filePath(QStringLiteral("unins000.exe")));
}

QString windowsUpdateArguments(qint64 processId) {
  return QStringLiteral("/SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /updatefrom=") + QString::number(processId);
}

// ---- the download ----------------------------------------------------------------------

namespace {

}  // namespace

// A relative location works too: from the path /a/b.exe, "c.exe" leads to /a/c.exe on the same
// host.
QUrl updateRedirectTarget(const QUrl& current, const QString& location) {
  try {
    return secureUri(current.resolved(QUrl(location.trimmed())).toString());
  } catch (const FormatError&) {
    throw FormatError(QStringLiteral("Invalid update download redirect"));
  }
}

UpdatePackageReceiver::UpdatePackageReceiver(QString fileName, QString kind, QIODevice& out,
                                             std::function<void(qint64, qint64)> onProgress)
    : fileName_(std::move(fileName)), kind_(std::move(kind)), out_(out), onProgress_(std::move(onProgress)) {}

// Both piece and finish call this, so the head is checked even for an empty body; the flag makes
// later calls return at once.
void UpdatePackageReceiver::readHead(const HttpResponse& head) {
  if (headRead_) return;
  headRead_ = true;
  if (!head.values("content-range").isEmpty()) throw ReleaseNotVerifiedException(fileName_);
  const auto encoding = head.value("content-encoding");
  const QString enc = encoding ? encoding->trimmed().toLower() : QString();
  // A stated length counts encoded bytes, so it can be compared with received_ only when there is
  // no encoding. Otherwise expected_ stays -1.
  if (enc.isEmpty() || enc == QLatin1String("identity")) {
    const auto length = head.value("content-length");
    bool ok = false;
    const qint64 n = length ? length->trimmed().toLongLong(&ok) : -1;
    expected_ = ok && n >= 0 ? n : -1;
  }
}

void UpdatePackageReceiver::piece(const HttpResponse& head, const QByteArray& bytes) {
  readHead(head);
  // The leading bytes may be spread over pieces: pieces of 1, 2 and 10 bytes fill leading_ to 1, 3
  // and then 4, and the check runs once, at 4.
  if (leading_.size() < 4) {
    leading_.append(bytes.left(4 - leading_.size()));
    if (leading_.size() == 4 && !matchesPanelPackage(kind_, leading_)) throw ReleaseNotVerifiedException(fileName_);
  }
  received_ += bytes.size();
  // Tested before the write, so the file does not grow past the stated length.
  if (expected_ >= 0 && received_ > expected_) throw ReleaseNotVerifiedException(fileName_);
  if (out_.write(bytes) != bytes.size()) {
    const auto* file = qobject_cast<QFileDevice*>(&out_);
    throw FileSystemException(QStringLiteral("Cannot write the update package"), file ? file->fileName() : fileName_);
  }
  if (onProgress_) onProgress_(received_, expected_);
}

void UpdatePackageReceiver::finish(const HttpResponse& head) {
  readHead(head);
  // A body under four bytes never reached the check of its leading bytes, so it is refused here.
  if (received_ < 4 || (expected_ >= 0 && received_ != expected_)) throw ReleaseNotVerifiedException(fileName_);
}

QCoro::Task<QString> Request::downloadPanelRelease(CancelToken cancelToken, QString directory, QString fileName,
                                                   std::function<void(qint64, qint64)> onProgress, QString url) {
  const auto kind = panelPackageKind(fileName);
  if (!kind) throw PackageArgumentError(QStringLiteral("Invalid update package name"));
  const QString targetPath = QDir(directory).filePath(fileName);
  QUrl address = secureUri(url);

  // Hop 0 is the given address, so up to five redirects are followed.
  for (int hop = 0; hop <= 5; ++hop) {
    if (cancelToken.isCancelled()) {
      throw HttpException(HttpErrorKind::cancel, QStringLiteral("The request was cancelled"), std::nullopt,
                          std::nullopt, redactedUrl(address));
    }
    CancelToken hopToken = cancelToken.child();
    struct CancelHop {
      CancelToken& token;
      ~CancelHop() { token.cancel(); }
    } cancelHop{hopToken};

    // The body goes to a file in a fresh folder inside the update folder; only a package
    // that passed every check is moved to its final name.
    QDir().mkpath(directory);
    // Being inside the target folder keeps the later rename on one volume. The folder deletes
    // itself when the scope ends, so a failed hop leaves no partial package.
    auto tempDir = std::make_unique<QTemporaryDir>(QDir(directory).filePath(QStringLiteral("downloading-XXXXXX")));
    if (!tempDir->isValid()) {
      throw FileSystemException(QStringLiteral("Cannot create a download folder"), directory);
    }
    const QString tempPath = tempDir->filePath(fileName);
    QFile file(tempPath);
    if (!file.open(QIODevice::WriteOnly)) throw FileSystemException(QStringLiteral("Cannot open ") + fileName, tempPath);
    UpdatePackageReceiver save(fileName, *kind, file, onProgress);

    HttpCall call;
    call.url = address;
    call.headers = {{"accept-encoding", "identity"}};
    call.cancelToken = hopToken;
    call.followRedirects = false;
    call.connectLimit = Millis(20000);
    call.receiveLimit = Millis(20000);
    call.isAnswer = isAnswerStatus;
    call.onPiece = [&save](const HttpResponse& head, const QByteArray& piece) {
      if (head.statusCode == 200) save.piece(head, piece);
    };
    HttpResponse response = co_await releaseClient().get(std::move(call));

    if (response.statusCode != 200) {
      const auto location = response.value("location");
      if (!location || location->trimmed().isEmpty()) break;
      address = updateRedirectTarget(address, *location);
      continue;
    }

    // Closing flushes the buffered bytes, which must happen before the signature check reads the
    // file by its path.
    file.close();
    save.finish(response);
    if (*kind == QLatin1String("exe") && !(co_await verifyInstallerSignature(tempPath))) {
      throw ReleaseNotVerifiedException(fileName);
    }
    // Asked again because a cancel may have come during the signature check, after the request had
    // ended.
    if (cancelToken.isCancelled()) {
      throw HttpException(HttpErrorKind::cancel, QStringLiteral("The request was cancelled"), std::nullopt,
                          std::nullopt, redactedUrl(address));
    }
    std::error_code ec;
    // UTF-16 keeps names outside ASCII intact on Windows. An existing package of the same name is
    // replaced.
    std::filesystem::rename(std::filesystem::path(tempPath.toStdU16String()),
                            std::filesystem::path(targetPath.toStdU16String()), ec);
    if (ec) throw FileSystemException(QStringLiteral("Cannot store the update package"), targetPath, ec.value());
    co_return targetPath;
  }
  throw FormatError(QStringLiteral("Invalid update download redirect"));
}

}  // namespace veldra
