#include "base/script_hook.h"

#include <mutex>
#include <optional>

#include "base/exceptions.h"
#include "contract/contract.h"

namespace veldra {
namespace {

std::mutex evaluatorMutex;
std::shared_ptr<ScriptEvaluator>& evaluatorSlot() {
  static std::shared_ptr<ScriptEvaluator> slot;
  return slot;
}

QCoro::Task<Json> evaluate(QString script, std::shared_ptr<ScriptEvaluator> evaluator, Json config) {
  QString answer;
  try {
    contract::expects(evaluator != nullptr, "script evaluation is not available");
    const QString configJson = dumpJsonText(config);
    answer = co_await evaluator->evaluateScript(script, configJson);
  } catch (const AppException& e) {
    throw MessageException(e.message());
  } catch (const std::exception& e) {
    throw MessageException(QString::fromUtf8(e.what()));
  }
  // A script that returned nothing answers "undefined" (or nothing at all); any other text
  // that is no JSON fails with the reader's own error.
  const QString trimmed = answer.trimmed();
  std::optional<Json> result;
  if (!trimmed.isEmpty() && trimmed != QLatin1String("undefined")) result = parseJson(answer);
  if (!result || !result->is_object()) {
    throw MessageException(QStringLiteral("script did not return a configuration object"));
  }
  co_return std::move(*result);
}

}  // namespace

std::shared_ptr<ScriptEvaluator> scriptEvaluator() {
  std::lock_guard lock(evaluatorMutex);
  return evaluatorSlot();
}

void setScriptEvaluator(std::shared_ptr<ScriptEvaluator> evaluator) {
  std::lock_guard lock(evaluatorMutex);
  evaluatorSlot() = std::move(evaluator);
}

QCoro::Task<Json> handleEvaluate(const QString& script, Json& config) {
  // The caller's own mapping gains the empty providers before anything is awaited.
  if (config.is_object()) {
    const auto it = config.find("proxy-providers");
    if (it == config.end() || it->is_null()) config["proxy-providers"] = Json::object();
  }
  return evaluate(script, scriptEvaluator(), config);
}

}  // namespace veldra
