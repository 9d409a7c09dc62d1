#include "core/core_handler.h"

#include "base/async.h"
#include "core/core_handler_args.h"

namespace veldra {

using namespace corehandler;

// ---- captured exchanges --------------------------------------------------------------

QCoro::Task<MitmExchangeList> CoreHandlerInterface::getMitmExchanges(QString cursor) {
  co_return record<MitmExchangeList>(co_await query(CoreMethod::mitmExchanges, args({{"id", cursor}})));
}

QCoro::Task<std::optional<MitmExchange>> CoreHandlerInterface::getMitmExchange(qint64 id) {
  const std::optional<Json> found = co_await find(CoreMethod::mitmExchange, args({{"id", id}}));
  if (!found) co_return std::nullopt;
  co_return record<MitmExchange>(*found);
}

QCoro::Task<std::optional<MitmBody>> CoreHandlerInterface::getMitmBody(qint64 id, bool response) {
  std::optional<Json> found = co_await find(CoreMethod::mitmBody, args({{"id", id}, {"response", response}}));
  if (!found) co_return std::nullopt;
  // A body of megabytes takes longer than a frame to turn into text: read it in a worker,
  // below normal priority so that on a shared core the UI thread keeps its turns.
  auto answer = std::make_shared<const Json>(std::move(*found));
  std::optional<MitmBody> body = co_await runInBackground([answer] { return record<MitmBody>(*answer); });
  co_return body;
}

}  // namespace veldra
