#pragma once
// The development panel's one JSON type, for its server and its support service: ordered, so
// answers keep the order they are built in.

#include <nlohmann/json.hpp>

namespace veldra::devpanel {

using Json = nlohmann::ordered_json;

}  // namespace veldra::devpanel
