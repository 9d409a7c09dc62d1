/*
 * Turns the core's messages into records and back, and sorts the failures of core calls. Each
 * record reads itself through JsonIn and writes itself as a plain object, leaving absent optional
 * members out. The Json&& overloads lift the one bulky member out first and let the const overload
 * read the rest. The two classifiers at the end rethrow the stored exception to learn its type.
 */
#include "core/core_method.h"

#include <unordered_map>
#include <utility>

namespace veldra {

CoreMethod coreMethodFromWireName(const QString& name) {
  // Built on the first call by turning the EnumNames table around, so a method added there is
  // found here without further work.
  static const std::unordered_map<std::string, CoreMethod> table = [] {
    std::unordered_map<std::string, CoreMethod> t;
    for (const auto& [value, wire] : EnumNames<CoreMethod>::table) t.emplace(std::string(wire), value);
    return t;
  }();
  auto it = table.find(name.toStdString());
  if (it == table.end()) throw ArgumentError("name", "Unknown Core method", name);
  return it->second;
}

CoreMethodError CoreMethodError::fromJson(const Json& j) {
  JsonIn in(j);
  CoreMethodError e;
  e.code = in.req<QString>("code");
  e.message = in.req<QString>("message");
  // An explicit null counts as no details, so `details` never holds a null read from the wire.
  if (const Json* d = in.find("details"); d != nullptr && !d->is_null()) e.details = *d;
  return e;
}

Json CoreMethodError::toJson() const {
  Json j = Json::object();
  j["code"] = code;
  j["message"] = message;
  if (details) j["details"] = *details;
  return j;
}

namespace {
// The member's value moved out of `j` (left null in its place), so that reading the rest does
// not copy it: results and event batches can be large.
std::optional<Json> takeMember(Json& j, const char* key) {
  // A non-object is left as it is, so the const overload that runs next reports the error.
  if (!j.is_object()) return std::nullopt;
  const auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  std::optional<Json> value(std::move(*it));
  *it = nullptr;
  return value;
}
}  // namespace

CoreMethodCall CoreMethodCall::fromJson(Json&& j) {
  std::optional<Json> arguments = takeMember(j, "arguments");
  // as_const selects the const overload; without it this function would call itself without end.
  // That overload sees null arguments, replaced on the next line.
  CoreMethodCall c = fromJson(std::as_const(j));
  if (arguments) c.arguments = std::move(*arguments);
  return c;
}

CoreMethodCall CoreMethodCall::fromJson(const Json& j) {
  JsonIn in(j);
  CoreMethodCall c;
  c.id = in.maybe<QString>("id");
  const Json* m = in.find("method");
  if (m == nullptr || !m->is_string()) throw JsonError("method", "expected a string");
  try {
    c.method = coreMethodFromWireName(QString::fromStdString(m->get<std::string>()));
  } catch (const ArgumentError& e) {
    // Rethrown as a JsonError on "method", so an unknown name reaches readers as the same kind of
    // error as a missing one.
    throw JsonError("method", e.message() + ": " + e.value());
  }
  if (const Json* a = in.find("arguments")) c.arguments = *a;
  return c;
}

Json CoreMethodCall::toJson() const {
  Json j = Json::object();
  if (id) j["id"] = *id;
  j["method"] = std::string(wireName(method));
  j["arguments"] = arguments;
  return j;
}

CoreMethodResponse CoreMethodResponse::fromJson(const Json& j) {
  JsonIn in(j);
  CoreMethodResponse r;
  r.id = in.maybe<QString>("id");
  r.file = in.maybe<QString>("file");
  if (const Json* res = in.find("result")) r.result = *res;
  // An "error" that is null or not an object is ignored, and the response then counts as a
  // success.
  if (const Json* err = in.find("error"); err != nullptr && err->is_object()) {
    try {
      r.error = CoreMethodError::fromJson(*err);
    } catch (const JsonError& e) {
      throw e.within("error");
    }
  }
  return r;
}

CoreMethodResponse CoreMethodResponse::fromJson(Json&& j) {
  std::optional<Json> result = takeMember(j, "result");
  CoreMethodResponse r = fromJson(std::as_const(j));
  if (result) r.result = std::move(*result);
  return r;
}

Json CoreMethodResponse::toJson() const {
  Json j = Json::object();
  if (id) j["id"] = *id;
  // Written even when null, unlike the optional members around it.
  j["result"] = result;
  if (error) j["error"] = error->toJson();
  if (file) j["file"] = *file;
  return j;
}

namespace {
QString messageOf(const QString& code, const QString& message, const std::optional<Json>& details) {
  return "CoreMethodException(" + code + ", " + message + ", " +
         (details ? dumpJsonText(*details) : QStringLiteral("null")) + ")";
}
}  // namespace

// The base is initialised first, so messageOf reads the three parameters before they are moved
// into the members.
CoreMethodException::CoreMethodException(QString code, QString message, std::optional<Json> details)
    : AppException(messageOf(code, message, details)),
      code_(std::move(code)), coreMessage_(std::move(message)), details_(std::move(details)) {}

QString CoreMethodException::text() const { return messageOf(code_, coreMessage_, details_); }

bool CoreMethodException::isCoreUnavailable() const {
  return code_ == "transport_disconnected" || code_ == "transport_error" || code_ == "core_unavailable";
}

// Rethrowing is the way to see the type behind an exception_ptr; a null pointer skips it and gives
// false.
bool isUnansweredCoreError(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const TimeoutException&) {
    return true;
  } catch (const CoreMethodException& e) {
    return e.code() == "no_response" || e.code() == "core_unavailable";
  } catch (...) {
  }
  return false;
}

LogLevel coreFailureLogLevel(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const TimeoutException&) {
    return LogLevel::debug;
  } catch (const CoreMethodException& e) {
    // An unreachable core is logged quietly, while an error the core itself replied with, such as
    // code "spill_error", is a warning.
    return e.isCoreUnavailable() ? LogLevel::debug : LogLevel::warning;
  } catch (...) {
  }
  return LogLevel::warning;
}

}  // namespace veldra
