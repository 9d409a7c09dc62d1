#include "service/server_session.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/write.hpp>

namespace veldra::helper {

boost::asio::awaitable<void> writeResponse(boost::beast::tcp_stream& stream,
                                           boost::beast::http::response<boost::beast::http::string_body>& response,
                                           boost::system::error_code& ec) {
  co_await boost::beast::http::async_write(stream, response,
                                           boost::asio::redirect_error(boost::asio::use_awaitable, ec));
}

}  // namespace veldra::helper
