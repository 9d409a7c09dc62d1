#pragma once
// One admitted connection of the loopback server: its stream and the loop that reads each
// request, routes it and writes the reply. Kept apart from the acceptor and the server's
// lifetime so the HTTP reading and writing compile in a unit of their own.

#include <utility>  // before Asio: its awaitable header misses it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <memory>
#include <string>

#include "service/hub/routes.h"
#include "service/server.h"

namespace veldra::helper {

struct Session {
  explicit Session(boost::asio::ip::tcp::socket socket) : stream(std::move(socket)) {}
  boost::beast::tcp_stream stream;
  bool idle = false;  // waiting for a request; touched on the session's own loop only
};

// What a connection reads from the server that owns it.
struct SessionHost {
  const ServerOptions& options;
  const HelperApi& api;
  boost::asio::thread_pool& blocking;
  const std::atomic<bool>& stopping;
};

// Serves requests until the client closes, a read fails or times out, or the server stops;
// then drains briefly and closes the stream.
boost::asio::awaitable<void> serveSession(std::shared_ptr<Session> session, SessionHost host);

// Writes one reply; a failure lands in `ec`. In a unit of its own: Beast's composed write
// over an awaitable is most of the connection code's compile time.
boost::asio::awaitable<void> writeResponse(boost::beast::tcp_stream& stream,
                                           boost::beast::http::response<boost::beast::http::string_body>& response,
                                           boost::system::error_code& ec);

}  // namespace veldra::helper
