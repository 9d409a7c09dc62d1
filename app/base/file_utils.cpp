/*
 * Writes, copies and deletes files in blocking functions, with coroutines that run such work in a
 * worker. An atomic write fills and flushes a temporary beside the target, then renames it over
 * the target, so the target is never half written. The temporary's name carries the writer's
 * process id, which the stale-file cleanup reads back to tell abandoned files from live ones. A
 * failed write, copy or requested delete throws FileSystemException, while a folder that cannot be
 * flushed after the rename is only logged.
 */
#include "base/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <thread>

#include "base/async.h"
#include "base/common_print.h"

namespace veldra {
namespace {

std::string nativeUtf8(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

[[noreturn]] void raise(const platform::FileOpResult& r, const QString& path) {
  throw FileSystemException(QString::fromStdString(r.message), path, r.errorCode);
}

void ensureParentFolder(const QString& file) {
  const QString parent = QFileInfo(file).absolutePath();
  // mkpath also succeeds when the folder already exists, so this can run before any write.
  if (!QDir().mkpath(parent)) throw FileSystemException("cannot create folder " + parent, parent);
}

// Overwrites in place: the old content is gone once the file opens, and a failure midway leaves a
// partial file. The flush brings out errors that Qt's write buffer could otherwise hold back until
// close.
void writeWhole(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw FileSystemException("cannot open " + file + ": " + f.errorString(), file);
  }
  if (f.write(bytes) != bytes.size() || !f.flush()) {
    throw FileSystemException("cannot write " + file + ": " + f.errorString(), file);
  }
}

// Retries after any failure, whatever its code, and pauses only between attempts: a limit of 3
// would mean at most 3 renames and 2 pauses. The last failure is thrown with the target's path.
// Hooks, where set, replace the real rename and the real sleep.
void renameRetryingWhileHeldOpen(const QString& temporary, const QString& target, const AtomicWriteHooks& hooks) {
  for (int attempt = 1;; ++attempt) {
    const auto result = hooks.rename ? hooks.rename(nativeUtf8(temporary), nativeUtf8(target))
                                     : platform::replaceFile(nativeUtf8(temporary), nativeUtf8(target));
    if (result.ok()) return;
    if (attempt >= kRenameAttempts) raise(result, target);
    if (hooks.pause) {
      hooks.pause(kRenameRetryDelay);
    } else {
      std::this_thread::sleep_for(kRenameRetryDelay);
    }
  }
}

}  // namespace

namespace blocking {

void makeOwnerOnlyFolder(const QString& folder, const QString& outer) {
  if (!QDir().mkpath(folder)) throw FileSystemException("cannot create folder " + folder, folder);
  platform::makeOwnerOnly(nativeUtf8(outer));
  platform::makeOwnerOnly(nativeUtf8(folder));
}

// Each path is handled on its own, so one that cannot be changed is logged and the rest still get
// their turn. Paths that are missing or already owner-only pass silently.
void keepOwnerOnly(const QStringList& paths) {
  for (const QString& path : paths) {
    const platform::OwnerOnlyResult r = platform::makeOwnerOnly(nativeUtf8(path));
    switch (r.outcome) {
      case platform::OwnerOnly::already:
      case platform::OwnerOnly::missing:
        break;
      case platform::OwnerOnly::tightened:
        logInfo("made owner-only: " + path);
        break;
      case platform::OwnerOnly::link:
        logWarning("left as it is, a symbolic link: " + path);
        break;
      case platform::OwnerOnly::notOwned:
        logWarning("left as it is, owned by another user: " + path);
        break;
      case platform::OwnerOnly::failed:
        logWarning("could not make owner-only: " + QString::fromStdString(r.message));
        break;
    }
  }
}

// For process 4321, "a.json" gives "a.json.4321.tmp". Staying in the target's folder lets the
// rename replace the file without crossing file systems. removeDeadWritersTemps parses this form,
// so the two must change together.
QString atomicTempPath(const QString& file) {
  return file + "." + QString::number(platform::currentProcessId()) + ".tmp";
}

void writeAsBytesAtomically(const QString& file, const QByteArray& bytes, const AtomicWriteHooks& hooks, bool ownerOnly) {
  const QString temporary = atomicTempPath(file);
  try {
    ensureParentFolder(temporary);
    const auto written = platform::writeFileFlushed(nativeUtf8(temporary), bytes.constData(),
                                                    static_cast<std::size_t>(bytes.size()), ownerOnly);
    if (!written.ok()) raise(written, temporary);
    renameRetryingWhileHeldOpen(temporary, file, hooks);
  } catch (...) {
    // The target has not been replaced when this runs, so only the temporary needs removing before
    // the failure goes on to the caller.
    QFile::remove(temporary);
    throw;
  }
  // The new content is in place: a folder that does not flush costs only the rename's
  // durability across a power loss, not the write.
  const std::string absolute = nativeUtf8(QFileInfo(file).absoluteFilePath());
  // The path is made absolute so that a bare file name still has a folder to flush.
  const auto synced = hooks.syncFolder ? hooks.syncFolder(absolute) : platform::syncFolderOf(absolute);
  if (!synced.ok()) logWarning("the folder of " + file + " was not flushed: " + QString::fromStdString(synced.message));
}

namespace {

// Removes the entries "<name>.<pid>.tmp" of `folder` whose writer no longer runs; with
// `target`, only those of that one name.
int removeDeadWritersTemps(const QDir& folder, const std::optional<QString>& target) {
  int removed = 0;
  // Hidden entries are included because the temporary of a dot file is itself a dot file.
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!name.endsWith(QLatin1String(".tmp"))) continue;
    // "a.json.4321.tmp" loses its last 4 characters, and the last dot then splits "a.json" from
    // "4321". Dots within the name itself do no harm.
    const QString rest = name.left(name.size() - 4);
    const int dot = rest.lastIndexOf(u'.');
    // A dot at 0 means an empty name, as in ".4321.tmp", and -1 means no pid part; both are left
    // alone.
    if (dot <= 0 || (target && rest.left(dot) != *target)) continue;
    const QString middle = rest.mid(dot + 1);
    bool digits = !middle.isEmpty();
    // toLongLong would also accept a sign or surrounding spaces, so only plain digits go on to it.
    // A number too large for it clears ok, and the file stays.
    for (const QChar c : middle) digits = digits && c >= '0' && c <= '9';
    bool ok = false;
    const long long pid = digits ? middle.toLongLong(&ok) : 0;
    // A running writer, this process included, may still be about to rename its temporary, so its
    // file is kept.
    if (!ok || platform::processRuns(pid)) continue;
    if (QFile::remove(folder.filePath(name))) ++removed;
  }
  return removed;
}

}  // namespace

int removeStaleAtomicTemps(const QString& file) {
  const QFileInfo target(file);
  return removeDeadWritersTemps(target.absoluteDir(), target.fileName());
}

int removeStaleAtomicTempsIn(const QString& folder) { return removeDeadWritersTemps(QDir(folder), std::nullopt); }

void writeAsStringAtomically(const QString& file, const QString& text) { writeAsBytesAtomically(file, text.toUtf8()); }

void safeDelete(const QString& entry, bool recursive) {
  const QFileInfo info(entry);
  // The link test comes first because exists() and isDir() look through a link to its target. A
  // link to a folder is thus removed as a link without emptying that folder, and a broken link is
  // still deleted.
  if (info.isSymLink() || (info.exists() && !info.isDir())) {
    if (!QFile::remove(entry)) throw FileSystemException("cannot delete " + entry, entry);
    return;
  }
  // Nothing at the path counts as success.
  if (!info.isDir()) return;
  QDir dir(entry);
  // Without `recursive`, rmdir refuses a folder that still has entries, and the call throws.
  const bool removed = recursive ? dir.removeRecursively() : QDir().rmdir(entry);
  if (!removed) throw FileSystemException("cannot delete folder " + entry, entry);
}

void safeDeletePath(const QString& path) { safeDelete(path, true); }

QString safeWriteAsBytes(const QString& file, const QByteArray& bytes) {
  // An existing file proves that its folder exists, so the folder is created only for a new one.
  if (!QFileInfo::exists(file)) ensureParentFolder(file);
  writeWhole(file, bytes);
  return file;
}

QString safeWriteAsString(const QString& file, const QString& text) { return safeWriteAsBytes(file, text.toUtf8()); }

void safeCopy(const QString& file, const QString& targetPath) {
  if (!QFileInfo::exists(file)) {
    ensureParentFolder(file);
    writeWhole(file, {});
    return;
  }
  // The source is opened before the target is truncated, so an unreadable source leaves the
  // target's content intact.
  QFile source(file);
  if (!source.open(QIODevice::ReadOnly)) throw FileSystemException("cannot read " + file + ": " + source.errorString(), file);
  if (!QFileInfo::exists(targetPath)) ensureParentFolder(targetPath);
  QFile target(targetPath);
  if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw FileSystemException("cannot open " + targetPath + ": " + target.errorString(), targetPath);
  }
  char buffer[64 * 1024];
  // Copying in chunks keeps memory use fixed: 150 KiB goes as 64, 64 and 22 KiB, and a read of 0
  // ends the loop.
  for (;;) {
    const qint64 n = source.read(buffer, sizeof buffer);
    if (n < 0) throw FileSystemException("cannot read " + file + ": " + source.errorString(), file);
    if (n == 0) break;
    if (target.write(buffer, n) != n) {
      throw FileSystemException("cannot write " + targetPath + ": " + target.errorString(), targetPath);
    }
  }
  if (!target.flush()) throw FileSystemException("cannot write " + targetPath + ": " + target.errorString(), targetPath);
}

bool isAgeEncrypted(const QString& file) {
  static const QByteArray kArmorHeader = "-----BEGIN AGE ENCRYPTED FILE-----";
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) throw FileSystemException("cannot read " + file + ": " + f.errorString(), file);
  // A file shorter than the header yields fewer bytes and compares unequal. Only the text armor at
  // the very first byte is recognised.
  const QByteArray head = f.read(kArmorHeader.size());
  return head == kArmorHeader;
}

}  // namespace blocking

// Parameters are taken by value, as a reference could dangle once the coroutine suspends, and the
// job keeps its own copies for the worker.
QCoro::Task<void> writeAsStringAtomically(QString file, QString text) {
  auto job = [file, text] { blocking::writeAsStringAtomically(file, text); };
  co_await runInWorker(std::move(job));
}
QCoro::Task<QByteArray> readAsBytesOrEmpty(QString file) {
  co_return co_await runInWorker([file] {
    QFile f(file);
    // A file that cannot be opened gives the same empty result as an empty one, so callers cannot
    // tell them apart.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  });
}
QCoro::Task<void> writeAsBytesAtomically(QString file, QByteArray bytes, bool ownerOnly) {
  // Empty hooks select the real rename, pause and folder flush.
  auto job = [file, bytes, ownerOnly] { blocking::writeAsBytesAtomically(file, bytes, {}, ownerOnly); };
  co_await runInWorker(std::move(job));
}
QCoro::Task<void> safeDelete(QString entry, bool recursive) {
  auto job = [entry, recursive] { blocking::safeDelete(entry, recursive); };
  co_await runInWorker(std::move(job));
}
QCoro::Task<void> safeDeletePath(QString path) {
  auto job = [path] { blocking::safeDeletePath(path); };
  co_await runInWorker(std::move(job));
}
QCoro::Task<QString> safeWriteAsString(QString file, QString text) {
  auto job = [file, text] { return blocking::safeWriteAsString(file, text); };
  co_return co_await runInWorker(std::move(job));
}
QCoro::Task<QString> safeWriteAsBytes(QString file, QByteArray bytes) {
  auto job = [file, bytes] { return blocking::safeWriteAsBytes(file, bytes); };
  co_return co_await runInWorker(std::move(job));
}
QCoro::Task<void> safeCopy(QString file, QString targetPath) {
  auto job = [file, targetPath] { blocking::safeCopy(file, targetPath); };
  co_await runInWorker(std::move(job));
}
QCoro::Task<bool> isAgeEncrypted(QString file) {
  auto job = [file] { return blocking::isAgeEncrypted(file); };
  co_return co_await runInWorker(std::move(job));
}

}  // namespace veldra
