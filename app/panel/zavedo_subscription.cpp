#include "panel/zavedo_subscription.h"

namespace veldra {
namespace {

constexpr qint64 kMaxEpochSeconds = 8640000000000LL;

[[noreturn]] void badSubscription() { throw ZAvedoException(ZAvedoFailure::response); }

// The text form a panel value is parsed from.
QString subTextForm(const Json& v) {
  if (v.is_string()) return fromStd(v.get<std::string>());
  return fromStd(v.dump());
}

std::optional<qint64> subDecimal(const Json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<qint64>();
  bool ok = false;
  const qint64 n = subTextForm(v).toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

qint64 subNonNegative(const Json& map, const char* key) {
  if (!map.contains(key) || map[key].is_null()) return 0;
  const auto n = subDecimal(map[key]);
  if (!n || *n < 0) badSubscription();
  return *n;
}

}  // namespace

ZAvedoSubscription ZAvedoSubscription::fromJson(const Json& map) {
  if (!map.is_object()) badSubscription();
  ZAvedoSubscription s;
  const qint64 expiry = subNonNegative(map, "expired_at");
  if (expiry > kMaxEpochSeconds) badSubscription();
  const Json plan = map.contains("plan") ? map["plan"] : Json();
  Json id = map.contains("plan_id") ? map["plan_id"] : Json();
  if (id.is_null() && plan.is_object() && plan.contains("id")) id = plan["id"];
  if (!id.is_null()) {
    const auto n = subDecimal(id);
    if (!n || *n < 0) badSubscription();
    s.planId = *n;
  }
  if (map.contains("subscribe_url") && map["subscribe_url"].is_string()) s.subscribeUrl = subTextForm(map["subscribe_url"]);
  if (plan.is_object() && plan.contains("name") && plan["name"].is_string()) s.planName = subTextForm(plan["name"]);
  s.upload = subNonNegative(map, "u");
  s.download = subNonNegative(map, "d");
  s.transferEnable = subNonNegative(map, "transfer_enable");
  if (map.contains("next_reset_at") && !map["next_reset_at"].is_null()) {
    const auto reset = subDecimal(map["next_reset_at"]);
    if (reset && *reset >= 1 && *reset <= kMaxEpochSeconds) s.nextResetAt = QDateTime::fromSecsSinceEpoch(*reset);
  }
  if (map.contains("expired_at") && !map["expired_at"].is_null()) s.expiresAt = QDateTime::fromSecsSinceEpoch(expiry);
  return s;
}

ZAvedoSubscription ZAvedoSubscription::fromStatusResponse(const Json& map) {
  if (!map.is_object()) badSubscription();
  for (const char* key : {"u", "d", "transfer_enable"}) {
    if (!map.contains(key) || map[key].is_null()) badSubscription();
  }
  if (!map.contains("expired_at")) badSubscription();
  if (map.contains("plan") && !map["plan"].is_null() && !map["plan"].is_object()) badSubscription();
  ZAvedoSubscription s = fromJson(map);
  if (map.contains("plan_id")) return s;
  if ((s.planId && *s.planId >= 1) || (s.planName && !s.planName->trimmed().isEmpty())) return s;
  badSubscription();
}

ZAvedoSubscriptionStatus ZAvedoSubscription::statusAt(const QDateTime& time) const {
  if ((!planId || *planId < 1) && (!planName || planName->isEmpty())) return ZAvedoSubscriptionStatus::noPlan;
  if (expiresAt && !(*expiresAt > time)) return ZAvedoSubscriptionStatus::expired;
  const __int128 used = __int128(upload) + download;
  return used < transferEnable ? ZAvedoSubscriptionStatus::active : ZAvedoSubscriptionStatus::exhausted;
}

bool ZAvedoSubscription::trafficAlmostUsed() const {
  const __int128 used = __int128(upload) + download;
  return transferEnable >= 1 && used * 100 >= __int128(transferEnable) * 95;
}

std::optional<qint64> subscriptionDaysUntil(const std::optional<QDateTime>& target, const QDateTime& now) {
  if (!target) return std::nullopt;
  const qint64 ms = now.msecsTo(*target);
  if (ms <= 0) return 0;
  return (ms + 86400000 - 1) / 86400000;
}

std::optional<qint64> ZAvedoSubscription::remainingDaysAt(const QDateTime& now) const { return subscriptionDaysUntil(expiresAt, now); }

bool ZAvedoSubscription::expiresSoonAt(const QDateTime& now) const {
  if (!expiresAt) return false;
  const qint64 ms = now.msecsTo(*expiresAt);
  return ms > 0 && ms < 259200000;
}

Json ZAvedoSubscription::toJson() const {
  Json j = Json::object();
  j["subscribe_url"] = subscribeUrl ? Json(toStd(*subscribeUrl)) : Json();
  j["plan_id"] = planId ? Json(*planId) : Json();
  if (planName) {
    Json p = Json::object();
    p["name"] = toStd(*planName);
    j["plan"] = p;
  } else {
    j["plan"] = nullptr;
  }
  j["u"] = upload;
  j["d"] = download;
  j["transfer_enable"] = transferEnable;
  j["next_reset_at"] = nextResetAt ? Json(nextResetAt->toSecsSinceEpoch()) : Json();
  j["expired_at"] = expiresAt ? Json(expiresAt->toSecsSinceEpoch()) : Json();
  return j;
}

Json ZAvedoSubscriptionSnapshot::toJson() const {
  Json j = Json::object();
  j["updatedAt"] = updatedAt.toMSecsSinceEpoch();
  j["data"] = data.toJson();
  return j;
}

std::optional<ZAvedoSubscriptionSnapshot> ZAvedoSubscriptionSnapshot::tryDecode(const Json& value, const QDateTime& now) {
  try {
    if (!value.is_object() || !value.contains("updatedAt") || !value["updatedAt"].is_number_integer()) return std::nullopt;
    const qint64 ms = value["updatedAt"].get<qint64>();
    if (ms <= 0 || ms > now.toMSecsSinceEpoch()) return std::nullopt;
    if (!value.contains("data") || !value["data"].is_object()) return std::nullopt;
    return ZAvedoSubscriptionSnapshot{ZAvedoSubscription::fromStatusResponse(value["data"]), QDateTime::fromMSecsSinceEpoch(ms)};
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace veldra
