// fuzz-libs: veldra_panel
// fuzz-options: -max_len=1048576 -timeout=5
// libFuzzer harness for the panel's other outside documents: a remote configuration document
// merged onto a built-in configuration, a subscription body inspected before it becomes the
// managed profile, and the version and token texts of the update check.
#include <cstddef>
#include <cstdint>

#include "panel/zavedo_managed_profile.h"
#include "panel/zavedo_remote.h"
#include "panel/zavedo_update.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldra;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  static const ZAvedoConfig local = ZAvedoConfig::fromJson(
      parseJson(QByteArray(R"({"RemoteHosts":["https://a.example"],"extensions":{"trustedCaPem":"LOCAL"}})")));
  try {
    const ZAvedoConfig merged = mergeZAvedoRemoteConfig(local, parseJson(bytes));
    // A remote document never changes the trusted authorities.
    if (merged.extension("trustedCaPem") != local.extension("trustedCaPem")) __builtin_trap();
  } catch (const std::exception&) {
  }
  try {
    (void)inspectZAvedoSubscription(bytes);
  } catch (const std::exception&) {
  }
  const QString text = QString::fromUtf8(bytes);
  (void)zavedoSubscriptionToken(text);
  (void)zavedoNewerVersion(text, QStringLiteral("1.2.3"));
  return 0;
}
