#include "service/server_session.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <cstdint>
#include <limits>
#include <variant>

namespace veldra::helper {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A coroutine function rather than a capturing lambda: the job must live in the frame.
asio::awaitable<HttpReply> runBlocking(BlockingJob job) {
  try {
    co_return job.run();
  } catch (const std::exception& e) {
    co_return job.onWorkerFailure(e.what());
  } catch (...) {
    co_return job.onWorkerFailure("unknown failure");
  }
}

}  // namespace

asio::awaitable<void> serveSession(std::shared_ptr<Session> session, SessionHost host) {
  auto& stream = session->stream;
  beast::flat_buffer buffer;
  boost::system::error_code ec;
  for (;;) {
    if (host.stopping) break;
    session->idle = true;
    http::request_parser<http::string_body> parser;
    parser.header_limit(16 * 1024);
    // Declared lengths are judged by the routes; the body is read only when allowed.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    stream.expires_after(host.options.readTimeout);
    co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    session->idle = false;
    if (ec == http::error::bad_value) {
      // A header value with control bytes is refused by the parser itself; it gets the
      // API's header rejection, and the connection ends (its framing is unknown).
      HttpReply reply = errorResponse(400, "invalidRequest", "invalid request header");
      http::response<http::string_body> response{http::status::bad_request, 11};
      response.set(http::field::content_type, reply.contentType);
      response.keep_alive(false);
      response.body() = std::move(reply.body);
      response.prepare_payload();
      stream.expires_after(host.options.readTimeout);
      co_await writeResponse(stream, response, ec);
      break;
    }
    if (ec) break;

    auto& message = parser.get();
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) {
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    bool close = !message.keep_alive();
    if (!parser.is_done()) {
      const auto declared = parser.content_length();
      if (declared && *declared > kBodyLimit) {
        close = true;  // the body stays unread
      } else {
        parser.body_limit(kBodyLimit);
        stream.expires_after(host.options.readTimeout);
        co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
          request.bodyReadFailed = true;
          close = true;
        } else {
          request.body = message.body();
        }
      }
    }

    RouteResult result = host.api.route(request);
    HttpReply reply;
    if (auto* ready = std::get_if<HttpReply>(&result)) {
      reply = std::move(*ready);
    } else {
      BlockingJob job = std::get<BlockingJob>(std::move(result));
      // Runs to its end on the blocking pool even when the client has gone.
      reply = co_await asio::co_spawn(host.blocking.get_executor(), runBlocking(std::move(job)), asio::use_awaitable);
    }

    http::response<http::string_body> response{static_cast<http::status>(reply.status), message.version()};
    if (!reply.contentType.empty()) response.set(http::field::content_type, reply.contentType);
    for (const auto& [name, value] : reply.headers) response.set(name, value);
    if (reply.close || host.stopping) close = true;
    response.keep_alive(!close);
    response.body() = std::move(reply.body);
    response.prepare_payload();
    stream.expires_after(host.options.readTimeout);
    co_await writeResponse(stream, response, ec);
    if (ec || close) break;
  }
  // Lingering close: what the client still sends is read away briefly, so the reply is
  // not lost to a reset.
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  if (!host.stopping) {
    stream.expires_after(std::chrono::milliseconds(500));
    char sink[4096];
    size_t drained = 0;
    while (drained < 64 * 1024) {
      const size_t n = co_await stream.async_read_some(asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
      drained += n;
    }
  }
  stream.close();
}

}  // namespace veldra::helper
