#include "enum/proxy_card_type.h"

#include "base/json.h"

namespace veldra {

ProxyCardType proxyCardTypeSafeFromJson(const Json& value) { return JsonValue<ProxyCardType>::read(value); }

}  // namespace veldra
