/*
 * Derives the local files of a rule provider and describes one of them for the core. The compiled
 * file sits beside the downloaded one with .mrs appended. definition() takes its path from the
 * caller, who should pass what corePath() returns, as both choose by isCompiled().
 */
#include "models/clash_provider.h"

#include "base/app_path.h"
#include "base/text_utils.h"

namespace veldra {

// Hashing the URL too means that an edited URL leads to a new file.
QString ClashProvider::fileName() const { return toMd5(QString::number(id) + u'@' + url); }

QCoro::Task<QString> ClashProvider::path(AppPath& paths) const {
  auto result = co_await paths.getProviderCachePath(fileName());
  co_return result;
}

QCoro::Task<QString> ClashProvider::compiledPath(AppPath& paths) const { co_return (co_await path(paths)) + QStringLiteral(".mrs"); }

QCoro::Task<QString> ClashProvider::corePath(AppPath& paths) const {
  if (isCompiled()) {
    auto compiled = co_await compiledPath(paths);
    co_return compiled;
  }
  auto result = co_await path(paths);
  co_return result;
}

Json ClashProvider::definition(const QString& path) const {
  Json j = Json::object();
  j["type"] = "file";
  j["path"] = path;
  j["behavior"] = wireNameQ(behavior);
  j["format"] = isCompiled() ? QStringLiteral("mrs") : wireNameQ(format);
  return j;
}

QCoro::Task<std::optional<FileInfo>> ClashProvider::fileInfo(AppPath& paths) const {
  const QString file = co_await path(paths);
  auto result = co_await getFileInfo(file);
  co_return result;
}

}  // namespace veldra
