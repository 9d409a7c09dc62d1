#pragma once
// The two ways a simple state holder changes its state: `update` derives the next state
// from the current one and does nothing when the result is equal; `setValue` replaces the
// state outright. Every change notifies the holder's listeners synchronously, so a read
// right after the call sees the new state. UI thread only.
//
// Equality used by `update` is the state type's own ==, except for plain collections
// (lists, maps, sets), which compare by identity in the application's model: a new
// collection built by an update always counts as a change. FixedList keeps its own ==.

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lifetime/lifetime.h"

namespace veldra {

template <typename T>
struct IsPlainCollection : std::false_type {};
template <typename T>
struct IsPlainCollection<QList<T>> : std::true_type {};
template <typename K, typename V>
struct IsPlainCollection<QMap<K, V>> : std::true_type {};
template <typename K, typename V>
struct IsPlainCollection<QHash<K, V>> : std::true_type {};
template <typename T>
struct IsPlainCollection<QSet<T>> : std::true_type {};
template <typename T, typename A>
struct IsPlainCollection<std::vector<T, A>> : std::true_type {};
template <typename K, typename V, typename C, typename A>
struct IsPlainCollection<std::map<K, V, C, A>> : std::true_type {};
template <typename K, typename C, typename A>
struct IsPlainCollection<std::set<K, C, A>> : std::true_type {};
template <typename K, typename V, typename H, typename E, typename A>
struct IsPlainCollection<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <typename K, typename H, typename E, typename A>
struct IsPlainCollection<std::unordered_set<K, H, E, A>> : std::true_type {};

template <typename T>
bool stateEquals(const T& a, const T& b) {
  if constexpr (IsPlainCollection<T>::value) {
    return false;
  } else {
    return a == b;
  }
}

template <typename T>
class AutoDisposeNotifierMixin {
 public:
  using Listener = std::function<void(const T&)>;

  explicit AutoDisposeNotifierMixin(T initial = T{}) : state_(std::move(initial)) {}
  virtual ~AutoDisposeNotifierMixin() = default;
  AutoDisposeNotifierMixin(const AutoDisposeNotifierMixin&) = delete;
  AutoDisposeNotifierMixin& operator=(const AutoDisposeNotifierMixin&) = delete;

  const T& state() const { return state_; }

  // next = fn(state); nothing happens when next equals the state.
  template <typename F>
  void update(F&& fn) {
    T next = std::forward<F>(fn)(static_cast<const T&>(state_));
    if (stateEquals(next, state_)) return;
    state_ = std::move(next);
    notify();
  }

  // Replaces the state and notifies, without comparing.
  void setValue(T value) {
    state_ = std::move(value);
    notify();
  }

  // Listens until the returned handle goes.
  Subscription listen(Listener listener) {
    const quint64 id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return Subscription([this, holder = lifetime_.watch(), id]() {
      if (holder) std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    });
  }

 protected:
  // For holders that change a shared value in place (e.g. FixedList::add) and must tell
  // their listeners themselves.
  void notify() {
    const LifeWatch alive = lifetime_.watch();
    const auto snapshot = listeners_;  // listeners may (un)subscribe while being called
    for (const auto& [id, listener] : snapshot) {
      if (!alive) return;
      const bool stillListening = std::any_of(listeners_.begin(), listeners_.end(),
                                              [id = id](const auto& entry) { return entry.first == id; });
      if (stillListening) listener(state_);
    }
  }
  T& mutableState() { return state_; }

 private:
  T state_;
  std::vector<std::pair<quint64, Listener>> listeners_;
  quint64 nextId_ = 0;
  Lifetime lifetime_;
};

}  // namespace veldra
