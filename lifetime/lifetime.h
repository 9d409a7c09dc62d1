#pragma once
// The one lifetime library, below both the program and its UI kit (it includes nothing of
// either). Whatever listens holds the `Subscription` its listening call returned; destroying
// or resetting it unsubscribes, once. An owner keeps its registrations in a `Lifetime` (its
// last member, so that it ends first), which also hands out `LifeWatch`es for callbacks that
// may run after the owner is gone (queued calls, timers, awaited replies): they check
// `alive()` first. `Listeners<Args...>` is the matching listener list. UI thread only: nothing
// here locks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lifetime {

// One registration. Move-only; the destructor unsubscribes. Unsubscribing after the source is
// gone is harmless.
class [[nodiscard]] Subscription {
 public:
  Subscription() noexcept = default;
  explicit Subscription(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
  Subscription(Subscription&& other) noexcept : unsubscribe_(std::exchange(other.unsubscribe_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      unsubscribe_ = std::exchange(other.unsubscribe_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  // Unsubscribes now; later calls do nothing.
  void reset() noexcept {
    if (auto fn = std::exchange(unsubscribe_, nullptr)) fn();
  }
  bool active() const noexcept { return static_cast<bool>(unsubscribe_); }

 private:
  std::function<void()> unsubscribe_;
};

// Tells a callback whether the owner that handed it out still exists. A default one is dead.
class LifeWatch {
 public:
  LifeWatch() = default;
  bool alive() const noexcept { return !token_.expired(); }
  explicit operator bool() const noexcept { return alive(); }

 private:
  friend class Lifetime;
  explicit LifeWatch(std::weak_ptr<void> token) : token_(std::move(token)) {}
  std::weak_ptr<void> token_;
};

// Ends every subscription added to it and turns every watch it handed out dead when it ends
// (with its owner, or by `end()`).
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { end(); }

  LifeWatch watch() const { return LifeWatch(token_); }
  // Empty handles are not kept.
  void add(Subscription subscription) {
    if (subscription.active()) subscriptions_.push_back(std::move(subscription));
  }
  Lifetime& operator+=(Subscription subscription) {
    add(std::move(subscription));
    return *this;
  }
  // Ends the subscriptions (latest first) and the watches handed out so far; the lifetime
  // can be used again afterwards.
  void end() noexcept {
    token_ = std::make_shared<char>(0);
    while (!subscriptions_.empty()) {
      Subscription last = std::move(subscriptions_.back());
      subscriptions_.pop_back();
    }
  }
  std::size_t size() const noexcept { return subscriptions_.size(); }
  bool empty() const noexcept { return subscriptions_.empty(); }

 private:
  std::shared_ptr<void> token_;
  std::vector<Subscription> subscriptions_;
};

// Listeners called in registration order. A listener may add or remove listeners, itself
// included, while it is being called: one removed is not called afterwards, one added is first
// called on the next notification. The list may be destroyed by a listener; the notification
// then stops.
template <typename... Args>
class Listeners {
 public:
  using Listener = std::function<void(Args...)>;

  Listeners() : state_(std::make_shared<State>()) {}
  Listeners(const Listeners&) = delete;
  Listeners& operator=(const Listeners&) = delete;
  ~Listeners() { state_->destroyed = true; }

  Subscription listen(Listener listener) {
    const std::uint64_t id = state_->nextId++;
    state_->entries.push_back(Entry{id, std::move(listener), false});
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id]() {
      if (const auto state = weak.lock()) state->remove(id);
    });
  }

  void notify(Args... args) const {
    const std::shared_ptr<State> state = state_;  // survives the owner's destruction
    const std::size_t count = state->entries.size();
    ++state->depth;
    for (std::size_t i = 0; i < count && !state->destroyed; ++i) {
      if (i >= state->entries.size()) break;
      if (state->entries[i].removed) continue;
      // Copy: the listener may add entries and so move the vector's storage.
      const Listener listener = state->entries[i].listener;
      listener(args...);
    }
    if (--state->depth == 0) state->compact();
  }

  bool empty() const { return count() == 0; }
  int count() const {
    int n = 0;
    for (const auto& entry : state_->entries) n += entry.removed ? 0 : 1;
    return n;
  }

 private:
  struct Entry {
    std::uint64_t id;
    Listener listener;
    bool removed;
  };
  struct State {
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
    int depth = 0;
    bool destroyed = false;
    void remove(std::uint64_t id) {
      for (auto& entry : entries) {
        if (entry.id == id) entry.removed = true;
      }
      if (depth == 0) compact();
    }
    void compact() {
      std::erase_if(entries, [](const Entry& entry) { return entry.removed; });
    }
  };
  std::shared_ptr<State> state_;
};

using ChangeNotifier = Listeners<>;

}  // namespace lifetime

// The kit and the program name these unqualified in their own namespaces.
namespace orvia {
using lifetime::ChangeNotifier;
using lifetime::Lifetime;
using lifetime::LifeWatch;
using lifetime::Listeners;
using lifetime::Subscription;
}  // namespace orvia

namespace veldra {
using lifetime::ChangeNotifier;
using lifetime::Lifetime;
using lifetime::LifeWatch;
using lifetime::Listeners;
using lifetime::Subscription;
}  // namespace veldra
