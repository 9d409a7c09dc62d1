#include "settings/preferences_layer.h"

#include "base/completion.h"

namespace veldra {
namespace {

std::shared_ptr<PreferencesStorePlatform>& installedStore() {
  static std::shared_ptr<PreferencesStorePlatform> store;
  return store;
}

const std::string kPrefix = kPreferencesKeyPrefix;

[[noreturn]] void wrongType(const QString& key, const char* wanted, const Json& found) {
  throw PreferenceTypeError("Preference " + key + " holds " + jsonTypeName(found) + ", not " + wanted);
}

}  // namespace

void PreferencesLayer::setStore(std::shared_ptr<PreferencesStorePlatform> store) { installedStore() = std::move(store); }

QCoro::Task<PreferencesLayer*> PreferencesLayer::getInstance() {
  static std::unique_ptr<PreferencesLayer> instance;
  // A failed opening is forgotten: the next call tries again.
  static ResolveOnce<PreferencesLayer*> opened(
      []() -> QCoro::Task<PreferencesLayer*> {
        auto store = installedStore();
        if (!store) throw AppException("The preferences store is not installed");
        instance = co_await open(store);
        co_return instance.get();
      },
      ResolveOnce<PreferencesLayer*>::Failure::retry);
  if (instance) co_return instance.get();
  co_return co_await opened.value();
}

QCoro::Task<std::unique_ptr<PreferencesLayer>> PreferencesLayer::open(std::shared_ptr<PreferencesStorePlatform> store) {
  const Json all = co_await store->getAll();
  Json values = Json::object();
  for (const auto& [key, value] : all.items()) {
    if (key.rfind(kPrefix, 0) == 0) values[key.substr(kPrefix.size())] = value;
  }
  co_return std::unique_ptr<PreferencesLayer>(new PreferencesLayer(std::move(store), std::move(values)));
}

PreferencesLayer::PreferencesLayer(std::shared_ptr<PreferencesStorePlatform> store, Json values)
    : store_(std::move(store)), values_(std::move(values)) {}

const Json* PreferencesLayer::find(const QString& key) const {
  const auto it = values_.find(key.toStdString());
  return it == values_.end() ? nullptr : &*it;
}

bool PreferencesLayer::containsKey(const QString& key) const { return find(key) != nullptr; }

QStringList PreferencesLayer::getKeys() const {
  QStringList keys;
  for (const auto& [key, value] : values_.items()) keys << QString::fromStdString(key);
  return keys;
}

std::optional<QString> PreferencesLayer::getString(const QString& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(key, "a string", *v);
  return QString::fromStdString(v->get<std::string>());
}

std::optional<qint64> PreferencesLayer::getInt(const QString& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_number_integer()) wrongType(key, "an integer", *v);
  return v->get<qint64>();
}

std::optional<bool> PreferencesLayer::getBool(const QString& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongType(key, "a boolean", *v);
  return v->get<bool>();
}

std::optional<QStringList> PreferencesLayer::getStringList(const QString& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_array()) wrongType(key, "a list of strings", *v);
  QStringList out;
  for (const auto& item : *v) {
    if (!item.is_string()) wrongType(key, "a list of strings", *v);
    out << QString::fromStdString(item.get<std::string>());
  }
  return out;
}

QCoro::Task<bool> PreferencesLayer::set(QString valueType, QString key, Json value) {
  values_[key.toStdString()] = value;
  co_return co_await store_->setValue(valueType, QString::fromStdString(kPrefix) + key, std::move(value));
}

QCoro::Task<bool> PreferencesLayer::setString(QString key, QString value) {
  co_return co_await set("String", key, value.toStdString());
}
QCoro::Task<bool> PreferencesLayer::setInt(QString key, qint64 value) { co_return co_await set("Int", key, value); }
QCoro::Task<bool> PreferencesLayer::setBool(QString key, bool value) { co_return co_await set("Bool", key, value); }
QCoro::Task<bool> PreferencesLayer::setStringList(QString key, QStringList value) {
  co_return co_await set("StringList", key, Json(value));
}

QCoro::Task<bool> PreferencesLayer::remove(QString key) {
  values_.erase(key.toStdString());
  co_return co_await store_->remove(QString::fromStdString(kPrefix) + key);
}

QCoro::Task<bool> PreferencesLayer::clear() {
  values_ = Json::object();
  co_return co_await store_->clear();
}

}  // namespace veldra
