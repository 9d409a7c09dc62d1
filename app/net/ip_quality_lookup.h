#pragma once
// The staged IP-quality lookup: up to six public services asked in four timed stages; the
// first answer that states the network type wins, else the first inferred one.

#include <QString>

#include <array>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/exceptions.h"
#include "net/request.h"
#include "enum/ip_quality_source.h"
#include "enum/ip_quality_source_status.h"
#include "models/network_probe.h"

namespace veldra {

using IpQualityFailure = std::pair<IpQualitySource, IpQualitySourceStatus>;

class IpQualityLookupException : public AppException {
 public:
  explicit IpQualityLookupException(std::vector<IpQualityFailure> failures);
  const std::vector<IpQualityFailure>& failures() const { return failures_; }

 private:
  std::vector<IpQualityFailure> failures_;
};

// The base address ("scheme://host[:port]") of each source, in source order.
struct IpQualityEndpoints {
  std::array<QString, 6> base;
  static IpQualityEndpoints defaults();
};

inline constexpr Millis kIpQualityStageDelay{1000};
inline constexpr Millis kIpQualityQueryLimit{8000};

QString ipQualityUrl(const IpQualityEndpoints& endpoints, IpQualitySource source, const QString& ip);

// One source's answer: `inferred` when the type was taken as residential for lack of signs.
struct IpQualityAnswer {
  bool inferred = false;
  IpQuality quality;
};
// Reads one source's JSON object; none without a network type. Throws the source status
// for a refusal the answer states (rate limit, failure, another address).
std::optional<IpQualityAnswer> parseIpQuality(IpQualitySource source, const QString& ip, const Json& json);

QCoro::Task<IpQuality> lookupIpQuality(HttpClient& client, QString ip, CancelToken cancelToken,
                                       IpQualityEndpoints endpoints = IpQualityEndpoints::defaults());

}  // namespace veldra
