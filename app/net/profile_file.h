#pragma once
// A profile's file: where it lies, the download of a subscription and the checked
// replacement of its content. The operations return a changed copy; the caller stores it.
// They work on any profile record with the fields `id`, `label`, `url`, `ageSecretKey`,
// `subscriptionInfo` and `lastUpdateDate`.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "base/app_path.h"
#include "base/clock.h"
#include "models/subscription_info.h"

namespace veldra {

// Checks a candidate file (path, age identity): none when acceptable, else the error text.
// It may rewrite the candidate in place.
using ProfileValidator = std::function<QCoro::Task<std::optional<QString>>(QString path, QString ageSecretKey)>;

QCoro::Task<QString> profileFilePath(qint64 id, AppPath& paths = appPath());
// The profile file, created empty (with its folders) when missing and `create` is on.
QCoro::Task<QString> profileFile(qint64 id, bool create = true, AppPath& paths = appPath());
QString profileUpdatingKey(qint64 id);
// Deletes the profile files "<id>.yaml" of the profiles folder whose id is not in `ids`: what a
// process killed between writing a new profile's file and storing its row left behind (the
// file holds a whole subscription). Returns how many went. Only for a list read whole.
QCoro::Task<int> removeProfileFilesWithoutRows(std::set<qint64> ids, AppPath& paths);
// The host of a web address, else the decimal id.
QString profileDefaultLabel(qint64 id, const QString& url);
QString profileRealLabel(qint64 id, const QString& label, const QString& url);
QString profileExportFileName(qint64 id, const QString& label, const QString& url);

// Writes the bytes to a temporary file beside the profile file, lets the validator check
// it and renames it over the profile file; the temporary file is removed on every failure.
// Saves of one profile run one after another.
QCoro::Task<void> replaceProfileFile(qint64 id, QByteArray bytes, QString ageSecretKey, ProfileValidator validator,
                                     AppPath& paths = appPath());

// What a subscription download gives.
struct ProfileDownload {
  QByteArray bytes;                     // inflated when the body was unlabelled gzip or zlib
  std::optional<QString> fileName;      // from "content-disposition"
  SubscriptionInfo subscriptionInfo;    // four zeros without "subscription-userinfo"
};
QCoro::Task<ProfileDownload> downloadProfile(QString url);

template <typename P>
QCoro::Task<P> saveFile(P profile, QByteArray bytes, ProfileValidator validator, AppPath& paths = appPath()) {
  co_await replaceProfileFile(profile.id, std::move(bytes), profile.ageSecretKey, std::move(validator), paths);
  profile.lastUpdateDate = appClock().now().toLocalTime();
  co_return profile;
}

template <typename P>
QCoro::Task<P> update(P profile, ProfileValidator validator, AppPath& paths = appPath()) {
  ProfileDownload download = co_await downloadProfile(profile.url);
  QString label = profile.label.trimmed();
  if (label.isEmpty() && download.fileName) label = download.fileName->trimmed();
  if (label.isEmpty()) label = profileDefaultLabel(profile.id, profile.url).trimmed();
  profile.label = label;
  profile.subscriptionInfo = download.subscriptionInfo;
  auto result = co_await saveFile(std::move(profile), std::move(download.bytes), std::move(validator), paths);
  co_return result;
}

}  // namespace veldra
