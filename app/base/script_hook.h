#pragma once
// The profile script hook: a profile extended by a script has its configuration passed
// through the user's script before compilation. The evaluation itself sits behind
// `ScriptEvaluator` (the native library provides it); this unit packs the configuration
// as JSON, runs the script and checks the answer.

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

#include "base/json.h"

namespace veldra {

class ScriptEvaluator {
 public:
  virtual ~ScriptEvaluator() = default;
  // Runs `script` over the configuration given as JSON text; answers the result as JSON text.
  virtual QCoro::Task<QString> evaluateScript(QString script, QString config) = 0;
};

// The process-wide evaluator; none until the native library is set up.
std::shared_ptr<ScriptEvaluator> scriptEvaluator();
void setScriptEvaluator(std::shared_ptr<ScriptEvaluator> evaluator);

// Adds an empty "proxy-providers" mapping to `config` itself when it has none, then runs
// the script. Failures of encoding or evaluation become a MessageException with their
// text; an answer that is no JSON fails with JsonError; one that is no object with the
// MessageException "script did not return a configuration object".
QCoro::Task<Json> handleEvaluate(const QString& script, Json& config);

}  // namespace veldra
