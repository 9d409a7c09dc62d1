/*
 * Turns typed requests into core calls and checks the answers before they become C++ values. An
 * operation builds its JSON arguments and awaits one of the private steps, which goes through call
 * to the virtual invokeMethod. The chosen step decides what a null answer means: an error for
 * query, nothing found for find, no matter for command. A decoder then checks the JSON kind and
 * throws CoreResultTypeError on a mismatch. Parameters are taken by value because they must live
 * in the coroutine frame while the call is suspended.
 */
#include "core/core_handler.h"

#include "base/common_print.h"
#include "core/core_handler_args.h"

namespace veldra {

using namespace corehandler;

// ---- decoders ------------------------------------------------------------------------

QString CoreHandlerInterface::typeText(const Json& value) { return QString::fromUtf8(value.type_name()); }

Json CoreHandlerInterface::jsonObject(const Json& value) {
  if (!value.is_object()) throw CoreResultTypeError("expected a JSON object, found " + typeText(value));
  return value;
}

// One element of another kind rejects the whole list, so [{}, 3] throws and returns nothing; an
// empty array gives an empty list. Order is kept.
QList<Json> CoreHandlerInterface::jsonList(const Json& value) {
  if (!value.is_array()) throw CoreResultTypeError("expected a list, found " + typeText(value));
  QList<Json> out;
  for (const Json& item : value) {
    if (!item.is_object()) throw CoreResultTypeError("expected a list of objects, found " + typeText(item));
    out.push_back(item);
  }
  return out;
}

// More lenient than jsonList: entries that are not objects, or lack a numeric index or a text
// message, are skipped. If an index occurs twice, the later message replaces the earlier one.
QMap<int, QString> CoreHandlerInterface::issues(const Json& value) {
  if (!value.is_array()) throw CoreResultTypeError("expected a list, found " + typeText(value));
  QMap<int, QString> out;
  for (const Json& item : value) {
    if (!item.is_object()) continue;
    const auto index = item.find("index");
    const auto message = item.find("message");
    if (index == item.end() || !index->is_number() || message == item.end() || !message->is_string()) continue;
    // A JSON number may be stored as a float, so 2.0 is read as a double and truncated to key 2.
    out.insert(index->is_number_float() ? int(index->get<double>()) : index->get<int>(),
               QString::fromStdString(message->get<std::string>()));
  }
  return out;
}

// ---- steps ---------------------------------------------------------------------------

QCoro::Task<Json> CoreHandlerInterface::call(CoreMethod method, std::optional<Json> arguments,
                                             std::optional<Millis> timeout) {
  co_return co_await invokeMethod(method, std::move(arguments), timeout);
}

// Only null counts as empty here: false, 0 or an empty array pass through, and their form is left
// to the caller's decoder.
QCoro::Task<Json> CoreHandlerInterface::query(CoreMethod method, std::optional<Json> arguments,
                                              std::optional<Millis> timeout) {
  Json result = co_await call(method, std::move(arguments), timeout);
  if (result.is_null()) {
    throw CoreMethodException(QStringLiteral("empty_result"), "Core answered " + wireNameQ(method) + " with nothing");
  }
  co_return result;
}

QCoro::Task<std::optional<Json>> CoreHandlerInterface::find(CoreMethod method, std::optional<Json> arguments) {
  Json result = co_await call(method, std::move(arguments));
  if (result.is_null()) co_return std::nullopt;
  co_return std::optional<Json>(std::move(result));
}

// The answer is dropped unchecked, but an exception from the call still reaches the awaiting
// caller.
QCoro::Task<void> CoreHandlerInterface::command(CoreMethod method, std::optional<Json> arguments) {
  co_await call(method, std::move(arguments));
}

QCoro::Task<void> CoreHandlerInterface::commandUnobserved(CoreMethod method) {
  try {
    co_await call(method);
  } catch (...) {
    // Catching everything lets the task finish normally, so the caller cannot tell failure from
    // success; the log line is the trace that remains, at a level picked from the error.
    const std::exception_ptr error = std::current_exception();
    commonPrint().log(wireNameQ(method) + " failed: " + compactError(error), coreFailureLogLevel(error));
  }
}

// Default for subclasses that do not override it. The object is handed whole to trackerInfosOf, so
// only the outer form is checked here.
QCoro::Task<QList<TrackerInfo>> CoreHandlerInterface::invokeConnections() {
  const Json raw = co_await query(CoreMethod::connectionList);
  if (!raw.is_object()) throw CoreResultTypeError("expected a JSON object, found " + typeText(raw));
  co_return trackerInfosOf(raw);
}

// ---- operations ----------------------------------------------------------------------

QCoro::Task<void> CoreHandlerInterface::init(InitParams params, std::optional<QString> key) {
  Json a = params.toJson();
  // Without a key the field is left out altogether rather than sent as null.
  if (key) a["config-encryption-key"] = *key;
  co_await command(CoreMethod::coreInit, std::move(a));
}

QCoro::Task<bool> CoreHandlerInterface::isInit() { co_return castBool(co_await query(CoreMethod::coreInitialized)); }

QCoro::Task<void> CoreHandlerInterface::forceGc() { co_await command(CoreMethod::coreGc); }

QCoro::Task<CoreMemoryStats> CoreHandlerInterface::getMemoryStats() {
  co_return record<CoreMemoryStats>(co_await query(CoreMethod::coreMemory));
}

QCoro::Task<void> CoreHandlerInterface::setupConfig(SetupParams params) {
  co_await command(CoreMethod::configSetup, params.toJson());
}

QCoro::Task<void> CoreHandlerInterface::clearRuntimeConfig() { co_await command(CoreMethod::configClear); }

QCoro::Task<void> CoreHandlerInterface::updateConfig(UpdateParams params) {
  co_await command(CoreMethod::configUpdate, params.toJson());
}

// A null answer means no complaint and gives nullopt; a text is the complaint itself, and another
// JSON kind throws.
QCoro::Task<std::optional<QString>> CoreHandlerInterface::validateConfig(QString path) {
  const std::optional<Json> complaint = co_await find(CoreMethod::configValidate, args({{"path", path}}));
  if (!complaint) co_return std::nullopt;
  co_return castText(*complaint);
}

QCoro::Task<QString> CoreHandlerInterface::decryptConfig(QString path, QString ageSecretKey) {
  co_return castText(
      co_await query(CoreMethod::configDecrypt, args({{"path", path}, {"age-secret-key", ageSecretKey}})));
}

QCoro::Task<Json> CoreHandlerInterface::readConfig(QString path) {
  co_return jsonObject(co_await query(CoreMethod::configRead, args({{"path", path}})));
}

QCoro::Task<ProfileBase> CoreHandlerInterface::getProfileBase(QString path) {
  co_return record<ProfileBase>(co_await query(CoreMethod::profileBase, args({{"path", path}})));
}

QCoro::Task<Json> CoreHandlerInterface::getProfileOutbounds(QString path) {
  co_return jsonObject(co_await query(CoreMethod::profileOutbounds, args({{"path", path}})));
}

QCoro::Task<QString> CoreHandlerInterface::buildProfile(SetupBase base) {
  co_return castText(co_await query(CoreMethod::profileBuild, base.toJson()));
}

QCoro::Task<void> CoreHandlerInterface::clearEffect(qint64 profileId) {
  co_await command(CoreMethod::profileClearEffect, args({{"profile-id", profileId}}));
}

// The request is passed on as the complete arguments, and 35 seconds are given as the limit
// instead of leaving it to invokeMethod.
QCoro::Task<Json> CoreHandlerInterface::clientRequest(Json request) {
  co_return jsonObject(co_await query(CoreMethod::clientRequest, std::move(request), Millis(35000)));
}

}  // namespace veldra
