#pragma once
// File utilities shared by the whole application: crash-safe replacement of a file's
// content and tolerant delete, write and copy. The plain functions run their file work
// in a one-shot worker; the `blocking` forms are for code already inside a worker.

#include <QByteArray>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/exceptions.h"
#include "base/file_utils_platform.h"

namespace veldra {

// A failed operation on the file system; `path` names the entry, `osError` the OS error number.
class FileSystemException : public AppException {
 public:
  FileSystemException(QString message, QString path, int osError = 0)
      : AppException(std::move(message)), path_(std::move(path)), osError_(osError) {}
  const QString& path() const noexcept { return path_; }
  int osError() const noexcept { return osError_; }

 private:
  QString path_;
  int osError_;
};

// The rename and the pause between rename attempts; tests replace them.
struct AtomicWriteHooks {
  std::function<platform::FileOpResult(const std::string& from, const std::string& to)> rename;
  std::function<void(Millis)> pause;
  std::function<platform::FileOpResult(const std::string& path)> syncFolder;
};

// How often and how far apart a rename held up by the file system is tried.
inline constexpr int kRenameAttempts = 10;
inline constexpr Millis kRenameRetryDelay{50};

namespace blocking {

// Writes `bytes` to "<file>.<pid>.tmp" (creating missing folders), flushes it to disk,
// renames it over `file` and flushes the folder. On failure the temporary file is deleted and
// the failure raised; a folder that does not flush after the rename is only logged. With
// `ownerOnly`, a file it creates is readable by its owner alone.
void writeAsBytesAtomically(const QString& file, const QByteArray& bytes, const AtomicWriteHooks& hooks = {},
                            bool ownerOnly = false);
void writeAsStringAtomically(const QString& file, const QString& text);

void safeDelete(const QString& entry, bool recursive = false);
void safeDeletePath(const QString& path);
QString safeWriteAsBytes(const QString& file, const QByteArray& bytes);
QString safeWriteAsString(const QString& file, const QString& text);
void safeCopy(const QString& file, const QString& targetPath);
bool isAgeEncrypted(const QString& file);

// Creates the folder and its missing parents, and makes the folder and `outer` (an ancestor
// of it: the data folder) accessible to their owner only (never through a symbolic link).
void makeOwnerOnlyFolder(const QString& folder, const QString& outer);
// Takes the access of others away from each of `paths` that is wider, through no link and
// only from what this user owns; what was left as it was and why is logged. Never fails.
void keepOwnerOnly(const QStringList& paths);

// The temporary file used while replacing `file`.
QString atomicTempPath(const QString& file);

// Deletes the temporary files "<file>.<pid>.tmp" that writers which no longer run left
// behind (a writer killed mid-write); those of running processes are kept. Returns how many.
int removeStaleAtomicTemps(const QString& file);
// The same for every "<name>.<pid>.tmp" directly in `folder` (not below it).
int removeStaleAtomicTempsIn(const QString& folder);

}  // namespace blocking

// The whole file, or nothing when it cannot be read.
QCoro::Task<QByteArray> readAsBytesOrEmpty(QString file);
QCoro::Task<void> writeAsStringAtomically(QString file, QString text);
QCoro::Task<void> writeAsBytesAtomically(QString file, QByteArray bytes, bool ownerOnly = false);
// Deletes the file or folder when it exists (a folder with its content when recursive).
// A symbolic link is removed itself, never followed.
QCoro::Task<void> safeDelete(QString entry, bool recursive = false);
// safeDelete with recursive, of whatever the path names at this moment.
QCoro::Task<void> safeDeletePath(QString path);
// Creates the file with its missing folders when absent, then writes the whole content.
QCoro::Task<QString> safeWriteAsString(QString file, QString text);
QCoro::Task<QString> safeWriteAsBytes(QString file, QByteArray bytes);
// Copies the source over the target (creating the target's folders); a missing source is
// created empty and nothing is copied.
QCoro::Task<void> safeCopy(QString file, QString targetPath);
// True when the file starts with the age armor header.
QCoro::Task<bool> isAgeEncrypted(QString file);

}  // namespace veldra
