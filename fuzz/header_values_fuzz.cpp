// fuzz-libs: veldra_models
// Fuzzes the "subscription-userinfo" header reader and the JSON forms of the traffic record:
// any header reads without a crash, and what it reads survives its own JSON form.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "base/json.h"
#include "models/subscription_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const veldra::SubscriptionInfo info = veldra::SubscriptionInfo::formHString(text);
  (void)info.usage();
  (void)info.expireDate();
  if (veldra::SubscriptionInfo::fromJson(info.toJson()) != info) std::abort();
  try {
    const veldra::Json json = veldra::parseJson(text);
    (void)veldra::subscriptionInfoFormCore(&json);
    (void)veldra::SubscriptionInfo::fromJson(json);
  } catch (const veldra::JsonError&) {
  }
  return 0;
}
