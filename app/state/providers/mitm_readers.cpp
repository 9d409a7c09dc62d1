#include "state/providers/mitm_readers.h"

#include <QHash>

#include <algorithm>
#include <memory>

#include "base/text_form.h"
#include "mitm/body_transcoding.h"
#include "state/providers/route_tracker.h"

namespace veldra::state {

QString MitmBodyKey::toString() const {
  return TextForm("MitmBodyKey").field("id", id).field("contentType", contentType).field("response", response).str();
}

std::size_t qHash(const MitmBodyKey& key, std::size_t seed) {
  return qHashMulti(seed, key.id, key.contentType, key.response);
}

namespace {

// Reads the provider again after the poll interval, for as long as this build is current.
void pollLater(Ref ref) {
  if (!ref.mounted()) return;
  TimerHandle timer = appClock().schedule(kMitmPollInterval, [ref]() mutable { ref.invalidateLater(); });
  ref.onDispose([timer]() mutable { timer.cancel(); });
}

QCoro::Task<MitmExchangeList> readExchanges(Ref ref, QString connectionId) {
  CoreController* controller = ref.read(coreHandlerProvider);
  MitmExchangeList list = co_await controller->core().getMitmExchanges(connectionId);
  const bool pending = std::any_of(list.exchanges.begin(), list.exchanges.end(), [](const auto& x) { return x.pending; });
  if (!list.closed || pending) pollLater(ref);
  co_return list;
}

QCoro::Task<std::optional<MitmExchange>> readExchange(Ref ref, qint64 id) {
  CoreController* controller = ref.read(coreHandlerProvider);
  std::optional<MitmExchange> exchange = co_await controller->core().getMitmExchange(id);
  if (exchange && exchange->pending) pollLater(ref);
  co_return exchange;
}

QCoro::Task<std::optional<MitmBodyContent>> readBody(Ref ref, MitmBodyKey key) {
  CoreController* controller = ref.read(coreHandlerProvider);
  const std::optional<MitmBody> body = co_await controller->core().getMitmBody(key.id, key.response);
  if (!body) co_return std::nullopt;
  // Decoding and any charset transcoding run in workers.
  MitmBodyContent content = co_await decodeMitmBody(*body, key.contentType);
  co_return content;
}

}  // namespace

QCoro::Task<std::optional<MitmExchange>> fetchMitmExchange(Container& container, qint64 id) {
  CoreController* controller = container.read(coreHandlerProvider);
  std::optional<MitmExchange> exchange = co_await controller->core().getMitmExchange(id);
  co_return exchange;
}

QCoro::Task<std::optional<MitmBody>> fetchMitmBody(Container& container, qint64 id, bool response) {
  CoreController* controller = container.read(coreHandlerProvider);
  std::optional<MitmBody> body = co_await controller->core().getMitmBody(id, response);
  co_return body;
}

const Family<QString, AsyncProvider<MitmExchangeList>> mitmExchangesProvider(
    "mitmExchangesProvider", [](QString name, const QString& id) {
      return std::make_unique<AsyncProvider<MitmExchangeList>>(name, Lifespan::autoDispose,
                                                               [id](Ref& ref) { return readExchanges(ref, id); });
    });

const Family<qint64, AsyncProvider<std::optional<MitmExchange>>> mitmExchangeProvider(
    "mitmExchangeProvider", [](QString name, const qint64& id) {
      return std::make_unique<AsyncProvider<std::optional<MitmExchange>>>(
          name, Lifespan::autoDispose, [id](Ref& ref) { return readExchange(ref, id); });
    });

const Family<MitmBodyKey, AsyncProvider<std::optional<MitmBodyContent>>> mitmBodyProvider(
    "mitmBodyProvider", [](QString name, const MitmBodyKey& key) {
      return std::make_unique<AsyncProvider<std::optional<MitmBodyContent>>>(
          name, Lifespan::autoDispose, [key](Ref& ref) { return readBody(ref, key); });
    });

const NotifierProvider<MitmExportWarned> mitmExportWarnedProvider("mitmExportWarnedProvider", Lifespan::keepAlive);

}  // namespace veldra::state
