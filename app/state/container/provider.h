#pragma once
// The state container: a graph of providers, each holding or computing one value, read and
// changed on the UI thread only.
//
// Kinds: `Provider<T>` (a function of the providers it watches), `NotifierProvider<N>` (a
// notifier object holds the state; `StreamNotifier` turns a stream into an AsyncValue),
// `AsyncProvider<T>` (a task; AsyncValue state) and `Family<Arg, P>` (one provider per key;
// equal keys give the very same provider). Lifespans: keep-alive (lives as long as the
// container once read) or auto-dispose (disposed when its last listener or dependent goes;
// the next read builds it afresh).
//
// Changes propagate in batches: a change marks its dependents, which are recomputed in
// depth order once all their inputs are final, and listeners are called only after the
// whole batch settled, so nobody sees a value derived from half-updated inputs. Outside an
// explicit `batch`, every real change is its own batch and settles before the call returns.

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/enum_table.h"
#include "base/notifier.h"
#include "contract/contract.h"
#include "lifetime/lifetime.h"
#include "state/container/async_value.h"

namespace veldra::state {

enum class Lifespan { keepAlive, autoDispose };

// Automatic retry of an asynchronous provider after an error: `maxRetries` attempts,
// the first after `first`, each later one twice the previous delay, at most `max`.
struct RetryPolicy {
  bool enabled = true;
  int maxRetries = 10;
  Millis first{200};
  Millis max{6400};

  static RetryPolicy off() { return RetryPolicy{false}; }
  // Delay before retry number `attempt` (0-based).
  Millis delayFor(int attempt) const {
    qint64 d = first.count();
    for (int i = 0; i < attempt && d < max.count(); ++i) d *= 2;
    return Millis(std::min<qint64>(d, max.count()));
  }
};

class Container;
class Element;
class Ref;
struct Graph;

class ProviderBase {
 public:
  ProviderBase(QString name, Lifespan lifespan, RetryPolicy retry = {})
      : name_(std::move(name)), lifespan_(lifespan), retry_(retry) {}
  virtual ~ProviderBase() = default;
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;

  // The name; a family member's is the family name and its key in parentheses.
  const QString& name() const { return name_; }
  QString toString() const { return name_; }
  bool autoDispose() const { return lifespan_ == Lifespan::autoDispose; }
  const RetryPolicy& retry() const { return retry_; }

  virtual std::unique_ptr<Element> createElement(Container& host) const = 0;

 private:
  QString name_;
  Lifespan lifespan_;
  RetryPolicy retry_;
};

// Replaces the build of one provider in the container (or scope) created with it. A null
// `build` only places the provider in that scope, so it sees the scope's other overrides.
struct Override {
  const ProviderBase* provider = nullptr;
  std::shared_ptr<const void> build;
};

// Places a provider in a nested scope without changing its build.
inline Override scoped(const ProviderBase& provider) { return Override{&provider, nullptr}; }

// ---------------------------------------------------------------------------------------
// Elements: the live instance of a provider in one container.

class Element {
 public:
  Element(Container& host, const ProviderBase& provider);
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  Container& host() const { return *host_; }
  const ProviderBase& provider() const { return *provider_; }
  bool active() const { return listeners_ > 0 || !dependents_.empty() || keepLinks_ > 0; }
  int listenerCount() const { return listeners_; }
  LifeWatch watch() const { return life_.watch(); }
  void removeListener(quint64 id);

 protected:
  friend class Container;
  friend struct Graph;
  friend class Ref;
  template <typename T>
  friend class Notifier;

  struct Dep {
    Element* source;
    std::function<bool()> unchanged;  // null: any change of the source counts
  };

  // Computes the value (first build or rebuild). Changes after the first build go through
  // `markChanged`.
  virtual void performBuild() = 0;
  virtual void notifyListeners() = 0;
  virtual void unmount() {}
  void markChanged();
  void scheduleRetry();
  bool building() const { return building_; }
  Graph& graph() const;

  Container* host_;
  const ProviderBase* provider_;
  std::vector<Dep> deps_;
  std::vector<Element*> dependents_;  // one entry per watch edge
  int depth_ = 0;
  int listeners_ = 0;
  int keepLinks_ = 0;      // keep-alive links of the current build
  quint64 builds_ = 0;     // counts builds, so a late step can tell it was superseded
  bool stale_ = true;
  bool building_ = false;
  bool changed_ = false;
  bool queued_ = false;
  bool disposePending_ = false;
  bool everBuilt_ = false;
  int retries_ = 0;
  TimerHandle retryTimer_;
  // Listeners see the previous value (an optional of the value type) and the next value
  // through untyped pointers: the calling loop is compiled once, not per value type.
  using ErasedListener = std::function<void(const void* previous, const void* next)>;
  quint64 addErasedListener(ErasedListener listener);
  // Calls every listener still registered, in order, until the element goes away.
  void callListeners(const void* previous, const void* next);

  std::vector<std::function<void()>> onDispose_;
  std::vector<Subscription> listenSubs_;
  std::vector<std::pair<quint64, ErasedListener>> listenerList_;
  quint64 nextListener_ = 0;
  Lifetime life_;
};

template <typename T>
class ValueElement : public Element {
 public:
  using Listener = std::function<void(const std::optional<T>& previous, const T& next)>;
  using Element::Element;

  // The value; rethrows a failed computation.
  virtual const T& current() const = 0;
  virtual bool shouldNotify(const T& previous, const T& next) const { return !stateEquals(previous, next); }

  quint64 addListener(Listener listener) {
    return addErasedListener([listener = std::move(listener)](const void* previous, const void* next) {
      listener(*static_cast<const std::optional<T>*>(previous), *static_cast<const T*>(next));
    });
  }

 protected:
  // Call before the value changes: remembers the value the batch started from.
  void beginChange(std::optional<T> before) {
    if (!prevCaptured_) {
      prev_ = std::move(before);
      prevCaptured_ = true;
    }
  }
  void notifyListeners() override {
    std::optional<T> prev = std::move(prev_);
    prev_.reset();
    prevCaptured_ = false;
    const T* next = nullptr;
    try {
      next = &current();
    } catch (...) {
      return;  // a failed value has no listener call; readers see the failure
    }
    if (listenerList_.empty()) return;
    const T nextCopy = *next;  // listeners may change the state again
    this->callListeners(&prev, &nextCopy);
  }

  std::optional<T> prev_;
  bool prevCaptured_ = false;
};

// Shared scheduling of one container and its nested scopes.
struct Graph {
  int batchDepth = 0;
  int activity = 0;
  bool flushing = false;
  std::map<int, std::vector<Element*>> queue;  // by depth
  std::vector<Element*> changed;
  std::vector<Element*> pendingDispose;

  void markChanged(Element* e);
  void enqueueDependents(Element* e);
  void settle();
  void flush();
  void drainDisposals();
  void forget(Element* e);  // an element is going away
};

// ---------------------------------------------------------------------------------------
// Selections

template <typename P, typename F>
struct Selector {
  const P* provider;
  F fn;
};
// A projection of a provider's value: watchers and listeners of it react only when the
// projection changes by ==.
template <typename P, typename F>
Selector<P, F> select(const P& provider, F fn) {
  return Selector<P, F>{&provider, std::move(fn)};
}

template <typename P>
using ValueOf = typename P::Value;

// ---------------------------------------------------------------------------------------
// Container

class Container {
 public:
  explicit Container(std::vector<Override> overrides = {});
  // A nested scope: providers overridden (or placed) here live here; all others resolve
  // through `parent`. Destroy scopes before their parent.
  Container(Container& parent, std::vector<Override> overrides);
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  template <typename P>
  ValueOf<P> read(const P& provider) {
    auto& e = typedElement(provider);
    ValueOf<P> value = e.current();
    if (e.provider().autoDispose() && !e.active()) scheduleIdleCheck(e);
    return value;
  }
  template <typename P, typename F>
  auto read(const Selector<P, F>& s) {
    return s.fn(read(*s.provider));
  }

  // The notifier object of a notifier provider (built when needed).
  template <typename P>
  typename P::NotifierType& notifier(const P& provider) {
    auto& e = static_cast<typename P::ElementType&>(elementFor(provider));
    ensureFresh(e);
    if (e.provider().autoDispose() && !e.active()) scheduleIdleCheck(e);
    return e.notifierRef();
  }

  // Calls `listener(previous, next)` after each batch that changed the value; with
  // `fireImmediately`, once now with no previous value.
  template <typename P>
  Subscription listen(const P& provider,
                      std::function<void(const std::optional<ValueOf<P>>&, const ValueOf<P>&)> listener,
                      bool fireImmediately = false) {
    auto& e = typedElement(provider);
    if (fireImmediately) {
      try {
        listener(std::nullopt, e.current());
      } catch (const std::exception&) {
      }
    }
    const quint64 id = e.addListener(std::move(listener));
    return makeListenerSubscription(e, id);
  }
  template <typename P, typename F>
  Subscription listen(const Selector<P, F>& s,
                      std::function<void(const std::optional<std::invoke_result_t<F&, const ValueOf<P>&>>&,
                                         const std::invoke_result_t<F&, const ValueOf<P>&>&)>
                          listener,
                      bool fireImmediately = false) {
    using R = std::invoke_result_t<F&, const ValueOf<P>&>;
    auto& e = typedElement(*s.provider);
    auto last = std::make_shared<std::optional<R>>();
    try {
      *last = s.fn(e.current());
    } catch (const std::exception&) {
    }
    if (fireImmediately && *last) listener(std::nullopt, **last);
    auto fn = s.fn;
    const quint64 id = e.addListener([last, fn, listener = std::move(listener)](const auto&, const ValueOf<P>& next) mutable {
      R projected = fn(next);
      if (*last && **last == projected) return;
      std::optional<R> previous = std::move(*last);
      *last = projected;
      listener(previous, projected);
    });
    return makeListenerSubscription(e, id);
  }

  // Builds the provider again now (a notifier gets a fresh notifier object).
  void invalidate(const ProviderBase& provider);
  // True while the provider has a live element in this container or the scope it lives in.
  bool exists(const ProviderBase& provider) const;

  // Runs `fn`; every change inside settles (recomputes, then listeners) once at the end.
  template <typename F>
  void batch(F&& fn) {
    ++graph_->batchDepth;
    struct End {
      Graph* g;
      ~End() {
        --g->batchDepth;
        g->settle();
      }
    } end{graph_.get()};
    std::forward<F>(fn)();
  }

  Container* parent() const { return parent_; }
  std::size_t elementCount() const { return elements_.size(); }

  // --- used by Ref and the elements
  Element& elementFor(const ProviderBase& provider);
  template <typename P>
  typename P::ElementType& typedElement(const P& provider) {
    auto& e = static_cast<typename P::ElementType&>(elementFor(provider));
    ensureFresh(e);
    return e;
  }
  void ensureFresh(Element& e);
  void rebuild(Element& e);
  void maybeDispose(Element& e);
  void dispose(Element& e);
  const void* overrideFor(const ProviderBase& provider) const;
  Graph& graph() const { return *graph_; }

 private:
  Container* hostOf(const ProviderBase& provider);
  void scheduleIdleCheck(Element& e);
  template <typename E>
  Subscription makeListenerSubscription(E& e, quint64 id) {
    E* element = &e;
    return Subscription([watch = e.watch(), element, id] {
      if (!watch) return;
      element->removeListener(id);
      element->host().maybeDispose(*element);
    });
  }

  std::shared_ptr<Graph> graph_;
  Container* parent_ = nullptr;
  std::unordered_map<const ProviderBase*, std::shared_ptr<const void>> overrides_;
  std::unordered_map<const ProviderBase*, std::unique_ptr<Element>> elements_;
  bool tearingDown_ = false;
};

// ---------------------------------------------------------------------------------------
// Ref: what a provider's build sees of the container.

class Ref {
 public:
  Ref(Element& self, bool tracking) : self_(&self), tracking_(tracking), build_(self.builds_), alive_(self.watch()) {}

  // The value, and a rebuild of this provider when it changes (during build; elsewhere a read).
  template <typename P>
  ValueOf<P> watch(const P& provider) {
    auto& source = source_(provider);
    if (tracking_) addDep(source, nullptr);
    return source.current();
  }
  // The projection, and a rebuild only when the projection changes by ==.
  template <typename P, typename F>
  auto watch(const Selector<P, F>& s) {
    using R = std::invoke_result_t<F&, const ValueOf<P>&>;
    auto& source = source_(*s.provider);
    R projected = s.fn(source.current());
    if (tracking_) {
      auto* src = &source;
      addDep(source, [src, fn = s.fn, seen = projected]() {
        try {
          return fn(src->current()) == seen;
        } catch (...) {
          return false;
        }
      });
    }
    return projected;
  }
  template <typename P>
  ValueOf<P> read(const P& provider) {
    return source_(provider).current();
  }
  template <typename P, typename F>
  auto read(const Selector<P, F>& s) {
    return s.fn(read(*s.provider));
  }
  template <typename P>
  typename P::NotifierType& notifier(const P& provider) {
    auto& e = static_cast<typename P::ElementType&>(self_->host().elementFor(provider));
    self_->host().ensureFresh(e);
    return e.notifierRef();
  }
  // Listens for as long as this build of the provider lives.
  template <typename P>
  void listen(const P& provider,
              std::function<void(const std::optional<ValueOf<P>>&, const ValueOf<P>&)> listener,
              bool fireImmediately = false) {
    auto& c = self_->host();
    self_->listenSubs_.push_back(c.listen(provider, std::move(listener), fireImmediately));
  }
  // Runs when this build is discarded (rebuild or disposal).
  void onDispose(std::function<void()> fn) { self_->onDispose_.push_back(std::move(fn)); }
  void invalidateSelf() { self_->host().rebuild(*self_); }
  Container& container() const { return self_->host(); }
  // True while the build this reference was made for is the provider's current one. A copy
  // taken before the first suspension of an asynchronous build stays valid to ask this.
  bool mounted() const { return alive_.alive() && self_->builds_ == build_; }
  // The first build of this element (a provider read afresh after disposal builds anew).
  bool firstBuild() const { return build_ == 1; }
  // Keeps an auto-dispose provider alive until the link ends or the build is superseded.
  Subscription keepAlive();
  // Invalidates the provider later (a timer, a reply) if this build is still current; an
  // auto-dispose provider nobody listens to is disposed instead of rebuilt.
  void invalidateLater();

 private:
  template <typename P>
  typename P::ElementType& source_(const P& provider) {
    auto& e = static_cast<typename P::ElementType&>(self_->host().elementFor(provider));
    contract::expects(!e.building(), [&] { return "Provider cycle at " + provider.name().toStdString(); });
    self_->host().ensureFresh(e);
    return e;
  }
  void addDep(Element& source, std::function<bool()> unchanged);

  Element* self_;
  bool tracking_;
  quint64 build_;
  LifeWatch alive_;
};

// ---------------------------------------------------------------------------------------
// Functional providers

template <typename T>
class ProviderOf : public ProviderBase {
 public:
  using Value = T;
  using ElementType = ValueElement<T>;
  ProviderOf(QString name, Lifespan lifespan, RetryPolicy retry = {}) : ProviderBase(std::move(name), lifespan, retry) {}
};

template <typename T>
class FunctionalElement : public ValueElement<T> {
 public:
  using Compute = std::function<T(Ref&)>;
  FunctionalElement(Container& host, const ProviderBase& p, const Compute* compute, bool byValue = false)
      : ValueElement<T>(host, p), compute_(compute), byValue_(byValue) {}
  const T& current() const override {
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }
  bool shouldNotify(const T& previous, const T& next) const override {
    if (byValue_) return !(previous == next);
    return ValueElement<T>::shouldNotify(previous, next);
  }

 protected:
  void performBuild() override {
    const bool first = !value_ && !error_;
    Ref ref(*this, true);
    try {
      T next = (*compute_)(ref);
      if (value_ && !error_ && !this->shouldNotify(*value_, next)) return;
      if (!first) this->beginChange(value_);
      value_ = std::move(next);
      error_ = nullptr;
    } catch (...) {
      if (!first) this->beginChange(value_);
      error_ = std::current_exception();
    }
    if (!first) this->markChanged();
  }

 private:
  const Compute* compute_;
  bool byValue_;
  std::optional<T> value_;
  std::exception_ptr error_;
};

// How a functional provider decides that a recomputed value is a change: by the default
// state rule (plain collections always change) or by == (collections by content).
enum class Equality { state, value };

template <typename T>
class Provider : public ProviderOf<T> {
 public:
  using Compute = std::function<T(Ref&)>;
  using ElementType = ValueElement<T>;
  Provider(QString name, Lifespan lifespan, Compute compute, Equality equality = Equality::state)
      : ProviderOf<T>(std::move(name), lifespan), compute_(std::move(compute)), equality_(equality) {}

  Override overrideWithValue(T value) const {
    return Override{this, std::make_shared<const Compute>([value](Ref&) { return value; })};
  }
  Override overrideWith(Compute compute) const { return Override{this, std::make_shared<const Compute>(std::move(compute))}; }

  std::unique_ptr<Element> createElement(Container& host) const override {
    const auto* over = static_cast<const Compute*>(host.overrideFor(*this));
    return std::make_unique<FunctionalElement<T>>(host, *this, over ? over : &compute_, equality_ == Equality::value);
  }

 private:
  Compute compute_;
  Equality equality_;
};

// ---------------------------------------------------------------------------------------
// Notifiers

template <typename N>
class NotifierElement;

template <typename T>
class Notifier {
 public:
  using State = T;
  virtual ~Notifier() = default;

  // The initial state; may watch other providers (a change rebuilds with a new notifier).
  virtual T build() = 0;
  // Listeners are told when this answers true (default: the state type's equality, plain
  // collections counting as changed).
  virtual bool updateShouldNotify(const T& previous, const T& next) const { return !stateEquals(previous, next); }

  const T& state() const { return *state_; }
  // `value =`: replaces the state; listeners hear of it when it differs. Nothing happens
  // once the notifier is no longer mounted.
  void setState(T next) {
    if (!element_) return;
    if (state_ && !updateShouldNotify(*state_, next)) return;
    beforeChange_(*this);
    state_ = std::move(next);
    element_->markChanged();
  }
  // next = fn(state); assigned only when it differs from the state.
  template <typename F>
  void update(F&& fn) {
    T next = std::forward<F>(fn)(state());
    if (stateEquals(next, state())) return;
    setState(std::move(next));
  }
  // True while the provider instance that created this notifier is alive and unrebuilt.
  bool mounted() const { return element_ != nullptr; }
  Ref ref() {
    contract::expects(element_ != nullptr, "Notifier used after disposal");
    return Ref(*element_, element_->building_);
  }
  // The state of the notifier this one replaced (a rebuild); none on a first build.
  const std::optional<T>& previousState() const { return previous_; }

 protected:
  // Runs after the state of a build is in place (a stream subscribes here).
  virtual void afterBuild() {}
  // Runs when the notifier is unmounted.
  virtual void onUnmount() {}
  void resetRetries() {
    if (element_) element_->retries_ = 0;
  }
  void retryLater() {
    if (element_) element_->scheduleRetry();
  }

 private:
  template <typename N>
  friend class NotifierElement;
  Element* element_ = nullptr;
  std::optional<T> state_;
  std::optional<T> previous_;
  std::function<void(Notifier&)> beforeChange_;
};

template <typename N>
class NotifierProvider;

template <typename N>
class NotifierElement : public ValueElement<typename N::State> {
 public:
  using T = typename N::State;
  NotifierElement(Container& host, const NotifierProvider<N>& p, const std::function<T()>* seed)
      : ValueElement<T>(host, p), provider_(&p), seed_(seed) {}
  ~NotifierElement() override { unmount(); }

  const T& current() const override { return *notifier_->state_; }
  bool shouldNotify(const T& previous, const T& next) const override {
    return notifier_->updateShouldNotify(previous, next);
  }
  N& notifierRef() { return *notifier_; }
  std::shared_ptr<N> notifierShared() { return notifier_; }

 protected:
  void performBuild() override {
    std::optional<T> previous;
    if (notifier_ && notifier_->state_) previous = notifier_->state_;
    std::shared_ptr<N> fresh = provider_->create();
    fresh->element_ = this;
    fresh->previous_ = previous;
    fresh->beforeChange_ = [this](Notifier<T>& n) {
      if (n.state_) this->beginChange(n.state_);
    };
    T initial = seed_ ? (*seed_)() : fresh->build();
    const bool notify = previous && fresh->updateShouldNotify(*previous, initial);
    if (notify) this->beginChange(previous);
    fresh->state_ = std::move(initial);
    notifier_ = std::move(fresh);
    if (notify) this->markChanged();
    static_cast<Notifier<T>&>(*notifier_).afterBuild();
  }
  void unmount() override {
    if (notifier_ && notifier_->element_) {
      notifier_->element_ = nullptr;
      static_cast<Notifier<T>&>(*notifier_).onUnmount();
    }
  }

 private:
  const NotifierProvider<N>* provider_;
  const std::function<T()>* seed_;
  std::shared_ptr<N> notifier_;
};

template <typename N>
class NotifierProvider : public ProviderOf<typename N::State> {
 public:
  using T = typename N::State;
  using NotifierType = N;
  using ElementType = NotifierElement<N>;
  using Create = std::function<std::shared_ptr<N>()>;

  NotifierProvider(QString name, Lifespan lifespan, Create create = [] { return std::make_shared<N>(); },
                   RetryPolicy retry = {})
      : ProviderOf<T>(std::move(name), lifespan, retry), create_(std::move(create)) {}

  // Start-up seeding: the notifier's initial state comes from `seed`; its operations stay.
  Override overrideWithBuild(std::function<T()> seed) const {
    return Override{this, std::make_shared<const std::function<T()>>(std::move(seed))};
  }
  Override overrideWithValue(T value) const {
    return overrideWithBuild([value] { return value; });
  }

  std::shared_ptr<N> create() const { return create_(); }
  std::unique_ptr<Element> createElement(Container& host) const override {
    return std::make_unique<NotifierElement<N>>(host, *this,
                                                static_cast<const std::function<T()>*>(host.overrideFor(*this)));
  }

 private:
  Create create_;
};

// A change stream: subscribing delivers values and failures until the subscription ends.
template <typename T>
using Stream = std::function<Subscription(std::function<void(T)> onData, std::function<void(std::exception_ptr)> onError)>;

// A notifier whose state follows a stream: loading until the first value, then data; a
// failure keeps the previous data and, unless the provider turned retry off, rebuilds
// after the policy's delay.
template <typename T>
class StreamNotifier : public Notifier<AsyncValue<T>> {
 public:
  using Base = Notifier<AsyncValue<T>>;
  virtual Stream<T> stream() = 0;

  AsyncValue<T> build() final {
    std::optional<T> previous;
    if (this->previousState()) previous = this->previousState()->valueOrNull();
    pending_ = stream();
    return AsyncValue<T>::loading(std::move(previous));
  }
  // The data, or the previous data, or none.
  std::optional<T> valueOrNull() const { return this->state().valueOrNull(); }

 protected:
  // Each arriving value passes here; false drops it.
  virtual bool admit(const T&) { return true; }

  void afterBuild() override {
    if (!pending_) return;
    auto stream = std::move(pending_);
    pending_ = nullptr;
    const LifeWatch alive = lifetime_.watch();
    subscription_ = stream(
        [this, alive](T value) {
          if (!alive.alive() || !this->mounted()) return;
          if (!admit(value)) return;
          this->resetRetries();
          this->setState(AsyncValue<T>::data(std::move(value)));
        },
        [this, alive](std::exception_ptr error) {
          if (!alive.alive() || !this->mounted()) return;
          this->setState(AsyncValue<T>::error(error, this->state().valueOrNull()));
          if (this->mounted()) this->retryLater();
        });
  }
  void onUnmount() override { subscription_.reset(); }

 private:
  Stream<T> pending_;
  Subscription subscription_;
  Lifetime lifetime_;  // last: its watches die first
};

// ---------------------------------------------------------------------------------------
// Asynchronous functional providers

template <typename T>
class AsyncElement : public ValueElement<AsyncValue<T>> {
 public:
  using Compute = std::function<QCoro::Task<T>(Ref&)>;
  AsyncElement(Container& host, const ProviderBase& p, const Compute* compute)
      : ValueElement<AsyncValue<T>>(host, p), compute_(compute) {}
  const AsyncValue<T>& current() const override { return *value_; }

 protected:
  void performBuild() override {
    const quint64 generation = ++generation_;
    std::optional<T> previous = value_ ? value_->valueOrNull() : std::nullopt;
    assign(AsyncValue<T>::loading(previous));
    Ref ref(*this, true);
    std::optional<QCoro::Task<T>> task;
    try {
      task.emplace((*compute_)(ref));
    } catch (...) {
      assign(AsyncValue<T>::error(std::current_exception(), previous));
      this->scheduleRetry();
      return;
    }
    drive(std::move(*task), this->watch(), this, generation);
  }

 private:
  void assign(AsyncValue<T> next) {
    if (!value_) {
      value_ = std::move(next);
      return;
    }
    if (!this->shouldNotify(*value_, next)) return;
    this->beginChange(value_);
    value_ = std::move(next);
    this->markChanged();
  }
  static QCoro::Task<void> drive(QCoro::Task<T> task, LifeWatch watch, AsyncElement* self, quint64 generation) {
    std::optional<T> result;
    std::exception_ptr failure;
    try {
      result.emplace(co_await std::move(task));
    } catch (...) {
      failure = std::current_exception();
    }
    if (!watch || self->generation_ != generation) co_return;
    // A listener told of the new value may drop the last subscription, which disposes this
    // element during the assignment: nothing of it may be touched after that.
    if (failure) {
      self->assign(AsyncValue<T>::error(failure, self->value_ ? self->value_->valueOrNull() : std::nullopt));
      if (!watch) co_return;
      self->scheduleRetry();
    } else {
      self->retries_ = 0;
      self->assign(AsyncValue<T>::data(std::move(*result)));
      if (!watch) co_return;
    }
    self->graph().settle();
  }

  const Compute* compute_;
  std::optional<AsyncValue<T>> value_;
  quint64 generation_ = 0;
};

// Watch inputs before the task's first suspension: later watches are plain reads.
template <typename T>
class AsyncProvider : public ProviderOf<AsyncValue<T>> {
 public:
  using Compute = std::function<QCoro::Task<T>(Ref&)>;
  using ElementType = ValueElement<AsyncValue<T>>;
  AsyncProvider(QString name, Lifespan lifespan, Compute compute, RetryPolicy retry = {})
      : ProviderOf<AsyncValue<T>>(std::move(name), lifespan, retry), compute_(std::move(compute)) {}
  Override overrideWith(Compute compute) const { return Override{this, std::make_shared<const Compute>(std::move(compute))}; }
  std::unique_ptr<Element> createElement(Container& host) const override {
    const auto* over = static_cast<const Compute*>(host.overrideFor(*this));
    return std::make_unique<AsyncElement<T>>(host, *this, over ? over : &compute_);
  }

 private:
  Compute compute_;
};

// ---------------------------------------------------------------------------------------
// Families

template <typename T>
struct FamilyHash {
  std::size_t operator()(const T& value) const {
    if constexpr (requires { qHash(value, std::size_t{0}); }) {
      return qHash(value, std::size_t{0});
    } else {
      return std::hash<T>{}(value);
    }
  }
};
template <typename T>
struct FamilyHash<std::optional<T>> {
  std::size_t operator()(const std::optional<T>& value) const {
    return value ? FamilyHash<T>{}(*value) * 31u + 1u : 0u;
  }
};

// The text of a key in a family member's name.
template <typename T>
QString keyText(const T& key) {
  if constexpr (std::is_same_v<T, QString>) {
    return key;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return QString::number(key);
  } else if constexpr (WireEnum<T>) {
    return wireNameQ(key);
  } else if constexpr (requires { key.toString(); }) {
    return key.toString();
  } else {
    return QStringLiteral("…");
  }
}
template <typename T>
QString keyText(const std::optional<T>& key) {
  return key ? keyText(*key) : QStringLiteral("null");
}

// One provider per key: equal keys (==) give the very same provider object, so they share
// one state and one lifetime in a container.
template <typename Arg, typename P>
class Family {
 public:
  using Make = std::function<std::unique_ptr<P>(QString name, const Arg& key)>;
  Family(QString name, Make make) : name_(std::move(name)), make_(std::move(make)) {}
  Family(const Family&) = delete;
  Family& operator=(const Family&) = delete;

  const P& operator()(const Arg& key) const {
    auto it = members_.find(key);
    if (it == members_.end()) {
      auto member = make_(name_ + QLatin1Char('(') + keyText(key) + QLatin1Char(')'), key);
      it = members_.emplace(key, std::move(member)).first;
    }
    return *it->second;
  }
  const QString& name() const { return name_; }
  QString toString() const { return name_; }

 private:
  QString name_;
  Make make_;
  mutable std::unordered_map<Arg, std::unique_ptr<P>, FamilyHash<Arg>> members_;
};

// ---------------------------------------------------------------------------------------

}  // namespace veldra::state
