#include "service/hub/routes.h"

#include <nlohmann/json.hpp>

#include <set>

#include "service/hub/utf8.h"

namespace veldra::helper {

namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr const char* kJson = "application/json";
constexpr const char* kText = "text/plain; charset=utf-8";
const char* const kLocalHostNames[] = {"127.0.0.1", "localhost", "CorvaneHelperService", "VELDRAHelperService"};

enum class Rejection {
  notFound,
  forbidden,
  invalidPingQuery,
  invalidJsonBody,
  payloadTooLarge,
  lengthRequired,
  headerRejection,
  methodNotAllowed,
  unsupportedMediaType,
  bodyRead,
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string dumpJson(const OrderedJson& j) { return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }

bool isVisibleAsciiOrTab(const std::string& v) {
  for (unsigned char c : v) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

bool isUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// unreserved / pct-encoded / sub-delims, plus the extra characters given.
bool isUriText(const std::string& s, std::string_view extra) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
      i += 2;
    } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// The host part of a URI authority, or nothing when the value is not one.
std::optional<std::string> authorityHost(const std::string& value) {
  if (value.empty()) return std::nullopt;
  std::string rest = value;
  const size_t at = rest.rfind('@');
  if (at != std::string::npos) {
    if (!isUriText(rest.substr(0, at), ":")) return std::nullopt;
    rest = rest.substr(at + 1);
  }
  std::string host, port;
  bool hasPort = false;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close == std::string::npos) return std::nullopt;
    host = rest.substr(0, close + 1);
    const std::string inner = rest.substr(1, close - 1);
    if (inner.empty()) return std::nullopt;
    for (char c : inner) {
      if (!isHex(c) && c != ':' && c != '.') return std::nullopt;
    }
    const std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      hasPort = true;
      port = after.substr(1);
    }
  } else {
    const size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    if (colon != std::string::npos) {
      hasPort = true;
      port = rest.substr(colon + 1);
    }
    if (host.empty() || !isUriText(host, "")) return std::nullopt;
  }
  if (hasPort) {
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
    }
  }
  return host;
}

std::optional<Rejection> guard(const HttpRequest& request) {
  const auto origin = request.header("Origin");
  const auto host = request.header("Host");
  if ((origin && !isVisibleAsciiOrTab(*origin)) || (host && !isVisibleAsciiOrTab(*host))) {
    return Rejection::headerRejection;
  }
  if (host) {
    const auto name = authorityHost(*host);
    if (!name) return Rejection::forbidden;
    bool local = false;
    for (const char* allowed : kLocalHostNames) local = local || equalsIgnoreAsciiCase(*name, allowed);
    if (!local) return Rejection::forbidden;
  }
  if (origin) return Rejection::forbidden;
  return std::nullopt;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string formDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2])) {
      out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return lossyUtf8(out);
}

bool isTchar(char c) {
  return isUnreserved(c) || std::string_view("!#$%&'*+^`|").find(c) != std::string_view::npos;
}

bool isToken(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!isTchar(c)) return false;
  }
  return true;
}

std::string trimOws(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// One JSON object with exactly `keys`, each a string; duplicates and extras refused.
std::optional<std::vector<std::string>> parseStrictRecord(const std::string& body, const std::vector<std::string>& keys) {
  std::vector<std::set<std::string>> seen;
  bool duplicate = false;
  OrderedJson value;
  try {
    value = OrderedJson::parse(body, [&](int, OrderedJson::parse_event_t event, OrderedJson& parsed) {
      if (event == OrderedJson::parse_event_t::object_start) {
        seen.emplace_back();
      } else if (event == OrderedJson::parse_event_t::key) {
        if (!seen.back().insert(parsed.get<std::string>()).second) duplicate = true;
      } else if (event == OrderedJson::parse_event_t::object_end) {
        seen.pop_back();
      }
      return true;
    });
  } catch (const OrderedJson::exception&) {
    return std::nullopt;
  }
  if (duplicate || !value.is_object() || value.size() != keys.size()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& key : keys) {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    out.push_back(it->get<std::string>());
  }
  return out;
}

bool segmentMatches(const std::string& path, const char* segment) {
  const std::string exact = std::string("/") + segment;
  return path == exact || path == exact + "/";
}

HttpReply rejectionReply(Rejection r) {
  switch (r) {
    case Rejection::notFound:
      return errorResponse(404, "notFound", "Helper endpoint not found");
    case Rejection::forbidden: {
      auto reply = errorResponse(403, "invalidRequest", "browser origins and non-local hosts are not allowed");
      reply.close = true;
      return reply;
    }
    case Rejection::invalidPingQuery: {
      auto reply = errorResponse(400, "invalidRequest", "invalid ping query");
      reply.headers.emplace_back(kProtocolHeader, kProtocolVersion);
      return reply;
    }
    case Rejection::invalidJsonBody:
      return errorResponse(400, "invalidRequest", "invalid JSON request body");
    case Rejection::payloadTooLarge: {
      auto reply = errorResponse(413, "invalidRequest", "request body exceeds 4096 bytes");
      reply.close = true;
      return reply;
    }
    case Rejection::lengthRequired:
      return errorResponse(411, "invalidRequest", "request body length is required");
    case Rejection::headerRejection:
      return errorResponse(400, "invalidRequest", "invalid request header");
    case Rejection::methodNotAllowed:
      return errorResponse(405, "invalidRequest", "Helper endpoint does not accept this method");
    default:
      return errorResponse(500, "internalError", "unhandled Helper request rejection");
  }
}

// Content-Length, size and media type, body read, then the strict record.
std::variant<Rejection, std::vector<std::string>> bodyRecord(const HttpRequest& request,
                                                              const std::vector<std::string>& keys) {
  const auto length = request.header("Content-Length");
  if (!length || length->empty()) return Rejection::lengthRequired;
  // Digits only; a number beyond 64 bits is a length too, and too large (saturated).
  uint64_t declared = 0;
  for (char c : *length) {
    if (c < '0' || c > '9') return Rejection::lengthRequired;
    const auto digit = static_cast<uint64_t>(c - '0');
    declared = declared > (UINT64_MAX - digit) / 10 ? UINT64_MAX : declared * 10 + digit;
  }
  if (declared > kBodyLimit) return Rejection::payloadTooLarge;
  if (const auto type = request.header("Content-Type"); type && !isJsonMediaType(*type)) {
    return Rejection::unsupportedMediaType;
  }
  if (request.bodyReadFailed) return Rejection::bodyRead;
  auto record = parseStrictRecord(request.body, keys);
  if (!record) return Rejection::invalidJsonBody;
  return *record;
}

}  // namespace

std::optional<std::string> HttpRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (equalsIgnoreAsciiCase(k, name)) return v;
  }
  return std::nullopt;
}

std::optional<std::string> HttpReply::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (equalsIgnoreAsciiCase(k, name)) return v;
  }
  return std::nullopt;
}

std::optional<std::vector<std::pair<std::string, std::string>>> parseFormQuery(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      if (eq == std::string::npos) {
        pairs.emplace_back(formDecode(pair), "");
      } else {
        pairs.emplace_back(formDecode(pair.substr(0, eq)), formDecode(pair.substr(eq + 1)));
      }
    }
    start = end + 1;
  }
  return pairs;
}

bool isJsonMediaType(const std::string& value) {
  const size_t semi = value.find(';');
  const std::string essence = trimOws(value.substr(0, semi));
  const size_t slash = essence.find('/');
  if (slash == std::string::npos) return false;
  const std::string type = essence.substr(0, slash);
  const std::string subtype = essence.substr(slash + 1);
  if (!isToken(type) || !isToken(subtype)) return false;
  if (semi != std::string::npos) {
    // Parameters: token "=" (token / quoted-string), separated by ";".
    std::string rest = value.substr(semi + 1);
    size_t i = 0;
    while (i <= rest.size()) {
      size_t next = rest.find(';', i);
      std::string param = trimOws(rest.substr(i, next == std::string::npos ? std::string::npos : next - i));
      if (!param.empty()) {
        const size_t eq = param.find('=');
        if (eq == std::string::npos || !isToken(param.substr(0, eq))) return false;
        const std::string v = param.substr(eq + 1);
        const bool quoted = v.size() >= 2 && v.front() == '"' && v.back() == '"';
        if (!quoted && !isToken(v)) return false;
      }
      if (next == std::string::npos) break;
      i = next + 1;
    }
  }
  const std::string base = subtype.substr(0, subtype.find('+'));
  return equalsIgnoreAsciiCase(type, "application") && equalsIgnoreAsciiCase(base, "json");
}

HttpReply errorResponse(int status, const std::string& code, const std::string& message,
                        std::optional<int32_t> osError) {
  OrderedJson body = OrderedJson::object();
  body["code"] = code;
  body["message"] = message;
  if (osError) body["details"] = OrderedJson{{"osError", *osError}};
  HttpReply reply;
  reply.status = status;
  reply.contentType = kJson;
  reply.body = dumpJson(body);
  return reply;
}

HttpReply stopResponse(int status, const std::string& sessionId, bool stopped, std::optional<std::string> reason) {
  OrderedJson body = OrderedJson::object();
  body["sessionId"] = sessionId;
  body["stopped"] = stopped;
  if (reason) body["reason"] = *reason;
  HttpReply reply;
  reply.status = status;
  reply.contentType = kJson;
  reply.body = dumpJson(body);
  return reply;
}

HttpReply protocolResponse(bool success, const std::string& text) {
  HttpReply reply;
  reply.status = success ? 200 : 409;
  reply.contentType = kText;
  reply.body = lossyUtf8(text);
  reply.headers.emplace_back(kProtocolHeader, kProtocolVersion);
  return reply;
}

HelperApi::HelperApi(ManagedCoreHub& hub) : hub_(hub) {}

HttpReply HelperApi::handlePing(const std::string& coreSha256) const {
  if (coreSha256.size() != 64 || coreSha256 != hub_.expectedCoreSha256()) {
    hub_.log().append("Helper ping rejected a Core SHA256 mismatch");
    auto reply = errorResponse(409, "coreSha256Mismatch", "Core SHA256 mismatch");
    reply.headers.emplace_back(kProtocolHeader, kProtocolVersion);
    return reply;
  }
  try {
    { CoreFile reachable(hub_.coreExecutablePath()); }
    return protocolResponse(true, hub_.helperExecutablePath().string());
  } catch (const HelperError& e) {
    hub_.log().append("Helper ping failed: " + e.context());
    return protocolResponse(false, e.context());
  }
}

HttpReply HelperApi::handleStart(const StartParams& params) const {
  const StartOutcome outcome = hub_.start(params);
  if (outcome.failure) {
    return errorResponse(outcome.failure->status, outcome.failure->code, outcome.failure->message,
                         outcome.failure->osError);
  }
  OrderedJson body = OrderedJson::object();
  body["sessionId"] = outcome.sessionId;
  body["pid"] = outcome.pid;
  HttpReply reply;
  reply.contentType = kJson;
  reply.body = dumpJson(body);
  return reply;
}

HttpReply HelperApi::handleStop(const StopParams& params) const {
  const StopOutcome outcome = hub_.stop(params);
  if (outcome.failure) {
    return errorResponse(outcome.failure->status, outcome.failure->code, outcome.failure->message,
                         outcome.failure->osError);
  }
  switch (outcome.result) {
    case StopResult::notRunning:
      return stopResponse(200, params.sessionId, false, std::string("notRunning"));
    case StopResult::sessionMismatch:
      return stopResponse(409, params.sessionId, false, std::string("sessionMismatch"));
    default:
      return stopResponse(200, params.sessionId, true, std::nullopt);
  }
}

HttpReply HelperApi::handleLogs() const {
  HttpReply reply;
  reply.contentType = kText;
  reply.body = hub_.log().snapshot();
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

RouteResult HelperApi::route(const HttpRequest& request) const {
  if (const auto rejected = guard(request)) return rejectionReply(*rejected);
  const size_t q = request.target.find('?');
  const std::string path = request.target.substr(0, q);
  const std::string query = q == std::string::npos ? std::string() : request.target.substr(q + 1);

  if (segmentMatches(path, "ping")) {
    if (request.method != "GET") return rejectionReply(Rejection::methodNotAllowed);
    const auto pairs = parseFormQuery(query);
    if (!pairs || pairs->size() != 1 || (*pairs)[0].first != "coreSha256") {
      return rejectionReply(Rejection::invalidPingQuery);
    }
    const std::string digest = (*pairs)[0].second;
    return BlockingJob{[this, digest] { return handlePing(digest); },
                       [](const std::string& why) { return protocolResponse(false, "Helper ping task failed: " + why); }};
  }
  if (segmentMatches(path, "start")) {
    if (request.method != "POST") return rejectionReply(Rejection::methodNotAllowed);
    auto record = bodyRecord(request, {"address", "sessionId"});
    if (auto* r = std::get_if<Rejection>(&record)) return rejectionReply(*r);
    const auto& fields = std::get<std::vector<std::string>>(record);
    StartParams params{fields[0], fields[1]};
    return BlockingJob{[this, params] { return handleStart(params); },
                       [](const std::string& why) {
                         return errorResponse(500, "internalError", "Core start task failed: " + why);
                       }};
  }
  if (segmentMatches(path, "stop")) {
    if (request.method != "POST") return rejectionReply(Rejection::methodNotAllowed);
    auto record = bodyRecord(request, {"sessionId"});
    if (auto* r = std::get_if<Rejection>(&record)) return rejectionReply(*r);
    StopParams params{std::get<std::vector<std::string>>(record)[0]};
    return BlockingJob{[this, params] { return handleStop(params); },
                       [](const std::string& why) {
                         return errorResponse(500, "internalError", "Core stop task failed: " + why);
                       }};
  }
  if (segmentMatches(path, "logs")) {
    if (request.method != "GET") return rejectionReply(Rejection::methodNotAllowed);
    return handleLogs();
  }
  return rejectionReply(Rejection::notFound);
}

HttpReply HelperApi::handle(const HttpRequest& request) const {
  RouteResult result = route(request);
  if (auto* reply = std::get_if<HttpReply>(&result)) return std::move(*reply);
  auto& job = std::get<BlockingJob>(result);
  try {
    return job.run();
  } catch (const std::exception& e) {
    return job.onWorkerFailure(e.what());
  }
}

}  // namespace veldra::helper
