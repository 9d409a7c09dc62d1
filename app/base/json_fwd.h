#pragma once
// The JSON value type by name only, for headers that merely declare readers and writers:
// the full library header costs every unit that includes it about a second.

#include <nlohmann/json_fwd.hpp>

namespace veldra {

using Json = nlohmann::ordered_json;

}  // namespace veldra
