#pragma once
// Operating-system side of the URL-scheme registration. Qt-free; texts are UTF-8.

#include <string>

namespace veldra::platform {

// Whether any program handles the scheme. Throws std::runtime_error when it cannot be told.
bool hasUrlSchemeHandler(const std::string& scheme);
// Makes the executable the scheme's handler. Throws std::runtime_error on failure.
void registerUrlSchemeHandler(const std::string& scheme, const std::string& protocolKey, const std::string& command,
                              const std::string& executable);

}  // namespace veldra::platform
