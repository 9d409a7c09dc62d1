#pragma once
// A collection over one database query, edited optimistically: the next value shows at
// once, its write follows, a failed write rolls back unless a later change replaced the
// value, and change events are held back while a write is pending (one read-back follows
// the last one).

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "database/database.h"
#include "database/selectable.h"
#include "state/collections/optimistic.h"
#include "state/collections/profiles.h"
#include "state/container/provider.h"

namespace veldra::state {

template <typename T>
class OptimisticCollection : public StreamNotifier<T> {
 public:
  using Persist = std::function<QCoro::Task<void>()>;

  OptimisticCollection() {
    writes_ = std::make_shared<Writes>([this, alive = lifetime_.watch()] {
      if (alive.alive()) reread();
    });
  }

  // The data, or the last data while loading or failed, or the empty value.
  T value() const {
    const auto& v = this->state().valueOrNull();
    return v ? *v : T{};
  }
  void setValue(T next) {
    ++*version_;
    this->setState(AsyncValue<T>::data(std::move(next)));
  }
  int pendingWrites() const { return writes_->pending(); }

  // Only a different value (element by element) notifies.
  bool updateShouldNotify(const AsyncValue<T>& a, const AsyncValue<T>& b) const override {
    return !(a.valueOrNull() == b.valueOrNull());
  }

  // The value is `next` when this returns; the task ends with the write (failing with it).
  QCoro::Task<void> optimisticAsync(T next, Persist persist) {
    auto writes = writes_;
    Persist body = [this, previous = value(), next = std::move(next), persist = std::move(persist),
                    version = version_, alive = lifetime_.watch()]() {
      return persistOptimistically(this, alive, version, previous, next, persist);
    };
    auto task = writes->track(std::move(body));
    co_await task;
  }
  // The same; a failure is logged and shown once.
  void optimistic(T next, Persist persist) { reportFailure(optimisticAsync(std::move(next), std::move(persist))); }

 protected:
  // The source query's change stream and its one-shot read.
  virtual Stream<T> changes(Database* db) = 0;
  virtual std::function<QCoro::Task<T>()> oneShot(Database* db) = 0;

  Database* db() const { return db_; }

  Stream<T> stream() final {
    db_ = this->ref().read(databaseProvider);
    refetch_ = oneShot(db_);
    return changes(db_);
  }
  bool admit(const T&) override {
    if (!writes_->admit()) return false;
    ++*version_;
    return true;
  }

  // A query's change stream with each delivery converted.
  template <typename Row>
  static Stream<T> watched(Selectable<Row> query, std::function<T(std::vector<Row>)> convert) {
    return [query, convert](std::function<void(T)> onData, std::function<void(std::exception_ptr)>) {
      return query.watch([onData, convert](std::vector<Row> rows) { onData(convert(std::move(rows))); });
    };
  }
  template <typename Row>
  static std::function<QCoro::Task<T>()> readOnce(Selectable<Row> query, std::function<T(std::vector<Row>)> convert) {
    return [query, convert]() { return readConverted(query, convert); };
  }

 private:
  template <typename Row>
  static QCoro::Task<T> readConverted(Selectable<Row> query, std::function<T(std::vector<Row>)> convert) {
    auto task = query.get();
    auto rows = co_await task;
    co_return convert(std::move(rows));
  }

  static QCoro::Task<void> persistOptimistically(OptimisticCollection* self, LifeWatch alive,
                                                 std::shared_ptr<qint64> version, T previous, T next,
                                                 Persist persist) {
    self->setValue(std::move(next));
    const qint64 mine = *version;
    try {
      auto task = persist();
      co_await task;
    } catch (...) {
      // Only when nothing replaced the value since: a later change keeps its own.
      if (alive.alive() && *version == mine) self->setValue(std::move(previous));
      throw;
    }
  }
  static QCoro::Task<void> reportFailure(QCoro::Task<void> task) {
    try {
      co_await task;
    } catch (...) {
      reportOptimisticFailure(std::current_exception());
    }
  }
  void reread() {
    if (!refetch_) return;
    rereadTask(this, lifetime_.watch(), refetch_);
  }
  static QCoro::Task<void> rereadTask(OptimisticCollection* self, LifeWatch alive,
                                      std::function<QCoro::Task<T>()> refetch) {
    try {
      auto task = refetch();
      T result = co_await task;
      if (!alive.alive() || !self->mounted()) co_return;
      if (self->writes_->admit()) self->setValue(std::move(result));
    } catch (...) {
      reportReread(std::current_exception());
    }
  }

  Database* db_ = nullptr;
  std::function<QCoro::Task<T>()> refetch_;
  std::shared_ptr<Writes> writes_;
  std::shared_ptr<qint64> version_ = std::make_shared<qint64>(0);
  Lifetime lifetime_;  // last: its watches die first
};

}  // namespace veldra::state
