#pragma once
// The kit's one lifetime handle for subscriptions: whatever listens holds a `Subscription`;
// dropping it unsubscribes. `Listeners<Args...>` is the matching listener list. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orvia {

// One registration. Move-only; the destructor cancels it. Cancelling after the source is gone
// is harmless.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (cancel_) std::exchange(cancel_, nullptr)();
  }
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

// A bag of subscriptions that end together (a component's state holds one).
class Lifetime {
 public:
  void add(Subscription subscription) { subscriptions_.push_back(std::move(subscription)); }
  // Cancels the newest first.
  void clear() {
    while (!subscriptions_.empty()) subscriptions_.pop_back();
  }
  ~Lifetime() { clear(); }
  bool empty() const { return subscriptions_.empty(); }

 private:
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

}  // namespace orvia
