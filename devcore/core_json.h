#pragma once
// The development core's one JSON type: ordered, so answers keep the order they are built in.

#include <nlohmann/json.hpp>

namespace veldra::devcore {

using Json = nlohmann::ordered_json;

}  // namespace veldra::devcore
