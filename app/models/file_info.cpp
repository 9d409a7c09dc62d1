/*
 * Reads a file's size and modification time in a worker; a directory gives none, like a missing
 * path.
 */
#include "models/file_info.h"

#include <QFileInfo>

#include "base/async.h"

namespace veldra {

QCoro::Task<std::optional<FileInfo>> getFileInfo(QString file) {
  auto job = [file]() -> std::optional<FileInfo> {
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) return std::nullopt;
    FileInfo out;
    out.size = info.size();
    const QDateTime modified = info.lastModified();
    // The year is taken in UTC, so the local time zone cannot shift the limit.
    if (modified.isValid() && modified.toUTC().date().year() > 1970) out.lastModified = modified;
    return out;
  };
  auto result = co_await runInWorker(std::move(job));
  co_return result;
}

}  // namespace veldra
