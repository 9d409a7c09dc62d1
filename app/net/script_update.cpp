/*
 * Refreshes a script by chaining download and save in one coroutine.
 */
#include "net/script_update.h"

#include "base/exceptions.h"
#include "net/request.h"

namespace veldra {

// `paths` stays a reference across both awaits, so it must outlive the task.
QCoro::Task<Script> updateScript(Script script, AppPath& paths) {
  if (!script.url) throw AppException(QStringLiteral("The script has no address to update from"));
  const HttpResponse response = co_await request().getTextResponseForUrl(*script.url);
  auto result = co_await script.save(response.text(), paths);
  co_return result;
}

}  // namespace veldra
