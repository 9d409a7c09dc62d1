#pragma once
// A query run once (`get`) or watched (`watch`: now, then again after every committed write
// that touches one of its tables). Deliveries happen on the UI thread, in write order.

#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/common_print.h"
#include "database/database.h"

namespace veldra {

template <typename T>
class Selectable {
 public:
  using Query = std::function<QCoro::Task<std::vector<T>>()>;
  Selectable(Database& db, QSet<QString> tables, Query query)
      : db_(&db), tables_(std::move(tables)), query_(std::move(query)) {}

  // The query travels into the task's frame: a temporary Selectable may die before it ends.
  QCoro::Task<std::vector<T>> get() const { return runQuery(query_); }

  Subscription watch(std::function<void(std::vector<T>)> onData) const {
    auto state = std::make_shared<State>(State{query_, std::move(onData), true});
    deliver(state);
    auto change = db_->onChange(tables_, [state] { deliver(state); });
    auto holder = std::make_shared<Subscription>(std::move(change));
    return Subscription([state, holder] {
      state->alive = false;
      holder->reset();
    });
  }

 private:
  struct State {
    Query query;
    std::function<void(std::vector<T>)> onData;
    bool alive;
  };
  static QCoro::Task<std::vector<T>> runQuery(Query query) {
    auto task = query();
    auto rows = co_await task;
    co_return rows;
  }
  static QCoro::Task<void> deliver(std::shared_ptr<State> state) {
    try {
      auto task = state->query();
      auto rows = co_await task;
      if (state->alive) state->onData(std::move(rows));
    } catch (const std::exception& e) {
      logWarning("Watched query failed: " + compactError(e));
    }
  }

  Database* db_;
  QSet<QString> tables_;
  Query query_;
};

}  // namespace veldra
