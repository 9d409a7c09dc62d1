#pragma once
// A query run once (`get`) or watched (`watch`: now, then again after every committed write
// that touches one of its tables). Deliveries happen on the UI thread, in write order.

#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/common_print.h"
#include "lifetime/lifetime.h"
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

  // Delivers until the returned handle goes; a query still running then delivers nothing.
  Subscription watch(std::function<void(std::vector<T>)> onData) const {
    auto feed = std::make_shared<const Feed>(Feed{query_, std::move(onData)});
    auto lifetime = std::make_shared<Lifetime>();
    deliver(feed, lifetime->watch());
    *lifetime += db_->onChange(tables_, [feed, alive = lifetime->watch()] { deliver(feed, alive); });
    return Subscription([lifetime] { lifetime->end(); });
  }

 private:
  struct Feed {
    Query query;
    std::function<void(std::vector<T>)> onData;
  };
  static QCoro::Task<std::vector<T>> runQuery(Query query) { co_return co_await query(); }
  static QCoro::Task<void> deliver(std::shared_ptr<const Feed> feed, LifeWatch alive) {
    try {
      auto rows = co_await feed->query();
      if (alive) feed->onData(std::move(rows));
    } catch (const std::exception& e) {
      logWarning("Watched query failed: " + compactError(e));
    }
  }

  Database* db_;
  QSet<QString> tables_;
  Query query_;
};

}  // namespace veldra
