#pragma once
// The platform preferences layer: an in-memory copy of every prefixed value over a
// replaceable backing store. Reads are synchronous on the copy; writes change the copy at
// once and hand the change (key with prefix) to the store, answering the store's result.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/exceptions.h"
#include "base/json.h"
#include "settings/preferences_store.h"

namespace veldra {

// A stored value of another type than the one asked for.
class PreferenceTypeError : public AppException {
 public:
  using AppException::AppException;
};

class PreferencesLayer {
 public:
  // Installs the process-wide backing store; done once by the entry before the first use.
  static void setStore(std::shared_ptr<PreferencesStorePlatform> store);
  // The process-wide layer, loading every value through the store on first use. A failed
  // load is raised and not kept, so a later call tries again.
  static QCoro::Task<PreferencesLayer*> getInstance();
  // A layer of its own over `store` (loads every value now).
  static QCoro::Task<std::unique_ptr<PreferencesLayer>> open(std::shared_ptr<PreferencesStorePlatform> store);

  bool containsKey(const QString& key) const;
  QStringList getKeys() const;
  // Absent when missing; a value of another type raises PreferenceTypeError.
  std::optional<QString> getString(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;

  QCoro::Task<bool> setString(QString key, QString value);
  QCoro::Task<bool> setInt(QString key, qint64 value);
  QCoro::Task<bool> setBool(QString key, bool value);
  QCoro::Task<bool> setStringList(QString key, QStringList value);
  QCoro::Task<bool> remove(QString key);
  // Removes every prefixed key (entries of other owners in the file stay).
  QCoro::Task<bool> clear();

 private:
  PreferencesLayer(std::shared_ptr<PreferencesStorePlatform> store, Json values);
  QCoro::Task<bool> set(QString valueType, QString key, Json value);
  const Json* find(const QString& key) const;

  std::shared_ptr<PreferencesStorePlatform> store_;
  Json values_;  // keys without the prefix
};

}  // namespace veldra
