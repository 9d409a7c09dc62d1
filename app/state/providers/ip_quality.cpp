#include "state/providers/ip_quality.h"

#include <QStringList>

#include <memory>

#include "base/common_print.h"
#include "database/ip_qualities_dao.h"
#include "state/collections/profiles.h"

namespace veldra::state {

const Provider<std::shared_ptr<const IpQualityLookup>> ipQualityLookupProvider(
    "ipQualityLookupProvider", Lifespan::keepAlive, [](Ref&) {
      return std::make_shared<const IpQualityLookup>([](QString ip, CancelToken cancel) -> QCoro::Task<IpQuality> {
        return lookupIpQuality(request().generalClient(), std::move(ip), std::move(cancel));
      });
    });

const Provider<std::chrono::seconds> ipQualityMaxAgeProvider("ipQualityMaxAgeProvider", Lifespan::keepAlive,
                                                             [](Ref&) { return std::chrono::seconds(259200); });
const Provider<std::chrono::seconds> ipQualityFailureCooldownProvider("ipQualityFailureCooldownProvider",
                                                                      Lifespan::keepAlive,
                                                                      [](Ref&) { return std::chrono::seconds(300); });

namespace {

// Keeps the provider until `at`, then invalidates it (a watched one looks again).
void expireAt(Ref ref, const QDateTime& at) {
  if (!ref.mounted()) return;
  ref.onDispose([link = std::make_shared<Subscription>(ref.keepAlive())] {});
  const qint64 span = std::max<qint64>(0, appClock().now().msecsTo(at));
  TimerHandle timer = appClock().schedule(Millis(span), [ref]() mutable { ref.invalidateLater(); });
  ref.onDispose([timer]() mutable { timer.cancel(); });
}

template <typename T>
QCoro::Task<std::optional<T>> orNull(QString word, QCoro::Task<T> step) {
  try {
    T value = co_await std::move(step);
    co_return value;
  } catch (const std::exception& e) {
    logWarning("ip quality " + word + " failed: " + compactError(e));
  }
  co_return std::nullopt;
}

QCoro::Task<bool> orNullVoid(QString word, QCoro::Task<void> step) {
  try {
    co_await std::move(step);
    co_return true;
  } catch (const std::exception& e) {
    logWarning("ip quality " + word + " failed: " + compactError(e));
  }
  co_return false;
}

QCoro::Task<IpQuality> buildIpQuality(Ref ref, QString ip) {
  const std::chrono::seconds maxAge = ref.read(ipQualityMaxAgeProvider);
  const std::chrono::seconds cooldown = ref.read(ipQualityFailureCooldownProvider);
  const std::shared_ptr<const IpQualityLookup> lookup = ref.read(ipQualityLookupProvider);
  Database* db = ref.read(databaseProvider);
  if (ref.firstBuild()) {
    IpQualitiesDao dao(*db);
    const std::optional<std::optional<IpQualityRecord>> cached = co_await orNull(QStringLiteral("read"), dao.fresh(ip, maxAge));
    if (cached && *cached) {
      const IpQualityRecord record = **cached;
      expireAt(ref, record.checkedAt.addSecs(maxAge.count()));
      co_return record.quality;
    }
  }
  if (!ref.mounted()) throw StateError(QStringLiteral("ip quality of a disposed provider"));
  CancelToken cancel;
  ref.onDispose([cancel]() mutable { cancel.cancel(); });
  try {
    IpQuality quality = co_await (*lookup)(ip, cancel);
    const QDateTime now = appClock().now();
    IpQualitiesDao dao(*db);
    co_await orNullVoid(QStringLiteral("write"), dao.put(quality, now, maxAge));
    expireAt(ref, now.addSecs(maxAge.count()));
    co_return quality;
  } catch (const IpQualityLookupException& e) {
    if (!ref.mounted()) throw;
    QStringList outcomes;
    for (const auto& [source, status] : e.failures()) {
      const std::string_view label = ipQualitySourceLabel(source);
      outcomes << QString::fromUtf8(label.data(), qsizetype(label.size())) + " " + wireNameQ(status);
    }
    logWarning("ip quality lookup failed for " + ip + ": " + outcomes.join(", "));
    auto link = std::make_shared<Subscription>(ref.keepAlive());
    TimerHandle timer = appClock().schedule(Millis(cooldown.count() * 1000), [link] { link->reset(); });
    ref.onDispose([timer]() mutable { timer.cancel(); });
    throw;
  }
}

}  // namespace

const Family<QString, AsyncProvider<IpQuality>> ipQualityProvider("ipQualityProvider", [](QString name, const QString& ip) {
  return std::make_unique<AsyncProvider<IpQuality>>(
      name, Lifespan::autoDispose, [ip](Ref& ref) { return buildIpQuality(ref, ip); }, RetryPolicy::off());
});

IpQualityLevel ipQualityLevel(const IpQuality& quality) {
  if (quality.isTor || quality.isAbuser) return IpQualityLevel::risky;
  return quality.type == IpType::hosting ? IpQualityLevel::normal : IpQualityLevel::good;
}

}  // namespace veldra::state
