/*
 * Finds, creates, sweeps, replaces and downloads profile files, and derives their labels and
 * export names. Blocking disk work is packed into lambdas that own copies of their data and is run
 * through runInWorker, so the coroutines only wait for it. A replacement passes through a queue
 * chosen by the target path and goes in a fixed order: write a temporary file, validate it, rename
 * it. A download only returns bytes and header facts; storing them is a separate step.
 */
#include "net/profile_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/app_path.h"
#include "base/async.h"
#include "base/file_utils.h"
#include "base/file_write_queue.h"
#include "net/request.h"
#include "base/text_utils.h"

namespace veldra {
namespace {

// Profile files hold subscription credentials: the profiles folder and the data folder above
// it are the owner's alone, as the files are.
void makeProfilesFolder(const QString& fileInside) {
  const QString folder = QFileInfo(fileInside).absolutePath();
  blocking::makeOwnerOnlyFolder(folder, QFileInfo(folder).absolutePath());
}

}  // namespace

QCoro::Task<QString> profileFilePath(qint64 id, AppPath& paths) {
  auto result = co_await paths.getProfilePath(QString::number(id));
  co_return result;
}

QCoro::Task<QString> profileFile(qint64 id, bool create, AppPath& paths) {
  const QString path = co_await profileFilePath(id, paths);
  if (create) {
    auto job = [path] {
      // An existing file must be left alone here, because opening it with WriteOnly would empty
      // it.
      if (QFileInfo::exists(path)) return;
      makeProfilesFolder(path);
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly)) throw FileSystemException(QStringLiteral("Cannot create the profile file"), path);
      file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    co_await runInWorker(std::move(job));
  }
  co_return path;
}

QCoro::Task<int> removeProfileFilesWithoutRows(std::set<qint64> ids, AppPath& paths) {
  const QString folder = co_await paths.profilesPath();
  auto sweep = [folder, ids = std::move(ids)] {
    // At most 18 digits always fit a qint64, so the conversion below cannot overflow. Files with
    // other names, temporary ones among them, do not match and are kept.
    static const QRegularExpression name(QStringLiteral("^([0-9]{1,18})\\.yaml$"));
    int removed = 0;
    for (const QString& file : QDir(folder).entryList(QDir::Files)) {
      const auto match = name.match(file);
      // The removal comes last in the condition, so a file that could not be deleted is not
      // counted.
      if (match.hasMatch() && !ids.contains(match.captured(1).toLongLong()) && QFile::remove(QDir(folder).filePath(file))) {
        ++removed;
      }
    }
    return removed;
  };
  co_return co_await runInWorker(std::move(sweep));
}

QString profileUpdatingKey(qint64 id) { return QStringLiteral("profile_") + QString::number(id); }

QString profileDefaultLabel(qint64 id, const QString& url) {
  if (auto web = webUri(url)) return web->host();
  return QString::number(id);
}

QString profileRealLabel(qint64 id, const QString& label, const QString& url) {
  const QString trimmed = label.trimmed();
  // A label of blanks counts as none and falls back to the host or the id.
  return trimmed.isEmpty() ? profileDefaultLabel(id, url).trimmed() : trimmed;
}

QString profileExportFileName(qint64 id, const QString& label, const QString& url) {
  const QString real = profileRealLabel(id, label, url);
  const QString lower = real.toLower();
  // The ending is compared in lower case but the name keeps its spelling: "Home.YML" stays, "Home"
  // becomes "Home.yaml".
  if (lower.endsWith(QLatin1String(".yaml")) || lower.endsWith(QLatin1String(".yml"))) return real;
  return real + QStringLiteral(".yaml");
}

QCoro::Task<void> replaceProfileFile(qint64 id, QByteArray bytes, QString ageSecretKey, ProfileValidator validator,
                                     AppPath& paths) {
  const QString target = co_await profileFilePath(id, paths);
  // A coroutine lambda reads its captures from the closure object, so this function object has to
  // live until the job has finished.
  std::function<QCoro::Task<void>()> job = [target, bytes, ageSecretKey, validator]() -> QCoro::Task<void> {
    // The candidate sits beside the target so the final step is a rename within one folder;
    // it may hold credentials, so it never outlives a failure.
    const QString temp = blocking::atomicTempPath(target);
    // co_await is not allowed inside a catch block, so the exception is kept here and the cleanup
    // runs after it.
    std::exception_ptr failure;
    try {
      auto write = [temp, bytes] {
        makeProfilesFolder(temp);
        const auto r = platform::writeFileFlushed(temp.toStdString(), bytes.constData(), std::size_t(bytes.size()), true);
        if (!r.ok()) throw FileSystemException(QString::fromStdString(r.message), temp, r.errorCode);
      };
      co_await runInWorker(std::move(write));
      // Validation must come before the rename, so that a rejected candidate leaves the current
      // profile file untouched. The rename then moves whatever content the validator left in the
      // temporary file.
      const std::optional<QString> rejection = co_await validator(temp, ageSecretKey);
      if (rejection) throw MessageException(*rejection);
      auto rename = [temp, target] {
        const auto r = platform::replaceFile(temp.toStdString(), target.toStdString());
        if (!r.ok()) throw FileSystemException(QString::fromStdString(r.message), target, r.errorCode);
      };
      co_await runInWorker(std::move(rename));
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      auto remove = [temp] { QFile::remove(temp); };
      // The result of the removal is ignored: the file may not exist yet when the write itself
      // failed, and the first failure is the one to report.
      co_await runInWorker(std::move(remove));
      std::rethrow_exception(failure);
    }
  };
  co_await fileWriteQueue(target).run<void>(std::move(job));
}

QCoro::Task<ProfileDownload> downloadProfile(QString url) {
  const HttpResponse response = co_await request().getFileResponseForUrl(url);
  // value() throws when a header occurs more than once, so a doubled header fails the download
  // instead of one copy being picked.
  const auto disposition = response.value("content-disposition");
  const auto userInfo = response.value("subscription-userinfo");
  ProfileDownload out;
  out.fileName = getFileNameForDisposition(disposition);
  out.subscriptionInfo = SubscriptionInfo::formHString(userInfo);
  QByteArray body = response.body;
  auto inflate = [body] { return decompressUnlabeled(body); };
  // Inflating can produce far more data than was received, so it runs in a worker as well.
  out.bytes = co_await runInWorker(std::move(inflate));
  co_return out;
}

}  // namespace veldra
