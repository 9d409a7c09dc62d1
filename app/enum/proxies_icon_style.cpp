#include "enum/proxies_icon_style.h"

#include "base/json.h"

namespace veldra {

ProxiesIconStyle proxiesIconStyleSafeFromJson(const Json& value) { return JsonValue<ProxiesIconStyle>::read(value); }

}  // namespace veldra
