#include "webview/engine_output.h"

namespace veldra::platform {

// A program without a console shows no error output: there is nothing to keep from it.
int captureEngineOutput(std::function<void(std::string)>) { return -1; }
void writeToTerminal(int, std::string_view) {}

}  // namespace veldra::platform
