#pragma once
// The panel's subscription answer as the application reads it, its status, the snapshot kept
// in the session, and the day helpers of the plan screens.

#include <QDateTime>
#include <QString>

#include <optional>

#include "base/json.h"
#include "panel/zavedo_failure.h"

namespace veldra {

enum class ZAvedoSubscriptionStatus { active, exhausted, expired, noPlan };
template <>
struct EnumNames<ZAvedoSubscriptionStatus> {
  static constexpr std::array<std::pair<ZAvedoSubscriptionStatus, std::string_view>, 4> table{{
      {ZAvedoSubscriptionStatus::active, "active"},
      {ZAvedoSubscriptionStatus::exhausted, "exhausted"},
      {ZAvedoSubscriptionStatus::expired, "expired"},
      {ZAvedoSubscriptionStatus::noPlan, "noPlan"},
  }};
};

struct ZAvedoSubscription {
  std::optional<QString> subscribeUrl;
  std::optional<QString> planName;
  std::optional<qint64> planId;
  qint64 upload = 0;
  qint64 download = 0;
  qint64 transferEnable = 0;
  std::optional<QDateTime> expiresAt;
  std::optional<QDateTime> nextResetAt;
  bool operator==(const ZAvedoSubscription&) const = default;

  // Both fail with ZAvedoException(response) on malformed members.
  static ZAvedoSubscription fromJson(const Json& map);
  static ZAvedoSubscription fromStatusResponse(const Json& map);
  ZAvedoSubscriptionStatus statusAt(const QDateTime& time) const;
  bool trafficAlmostUsed() const;
  std::optional<qint64> remainingDaysAt(const QDateTime& now) const;
  bool expiresSoonAt(const QDateTime& now) const;
  // The snapshot's "data" form.
  Json toJson() const;
};

struct ZAvedoSubscriptionSnapshot {
  ZAvedoSubscription data;
  QDateTime updatedAt;
  bool operator==(const ZAvedoSubscriptionSnapshot&) const = default;
  Json toJson() const;
  // None for anything invalid, from the future, or not after the epoch.
  static std::optional<ZAvedoSubscriptionSnapshot> tryDecode(const Json& value, const QDateTime& now);
};

// Whole days until `target`, rounded up; 0 when it is not later than `now`.
std::optional<qint64> subscriptionDaysUntil(const std::optional<QDateTime>& target, const QDateTime& now);

}  // namespace veldra
