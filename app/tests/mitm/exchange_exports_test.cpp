/*
 * Checks the forms in which a captured exchange leaves the app: a curl command, raw request and
 * response text, and a HAR document. The exchange and its optional bodies are passed separately,
 * and secret headers are redacted unless the options include them. Besides comparing exact text,
 * the tests run the commands through a shell against RecordingServer, which needs `sh` and `curl`
 * on the machine. harOf() puts a document through HarCheck before its values are looked at.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <QProcess>

#include <mutex>
#include <thread>

#include "base/json.h"
#include "mitm/exchange_exports.h"
#include "mitm/mitm_test_support.h"

namespace veldra {
namespace {

using test::bodyOf;


// Id, start, duration and status are fixed so that whole outputs can be compared. The start falls
// on 2023-11-14T22:13:20.123Z, and its odd milliseconds show whether they survive the export.
// Fields not set here, such as the time to first byte, test the fallbacks.
MitmExchange exchange(const QString& method, const QString& url, const HeaderMap& request = {},
                      const HeaderMap& response = {}) {
  MitmExchange x;
  x.id = 7;
  x.start = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
  x.duration = 120;
  x.method = method;
  x.url = url;
  x.proto = "HTTP/1.1";
  x.status = 200;
  x.requestHeader = request;
  x.responseHeader = response;
  return x;
}

// Default options redact, so a test has to ask for the real values by passing this.
const MitmExportOptions kWithSecrets{.includeSecrets = true};

// ---- curl ---------------------------------------------------------------------------------

TEST(MitmCurl, ArgumentsFollowTheRequest) {
  EXPECT_EQ(mitmCurl(exchange("GET", "https://a.com/x"), std::nullopt), "curl 'https://a.com/x'");
  // `--head` is used because `-X HEAD` would change just the word sent and leave curl waiting for
  // a body.
  EXPECT_EQ(mitmCurl(exchange("HEAD", "https://a.com/x"), std::nullopt), "curl 'https://a.com/x' \\\n  --head");
  EXPECT_EQ(mitmCurl(exchange("POST", "https://a.com/x"), std::nullopt), "curl 'https://a.com/x' \\\n  -X 'POST'");
  // An empty body counts as none: no data option is written, so the method has to be named.
  EXPECT_EQ(mitmCurl(exchange("POST", "https://a.com/x"), bodyOf("")), "curl 'https://a.com/x' \\\n  -X 'POST'");
  // `--data-raw` makes curl send a POST by itself. A GET with a body therefore needs `-X`, while
  // the POST below goes without it.
  EXPECT_EQ(mitmCurl(exchange("GET", "https://a.com/x"), bodyOf("q")),
            "curl 'https://a.com/x' \\\n  -X 'GET' \\\n  --data-raw 'q'");
  // Content-Length is left out, as curl works it out from the data it sends.
  EXPECT_EQ(mitmCurl(exchange("POST", "https://a.com/x", {{"Content-Length", {"7"}}, {"Content-Type", {"application/json"}}}),
                     bodyOf("{\"a\":1}")),
            "curl 'https://a.com/x' \\\n  -H 'Content-Type: application/json' \\\n  --data-raw '{\"a\":1}'");
  // Inside single quotes the shell has no escape, so the quote is closed, an escaped one is
  // written and a new quote opened: `it'\''s`.
  EXPECT_EQ(mitmCurl(exchange("GET", "https://a.com/it's"), std::nullopt), "curl 'https://a.com/it'\\''s'");
  // Each value gets its own `-H`, but `--compressed` comes once. With it curl unpacks the reply
  // that these headers ask for.
  EXPECT_EQ(mitmCurl(exchange("GET", "https://a.com/", {{"Accept-Encoding", {"gzip", "br"}}, {"X-A", {"1"}}}), std::nullopt),
            "curl 'https://a.com/' \\\n  -H 'Accept-Encoding: gzip' \\\n  -H 'Accept-Encoding: br' \\\n  -H 'X-A: 1' \\\n"
            "  --compressed");
}

TEST(MitmCurl, BinaryBodiesArePipedThroughBase64) {
  // The trailing NUL could not be passed in a shell argument, so such a body travels as base64 and
  // is decoded on its way into curl.
  const QByteArray png = test::bytesOf({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00});
  const QString cmd = mitmCurl(exchange("POST", "https://a.com/up"), bodyOf(png));
  EXPECT_TRUE(cmd.startsWith("printf '%s' '" + QString::fromLatin1(png.toBase64()) + "' | base64 --decode | curl "));
  // `@-` reads the body from the pipe, and `--data-binary` leaves line breaks alone, where plain
  // `--data` would strip them from the input.
  EXPECT_TRUE(cmd.endsWith("\\\n  --data-binary @-"));
  EXPECT_FALSE(cmd.contains("-X"));
}

TEST(MitmCurl, HostAndContentEncodingHeaders) {
  // True when the command writes the Host header itself. It is left out when it equals what the
  // URL already yields.
  auto hosts = [](const QString& url, const QString& host) {
    return mitmCurl(exchange("GET", url, {{"Host", {host}}}), std::nullopt).contains("-H 'Host: ");
  };
  EXPECT_FALSE(hosts("https://a.com/x", "a.com"));
  // The URL side is normalised first, to lower case and without the default port, and gives
  // `a.com`. The header side is not: `A.com` and `a.com:443` below differ from that and are
  // written out.
  EXPECT_FALSE(hosts("https://A.com:443/x", "a.com"));
  EXPECT_FALSE(hosts("http://a.com:8080/x", "a.com:8080"));
  EXPECT_FALSE(hosts("https://u:p@a.com/x", "u:p@a.com"));
  EXPECT_FALSE(hosts("http://[::1]:81/x", "[::1]:81"));
  EXPECT_TRUE(hosts("https://a.com/x", "A.com"));
  EXPECT_TRUE(hosts("https://a.com/x", "a.com:443"));
  EXPECT_TRUE(hosts("https://a.com/x", "b.com"));
  // A text that does not parse as a URL yields no host to compare with, so the header stays.
  EXPECT_TRUE(hosts("not a url", "not a url"));
  const HeaderMap coded{{"Content-Encoding", {"gzip"}}};
  // A body with no coding recorded is sent in the clear, so the header would describe it wrongly
  // and is dropped. With a body that is still coded, or with none, it stays.
  EXPECT_FALSE(mitmCurl(exchange("POST", "https://a.com/", coded), bodyOf("x")).contains("Content-Encoding"));
  EXPECT_TRUE(mitmCurl(exchange("POST", "https://a.com/", coded), bodyOf("x", false, "gzip")).contains("Content-Encoding"));
  EXPECT_TRUE(mitmCurl(exchange("POST", "https://a.com/", coded), std::nullopt).contains("Content-Encoding"));
}

TEST(MitmExports, SecretHeadersAreRedactedUnlessIncluded) {
  // One name is in lower case on purpose: the match must not depend on case. `X-Plain` shows that
  // other headers keep their values.
  const HeaderMap request{{"Authorization", {"Bearer t0ken"}}, {"Cookie", {"sid=1"}}, {"proxy-authorization", {"Basic x"}},
                          {"X-Plain", {"v"}}};
  const HeaderMap response{{"Set-Cookie", {"sid=2", "b=3"}}};
  const auto x = exchange("GET", "https://a.com/", request, response);
  // The raw response is built from the response headers alone and has just the cookies to hide, so
  // each text is checked for the marker as well as for missing secrets.
  for (const QString& text : {mitmCurl(x, std::nullopt), mitmRawRequest({x, {}, {}}), mitmRawResponse({x, {}, {}}),
                              mitmHar({x, {}, {}, "1.0", {}})}) {
    EXPECT_FALSE(text.contains("t0ken") || text.contains("sid=") || text.contains("Basic x")) << text.toStdString();
    EXPECT_TRUE(text.contains("<redacted>"));
  }
  EXPECT_TRUE(mitmCurl(x, std::nullopt).contains("-H 'X-Plain: v'"));
  // Each value is replaced separately, so the number of header lines is kept.
  EXPECT_EQ(mitmRawResponse({x, {}, {}}), "HTTP/1.1 200\nSet-Cookie: <redacted>\nSet-Cookie: <redacted>");
  EXPECT_EQ(mitmRawResponse({x, {}, kWithSecrets}), "HTTP/1.1 200\nSet-Cookie: sid=2\nSet-Cookie: b=3");
  EXPECT_TRUE(mitmCurl(x, std::nullopt, kWithSecrets).contains("-H 'Authorization: Bearer t0ken'"));
  EXPECT_TRUE(mitmHar({x, {}, {}, "1.0", kWithSecrets}).contains("sid=1"));
}

// Replays exported commands against a local server: it must see the captured request again.
class RecordingServer {
 public:
  RecordingServer() {
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      // Handlers run on the server's threads while the test reads the fields from its own, hence
      // the lock here and in the accessors.
      std::lock_guard lock(mutex_);
      method_ = req.method;
      body_ = req.body;
      target_ = req.target;
      // A request overwrites what the one before left, so a test must read the results before it
      // sends the next.
      headers_.clear();
      for (const auto& [name, value] : req.headers) {
        const QString n = QString::fromStdString(name).toLower();
        // The server's own notes on the connection, not headers that were sent.
        if (n == "remote_addr" || n == "remote_port" || n == "local_addr" || n == "local_port") continue;
        // Lower-cased and later sorted, the same form sentHeaders() builds, so the comparison
        // ignores header order and the case of names.
        headers_ << n + ": " + QString::fromStdString(value);
      }
      headers_.sort();
      res.set_content("ok", "text/plain");
    };
    server_.Get(".*", record);
    server_.Post(".*", record);
    server_.Put(".*", record);
    server_.Delete(".*", record);
    server_.Patch(".*", record);
    // Binding comes before the thread starts, so the port is known by the time the constructor
    // returns. The wait that follows keeps a test from sending, or the destructor from stopping,
    // before the server runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // stop() ends the listening loop and has to come first, or join() would wait forever. Without
  // the join, destroying a running std::thread would end the program.
  ~RecordingServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  // Returns a copy made under the lock, since a reference could change while the test reads it.
  std::string method() const { std::lock_guard lock(mutex_); return method_; }
  std::string body() const { std::lock_guard lock(mutex_); return body_; }
  std::string target() const { std::lock_guard lock(mutex_); return target_; }
  QStringList headers() const { std::lock_guard lock(mutex_); return headers_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Mutable so that the const accessors can lock it.
  mutable std::mutex mutex_;
  std::string method_, body_, target_;
  QStringList headers_;
};

// One line for each value, so a header with two values gives two lines. The host line is added
// from `authority`, and the caller must have removed a Host entry from `headers`, or it would
// appear twice.
QStringList sentHeaders(const HeaderMap& headers, const QString& authority) {
  QStringList out;
  for (const auto& [name, values] : headers) {
    for (const QString& v : values) out << name.toLower() + ": " + v;
  }
  out << "host: " + authority;
  out.sort();
  return out;
}

TEST(MitmCurl, ReplaysTheCapturedRequestExactly) {
  RecordingServer server;
  const QString authority = "127.0.0.1:" + QString::number(server.port());
  const QString base = "http://" + authority;
  struct Case {
    QString method;
    QString path;
    HeaderMap headers;
    std::optional<QByteArray> body;
  };
  QByteArray allBytes;
  // All 256 byte values, NUL included, force the command through the base64 pipe.
  for (int i = 0; i < 256; ++i) allBytes.append(static_cast<char>(i));
  // User-Agent and Accept are set in each case because curl would otherwise add its own, which the
  // expected list lacks. The cases with a body name a Content-Type for the same reason.
  const Case cases[] = {
      {"POST", "/api/items?id=1&q=a%20b",
       {{"Host", {authority}}, {"User-Agent", {"App/1.0 (it's)"}}, {"Accept", {"application/json"}},
        {"Content-Type", {"application/json; charset=utf-8"}}, {"Content-Length", {"33"}},
        {"Accept-Encoding", {"gzip"}}, {"Authorization", {"Bearer abc"}}, {"Cookie", {"a=1; b=2"}},
        {"X-Multi", {"one", "two"}}},
       QByteArray("{\"name\":\"O'Brien\",\"n\":\"\xC3\xA9\"}")},
      {"PUT", "/upload/bin", {{"User-Agent", {"curl-replay"}}, {"Accept", {"*/*"}},
                              {"Content-Type", {"application/octet-stream"}}, {"Content-Length", {"256"}}},
       allBytes},
      {"DELETE", "/items/3", {{"User-Agent", {"u"}}, {"Accept", {"*/*"}}}, std::nullopt},
      {"GET", "/plain?x=1", {{"User-Agent", {"u"}}, {"Accept", {"text/html"}}}, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.method.toStdString());
    const auto x = exchange(k.method, base + k.path, k.headers);
    const std::optional<MitmBody> body = k.body ? std::optional<MitmBody>(bodyOf(*k.body)) : std::nullopt;
    const QString command = mitmCurl(x, body, kWithSecrets);
    QProcess sh;
    // The command goes to the shell as one string, so its quoting is really put to work. The added
    // options reach curl in the piped form as well, since curl is its last command.
    sh.start("sh", {"-c", command + " --silent --show-error --output /dev/null"});
    ASSERT_TRUE(sh.waitForFinished(20000));
    // Exit code 0 says that curl got an answer, not that the request was right. The checks below
    // compare that.
    ASSERT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString() << "\n" << command.toStdString();
    EXPECT_EQ(server.method(), k.method.toStdString());
    EXPECT_EQ(server.target(), k.path.toStdString());
    EXPECT_EQ(server.body(), k.body.value_or(QByteArray()).toStdString());
    // What the server should see differs from the capture in two headers. Host is added again by
    // sentHeaders(), and Content-Length is what curl counts: the first body has 27 bytes, so 27 is
    // expected whatever the captured header says.
    HeaderMap expected = k.headers;
    expected.removeIf([](const auto& h) { return h.first == "Host" || h.first == "Content-Length"; });
    // Requests without a body carry no Content-Length, so nothing is expected for the DELETE and
    // the GET.
    if (k.body) expected.push_back({"Content-Length", QStringList{QString::number(k.body->size())}});
    EXPECT_EQ(server.headers(), sentHeaders(expected, authority)) << command.toStdString();
  }
}

// ---- raw messages -----------------------------------------------------------------------------

TEST(MitmRawMessages, FirstLinesHeadersAndBodies) {
  const auto x = exchange("GET", "https://a.com?a=1", {{"Accept", {"*/*"}}}, {{"Content-Type", {"text/plain"}}});
  // The URL has no path before its query, and a request line needs one, so `/` is put in.
  EXPECT_EQ(mitmRawRequest({x, {}, {}}), "GET /?a=1 HTTP/1.1\nAccept: */*");
  EXPECT_EQ(mitmRawRequest({exchange("GET", "https://a.com/p/q"), {}, {}}), "GET /p/q HTTP/1.1");
  // A bare question mark at the end belongs to the target and is kept.
  EXPECT_EQ(mitmRawRequest({exchange("GET", "https://a.com/p?"), {}, {}}), "GET /p? HTTP/1.1");
  // With no URL to take apart, the whole text stands as the target.
  EXPECT_EQ(mitmRawRequest({exchange("GET", "no url at all"), {}, {}}), "GET no url at all HTTP/1.1");
  EXPECT_EQ(mitmRawResponse({x, bodyOf("hello\nworld"), {}}), "HTTP/1.1 200\nContent-Type: text/plain\n\nhello\nworld");
  // An empty body adds nothing, not even the blank line that otherwise separates headers and body.
  EXPECT_EQ(mitmRawResponse({x, bodyOf(""), {}}), "HTTP/1.1 200\nContent-Type: text/plain");
  EXPECT_EQ(mitmRawResponse({x, bodyOf("\x01\x02"), {}}),
            "HTTP/1.1 200\nContent-Type: text/plain\n\n" + QString::fromLatin1(QByteArray("\x01\x02").toBase64()));
  // The data is not base64, and the export fails instead of writing a message with a wrong body.
  EXPECT_THROW(mitmRawResponse({x, MitmBody{"%%%", false, {}}, {}}), std::exception);
}

// ---- HAR --------------------------------------------------------------------------------------

// What HAR 1.2 requires of a document (objects, their required members and their types); any
// other member must be one the format allows ("comment", or a custom one starting with "_").
struct HarCheck {
  // Faults are gathered here and not reported one by one, so a single failed run shows all that
  // was found.
  QStringList problems;

  // A type name this list does not know counts as a mismatch, so a misspelled rule shows up as a
  // problem and does not pass unseen.
  void expect(const Json& j, const char* type, const QString& path) {
    const std::string t = type;
    const bool ok = t == "string" ? j.is_string() : t == "number" ? j.is_number() : t == "object" ? j.is_object()
                                                  : t == "array" ? j.is_array() : false;
    if (!ok) problems << path + ": expected " + type;
  }
  // Checks required members for presence and type, optional ones for type if present, and then
  // rejects any name in neither list, apart from the two exceptions the format allows.
  void object(const Json& j, const QString& path, std::initializer_list<std::pair<const char*, const char*>> required,
              std::initializer_list<std::pair<const char*, const char*>> optional = {}) {
    expect(j, "object", path);
    // Members can be looked up only in an object; the wrong type has already been noted by then.
    if (!j.is_object()) return;
    QStringList known;
    for (const auto& [k, type] : required) {
      known << k;
      if (!j.contains(k)) problems << path + "." + k + ": missing";
      else expect(j[k], type, path + "." + k);
    }
    for (const auto& [k, type] : optional) {
      known << k;
      if (j.contains(k)) expect(j[k], type, path + "." + k);
    }
    for (const auto& [k, v] : j.items()) {
      const QString key = QString::fromStdString(k);
      if (!known.contains(key) && key != "comment" && !key.startsWith('_')) problems << path + "." + key + ": unknown";
    }
  }
  // Serves headers and query parameters, which share the name and value form. Cookies are checked
  // just for being an array.
  void pairs(const Json& list, const QString& path) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      object(list[i], path + QString("[%1]").arg(i), {{"name", "string"}, {"value", "string"}});
    }
  }
  void har(const Json& doc) {
    object(doc, "", {{"log", "object"}});
    const Json& log = doc["log"];
    object(log, "log", {{"version", "string"}, {"creator", "object"}, {"entries", "array"}},
           {{"browser", "object"}, {"pages", "array"}});
    object(log["creator"], "log.creator", {{"name", "string"}, {"version", "string"}});
    for (std::size_t i = 0; i < log["entries"].size(); ++i) {
      const Json& e = log["entries"][i];
      const QString p = QString("entries[%1]").arg(i);
      object(e, p,
             {{"startedDateTime", "string"}, {"time", "number"}, {"request", "object"}, {"response", "object"},
              {"cache", "object"}, {"timings", "object"}},
             {{"pageref", "string"}, {"serverIPAddress", "string"}, {"connection", "string"}});
      // Parsed with milliseconds, the form in which the export writes the start time.
      if (!QDateTime::fromString(QString::fromStdString(e["startedDateTime"].get<std::string>()), Qt::ISODateWithMs).isValid()) {
        problems << p + ".startedDateTime: not ISO 8601";
      }
      const Json& rq = e["request"];
      object(rq, p + ".request",
             {{"method", "string"}, {"url", "string"}, {"httpVersion", "string"}, {"cookies", "array"},
              {"headers", "array"}, {"queryString", "array"}, {"headersSize", "number"}, {"bodySize", "number"}},
             {{"postData", "object"}});
      pairs(rq["headers"], p + ".request.headers");
      pairs(rq["queryString"], p + ".request.queryString");
      // Optional in the format: an exchange without a request body has no such member.
      if (rq.contains("postData")) {
        object(rq["postData"], p + ".request.postData", {{"mimeType", "string"}}, {{"params", "array"}, {"text", "string"}});
      }
      const Json& rs = e["response"];
      object(rs, p + ".response",
             {{"status", "number"}, {"statusText", "string"}, {"httpVersion", "string"}, {"cookies", "array"},
              {"headers", "array"}, {"content", "object"}, {"redirectURL", "string"}, {"headersSize", "number"},
              {"bodySize", "number"}});
      pairs(rs["headers"], p + ".response.headers");
      object(rs["content"], p + ".response.content", {{"size", "number"}, {"mimeType", "string"}},
             {{"compression", "number"}, {"text", "string"}, {"encoding", "string"}});
      // The cache object has no required members, so an empty one passes.
      object(e["cache"], p + ".cache", {}, {{"beforeRequest", "object"}, {"afterRequest", "object"}});
      object(e["timings"], p + ".timings", {{"send", "number"}, {"wait", "number"}, {"receive", "number"}},
             {{"blocked", "number"}, {"dns", "number"}, {"connect", "number"}, {"ssl", "number"}});
    }
    if (log["version"] != "1.2") problems << "log.version: not 1.2";
  }
};

// Structural problems are joined into one failure message. The check does not stop the test, so
// the document still comes back and its values are compared as well.
Json harOf(const MitmHarExport& e) {
  const QString text = mitmHar(e);
  HarCheck check;
  const Json doc = parseJson(text);
  check.har(doc);
  EXPECT_EQ(check.problems.join("\n").toStdString(), "");
  return doc;
}

TEST(MitmHar, DocumentFollowsHar12) {
  auto x = exchange("POST", "https://a.com/p?b=2&a=1&b=x+y&c=%E2%9C%93&&d",
                    {{"Content-Type", {"application/json"}}, {"X-Two", {"1", "2"}}},
                    {{"Content-Type", {"application/json"}}, {"Location", {"https://b.com/"}}});
  // With a duration of 120 and the first byte after 30, the wait is 30 and the remaining 90 are
  // the receive time.
  x.ttfb = 30;
  x.requestSize = 7;
  // Differs from the 11 bytes of the response body, so the test can tell `bodySize`, taken from
  // here, from the content's `size`.
  x.responseSize = 99;
  x.connection = "c1";
  const Json doc = harOf({x, bodyOf("{\"a\":1}"), bodyOf("{\"ok\":true}"), "2.5.0", {}});
  EXPECT_EQ(doc["log"]["creator"]["name"], "VELDRA");
  EXPECT_EQ(doc["log"]["creator"]["version"], "2.5.0");
  const Json& e = doc["log"]["entries"][0];
  EXPECT_EQ(e["startedDateTime"], "2023-11-14T22:13:20.123Z");
  EXPECT_EQ(e["time"], 120);
  // Repeated names are grouped at their first place, so both `b` entries come before `a`. A plus
  // sign is read as a blank, the empty piece between `&&` is dropped, and `d` without an equals
  // sign gets an empty value.
  EXPECT_EQ(dumpJsonText(e["request"]["queryString"]),
            R"([{"name":"b","value":"2"},{"name":"b","value":"x y"},{"name":"a","value":"1"},)"
            R"({"name":"c","value":"✓"},{"name":"d","value":""}])");
  EXPECT_EQ(dumpJsonText(e["request"]["headers"]),
            R"([{"name":"Content-Type","value":"application/json"},{"name":"X-Two","value":"1"},{"name":"X-Two","value":"2"}])");
  EXPECT_EQ(dumpJsonText(e["request"]["postData"]), R"({"mimeType":"application/json","text":"{\"a\":1}"})");
  EXPECT_EQ(dumpJsonText(e["response"]["content"]), R"({"size":11,"mimeType":"application/json","text":"{\"ok\":true}"})");
  EXPECT_EQ(e["response"]["redirectURL"], "https://b.com/");
  EXPECT_EQ(e["response"]["bodySize"], 99);
  EXPECT_EQ(dumpJsonText(e["timings"]), R"({"send":0,"wait":30,"receive":90})");
  EXPECT_EQ(e["connection"], "c1");
  // Members stand in the documented order.
  QStringList order;
  for (const auto& [k, v] : e.items()) order << QString::fromStdString(k);
  EXPECT_EQ(order, QStringList({"startedDateTime", "time", "request", "response", "cache", "timings", "connection"}));
  // The document is written with an indent of two blanks.
  EXPECT_TRUE(mitmHar({x, {}, {}, "1", {}}).startsWith("{\n  \"log\": {\n    \"version\": \"1.2\","));
}

TEST(MitmHar, BodiesTimingsAndFallbacks) {
  auto x = exchange("GET", "::not a url::");
  const Json doc = harOf({x, {}, {}, "1", {}});
  const Json& e = doc["log"]["entries"][0];
  // No time to first byte is known here, so the whole 120 counts as waiting and nothing as
  // receiving.
  EXPECT_EQ(dumpJsonText(e["timings"]), R"({"send":0,"wait":120,"receive":0})");
  EXPECT_EQ(e["response"]["content"]["mimeType"], "x-unknown");
  EXPECT_EQ(e["response"]["redirectURL"], "");
  EXPECT_EQ(e["request"]["queryString"], Json::array());
  EXPECT_FALSE(e["request"].contains("postData"));
  EXPECT_FALSE(e.contains("connection"));

  const QByteArray gz = test::gzipped("hello");
  // The still gzipped body is exported as base64 of its coded bytes, and `size` counts those, not
  // the five letters inside. Its truncation is told in a comment. The empty request body gives no
  // `postData`.
  const Json coded = harOf({x, bodyOf(""), bodyOf(gz, true, "gzip"), "1", {}})["log"]["entries"][0];
  EXPECT_FALSE(coded["request"].contains("postData"));
  EXPECT_EQ(dumpJsonText(coded["response"]["content"]),
            QString(R"({"size":%1,"mimeType":"x-unknown","text":"%2","encoding":"base64","comment":"truncated"})")
                .arg(gz.size())
                .arg(QString::fromLatin1(gz.toBase64())));

  const QByteArray binary = test::bytesOf({0x00, 0xFF, 0x10});
  // The bytes 00 FF 10 are `AP8Q` in base64. HAR has no encoding member for `postData`, so the
  // name starts with an underscore, as the format asks of custom members. An empty response body,
  // unlike an empty request body, keeps its `text`.
  const Json post = harOf({x, bodyOf(binary, true), bodyOf(""), "1", {}})["log"]["entries"][0];
  EXPECT_EQ(dumpJsonText(post["request"]["postData"]),
            R"({"mimeType":"","text":"AP8Q","_encoding":"base64"})");
  EXPECT_EQ(dumpJsonText(post["response"]["content"]), R"({"size":0,"mimeType":"x-unknown","text":""})");
}

TEST(MitmHar, FileNamesAreSafeOnEveryPlatform) {
  // The name is built from the host in lower case and the exchange's id; scheme, port and path
  // leave no trace.
  EXPECT_EQ(mitmHarFileName("https://Example.com/x", 7), "example.com-7.har");
  EXPECT_EQ(mitmHarFileName("http://[::1]:8080/x", 7), "__1-7.har");
  // The brackets go, each colon becomes an underscore, and the escaped percent sign `%25` becomes
  // a single one.
  EXPECT_EQ(mitmHarFileName("http://[fe80::1%25eth0]/", 8), "fe80__1_eth0-8.har");
  EXPECT_EQ(mitmHarFileName("::not a url::", 9), "VELDRA-9.har");
  // A file URL has no host, so it gets the same fallback name as a text that is no URL.
  EXPECT_EQ(mitmHarFileName("file:///etc/passwd", 10), "VELDRA-10.har");
  for (const QString& name : {mitmHarFileName("http://[::1]/", 1), mitmHarFileName("https://a.b.c/", 2)}) {
    // These are the characters Windows forbids in file names.
    for (const QChar c : name) EXPECT_FALSE(QStringLiteral("<>:\"/\\|?*").contains(c)) << name.toStdString();
  }
}

// ---- header order ------------------------------------------------------------------------------

// Every export writes the headers in the order the core reported them, not sorted by name.
TEST(MitmExports, HeadersKeepTheOrderTheCoreGave) {
  // Read from JSON text so that the order comes in the way the core sends it. The names are not in
  // alphabetical order, and one is in lower case, so any sorting on the way would show.
  const MitmExchange x = MitmExchange::fromJson(parseJson(QByteArray(R"({
    "id": 9, "start": "2024-05-01T10:00:00Z", "method": "POST", "url": "https://a.com/p", "proto": "HTTP/1.1",
    "status": 200,
    "request-header": {"User-Agent": ["u"], "Accept": ["*/*"], "X-Zeta": ["1", "2"], "Content-Type": ["text/plain"],
                       "accept-language": ["en"]},
    "response-header": {"Server": ["s"], "Date": ["d"], "Content-Type": ["text/plain"], "ETag": ["e"]}
  })")));
  // One list serves the raw text, the curl command and the HAR document, so the three are held to
  // the same order. The two values of `X-Zeta` stay next to each other.
  const QStringList requestLines = {"User-Agent: u", "Accept: */*", "X-Zeta: 1", "X-Zeta: 2", "Content-Type: text/plain",
                                    "accept-language: en"};
  const QStringList responseLines = {"Server: s", "Date: d", "Content-Type: text/plain", "ETag: e"};

  EXPECT_EQ(mitmRawRequest({x, {}, {}}), "POST /p HTTP/1.1\n" + requestLines.join('\n'));
  EXPECT_EQ(mitmRawResponse({x, {}, {}}), "HTTP/1.1 200\n" + responseLines.join('\n'));

  QStringList curlHeaders;
  for (const QString& line : requestLines) curlHeaders << "-H '" + line + "'";
  // A POST with a body needs no `-X`, so the headers follow the URL directly.
  EXPECT_EQ(mitmCurl(x, bodyOf("q")), "curl 'https://a.com/p' \\\n  " + curlHeaders.join(" \\\n  ") + " \\\n  --data-raw 'q'");

  const Json har = parseJson(mitmHar({x, std::nullopt, std::nullopt, "v1", {}}));
  // Turns HAR's name and value objects back into lines, so they compare with the lists above.
  auto harLines = [](const Json& headers) {
    QStringList out;
    for (const Json& h : headers) out << fromStd(h["name"].get<std::string>()) + ": " + fromStd(h["value"].get<std::string>());
    return out;
  };
  EXPECT_EQ(harLines(har["log"]["entries"][0]["request"]["headers"]), requestLines);
  EXPECT_EQ(harLines(har["log"]["entries"][0]["response"]["headers"]), responseLines);
  // The record's own JSON form keeps the order too.
  EXPECT_EQ(MitmExchange::fromJson(x.toJson()), x);
  // Equality alone might not show a lost order, so the first key of the written JSON is checked by
  // name.
  EXPECT_EQ(x.toJson()["request-header"].begin().key(), "User-Agent");
}

}  // namespace
}  // namespace veldra
