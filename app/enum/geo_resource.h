#pragma once
#include "base/enum_table.h"

namespace veldra {

// Geo databases; the wire texts are the keys of the geo-data address map.
enum class GeoResource { MMDB, ASN, GEOIP, GEOSITE };

template <>
struct EnumNames<GeoResource> {
  static constexpr std::array<std::pair<GeoResource, std::string_view>, 4> table{{
      {GeoResource::MMDB, "mmdb"},
      {GeoResource::ASN, "asn"},
      {GeoResource::GEOIP, "geoip"},
      {GeoResource::GEOSITE, "geosite"},
  }};
  static constexpr std::array<std::string_view, 4> names{
      "MMDB", "ASN", "GEOIP", "GEOSITE"};
  static constexpr std::array<std::pair<std::string_view, GeoResource>, 2> aliases{{
      {"geo-ip", GeoResource::GEOIP},
      {"geo-site", GeoResource::GEOSITE},
  }};
};

// Reads a key of the geo-data address map; older keys "geo-ip" and "geo-site" included.
inline GeoResource geoResourceFromJson(const QString& text) {
  if (auto v = enumFromWireOrAlias<GeoResource>(text)) return *v;
  throw std::invalid_argument("Invalid geo resource");
}

// Progress key of a geo-data update.
inline QString geoResourceUpdatingKey(GeoResource r) { return QStringLiteral("geo_resource_") + enumNameQ(r); }

}  // namespace veldra
