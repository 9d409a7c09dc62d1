/*
 * Turns network exceptions into localized messages. An HTTP client exception, or the facts an
 * installable reader extracts from a core error, is first reduced to a small Failure value, and
 * the text is then chosen from that value alone. An error that fits neither route gives no
 * message, which leaves the wording to the caller. The public function is hooked into the shared
 * error text sources by the install call.
 */
#include "net/network_error_texts.h"

#include <QRegularExpression>

#include "system/error_texts.h"
#include "net/request.h"

namespace veldra {

namespace {

enum class Kind { timeout, hostLookup, connection, tls, httpStatus, cancelled, unknown };

// statusCode is filled for httpStatus, and detail is read only for unknown, where no fixed text
// fits.
struct Failure {
  Kind kind;
  std::optional<int> statusCode;
  std::optional<QString> detail;
};

CoreFailureReader& coreReader() {
  static CoreFailureReader reader;
  return reader;
}

// Returns none when the cause says nothing specific, so fromHttpClient() can fall back on the
// exception's own kind.
std::optional<Failure> fromTransport(const std::optional<TransportCause>& cause) {
  if (!cause) return std::nullopt;
  switch (cause->type) {
    case TransportCause::Type::tls:
      return Failure{Kind::tls, {}, {}};
    case TransportCause::Type::timeout:
      return Failure{Kind::timeout, {}, {}};
    case TransportCause::Type::socket:
      // Socket errors share one type, so a failed name lookup is recognised by the start of its
      // message.
      if (cause->message.startsWith(QLatin1String("Failed host lookup"))) return Failure{Kind::hostLookup, {}, {}};
      return Failure{Kind::connection, {}, {}};
    case TransportCause::Type::httpProtocol:
      return Failure{Kind::connection, {}, {}};
    case TransportCause::Type::other:
      return std::nullopt;
  }
  return std::nullopt;
}

// The exception's own message comes first, then that of its cause; a blank one is skipped.
std::optional<QString> detailOf(const HttpException& e) {
  const QString message = e.message().trimmed();
  if (!message.isEmpty()) return message;
  if (e.cause() && !e.cause()->message.isEmpty()) return e.cause()->message;
  return std::nullopt;
}

std::optional<Failure> fromHttpClient(const HttpException& e) {
  switch (e.kind()) {
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
      return Failure{Kind::timeout, {}, {}};
    case HttpErrorKind::badCertificate:
      return Failure{Kind::tls, {}, {}};
    case HttpErrorKind::cancel:
      return Failure{Kind::cancelled, {}, {}};
    case HttpErrorKind::badResponse:
      if (e.statusCode()) return Failure{Kind::httpStatus, e.statusCode(), {}};
      return Failure{Kind::unknown, {}, {}};
    case HttpErrorKind::connectionError:
    case HttpErrorKind::unknown: {
      // The cause is more exact than these two kinds: a connectionError caused by a TLS failure is
      // shown as tls, not as connection.
      if (auto t = fromTransport(e.cause())) return t;
      return Failure{e.kind() == HttpErrorKind::connectionError ? Kind::connection : Kind::unknown, {}, detailOf(e)};
    }
  }
  return std::nullopt;
}

// Reads the core's structured details first and its message text second. Both codes below are
// request failures; any other code gives none.
std::optional<Failure> fromCore(const CoreFailureFacts& e) {
  std::optional<QString> reason;
  std::optional<int> status;
  if (e.details && e.details->is_object()) {
    const auto r = e.details->find("reason");
    if (r != e.details->end() && r->is_string()) reason = QString::fromStdString(r->get<std::string>());
    const auto s = e.details->find("statusCode");
    if (s != e.details->end() && s->is_number_integer()) status = int(s->get<qint64>());
  }
  // Without a status in the details, the first word of the message is tried: "404 Not Found" gives
  // 404, while "dial failed" gives none.
  if (!status) {
    const QString first = e.message.trimmed().split(QRegularExpression(QStringLiteral("\\s+"))).value(0);
    bool ok = false;
    const int n = first.toInt(&ok);
    if (ok) status = n;
  }
  // The status counts only for a bad response. A bad response without one falls through to the
  // reason, as a request_error does.
  if (e.code == QLatin1String("request_bad_response") && status) return Failure{Kind::httpStatus, status, {}};
  if (e.code != QLatin1String("request_bad_response") && e.code != QLatin1String("request_error")) return std::nullopt;
  Kind kind = Kind::unknown;
  if (reason == QLatin1String("timeout")) kind = Kind::timeout;
  else if (reason == QLatin1String("dns")) kind = Kind::hostLookup;
  else if (reason == QLatin1String("tls")) kind = Kind::tls;
  else if (reason == QLatin1String("connection")) kind = Kind::connection;
  // The message is kept for every kind, but messageOf() shows it only when the reason was absent
  // or unrecognised.
  return Failure{kind, {}, e.message};
}

// Statuses outside the listed groups, such as 418 or the 0 that stands in for a missing one, get
// the general bad-response text.
QString httpStatusMessage(int status, const AppLocalizations& l10n) {
  if (status == 401 || status == 403 || status == 407) return l10n.networkAccessDeniedError(status);
  if (status == 404 || status == 410) return l10n.networkNotFoundError(status);
  if (status == 429) return l10n.networkRateLimitedError();
  if (status >= 500 && status <= 599) return l10n.networkServerError(status);
  return l10n.networkBadResponseError(status);
}

QString messageOf(const Failure& f, const AppLocalizations& l10n) {
  switch (f.kind) {
    case Kind::timeout:
      return l10n.networkTimeoutError();
    case Kind::hostLookup:
      return l10n.networkHostLookupError();
    case Kind::connection:
      return l10n.networkConnectionError();
    case Kind::tls:
      return l10n.networkTlsError();
    case Kind::httpStatus:
      return httpStatusMessage(f.statusCode.value_or(0), l10n);
    case Kind::cancelled:
      return l10n.networkCancelledError();
    case Kind::unknown:
      if (f.detail && !f.detail->isEmpty()) return l10n.networkRequestFailed(*f.detail);
      return l10n.unknownNetworkError();
  }
  return l10n.unknownNetworkError();
}

}  // namespace

// Passing an empty reader turns the recognition of core errors off.
void setCoreFailureReader(CoreFailureReader reader) { coreReader() = std::move(reader); }

// An HttpException is decided here even when it yields no failure; the core reader is asked only
// about other types.
std::optional<QString> networkErrorMessage(const std::exception& error, const AppLocalizations& l10n) {
  try {
    std::optional<Failure> failure;
    if (const auto* http = dynamic_cast<const HttpException*>(&error)) {
      failure = fromHttpClient(*http);
    } else if (coreReader()) {
      if (auto core = coreReader()(error)) failure = fromCore(*core);
    }
    if (!failure) return std::nullopt;
    return messageOf(*failure, l10n);
  } catch (...) {
    // An exception thrown by the reader or while building the text also ends as no message, so
    // reporting one error does not raise another.
    return std::nullopt;
  }
}

void installNetworkErrorTexts() { errorTextSources().networkErrorMessage = networkErrorMessage; }

}  // namespace veldra
