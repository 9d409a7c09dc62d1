#pragma once
// What the IP-quality lookup found out about an address; its JSON is also the stored form.

#include <QString>

#include <optional>

#include "common/json.h"
#include "common/text_form.h"
#include "enum/ip_quality_source.h"
#include "enum/ip_type.h"

namespace veldra {

struct IpQuality {
  QString ip;
  IpQualitySource source = IpQualitySource::identMe;
  IpType type = IpType::residential;
  std::optional<QString> organization;
  std::optional<qint64> asn;
  bool isProxy = false;
  bool isVpn = false;
  bool isTor = false;
  bool isAbuser = false;
  bool operator==(const IpQuality&) const = default;

  static IpQuality fromJson(const Json& j);
  Json toJson() const;
  QString toString() const {
    return TextForm("IpQuality")
        .field("ip", ip)
        .field("source", source)
        .field("type", type)
        .field("organization", organization)
        .field("asn", asn)
        .field("isProxy", isProxy)
        .field("isVpn", isVpn)
        .field("isTor", isTor)
        .field("isAbuser", isAbuser)
        .str();
  }
};

}  // namespace veldra
