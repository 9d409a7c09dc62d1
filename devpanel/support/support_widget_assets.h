#pragma once
// The chat frame page and its script, built into the service from assets/.

#include <string>

namespace veldra::devpanel {

const std::string& supportWidgetPage();
const std::string& supportWidgetScript();

}  // namespace veldra::devpanel
