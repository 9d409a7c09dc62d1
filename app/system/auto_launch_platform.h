#pragma once
// Operating-system side of the sign-in entry. Qt-free; texts are UTF-8. Failures throw
// std::runtime_error.

#include <string>

namespace veldra::platform {

struct AutostartEntry {
  bool present = false;
  std::string command;
  bool approved = true;  // not switched off by the user
};

// `folder` is used where the platform keeps entries as files (Linux).
AutostartEntry readAutostart(const std::string& folder, const std::string& name);
void writeAutostart(const std::string& folder, const std::string& name, const std::string& executable);
void removeAutostart(const std::string& folder, const std::string& name);

}  // namespace veldra::platform
