/*
 * Routes script evaluation to kelvo: installing registers one shared evaluator, whose coroutine
 * moves the script and config into the library call and awaits the resulting text.
 */
#include "core/native_script_evaluator.h"

#include <memory>

#include "base/script_hook.h"
#include "kelvo_api/kelvo_services.h"

namespace veldra {

namespace {

class NativeScriptEvaluator : public ScriptEvaluator {
 public:
  QCoro::Task<QString> evaluateScript(QString script, QString config) override {
    co_return co_await kelvo::evaluateScript(std::move(script), std::move(config));
  }
};

}  // namespace

void installNativeScriptEvaluator() { setScriptEvaluator(std::make_shared<NativeScriptEvaluator>()); }

}  // namespace veldra
