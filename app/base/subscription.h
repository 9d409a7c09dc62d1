#pragma once
// One lifetime handle for every registration. Whatever listens holds the `Subscription`
// that the listening call returned; destroying or resetting it unsubscribes, once. An
// owner that listens to several sources keeps them in its `Lifetime`, which also hands
// out `LifeWatch`es for callbacks that may run after the owner is gone (queued drains,
// timers, awaited replies): they check `alive()` first.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace veldra {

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

// Tells a callback whether the owner that handed it out still exists.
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

// Owned by an object (as its last member, so it ends first): ends every subscription added
// to it and turns every watch it handed out dead when the owner goes.
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { end(); }

  LifeWatch watch() const { return LifeWatch(token_); }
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

 private:
  std::shared_ptr<void> token_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace veldra
