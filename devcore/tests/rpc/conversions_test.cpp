/*
 * Runs a real core process per test and checks the JSON it returns for share links, proxy files,
 * filter expressions and one-off HTTP requests. Each test builds its own CoreRig, whose
 * constructor has started and initialised the core before the first call. Calls that should
 * succeed go through `call`, refused ones through `failure`, which turns the exception into its
 * error code. Where a LocalHttp is used it is declared before the rig, so it is destroyed after
 * the core has been stopped.
 */
#include <gtest/gtest.h>

#include <QTemporaryFile>

#include "core_rig.h"

namespace veldra::devtest {
namespace {

// Standard alphabet with padding, as used here for whole vmess bodies, subscription bodies and
// request bodies.
std::string b64(const QByteArray& text) { return text.toBase64().toStdString(); }
// The URL alphabet without '=' can stand in a link's user part or query unescaped. The 17 bytes of
// "aes-256-gcm:pa/ss", for instance, give 23 characters, where the padded form has 24.
std::string b64url(const QByteArray& text) {
  return text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// Every key of `expected` holds the same value in `actual`.
void expectSubset(const Json& actual, const Json& expected, const std::string& label) {
  // `value` below throws on anything but an object, so this has to stop the helper first. It
  // returns from the helper only; the calling loop goes on with the next proxy.
  ASSERT_TRUE(actual.is_object()) << label;
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    // A key absent from `actual` reads as null and so fails against any expected value that is not
    // null. Keys that only `actual` holds go unnoticed.
    EXPECT_EQ(actual.value(it.key(), Json()), it.value()) << label << " key " << it.key();
  }
}

// The expected lists below repeat this value inside raw strings, so a change here has to be made
// there too.
const std::string kUuid = "b831381d-6324-4d53-ad4f-8cda48b30811";

TEST(DevCoreConversionsTest, ShareLinksDecodeByScheme) {
  // The encoding is nested: the password and each query value are encoded on their own, then the
  // whole text is encoded again. The fields before the query are server, port, protocol, cipher,
  // obfs and password, in that order, which is not the order of the expected map.
  const std::string ssr =
      "ssr://" + b64url("ssr.example:443:auth_aes128_md5:aes-256-cfb:tls1.2_ticket_auth:" + QByteArray::fromStdString(b64url("secret")) +
                        "/?obfsparam=" + QByteArray::fromStdString(b64url("cdn.example")) +
                        "&protoparam=" + QByteArray::fromStdString(b64url("32:abc")) +
                        "&remarks=" + QByteArray::fromStdString(b64url("SSR node")));
  // Port and alterId are text in this JSON but numbers in the expected proxy: "443" has to come
  // back as 443 and "0" as 0.
  const std::string vmessJson =
      R"({"v":"2","ps":"VM ws","add":"vm.example","port":"443","id":")" + kUuid +
      R"(","aid":"0","scy":"auto","net":"ws","type":"none","host":"cdn.example","path":"/ray","tls":"tls","sni":"sni.example"})";
  // Besides one or more links per scheme, the table fixes several edge cases. A hysteria2 link
  // without a port gets 443, and its upper-case scheme is still recognised. A port list such as
  // "443,20000-30000" gives port 443 and keeps the full text in "ports". Percent escapes are
  // undone, so "p%40ss" becomes "p@ss". A link without a fragment may have an empty name. Port
  // 99999, above the largest port 65535, makes the whole link undecodable.
  const struct {
    std::string line;
    const char* expected;  // a list: per proxy, the fields it must hold
  } cases[] = {
      {"ss://" + b64url("aes-256-gcm:pa/ss") + "@1.2.3.4:8388/?plugin=obfs-local%3Bobfs%3Dhttp%3Bobfs-host%3Dexample.com#Tokyo%201",
       R"([{"name":"Tokyo 1","type":"ss","server":"1.2.3.4","port":8388,"cipher":"aes-256-gcm","password":"pa/ss",
            "plugin":"obfs","plugin-opts":{"mode":"http","host":"example.com"}}])"},
      {"ss://2022-blake3-aes-128-gcm:c2VjcmV0a2V5MTIzNDU2Nw%3D%3D@[2001:db8::1]:443#v6",
       R"([{"name":"v6","server":"2001:db8::1","port":443,"cipher":"2022-blake3-aes-128-gcm","password":"c2VjcmV0a2V5MTIzNDU2Nw=="}])"},
      {"ss://" + b64("chacha20-ietf-poly1305:pw@example.org:8000") + "#legacy",
       R"([{"name":"legacy","type":"ss","server":"example.org","port":8000,"cipher":"chacha20-ietf-poly1305","password":"pw"}])"},
      {ssr,
       R"([{"name":"SSR node","type":"ssr","server":"ssr.example","port":443,"cipher":"aes-256-cfb","password":"secret",
            "protocol":"auth_aes128_md5","obfs":"tls1.2_ticket_auth","protocol-param":"32:abc","obfs-param":"cdn.example"}])"},
      {"vmess://" + b64(QByteArray::fromStdString(vmessJson)),
       R"([{"name":"VM ws","type":"vmess","server":"vm.example","port":443,"uuid":"b831381d-6324-4d53-ad4f-8cda48b30811","alterId":0,
            "cipher":"auto","tls":true,"servername":"sni.example","network":"ws","ws-opts":{"path":"/ray","headers":{"Host":"cdn.example"}}}])"},
      {"vmess://" + kUuid + "@vu.example:80?type=tcp&headerType=http&path=%2Fp&host=a.example#VU",
       R"([{"name":"VU","type":"vmess","server":"vu.example","port":80,"alterId":0,"cipher":"auto","network":"http",
            "http-opts":{"path":["/p"],"headers":{"Host":["a.example"]}}}])"},
      {"vless://" + kUuid + "@vl.example:443?encryption=none&security=reality&sni=www.example.com&fp=chrome&pbk=PUBKEY_x-y" +
           "&sid=6ba85179&type=grpc&serviceName=svc&flow=xtls-rprx-vision#VL",
       R"([{"name":"VL","type":"vless","server":"vl.example","port":443,"uuid":"b831381d-6324-4d53-ad4f-8cda48b30811","tls":true,
            "servername":"www.example.com","client-fingerprint":"chrome","reality-opts":{"public-key":"PUBKEY_x-y","short-id":"6ba85179"},
            "flow":"xtls-rprx-vision","network":"grpc","grpc-opts":{"grpc-service-name":"svc"}}])"},
      {"trojan://p%40ss@tr.example:443?sni=tr.example&type=ws&path=%2Fws&host=h.example&allowInsecure=1#TR",
       R"([{"name":"TR","type":"trojan","server":"tr.example","port":443,"password":"p@ss","sni":"tr.example","skip-cert-verify":true,
            "network":"ws","ws-opts":{"path":"/ws","headers":{"Host":"h.example"}}}])"},
      {"hy2://auth-key@hy.example:443,20000-30000/?sni=hy.example&obfs=salamander&obfs-password=ob&insecure=1#HY",
       R"([{"name":"HY","type":"hysteria2","server":"hy.example","port":443,"ports":"443,20000-30000","password":"auth-key",
            "obfs":"salamander","obfs-password":"ob","sni":"hy.example","skip-cert-verify":true}])"},
      {"HYSTERIA2://pw@h2.example/", R"([{"name":"","type":"hysteria2","server":"h2.example","port":443,"password":"pw"}])"},
      {"tuic://uuid-1:pw@tu.example:8443?congestion_control=bbr&udp_relay_mode=native&alpn=h3,spdy%2F3.1&sni=tu.example#TU",
       R"([{"name":"TU","type":"tuic","server":"tu.example","port":8443,"uuid":"uuid-1","password":"pw","congestion-controller":"bbr",
            "udp-relay-mode":"native","alpn":["h3","spdy/3.1"],"sni":"tu.example"}])"},
      {"socks://" + b64("user:pass") + "@so.example:1080#SO",
       R"([{"name":"SO","type":"socks5","server":"so.example","port":1080,"username":"user","password":"pass"}])"},
      {"socks5://u:p@127.0.0.1:1081", R"([{"type":"socks5","server":"127.0.0.1","port":1081,"username":"u","password":"p"}])"},
      {"http://u:p@hp.example:8080#H", R"([{"name":"H","type":"http","server":"hp.example","port":8080,"username":"u","password":"p"}])"},
      {"https://hp.example:8443#HS", R"([{"name":"HS","type":"http","port":8443,"tls":true}])"},
      {"anytls://pw@at.example:443?sni=at.example#AT", R"([{"name":"AT","type":"anytls","password":"pw","sni":"at.example"}])"},
      // A Base64 block of links (a subscription body on one line) gives each of them.
      {b64("trojan://a@x.example:443#A\r\nnot a link\nsocks5://y.example:1080#B\n"),
       R"([{"name":"A","type":"trojan"},{"name":"B","type":"socks5","server":"y.example"}])"},
      // Undecodable lines give empty lists.
      {"not a link", "[]"},
      {"", "[]"},
      {"vless://" + kUuid + "@host.example:99999#bad-port", "[]"},
      {"ftp://x.example:21", "[]"},
      {"vmess://" + b64("not json"), "[]"},
      {"ss://@:0", "[]"},
      {"trojan://@tr.example:443", "[]"},
  };
  CoreRig rig;
  Json lines = Json::array();
  // All links travel in one request, so an undecodable line must neither fail the call nor shift
  // the answers of the lines after it.
  for (const auto& c : cases) lines.push_back(c.line);
  const Json answer = rig.call(CoreMethod::shareLinkDecode, {{"lines", lines}});
  ASSERT_TRUE(answer.is_array());
  // The loop indexes `answer` by case number, so a differing length has to end the test here.
  ASSERT_EQ(answer.size(), std::size(cases)) << "one entry per line";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Json expected = Json::parse(cases[i].expected);
    // The subset check cannot see a surplus proxy, so the count is compared first. For the cases
    // that expect "[]" this is the whole check.
    ASSERT_EQ(answer[i].size(), expected.size()) << cases[i].line << "\n" << answer[i].dump();
    for (std::size_t k = 0; k < expected.size(); ++k) expectSubset(answer[i][k], expected[k], cases[i].line);
  }

  // Both the list and its entries are checked: a bare string is refused, and so is the list [1],
  // whose entry is no text. This differs from a text that is no link, which only gives an empty
  // list.
  EXPECT_EQ(rig.failure(CoreMethod::shareLinkDecode, {{"lines", "ss://x"}}), "invalid_arguments");
  EXPECT_EQ(rig.failure(CoreMethod::shareLinkDecode, {{"lines", {1}}}), "invalid_arguments");
}

TEST(DevCoreConversionsTest, ProxyConvertReadsListsAndLinksInsideItsFolders) {
  CoreRig rig;
  // The path sent is absolute, inside the rig's home folder; the bare relative name is refused
  // further down.
  const auto convert = [&](const QString& relative) {
    return rig.call(CoreMethod::proxyConvert, {{"path", rig.home.filePath(relative).toStdString()}});
  };
  rig.write("list.yaml", "proxies:\n  - {name: a, type: ss, server: s, port: 1}\n  - plain text\n  - {name: b, type: http, server: t, port: 2}\n");
  const Json list = convert("list.yaml");
  ASSERT_EQ(list.size(), 2u) << "entries that are no proxy maps are left out";
  EXPECT_EQ(list[0]["name"], "a");
  // The dropped text entry leaves no gap: "b", third in the file, is second in the answer.
  EXPECT_EQ(list[1]["port"], 2);

  // A subscription body: Base64 of links; names are filled in and made unique.
  rig.write("sub.txt", QByteArray::fromStdString(b64("socks5://h.example:1080\nsocks5://h.example:1080\ntrojan://p@t.example:443#n\n"
                                                     "trojan://q@t.example:443#n\n")));
  const Json sub = convert("sub.txt");
  ASSERT_EQ(sub.size(), 4u);
  QStringList names;
  for (const auto& p : sub) names << QString::fromStdString(p["name"].get<std::string>());
  // A link without a fragment is named after its host and port. The first holder of a name keeps
  // it and the next gets the suffix 2, so the two "n" links become "n" and "n 2".
  EXPECT_EQ(names, QStringList({"h.example:1080", "h.example:1080 2", "n", "n 2"}));

  // Links in plain text are read as well, and the empty line between them adds no entry.
  rig.write("links.txt", "ss://" + QByteArray::fromStdString(b64url("aes-128-gcm:x")) + "@1.1.1.1:1#one\n\nvless://id@v.example:443#two\n");
  EXPECT_EQ(convert("links.txt").size(), 2u);
  rig.write("junk.txt", "nothing here: at all\n");
  // A readable file without any proxies is no failure; it converts to an empty list.
  EXPECT_EQ(convert("junk.txt"), Json::array());

  // A file of the temporary folder is read; one elsewhere, also through a link, is refused.
  QTemporaryFile temp(QDir::tempPath() + "/devcore-convert-XXXXXX");
  ASSERT_TRUE(temp.open());
  temp.write("socks5://t.example:1\n");
  // QFile buffers writes, so without the flush the core, a separate process, could find the file
  // still empty.
  temp.flush();
  EXPECT_EQ(rig.call(CoreMethod::proxyConvert, {{"path", temp.fileName().toStdString()}}).size(), 1u);
  // The link itself lies in the home folder and only its target is outside, so the refusal below
  // shows that the resolved location counts, not the path as written.
  ASSERT_TRUE(QFile::link("/etc/passwd", rig.home.filePath("escape.txt")));
  EXPECT_EQ(rig.failure(CoreMethod::proxyConvert, {{"path", rig.home.filePath("escape.txt").toStdString()}}), "invalid_arguments");
  EXPECT_EQ(rig.failure(CoreMethod::proxyConvert, {{"path", "/etc/passwd"}}), "invalid_arguments");
  // "list.yaml" exists in the home folder, yet a relative path is refused as an argument.
  EXPECT_EQ(rig.failure(CoreMethod::proxyConvert, {{"path", "list.yaml"}}), "invalid_arguments");
  // A missing file inside an allowed folder gets past the argument check and fails at the reading,
  // hence the other code.
  EXPECT_EQ(rig.failure(CoreMethod::proxyConvert, {{"path", rig.home.filePath("missing.txt").toStdString()}}), "convert_failed");
  EXPECT_EQ(rig.failure(CoreMethod::proxyConvert, Json::object()), "invalid_arguments");
}

TEST(DevCoreConversionsTest, FilterValidateReportsBadExpressionsByIndex) {
  CoreRig rig;
  // Entries 2 and 4 are the broken ones, with an unclosed group and a reversed range. The empty
  // filter and the doubled backtick are accepted, and entry 0 needs an expression engine that
  // knows lookbehind.
  const Json filters = {"(?i)🇭🇰|港|(?<![a-z])hk(?![a-z])|hong\\s*kong", "", "ok`(unclosed", "a``b", "[z-a]", "(?i)expir"};
  const Json issues = rig.call(CoreMethod::filterValidate, {{"filters", filters}});
  ASSERT_EQ(issues.size(), 2u) << issues.dump();
  // The index is the position in the list sent, not a count of the issues: the second issue
  // carries 4, not 1.
  EXPECT_EQ(issues[0]["index"], 2);
  EXPECT_EQ(issues[1]["index"], 4);
  for (const auto& issue : issues) EXPECT_FALSE(issue["message"].get<std::string>().empty());
  EXPECT_EQ(rig.call(CoreMethod::filterValidate, {{"filters", Json::array()}}), Json::array());
  EXPECT_EQ(rig.failure(CoreMethod::filterValidate, {{"filters", "a"}}), "invalid_arguments");
}


TEST(DevCoreConversionsTest, ClientRequestGoesOutDirectlyAndAnswersInBase64) {
  LocalHttp http;
  http.routes["/api"] = {201, "X-Multi: one\r\nContent-Type: application/json\r\n", "{\"data\":{}}"};
  http.routes["/moved"] = {302, "Location: https://elsewhere.example/\r\n", {}};
  // The last value marks the route silent: the server reads the request and never answers, which
  // the timeout check below depends on.
  http.routes["/hang"] = {200, {}, {}, true};
  CoreRig rig;
  // The Content-Length of 999 is wrong on purpose. LocalHttp waits for as many body bytes as the
  // header announces, so if 999 went out, the answer would never come and the call would run into
  // its timeout. The proxy is a well-formed link, but the request still has to arrive at the local
  // server directly.
  const Json answer = rig.call(CoreMethod::clientRequest, {{"url", http.url("/api").toStdString()},
                                                           {"method", "POST"},
                                                           {"headers", {{"X-Token", "t1"}, {"Content-Length", "999"}}},
                                                           {"body", b64("payload")},
                                                           {"proxy", "trojan://p@node.example:443#n"},
                                                           {"trustedCaPem", ""},
                                                           {"timeoutMs", 5000}});
  EXPECT_EQ(answer["status"], 201);
  // Header names come back in lower case and each one holds a list of values.
  EXPECT_EQ(answer["headers"]["x-multi"], Json::array({"one"}));
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(answer["body"].get<std::string>())), "{\"data\":{}}");
  const QByteArray seen = http.requests.value("/api");
  // The request is stored as received, so this also shows that the target was a bare path and not
  // the full URL a forward proxy would get.
  EXPECT_TRUE(seen.startsWith("POST /api ")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("X-Token: t1")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("Content-Length: 7")) << "the body decides the length";
  // The core decodes the Base64 body before sending: the seven bytes of "payload" follow the blank
  // line.
  EXPECT_TRUE(seen.endsWith("\r\n\r\npayload"));

  // Redirects are handed back, not followed.
  const Json moved = rig.call(CoreMethod::clientRequest, {{"url", http.url("/moved").toStdString()}});
  EXPECT_EQ(moved["status"], 302);
  EXPECT_EQ(moved["headers"]["location"], Json::array({"https://elsewhere.example/"}));
  EXPECT_EQ(moved["body"], "");

  const auto fails = [&](Json request) { return rig.failure(CoreMethod::clientRequest, std::move(request)).toStdString(); };
  // The 200 ms limit is the core's own and far below the rig's 15 seconds per call, so the error
  // code comes from the core and not from the client giving up.
  EXPECT_EQ(fails({{"url", http.url("/hang").toStdString()}, {"timeoutMs", 200}}), "request_timed_out");
  EXPECT_EQ(fails({{"url", QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()).toStdString()}}), "request_failed");
  const std::string url = http.url("/api").toStdString();
  // Each entry breaks one argument: the scheme, the Base64 of the body, the method, a header
  // value's type, a line break in a header value, the proxy link, the certificate or the timeout.
  // Those that use `url` point at a live route, so one that slipped through would raise the hit
  // count checked after the loop.
  for (Json bad : {Json{{"url", "file:///etc/passwd"}}, Json{{"url", "ftp://127.0.0.1/"}}, Json{{"url", url}, {"body", "%%%"}},
                   Json{{"url", url}, {"method", "GE T"}}, Json{{"url", url}, {"headers", {{"X", 1}}}},
                   Json{{"url", url}, {"headers", {{"X", "a\r\nInjected: 1"}}}}, Json{{"url", url}, {"proxy", "garbage"}},
                   Json{{"url", url}, {"trustedCaPem", "not a certificate"}}, Json{{"url", url}, {"timeoutMs", 0}}}) {
    EXPECT_EQ(fails(bad), "invalid_arguments") << bad.dump();
  }
  // The single hit is the POST at the start of the test.
  EXPECT_EQ(http.hits.value("/api"), 1) << "refused requests never leave";
}

// Unspilled, an answer far larger than the socket holds goes out in part at once and the rest
// from the core's write buffer, and the client reads it over several turns: it arrives whole,
// and the calls after it still answer in order.
TEST(DevCoreConversionsTest, AnAnswerLargerThanTheSocketArrivesWhole) {
  LocalHttp http;
  // 3 MiB are 3,145,728 bytes, which Base64 turns into 4,194,304 characters of answer.
  QByteArray body(3 * 1024 * 1024, '\0');
  // The pattern repeats every 23 bytes, which shares no factor with power-of-two block sizes. A
  // lost block of 4096 bytes would shift the rest by 2 letters and show up in the comparison.
  for (qsizetype i = 0; i < body.size(); ++i) body[i] = char('a' + i % 23);
  http.routes["/big"] = {200, {}, body};
  // The threshold lies far above the 4 MiB answer, so the answer stays on the pipe instead of
  // being handed over as a spilled result.
  CoreRig rig({"--spill-threshold=1000000000"});
  const Json answer = rig.call(CoreMethod::clientRequest, {{"url", http.url("/big").toStdString()}, {"timeoutMs", 10000}});
  EXPECT_EQ(answer["status"], 200);
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(answer["body"].get<std::string>())), body);
  // If bytes of the large answer were left over or missing, the stream would be out of step and
  // this small call would not get its own answer.
  EXPECT_EQ(rig.call(CoreMethod::coreInitialized), true);
}

}  // namespace
}  // namespace veldra::devtest
