/*
 * Serves settings from one shared in-memory JSON map that mirrors a file. The first operation
 * loads the map through a worker; reads then copy from it, while changes edit it in place and
 * queue a write of its full text. A load error is raised to the caller, whereas a write error
 * becomes a false result with the edit still in memory, so the next successful write carries it.
 * Entries without the prefix stay in the map and are written back, though getAll and clear pass
 * over them.
 */
#include "settings/preferences_store.h"

#include <QFile>
#include <QFileInfo>

#include "base/exceptions.h"
#include "base/file_utils.h"
#include "base/common_print.h"

namespace veldra {

AtomicFilePreferencesStore::AtomicFilePreferencesStore(Completion<QString> path, QString prefix, Writer writer)
    : path_(std::move(path)),
      prefix_(prefix.toStdString()),
      writer_(std::move(writer)),
      cache_([this] { return load(); }, ResolveOnce<std::shared_ptr<Json>>::Failure::retry) {
  if (!writer_) writer_ = [](QString file, QString text) { return writeAsStringAtomically(file, text); };
}

// A backward search that starts at position 0 can match only at the very start: with the default
// prefix, "corvane.theme" matches and "x.corvane.theme" does not.
bool AtomicFilePreferencesStore::matches(const std::string& key) const { return key.rfind(prefix_, 0) == 0; }

QCoro::Task<Json> AtomicFilePreferencesStore::getAll() {
  auto live = co_await read();
  Json out = Json::object();
  for (const auto& [key, value] : live->items()) {
    if (matches(key)) out[key] = value;
  }
  co_return out;
}

QCoro::Task<Json> AtomicFilePreferencesStore::getAll(PreferencesFilter) { co_return co_await getAll(); }

// The key is stored as given, so it must already carry the prefix; an entry without it would be
// saved but left out by getAll.
QCoro::Task<bool> AtomicFilePreferencesStore::setValue(QString, QString key, Json value) {
  // A stored null would make every later load of the file fail.
  if (value.is_null()) throw AppException("Preference " + key + " cannot be set to null");
  std::function<void(Json&)> change = [key = key.toStdString(), value = std::move(value)](Json& map) { map[key] = value; };
  co_return co_await update(std::move(change));
}

QCoro::Task<bool> AtomicFilePreferencesStore::remove(QString key) {
  std::function<void(Json&)> change = [key = key.toStdString()](Json& map) { map.erase(key); };
  co_return co_await update(std::move(change));
}

QCoro::Task<bool> AtomicFilePreferencesStore::clear() {
  std::function<void(Json&)> change = [this](Json& map) {
    for (auto it = map.begin(); it != map.end();) {
      // erase answers the iterator after the removed entry, so an invalidated one is never
      // advanced.
      it = matches(it.key()) ? map.erase(it) : std::next(it);
    }
  };
  co_return co_await update(std::move(change));
}

QCoro::Task<bool> AtomicFilePreferencesStore::clear(PreferencesFilter) { co_return co_await clear(); }

QCoro::Task<std::shared_ptr<Json>> AtomicFilePreferencesStore::read() { return cache_.value(); }

QCoro::Task<std::shared_ptr<Json>> AtomicFilePreferencesStore::load() {
  std::exception_ptr failure;
  try {
    const QString file = co_await path_.wait();
    auto job = [file]() -> Json {
      // Writers killed mid-write leave their temporary files; nobody else removes them.
      blocking::removeStaleAtomicTemps(file);
      if (!QFileInfo::exists(file)) return Json::object();
      QFile f(file);
      if (!f.open(QIODevice::ReadOnly)) {
        throw FileSystemException("cannot read " + file + ": " + f.errorString(), file);
      }
      const QByteArray text = f.readAll();
      if (text.isEmpty()) return Json::object();
      const Json decoded = parseJson(text);
      // Valid JSON of another shape, such as a list, counts as no settings, and the next change
      // then replaces the file's content.
      if (!decoded.is_object()) return Json::object();
      for (const auto& [key, value] : decoded.items()) {
        if (value.is_null()) throw AppException("preferences entry " + QString::fromStdString(key) + " is null");
      }
      return decoded;
    };
    Json map = co_await runInWorker(std::move(job));
    co_return std::make_shared<Json>(std::move(map));
  } catch (...) {
    failure = std::current_exception();
  }
  logWarning("Load preferences failed: " + compactError(failure));
  std::rethrow_exception(failure);
}

// Nothing suspends between the edit and the dump, so the queued text matches its edit. Setting a
// to 1 and then b to 2 queues {"a":1} and {"a":1,"b":2}; written in that order, the file ends with
// both.
QCoro::Task<bool> AtomicFilePreferencesStore::update(std::function<void(Json&)> change) {
  auto live = co_await read();
  change(*live);
  // The write carries the snapshot of this change, whatever later changes do.
  QString text = QString::fromUtf8(dumpJson(*live));
  std::function<QCoro::Task<bool>()> job = [this, text]() { return write(text); };
  co_return co_await writes_.run<bool>(std::move(job));
}

QCoro::Task<bool> AtomicFilePreferencesStore::write(QString text) {
  std::exception_ptr failure;
  try {
    const QString file = co_await path_.wait();
    co_await writer_(file, text);
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  logWarning("Save preferences failed: " + compactError(failure));
  co_return false;
}

}  // namespace veldra
