#pragma once
// The JSON value type by name only, for headers that merely declare readers and writers:
// the full library header costs every unit that includes it about a second.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <utility>

namespace veldra {

class JsonKey;  // base/json_key.h

// An object: its members in document order, as nlohmann's ordered_map keeps them.
template <class Key, class Value, class... Rest>
using JsonObjectMap = nlohmann::ordered_map<JsonKey, Value, std::less<JsonKey>, std::allocator<std::pair<const JsonKey, Value>>>;

using Json = nlohmann::basic_json<JsonObjectMap>;

}  // namespace veldra
