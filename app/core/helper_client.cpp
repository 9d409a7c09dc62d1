/*
 * Talks to the helper over short HTTP exchanges on the loopback address and checks each answer
 * before trusting its content. Ping, start and stop read the port, then go through
 * loopbackRequest, which enforces the deadlines and parses the reply. Readiness turns failures of
 * the exchange into a state, whereas start and stop throw HelperException with a code. The digest
 * cached in the client is the state kept between calls.
 */
#include "core/helper_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QUrl>

#include <qcoro/qcoroabstractsocket.h>

#include <stdexcept>

#include "base/common_print.h"
#include "core/core_manifest.h"
#include "core/helper_client_platform.h"
#include "core/helper_runtime_platform.h"

namespace veldra {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A failed HTTP exchange: no connection, a time-out, or a reply outside 200-299 (which
// it then carries).
class HttpFailure : public std::runtime_error {
 public:
  explicit HttpFailure(const QString& text, std::optional<int> status = std::nullopt, QByteArray body = {})
      : std::runtime_error(text.toStdString()), status(status), body(std::move(body)) {}
  std::optional<int> status;
  QByteArray body;
};

struct LoopbackReply {
  int status = 0;
  QByteArray body;
  std::optional<QByteArray> protocolHeader;
};

// The reason becomes the failure's text when this deadline is the one that runs out.
struct Deadline {
  Clock::time_point at;
  QString reason;
};

bool isSessionId(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
  return pattern.match(id).hasMatch();
}

bool isValidUtf8(const QByteArray& bytes) {
  // Stateless decoding counts a character cut off at the end as an error too.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() returns a lazy result; turning it into a QString runs the conversion, and hasError()
  // means something only after that.
  const QString text = decoder.decode(bytes);
  (void)text;
  return !decoder.hasError();
}

// The earlier of the two deadlines with its reason.
const Deadline& earliest(const Deadline& a, const std::optional<Deadline>& b) {
  // On a tie the first one wins. The result refers to an argument, so both must outlive its use.
  return (b && b->at < a.at) ? *b : a;
}

milliseconds leftUntil(Clock::time_point at) {
  // Clamped at zero because Qt takes a negative wait as no limit. The cast drops fractions, so 0.9
  // ms left counts as 0.
  return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(at - Clock::now()));
}

// One HTTP/1.1 exchange with 127.0.0.1, never through a proxy.
QCoro::Task<LoopbackReply> loopbackRequest(int port, QByteArray method, QByteArray target, std::optional<QByteArray> body,
                                           milliseconds connectTimeout, Deadline reply, std::optional<Deadline> cancel,
                                           bool acceptEveryStatus) {
  QTcpSocket socket;
  socket.setProxy(QNetworkProxy::NoProxy);
  const Deadline& first = earliest(reply, cancel);
  // Connecting may not outlast the whole exchange: with a 300 ms connect limit and 120 ms left, it
  // gets 120 ms.
  const milliseconds connectLimit = std::min(connectTimeout, leftUntil(first.at));
  if (connectLimit.count() <= 0) throw HttpFailure(first.reason);
  const bool connected = co_await qCoro(socket).connectToHost(
      QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port), QIODevice::ReadWrite, connectLimit);
  if (!connected) {
    // When the caller's own deadline has passed, its reason takes precedence over the connection
    // error.
    if (cancel && Clock::now() >= cancel->at) throw HttpFailure(cancel->reason);
    // A socket that is not back in the unconnected state was still trying, which means that the
    // wait ran out.
    throw HttpFailure(socket.error() == QAbstractSocket::SocketTimeoutError || socket.state() != QAbstractSocket::UnconnectedState
                          ? QStringLiteral("connection to the helper timed out")
                          : socket.errorString());
  }
  // Asking for a closed connection lets its end mark the end of a body that comes without
  // Content-Length.
  QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                       "\r\nConnection: close\r\n";
  if (body) {
    request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body->size()) + "\r\n";
  }
  request += "\r\n";
  if (body) request += *body;
  socket.write(request);

  QByteArray data;
  for (;;) {
    // The head is searched and parsed again on each pass, since a read may end anywhere in it.
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    std::optional<qsizetype> length;
    if (headEnd >= 0) {
      const QList<QByteArray> lines = data.left(headEnd).split('\n');
      // Index 0 is the status line. Splitting at the newline leaves a carriage return, which
      // trimmed() removes.
      for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
          length = line.mid(colon + 1).trimmed().toLongLong();
        }
      }
      // With the blank line found at 60 and a length of 20, the reply is complete at 84 bytes: 60
      // + 4 + 20.
      if (length && data.size() >= headEnd + 4 + *length) break;
    }
    // Bytes can still be buffered after the peer has closed, so the end counts only once they have
    // been read.
    if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) {
      if (headEnd >= 0 && !length) break;  // the body ends with the connection
      // Reached when the head is incomplete or the body is shorter than its Content-Length.
      throw HttpFailure(QStringLiteral("the helper closed the connection before replying"));
    }
    // The limit covers the whole reply and is not renewed by a read, so a slow trickle of bytes
    // still times out.
    const Deadline& now = earliest(reply, cancel);
    const milliseconds left = leftUntil(now.at);
    if (left.count() == 0) throw HttpFailure(now.reason);
    // The result is not needed: the next pass looks at the data, the socket state and the time
    // again.
    if (socket.bytesAvailable() == 0) co_await qCoro(socket).waitForReadyRead(left);
    data += socket.readAll();
  }

  const qsizetype headEnd = data.indexOf("\r\n\r\n");
  const QList<QByteArray> lines = data.left(headEnd).split('\n');
  const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
  bool ok = false;
  LoopbackReply out;
  // "HTTP/1.1 200 OK" gives "200" here. value() yields an empty array for a missing part, whose
  // conversion fails and leaves ok false.
  out.status = statusLine.value(1).toInt(&ok);
  if (!statusLine.value(0).startsWith("HTTP/1.") || !ok) throw HttpFailure(QStringLiteral("invalid HTTP reply"));
  qsizetype bodyLength = data.size() - headEnd - 4;
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    // The first protocol header counts; a repeated one is ignored.
    if (name == "x-corvane-helper-protocol" && !out.protocolHeader) out.protocolHeader = line.mid(colon + 1).trimmed();
    // Cuts off bytes beyond the declared length: with 25 received and 20 declared, the body has
    // 20.
    if (name == "content-length") bodyLength = std::min(bodyLength, line.mid(colon + 1).trimmed().toLongLong());
  }
  out.body = data.mid(headEnd + 4, bodyLength);
  // Ping accepts every status because it tells a 409 from others itself; start and stop get the
  // failure with status and body.
  if (!acceptEveryStatus && (out.status < 200 || out.status > 299)) {
    throw HttpFailure(QStringLiteral("HTTP status %1").arg(out.status), out.status, out.body);
  }
  co_return out;
}

// A JSON object, or nothing for a syntax error or another kind of value.
std::optional<Json> decodeObject(const QByteArray& body) {
  // The last argument turns parse exceptions off, so a syntax error comes back as a discarded
  // value.
  Json value = Json::parse(body.begin(), body.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// The reply body as details: its JSON when it has one, else its text.
Json bodyDetails(const QByteArray& body) {
  Json value = Json::parse(body.begin(), body.end(), nullptr, false);
  if (!value.is_discarded()) return value;
  return Json(QString::fromUtf8(body).toStdString());
}

// The helper's own code and message are kept when the error body is an object with both as
// strings. In other cases the code is "transportError" and the details hold the failure's text,
// such as "HTTP status 500".
HelperException mapHttpFailure(const HttpFailure& failure, const QString& operation) {
  if (failure.status) {
    if (auto object = decodeObject(failure.body)) {
      const auto code = object->find("code");
      const auto message = object->find("message");
      if (code != object->end() && code->is_string() && message != object->end() && message->is_string()) {
        std::optional<Json> details;
        if (auto d = object->find("details"); d != object->end()) details = *d;
        return HelperException(QString::fromStdString(code->get<std::string>()),
                               QString::fromStdString(message->get<std::string>()), details);
      }
    }
  }
  return HelperException("transportError", "Helper " + operation + " request failed", Json(failure.what()));
}

QString headerText(const std::optional<QByteArray>& header) {
  // The word "null" stands for a missing header in the log texts.
  return header ? QString::fromUtf8(*header) : QStringLiteral("null");
}

}  // namespace

HelperException::HelperException(QString code, QString message, std::optional<Json> details)
    : AppException(message), code_(std::move(code)), details_(std::move(details)) {}

QString HelperException::toString() const {
  QString details = QStringLiteral("null");
  if (details_) {
    // A string is shown without JSON quotes; other values are shown as compact JSON.
    details = details_->is_string() ? QString::fromStdString(details_->get<std::string>())
                                    : QString::fromStdString(details_->dump());
  }
  return "HelperException(" + code_ + ", " + message() + ", " + details + ")";
}

QString helperExecutableName() { return QString::fromLatin1(platform::helperExecutableFileName()); }

// "C:/Tools/a.exe" equals "c:\tools\A.EXE". Parts such as ".." are not resolved.
bool sameWindowsPath(const QString& a, const QString& b) {
  QString x = a, y = b;
  x.replace('/', '\\');
  y.replace('/', '\\');
  return x.compare(y, Qt::CaseInsensitive) == 0;
}

HelperClient::HelperClient(Options options) : options_(std::move(options)) {
  if (!options_.samePath) options_.samePath = sameWindowsPath;
}

HelperClient& HelperClient::instance() {
  // The values are matched to the fields of Options by position, so their order must follow the
  // declaration. Outside Windows the paths are compared with regard to letter case, after
  // cleanPath has resolved "." and "..".
  static HelperClient client(Options{
      readPublishedHelperPort,
      [] { return CoreManifest().readCoreSha256(); },
      platformExpectedHelperPath,
#ifdef Q_OS_WIN
      sameWindowsPath,
#else
      [](const QString& a, const QString& b) { return QDir::cleanPath(a) == QDir::cleanPath(b); },
#endif
  });
  return client;
}

QString HelperClient::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(options_.readPort()); }

QString HelperClient::resolveWindowsHelperPath(const QString& executable, const std::optional<QString>& registeredApp,
                                               const std::optional<QString>& registeredHelper) {
  // Accepts a drive letter with a separator, a UNC path, or a path that starts with a slash.
  auto isAbsolute = [](const QString& p) {
    return (p.size() >= 3 && p[0].isLetter() && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) || p.startsWith("\\\\") ||
           p.startsWith('/');
  };
  // A registration counts only if it names this very executable; one left by a copy in another
  // folder leads to the neighbouring helper instead.
  if (registeredApp && registeredHelper && isAbsolute(*registeredApp) && sameWindowsPath(*registeredApp, executable) &&
      isAbsolute(*registeredHelper)) {
    QString helper = *registeredHelper;
    helper.replace('\\', '/');
    // The registered path must also end in the expected file name. It is returned as recorded,
    // with its own separators.
    if (helper.section('/', -1).compare("VELDRAHelperService.exe", Qt::CaseInsensitive) == 0) return *registeredHelper;
  }
  QString folder = executable;
  folder.replace('\\', '/');
  // Drops the last part: "C:/App/main.exe" leaves "C:/App".
  folder = folder.section('/', 0, -2);
  // The result follows the executable's style: one backslash in the input makes all separators
  // backslashes.
  const QString separator = executable.contains('\\') ? QStringLiteral("\\") : QStringLiteral("/");
  QString result = folder + "/" + helperExecutableName();
  if (separator == "\\") result.replace('/', '\\');
  return result;
}

QCoro::Task<QString> HelperClient::coreDigest() {
  if (!cachedDigest_.isEmpty()) {
    QString copy = cachedDigest_;  // QCoro's co_return moves from a member
    co_return copy;
  }
  // A file of a few bytes, read until it once gives a digest.
  const std::optional<QString> digest = options_.readManifestDigest();
  // An empty or missing digest is not cached, so the next call reads again. Once one is stored,
  // later changes to the manifest are not seen by this client.
  if (digest && !digest->isEmpty()) cachedDigest_ = *digest;
  co_return digest.value_or(QString());
}

QCoro::Task<HelperReadiness> HelperClient::readiness(bool logFailure, std::optional<std::chrono::microseconds> timeout) {
  auto warn = [logFailure](const QString& text) {
    if (logFailure) logWarning(text);
  };
  // With no time left there is no request at all, and nothing is logged.
  if (timeout && *timeout < std::chrono::microseconds(1)) co_return HelperReadiness::notReady;
  std::optional<Deadline> cancel;
  // The caller's limit starts before the digest is read, so that reading counts against it.
  if (timeout) cancel = Deadline{Clock::now() + *timeout, QStringLiteral("helper ping deadline exceeded")};

  const QString digest = co_await coreDigest();
  if (digest.isEmpty()) {
    warn(QStringLiteral("Core manifest is missing or invalid"));
    co_return HelperReadiness::manifestMissing;
  }
  try {
    const int port = options_.readPort();
    const QByteArray target = "/ping?coreSha256=" + QUrl::toPercentEncoding(digest);
    // Two limits apply: the ping's own 2 seconds and the caller's. With a timeout of 500 ms the
    // caller's ends first and its reason is logged.
    const LoopbackReply reply = co_await loopbackRequest(
        port, "GET", target, std::nullopt, options_.connectTimeout,
        Deadline{Clock::now() + std::chrono::seconds(2), QStringLiteral("helper ping timed out")}, cancel, true);
    const QString header = headerText(reply.protocolHeader);
    if (reply.status == 200) {
      // Checked on the raw bytes, because fromUtf8 would replace bad sequences and hide them from
      // the path comparison.
      if (!isValidUtf8(reply.body)) {
        warn(QStringLiteral("helper ping returned invalid response"));
        co_return HelperReadiness::notReady;
      }
      // The protocol is settled before the body is read as a path. A missing header does not equal
      // "8" and ends as a mismatch.
      if (reply.protocolHeader == QByteArray("8")) {
        // A helper that answers properly but runs from another location does not count as ready.
        if (options_.samePath(QString::fromUtf8(reply.body).trimmed(), expectedHelperPath())) {
          co_return HelperReadiness::ready;
        }
        warn(QStringLiteral("helper executable path mismatch"));
        co_return HelperReadiness::notReady;
      }
      warn("helper protocol mismatch: " + header);
      co_return HelperReadiness::notReady;
    }
    if (reply.status == 409) {
      const auto object = decodeObject(reply.body);
      // The null default makes an object without a code compare unequal.
      if (object && object->value("code", Json()) == Json("coreSha256Mismatch")) {
        warn(QStringLiteral("Helper Core SHA256 mismatch"));
      } else if (header == "8") {
        warn(QStringLiteral("helper could not access the Core executable"));
      } else {
        warn("helper returned an unrecognized conflict (protocol " + header + ")");
      }
      co_return HelperReadiness::notReady;
    }
    warn(QStringLiteral("helper ping returned HTTP %1 (protocol %2)").arg(reply.status).arg(header));
    co_return HelperReadiness::notReady;
  } catch (const std::exception& e) {
    // An unpublished port lands here as well, since readPort throws inside the try block.
    warn("helper ping failed: " + compactError(e));
    co_return HelperReadiness::notReady;
  }
}

QCoro::Task<HelperStartResponse> HelperClient::start(QString address, QString sessionId) {
  // Refused before the port is read or a request is sent.
  if (!isSessionId(sessionId)) {
    throw HelperException("invalidSessionId", "Core session ID must be 128-bit lowercase hexadecimal");
  }
  try {
    const int port = options_.readPort();
    Json body = Json::object();
    body["address"] = address.toStdString();
    body["sessionId"] = sessionId.toStdString();
    Deadline deadline{Clock::now() + std::chrono::seconds(15), QStringLiteral("helper start timed out")};
    const LoopbackReply reply = co_await loopbackRequest(port, "POST", "/start", QByteArray::fromStdString(body.dump()),
                                                         options_.connectTimeout, std::move(deadline), std::nullopt, false);
    // loopbackRequest lets all of 200-299 through, so a 201 or 204 is turned down here.
    if (reply.status != 200) {
      throw HelperException("unexpectedStatus", QStringLiteral("Helper start returned HTTP %1").arg(reply.status),
                            bodyDetails(reply.body));
    }
    const auto object = decodeObject(reply.body);
    const QString invalid = QStringLiteral("Helper returned an invalid start response");
    if (!object) throw HelperException("invalidResponse", invalid, bodyDetails(reply.body));
    const auto sid = object->find("sessionId");
    const auto pid = object->find("pid");
    // The type is tested before get() because get() throws on another type. The reply must repeat
    // the session ID that was sent, and the pid must be positive.
    if (sid == object->end() || !sid->is_string() || QString::fromStdString(sid->get<std::string>()) != sessionId ||
        pid == object->end() || !pid->is_number_integer() || pid->get<int64_t>() <= 0) {
      throw HelperException("invalidResponse", invalid, *object);
    }
    co_return HelperStartResponse{sessionId, pid->get<int64_t>()};
  } catch (const HelperException&) {
    // Caught ahead of the general handlers, so the specific codes thrown above reach the caller
    // unchanged.
    throw;
  } catch (const HttpFailure& failure) {
    throw mapHttpFailure(failure, QStringLiteral("start"));
  } catch (const std::exception& e) {
    // Takes the remaining errors, such as a port that could not be read.
    throw HelperException("transportError", "Unable to start Core through Helper", Json(compactError(e).toStdString()));
  }
}

QCoro::Task<HelperStopResponse> HelperClient::stop(QString sessionId) {
  if (!isSessionId(sessionId)) {
    throw HelperException("invalidSessionId", "Core session ID must be 128-bit lowercase hexadecimal");
  }
  try {
    const int port = options_.readPort();
    Json body = Json::object();
    body["sessionId"] = sessionId.toStdString();
    // The limit spans connecting and the reply together; connecting is also held to
    // connectTimeout.
    Deadline deadline{Clock::now() + std::chrono::seconds(6), QStringLiteral("helper stop timed out")};
    const LoopbackReply reply = co_await loopbackRequest(port, "POST", "/stop", QByteArray::fromStdString(body.dump()),
                                                         options_.connectTimeout, std::move(deadline), std::nullopt, false);
    if (reply.status != 200) {
      throw HelperException("unexpectedStatus", QStringLiteral("Helper stop returned HTTP %1").arg(reply.status),
                            bodyDetails(reply.body));
    }
    const auto object = decodeObject(reply.body);
    const QString invalid = QStringLiteral("Helper returned an invalid stop response");
    if (!object) throw HelperException("invalidResponse", invalid, bodyDetails(reply.body));
    const auto sid = object->find("sessionId");
    const auto stopped = object->find("stopped");
    const auto reason = object->find("reason");
    const bool sameSession =
        sid != object->end() && sid->is_string() && QString::fromStdString(sid->get<std::string>()) == sessionId;
    const bool isBool = stopped != object->end() && stopped->is_boolean();
    // Two shapes are accepted: stopped true with the reason absent or null, and stopped false with
    // the reason "notRunning". True with "notRunning" is an invalid response.
    const bool consistent =
        isBool && (stopped->get<bool>() ? (reason == object->end() || reason->is_null())
                                        : (reason != object->end() && *reason == Json("notRunning")));
    if (!sameSession || !consistent) throw HelperException("invalidResponse", invalid, *object);
    // A session that was not running is a normal result with stopped false, not an exception.
    co_return HelperStopResponse{stopped->get<bool>()};
  } catch (const HelperException&) {
    throw;
  } catch (const HttpFailure& failure) {
    // A conflict carries its cause in "reason", which becomes the exception's code, with the whole
    // object as details. A 409 without such a string falls through to the general mapping.
    if (failure.status == 409) {
      if (auto object = decodeObject(failure.body)) {
        const auto reason = object->find("reason");
        if (reason != object->end() && reason->is_string()) {
          throw HelperException(QString::fromStdString(reason->get<std::string>()),
                                "Helper refused to stop the requested Core session", *object);
        }
      }
    }
    throw mapHttpFailure(failure, QStringLiteral("stop"));
  } catch (const std::exception& e) {
    throw HelperException("transportError", "Unable to stop Core through Helper", Json(compactError(e).toStdString()));
  }
}

int readPublishedHelperPort() {
  std::optional<std::int64_t> port;
  try {
    port = platform::readHelperPortRecord();
  } catch (const std::runtime_error& e) {
    // Turns the Qt-free side's error into the application's exception type and keeps its text.
    throw AppException(QString::fromStdString(e.what()));
  }
  // The stored value comes unchecked: 0 and 70000 are refused just like a missing record, so the
  // cast to int below cannot lose anything.
  if (!port || *port < 1 || *port > 65535) throw AppException(QStringLiteral("VELDRA Helper has no published port"));
  return static_cast<int>(*port);
}

QString platformExpectedHelperPath() {
  const platform::HelperInstallRecord record = platform::readHelperInstallRecord();
  const auto text = [](const std::optional<std::string>& s) -> std::optional<QString> {
    if (!s) return std::nullopt;
    return QString::fromStdString(*s);
  };
  // Native separators matter here because the resolver takes the style of its result from the
  // executable's path.
  return HelperClient::resolveWindowsHelperPath(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
                                                text(record.appPath), text(record.helperPath));
}

}  // namespace veldra
