// fuzz-libs: veldra_helper
// Fuzzes the helper's request reading as its server does it: the HTTP parser with the
// server's limits, then the API's guard, routing and input checks. Blocking handlers are
// not run (they start processes); every reply is a complete HTTP status.

#include <utility>  // before Asio: its awaitable header misses it

#include <boost/asio/buffer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "helper/service/hub/managed_core.h"
#include "helper/service/hub/routes.h"

namespace {

namespace http = boost::beast::http;
using namespace veldra::helper;

// Function-local statics build the log, hub and API once, on the first input, and later inputs
// share them, so state kept there carries over between runs. The order matters: the hub takes the
// log and the API takes the hub, and destruction runs in reverse.
HelperApi& api() {
  static auto log = std::make_shared<LogRing>();
  static ManagedCoreHub hub(CoreHubConfig{std::string(64, 'a'),
                                          [] { return std::filesystem::temp_directory_path() / "helper_fuzz" / "helper"; }},
                            log);
  static HelperApi instance(hub);
  return instance;
}

void checkReply(const HttpReply& reply) {
  if (reply.status < 100 || reply.status > 599) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32768) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  http::request_parser<http::string_body> parser;
  parser.header_limit(16 * 1024);
  // Lifted for the header stage because Beast checks Content-Length against the body limit as the
  // header ends; an oversized declaration would otherwise fail here and never reach routing.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  boost::beast::error_code ec;
  size_t used = 0;
  while (!ec && !parser.is_header_done() && used < size) {
    const size_t n = parser.put(boost::asio::buffer(bytes + used, size - used), ec);
    // Without progress or an error, the loop would spin on the same bytes forever.
    if (n == 0 && !ec) break;
    used += n;
  }
  if (ec || !parser.is_header_done()) return 0;

  auto& message = parser.get();
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  for (const auto& field : message) request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  if (!parser.is_done()) {
    const auto declared = parser.content_length();
    // Without a declared length the body is chunked, so the limit has to act during the read. A
    // declared length above kBodyLimit skips the read, and routing sees an empty body with
    // bodyReadFailed untouched.
    if (!declared || *declared <= kBodyLimit) {
      parser.body_limit(kBodyLimit);
      while (!ec && !parser.is_done() && used < size) {
        const size_t n = parser.put(boost::asio::buffer(bytes + used, size - used), ec);
        if (n == 0 && !ec) break;
        used += n;
      }
      // End of input stands for a closed connection: with Content-Length 10 and only 4 body bytes,
      // the loop consumes 4, put_eof sets an error and bodyReadFailed becomes true.
      if (!ec && !parser.is_done()) parser.put_eof(ec);
      if (ec || !parser.is_done()) {
        request.bodyReadFailed = true;
      } else {
        request.body = message.body();
        if (request.body.size() > kBodyLimit) std::abort();
      }
    }
  }

  const RouteResult result = api().route(request);
  if (const auto* reply = std::get_if<HttpReply>(&result)) checkReply(*reply);
  // Run directly, so these parsers see input even when routing answers earlier. For "/x?" the
  // substring starts at the end of the target and is empty, which substr allows.
  const auto question = request.target.find('?');
  if (question != std::string::npos) (void)parseFormQuery(request.target.substr(question + 1));
  if (const auto type = request.header("content-type")) (void)isJsonMediaType(*type);
  return 0;
}
