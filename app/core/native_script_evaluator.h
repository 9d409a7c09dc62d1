#pragma once
// Profile scripts run in the native bindings' script host (a process of its own, ended after
// its time or memory limit). The entry installs the evaluator once the bindings are set up.

namespace veldra {

void installNativeScriptEvaluator();

}  // namespace veldra
