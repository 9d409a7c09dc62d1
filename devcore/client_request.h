#pragma once
// "client.request": an HTTP request that the application hands to the core, made through
// the direct outbound (this core has no other), answered as {"status", "headers", "body"}.

#include <QObject>

#include <functional>

#include "core_error.h"

namespace veldra::devcore {

// Checks the request object at once (bad input raises "invalid_arguments"), then calls
// exactly one of `ok` (the answer object) or `fail` ("request_failed", "request_timed_out")
// on `context`'s thread.
void clientRequest(QObject* context, const Json& request, std::function<void(Json)> ok,
                   std::function<void(const CoreError&)> fail);

}  // namespace veldra::devcore
