#pragma once
// The helper's HTTP API: the header guard, route matching, strict inputs and every reply.
// Transport-free: the server hands a parsed request in and writes the reply out. Blocking
// handlers ("/ping", "/start", "/stop") come back as a job for the blocking pool.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "service/hub/managed_core.h"

namespace veldra::helper {

inline constexpr const char* kProtocolHeader = "x-corvane-helper-protocol";
inline constexpr const char* kProtocolVersion = "8";
inline constexpr size_t kBodyLimit = 4096;

struct HttpRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool bodyReadFailed = false;

  // The first value of a header (name compared without ASCII case).
  std::optional<std::string> header(const std::string& name) const;
};

struct HttpReply {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool close = false;  // "connection: close" and the connection ends after it

  std::optional<std::string> header(const std::string& name) const;
};

// Work for the blocking pool, with the reply for a failed worker.
struct BlockingJob {
  std::function<HttpReply()> run;
  std::function<HttpReply(const std::string& description)> onWorkerFailure;
};

using RouteResult = std::variant<HttpReply, BlockingJob>;

HttpReply errorResponse(int status, const std::string& code, const std::string& message,
                        std::optional<int32_t> osError = std::nullopt);
HttpReply stopResponse(int status, const std::string& sessionId, bool stopped, std::optional<std::string> reason);
HttpReply protocolResponse(bool success, const std::string& text);

class HelperApi {
 public:
  // `helperPath`: the helper's own full path (for "/ping"); throws HelperError.
  explicit HelperApi(ManagedCoreHub& hub);

  // Guard, routing and input checks; the handler itself as a job when it blocks.
  RouteResult route(const HttpRequest& request) const;
  // Everything inline (tests, and the server's fallback).
  HttpReply handle(const HttpRequest& request) const;

  HttpReply handlePing(const std::string& coreSha256) const;
  HttpReply handleStart(const StartParams& params) const;
  HttpReply handleStop(const StopParams& params) const;
  HttpReply handleLogs() const;

 private:
  ManagedCoreHub& hub_;
};

// Parsing pieces, exposed for tests.
std::optional<std::vector<std::pair<std::string, std::string>>> parseFormQuery(const std::string& query);
bool isJsonMediaType(const std::string& value);

}  // namespace veldra::helper
