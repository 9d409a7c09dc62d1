#pragma once
// Inherited values found by walking up the widget tree.
//
// `Scope<T>::provide(host, value)` publishes a value to every descendant of `host` (not to host
// itself: a raised surface reads the level it stands on and publishes the next one to its
// content). `Scope<T>::find(widget)` walks from the widget's parent upwards to the nearest host.
// `Scope<T>::watch(widget, onChange, aspects)` calls back when the value that the widget sees
// changes in one of the watched aspects: the nearest provider sets a new value, a nearer
// provider appears or the provider goes away, or the widget or one of its ancestors is
// re-parented (the lookup is then done afresh). Aspects split a value's change into bits
// (`ScopeAspects<T>`); the default is one aspect compared with ==.
//
// A provider lives until its host is destroyed or `Scope<T>::remove(host)`. UI thread only.

#include <QtGlobal>

#include <functional>
#include <utility>
#include <vector>

#include "lifetime/lifetime.h"

class QWidget;

namespace orvia {

using AspectMask = quint32;
inline constexpr AspectMask kAllAspects = ~AspectMask{0};

// Which aspects differ between two values of a scope. Specialise for values with several
// aspects (view aspects, insets...).
template <typename T>
struct ScopeAspects {
  static AspectMask changed(const T& before, const T& after) {
    return before == after ? AspectMask{0} : kAllAspects;
  }
};

namespace detail {

class ScopeWatcher;

class ScopeProviderBase {
 public:
  ScopeProviderBase(QWidget* host, const void* key) : host_(host), key_(key) {}
  virtual ~ScopeProviderBase();
  QWidget* host() const { return host_; }
  const void* key() const { return key_; }

 protected:
  void notifyWatchers(AspectMask changed);

 private:
  friend class ScopeWatcher;
  friend struct ScopeRegistry;
  friend void removeProvider(QWidget* host, const void* key);
  QWidget* host_;
  const void* key_;
  std::vector<ScopeWatcher*> watchers_;
};

// Registers a new provider (taking ownership); watchers below its host look up afresh.
ScopeProviderBase* registerProvider(std::unique_ptr<ScopeProviderBase> provider);
ScopeProviderBase* providerAt(const QWidget* host, const void* key);
void removeProvider(QWidget* host, const void* key);
// The nearest provider strictly above `widget`.
ScopeProviderBase* findProvider(const QWidget* widget, const void* key);
Subscription watchProvider(QWidget* widget, const void* key, AspectMask aspects,
                           std::function<void(ScopeProviderBase*, AspectMask)> onChange);
// For tests: how many watchers are registered for `key`.
int watcherCount(const void* key);

}  // namespace detail

template <typename T>
class Scope final : public detail::ScopeProviderBase {
 public:
  // Publishes `value` below `host`, or replaces the value of the provider already there.
  static Scope& provide(QWidget* host, T value) {
    if (auto* existing = at(host)) {
      existing->set(std::move(value));
      return *existing;
    }
    auto* created = new Scope(host, std::move(value));
    detail::registerProvider(std::unique_ptr<detail::ScopeProviderBase>(created));
    return *created;
  }
  static Scope* at(const QWidget* host) {
    return static_cast<Scope*>(detail::providerAt(host, key()));
  }
  static void remove(QWidget* host) { detail::removeProvider(host, key()); }

  // The nearest value above `widget`, or nullptr.
  static const T* find(const QWidget* widget) {
    auto* provider = static_cast<Scope*>(detail::findProvider(widget, key()));
    return provider ? &provider->value_ : nullptr;
  }
  static T of(const QWidget* widget, T fallback = T{}) {
    const T* found = find(widget);
    return found ? *found : std::move(fallback);
  }

  // `onChange(value or nullptr, changed aspects)`; called only for the watched aspects.
  static Subscription watch(QWidget* widget, std::function<void(const T*, AspectMask)> onChange,
                            AspectMask aspects = kAllAspects) {
    return detail::watchProvider(
        widget, key(), aspects,
        [onChange = std::move(onChange)](detail::ScopeProviderBase* provider, AspectMask changed) {
          onChange(provider ? &static_cast<Scope*>(provider)->value_ : nullptr, changed);
        });
  }

  const T& value() const { return value_; }
  void set(T value) {
    const AspectMask changed = ScopeAspects<T>::changed(value_, value);
    value_ = std::move(value);
    if (changed != 0) notifyWatchers(changed);
  }

  static const void* key() {
    static const char tag = 0;
    return &tag;
  }

 private:
  Scope(QWidget* host, T value) : ScopeProviderBase(host, key()), value_(std::move(value)) {}
  T value_;
};

}  // namespace orvia
