#pragma once
// The preferences file: one JSON object whose keys carry the preferences layer's prefix.
// `AtomicFilePreferencesStore` keeps one live map for the process, loads it on first read
// (first removing temporary files of writers that died mid-write; a failed load is
// forgotten so the next read tries again) and writes the whole map
// after every change, one write after another, each through the crash-safe replacement.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/app_path.h"
#include "base/async.h"
#include "base/json.h"
#include "base/completion.h"

namespace veldra {

// Every key the preferences layer writes starts with this (eight characters, last a point).
inline constexpr char kPreferencesKeyPrefix[] = "corvane.";
// The preferences file's name in the data folder.

// Filter parameters of the layer's getAll/clear; the file store does not consult them.
struct PreferencesFilter {
  QString prefix;
  std::optional<QStringList> allowList;
};

// The backing store of the preferences layer. Keys here include the prefix.
class PreferencesStorePlatform {
 public:
  virtual ~PreferencesStorePlatform() = default;
  // Every prefixed entry, as a JSON object.
  virtual QCoro::Task<Json> getAll() = 0;
  virtual QCoro::Task<Json> getAll(PreferencesFilter filter) = 0;
  virtual QCoro::Task<bool> setValue(QString valueType, QString key, Json value) = 0;
  virtual QCoro::Task<bool> remove(QString key) = 0;
  virtual QCoro::Task<bool> clear() = 0;
  virtual QCoro::Task<bool> clear(PreferencesFilter filter) = 0;
};

class AtomicFilePreferencesStore : public PreferencesStorePlatform {
 public:
  // Replaces the file's content; the default is writeAsStringAtomically.
  using Writer = std::function<QCoro::Task<void>(QString path, QString text)>;

  explicit AtomicFilePreferencesStore(Completion<QString> path, QString prefix = kPreferencesKeyPrefix,
                                      Writer writer = {});

  QCoro::Task<Json> getAll() override;
  QCoro::Task<Json> getAll(PreferencesFilter filter) override;
  QCoro::Task<bool> setValue(QString valueType, QString key, Json value) override;
  QCoro::Task<bool> remove(QString key) override;
  QCoro::Task<bool> clear() override;
  QCoro::Task<bool> clear(PreferencesFilter filter) override;
  // A write is queued or running.
  bool writing() const { return writes_.busy(); }

 private:
  QCoro::Task<std::shared_ptr<Json>> read();
  QCoro::Task<std::shared_ptr<Json>> load();
  QCoro::Task<bool> update(std::function<void(Json&)> change);
  QCoro::Task<bool> write(QString text);
  bool matches(const std::string& key) const;

  Completion<QString> path_;
  std::string prefix_;
  Writer writer_;
  // A failed load is forgotten so that the next read loads again.
  ResolveOnce<std::shared_ptr<Json>> cache_;
  SerialQueue writes_;
};

}  // namespace veldra
