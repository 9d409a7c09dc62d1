// Network failures of the HTTP client, the transport and the core turned into user texts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "net/network_error_texts.h"
#include "net/request.h"
#include "l10n/locale.h"

namespace veldra {
namespace {

// Stand-in for the core layer's call failure.
struct FakeCoreFailure : std::runtime_error {
  FakeCoreFailure(QString c, QString m, std::optional<Json> d = std::nullopt)
      : std::runtime_error("core"), facts{std::move(c), std::move(m), std::move(d)} {}
  CoreFailureFacts facts;
};

class NetworkErrorTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    l10n = AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    setCoreFailureReader([](const std::exception& e) -> std::optional<CoreFailureFacts> {
      if (const auto* f = dynamic_cast<const FakeCoreFailure*>(&e)) return f->facts;
      return std::nullopt;
    });
  }
  void TearDown() override { setCoreFailureReader({}); }
  std::optional<QString> text(const std::exception& e) { return networkErrorMessage(e, l10n); }

  AppLocalizations l10n = AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
};

HttpResponse withStatus(int status) {
  HttpResponse r;
  r.statusCode = status;
  return r;
}

TEST_F(NetworkErrorTextsTest, HttpClientFailures) {
  using K = HttpErrorKind;
  using T = TransportCause::Type;
  struct Case {
    HttpException error;
    const char* expected;
  };
  const Case cases[] = {
      {HttpException(K::receiveTimeout, QStringLiteral("Receive timeout after 20000 ms")),
       "The request timed out. Check your network or proxy, then try again"},
      {HttpException(K::connectionError, QStringLiteral("x"), std::nullopt,
                     TransportCause{T::socket, QStringLiteral("Failed host lookup: 'nowhere'")}),
       "Couldn't resolve the server address. Check that the URL is correct and DNS is working"},
      {HttpException(K::connectionError, QStringLiteral("Connection refused"), std::nullopt,
                     TransportCause{T::socket, QStringLiteral("Connection refused")}),
       "Couldn't connect to the server. Check your network connection or proxy settings"},
      {HttpException(K::badCertificate, QStringLiteral("x")),
       "Secure connection failed. The server's certificate may be invalid, or the connection is being intercepted"},
      {HttpException(K::unknown, QStringLiteral("x"), std::nullopt, TransportCause{T::tls, QStringLiteral("handshake")}),
       "Secure connection failed. The server's certificate may be invalid, or the connection is being intercepted"},
      {HttpException(K::cancel, QStringLiteral("x")), "The request was cancelled"},
      {HttpException(K::badResponse, QStringLiteral("x"), withStatus(407)),
       "The server denied access (HTTP 407). The link may have expired, or the credentials are wrong"},
      {HttpException(K::badResponse, QStringLiteral("x"), withStatus(410)),
       "Nothing was found at this address (HTTP 410). Check that the URL is correct"},
      {HttpException(K::badResponse, QStringLiteral("x"), withStatus(429)),
       "Too many requests (HTTP 429). Wait a moment and try again"},
      {HttpException(K::badResponse, QStringLiteral("x"), withStatus(503)),
       "The server ran into a problem (HTTP 503). Try again later"},
      {HttpException(K::badResponse, QStringLiteral("x"), withStatus(418)), "The server rejected the request (HTTP 418)"},
      {HttpException(K::badResponse, QStringLiteral("x")), "Unknown network error"},
      {HttpException(K::unknown, QString()), "Unknown network error"},
      {HttpException(K::unknown, QStringLiteral(" body too large ")), "Network request failed: body too large"},
      {HttpException(K::connectionError, QStringLiteral("odd")), "Couldn't connect to the server. Check your network connection or proxy settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(text(c.error), QString::fromUtf8(c.expected));
  }
}

TEST_F(NetworkErrorTextsTest, CoreCallFailures) {
  struct Case {
    FakeCoreFailure error;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {FakeCoreFailure(QStringLiteral("request_bad_response"), QStringLiteral("502 Bad Gateway")),
       QStringLiteral("The server ran into a problem (HTTP 502). Try again later")},
      {FakeCoreFailure(QStringLiteral("request_bad_response"), QStringLiteral("x"), Json{{"statusCode", 404}}),
       QStringLiteral("Nothing was found at this address (HTTP 404). Check that the URL is correct")},
      {FakeCoreFailure(QStringLiteral("request_error"), QStringLiteral("lookup failed"), Json{{"reason", "dns"}}),
       QStringLiteral("Couldn't resolve the server address. Check that the URL is correct and DNS is working")},
      {FakeCoreFailure(QStringLiteral("request_error"), QStringLiteral("i/o"), Json{{"reason", "timeout"}}),
       QStringLiteral("The request timed out. Check your network or proxy, then try again")},
      {FakeCoreFailure(QStringLiteral("request_error"), QStringLiteral("weird thing"), Json{{"reason", "other"}}),
       QStringLiteral("Network request failed: weird thing")},
      {FakeCoreFailure(QStringLiteral("request_bad_response"), QStringLiteral("no status")),
       QStringLiteral("Network request failed: no status")},
      {FakeCoreFailure(QStringLiteral("config_rejected"), QStringLiteral("500")), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.facts.message.toStdString());
    EXPECT_EQ(text(c.error), c.expected);
  }
  EXPECT_EQ(text(std::runtime_error("not a network failure")), std::nullopt);
}

}  // namespace
}  // namespace veldra
