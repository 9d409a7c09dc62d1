#pragma once
// Traffic and expiry of a subscription: from the "subscription-userinfo" response header,
// from the core's provider reports ("Upload", ...) and as stored JSON ("upload", ...).

#include <QDateTime>
#include <QString>

#include <optional>

#include "base/json_fwd.h"
#include "base/text_form.h"

namespace veldra {

struct SubscriptionInfo {
  qint64 upload = 0;
  qint64 download = 0;
  qint64 total = 0;   // 0: no allowance given
  qint64 expire = 0;  // seconds since 1970 UTC; 0: none given
  bool operator==(const SubscriptionInfo&) const = default;

  // Local time of `expire`; none when it is below 1.
  std::optional<QDateTime> expireDate() const;
  // (upload + download) / total clamped to 0..1; none when total is below 1.
  std::optional<double> usage() const;

  // Reads the header value; an absent header gives four zeros.
  static SubscriptionInfo formHString(const std::optional<QString>& header);

  static SubscriptionInfo fromJson(const Json& j);
  Json toJson() const;
  QString toString() const {
    return TextForm("SubscriptionInfo")
        .field("upload", upload)
        .field("download", download)
        .field("total", total)
        .field("expire", expire)
        .str();
  }
};

// The core's form with capitalised keys; null or absent gives none.
std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json* value);

}  // namespace veldra
