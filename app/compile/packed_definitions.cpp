#include "compile/packed_definitions.h"

#include <limits>
#include <utility>

namespace veldra {

namespace {
// Unpacked, every integer from zero up comes back unsigned; the reader types those signed up
// to the largest signed one, and only larger ones unsigned.
void signedAsRead(Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) v = static_cast<std::int64_t>(u);
  } else if (v.is_structured()) {
    for (auto& child : v) signedAsRead(child);
  }
}
}  // namespace

void PackedDefinitions::append(const Json& definition) {
  std::vector<std::uint8_t> packed = Json::to_cbor(definition);
  packed.shrink_to_fit();  // without the slack
  items_.push_back(std::move(packed));
}

Json PackedDefinitions::unpack(qsizetype i) const {
  Json out = Json::from_cbor(items_[i]);
  signedAsRead(out);
  return out;
}

Json PackedDefinitions::take(qsizetype i) {
  Json out = unpack(i);
  items_[i] = std::vector<std::uint8_t>();
  return out;
}

}  // namespace veldra
