/*
 * Checks how the client configuration is built from JSON and which exact message is raised when a
 * value breaks a rule. Documents go through parseJson into ZAvedoConfig, the client settings or
 * the built-in proxy, and the refusals compared by text go through cfgError, so rewording a
 * message in the parser breaks these tests. Configurations are treated as values: withServer and
 * the server override return a changed copy, and the tests go on using the one they started from.
 * The last part seals and opens payloads, then applies a server override on top of a finished
 * configuration.
 */
#include <gtest/gtest.h>

#include <QString>

#include "panel/zavedo_config.h"

namespace veldra {
namespace {

Json cfgDoc(const char* text) { return parseJson(QByteArray(text)); }

// Turns an expected exception into a comparable string. Just ZAvedoFormatError is caught, so
// another exception type escapes and fails the test, and a call that succeeds yields the "<no
// error>" marker instead of an empty string, which keeps a missing error readable in the output.
QString cfgError(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ZAvedoFormatError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

TEST(ZAvedoConfigTest, RemoteHostsTrimmedAndDeduplicated) {
  // Three entries shrink to one: the second equals the first once its spaces are trimmed, and the
  // blank one is dropped instead of being refused. The survivor becomes baseUrl as well as the
  // single entry of apiUrls.
  const auto c = ZAvedoConfig::fromJson(cfgDoc(R"({"RemoteHosts":["https://a.example"," https://a.example ",""]})"));
  EXPECT_EQ(c.baseUrl, "https://a.example");
  EXPECT_EQ(c.extension("apiUrls").size(), 1u);
  EXPECT_TRUE(c.extension("replaceApiUrls").get<bool>());
  Json nine = Json::array();
  // The hosts h0 to h8 are all different, so merging duplicates cannot bring the count back under
  // the limit: nine is one more than the 8 allowed.
  for (int i = 0; i < 9; ++i) nine.push_back("https://h" + std::to_string(i) + ".example");
  Json d = Json::object();
  d["RemoteHosts"] = nine;
  EXPECT_EQ(cfgError([&] { ZAvedoConfig::fromJson(d); }), "Expected 1 to 8 API addresses");
  EXPECT_EQ(cfgError([] { ZAvedoConfig::fromJson(cfgDoc(R"({"RemoteHosts":[1]})")); }), "Invalid RemoteHosts");
}

TEST(ZAvedoConfigTest, UnconfiguredAndAddressRules) {
  // An empty document parses without an error; the missing address is reported later, when
  // identity() needs it.
  const auto c = ZAvedoConfig::fromJson(cfgDoc("{}"));
  EXPECT_FALSE(c.isConfigured());
  EXPECT_EQ(cfgError([&] { (void)c.identity(); }), "HTTPS address required");
  // The trailing slash of the base and the leading slash of the prefix must collapse into one, and
  // the base's own path "/sub" must survive in front of the prefix.
  ZAvedoConfig p = c.withServer(QStringLiteral("https://h.example/sub/"), QStringLiteral("/api/v1"));
  EXPECT_EQ(p.endpoint(QStringLiteral("passport/auth/login")).toString(), "https://h.example/sub/api/v1/passport/auth/login");
  const struct {
    const char* base;
    const char* prefix;
    const char* error;
  } cases[] = {
      {"https://h.example", "/api/../v1", "Invalid API path"},
      {"https://h.example", "https://x.example/api", "Invalid panel address"},
      {"https://h.example/?q=1", "/api/v1", "Invalid panel address"},
      {"http://h.example", "/api/v1", "HTTPS address required"},
      {"https://u:p@h.example", "/api/v1", "HTTPS address required"},
  };
  for (const auto& k : cases) {
    // withServer runs outside cfgError on purpose: it has to accept these values without throwing,
    // since the checks are expected from endpoint(). An absolute URL as prefix is reported as a
    // bad address, not as a bad path, and a user name in the URL gives the same message as plain
    // http.
    const auto s = c.withServer(QString::fromLatin1(k.base), QString::fromLatin1(k.prefix));
    EXPECT_EQ(cfgError([&] { (void)s.endpoint(QString()); }), k.error) << k.base << " " << k.prefix;
  }
}

TEST(ZAvedoConfigTest, SettingsRules) {
  EXPECT_EQ(cfgError([] { parseZAvedoClientSettings(cfgDoc(R"({"SubFlag":"a b"})")); }), "Invalid SubFlag");
  // Hours become whole minutes: 0.1 h is 6 and 24 h is 1440. The refused 0.05 h below would be 3
  // minutes, so the lower limit lies above 3 and no higher than 6.
  EXPECT_EQ(parseZAvedoClientSettings(cfgDoc(R"({"CloudUpdateHours":0.1})"))["remoteRefreshMinutes"], 6);
  EXPECT_EQ(parseZAvedoClientSettings(cfgDoc(R"({"CloudUpdateHours":24})"))["remoteRefreshMinutes"], 1440);
  EXPECT_EQ(cfgError([] { parseZAvedoClientSettings(cfgDoc(R"({"CloudUpdateHours":0.05})")); }), "Invalid CloudUpdateHours");
  // The doubled backslash leaves a JSON tab escape, so the parsed value has a real tab inside it
  // and is refused. Outer spaces, as in the next check, are trimmed instead.
  EXPECT_EQ(cfgError([] { parseZAvedoClientSettings(cfgDoc("{\"UserAgent\":\"a\\tb\"}")); }), "Invalid UserAgent");
  EXPECT_EQ(parseZAvedoClientSettings(cfgDoc(R"({"UserAgent":"  ua  "})"))["apiUserAgent"], "ua");
  // An origin has no path, so "/chat" is refused, while a lone trailing slash is accepted and
  // removed from the stored value.
  EXPECT_EQ(cfgError([] { parseZAvedoClientSettings(cfgDoc(R"({"SupportApi":"https://s.example/chat"})")); }),
            "SupportApi must be an HTTPS origin");
  EXPECT_EQ(parseZAvedoClientSettings(cfgDoc(R"({"SupportApi":"https://s.example/"})"))["supportApi"], "https://s.example");
  EXPECT_EQ(ZAvedoConfig::fromJson(cfgDoc("{}")).remoteRefreshInterval().count(), 180);
  // Asset extensions cannot set the server list.
  const auto c = ZAvedoConfig::fromJson(cfgDoc(R"({"extensions":{"apiUrls":["https://x.example"],"obfuscationPrefix":"zz"}})"));
  // The server list key is dropped silently while its neighbour in the same extensions object is
  // kept, so one reserved key does not discard the rest.
  EXPECT_TRUE(c.extension("apiUrls").is_null());
  EXPECT_EQ(c.extensionText("obfuscationPrefix"), "zz");
}

TEST(ZAvedoConfigTest, WithServerAndSubscriptionFlag) {
  const auto c = ZAvedoConfig::fromJson(cfgDoc(R"({"RemoteHosts":["https://a.example"],"extensions":{"x":1}})"));
  // Extensions belong to a server. The address here equals the current one after trimming, so x
  // stays; the next line moves to another host with the same prefix, and x is gone.
  EXPECT_EQ(c.withServer(QStringLiteral(" https://a.example "), QStringLiteral("/api/v1")).extension("x"), 1);
  EXPECT_TRUE(c.withServer(QStringLiteral("https://b.example"), QStringLiteral("/api/v1")).extension("x").is_null());
  // An existing flag is replaced, not repeated, and the token is left alone.
  EXPECT_EQ(c.subscriptionUri(QStringLiteral("https://s.example/sub?token=abc&flag=old")).toString(),
            "https://s.example/sub?token=abc&flag=clash");
  // With the flag cleared the address must come back unchanged, without an empty "flag=" at its
  // end.
  auto empty = c;
  empty.subscriptionFlag.clear();
  EXPECT_EQ(empty.subscriptionUri(QStringLiteral("https://s.example/sub?token=abc")).toString(), "https://s.example/sub?token=abc");
}

TEST(ZAvedoConfigTest, BuiltinProxyRules) {
  // Six links of different schemes pass, but seven copies of one link fail, so duplicates are not
  // merged before the check. A port may be a numeric string, yet not 0 or a fraction. Unknown
  // fields are refused in nested objects too, and skip-cert-verify is refused when true but
  // accepted when false. In the raw strings "\n" is a JSON escape, so the parser sees a real line
  // break.
  const struct {
    const char* json;
    const char* error;  // nullptr: passes
  } cases[] = {
      {R"({"nodes":["ss://a","vmess://b","trojan://c","tuic://d","hy2://e","anytls://f"]})", nullptr},
      {R"({"nodes":["ss://a","ss://a","ss://a","ss://a","ss://a","ss://a","ss://a"]})", "Invalid built-in proxy"},
      {R"({"nodes":["SS://a"]})", "Expected a node share link"},
      {R"({"nodes":["ss://a\nb"]})", "Expected a node share link"},
      {R"({"nodes":[{"type":"ss","server":"s","port":"443"}]})", nullptr},
      {R"({"nodes":[{"type":"ss","server":"s","port":0}]})", "Invalid proxy node"},
      {R"({"nodes":[{"type":"ss","server":"s","port":443.5}]})", "Invalid proxy node"},
      {R"({"nodes":[{"type":"ss","server":"","port":443}]})", "Invalid proxy node"},
      {R"({"nodes":[{"type":"wireguard","server":"s","port":443}]})", "Unsupported proxy fields"},
      {R"({"nodes":[{"type":"vmess","server":"s","port":443,"ws-opts":{"ca":"x"}}]})", "Unsupported proxy fields"},
      {R"({"nodes":[{"type":"vmess","server":"s","port":443,"skip-cert-verify":true}]})", "Unsupported proxy fields"},
      {R"({"nodes":[{"type":"vmess","server":"s","port":443,"skip-cert-verify":false}]})", nullptr},
      {R"({"nodes":[{"type":"ss","server":"s","port":1,"cipher":"2022-blake3-aes-256-gcm","password":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}]})", nullptr},
      {R"({"nodes":[{"type":"ss","server":"s","port":1,"cipher":"2022-blake3-aes-256-gcm","password":"AAAAAAAAAAAAAAAAAAAAAA=="}]})", "Invalid Shadowsocks 2022 key"},
      {R"({"mode":"proxy-only"})", "Proxy-only mode requires a node"},
      {R"({"mode":"direct"})", nullptr},
  };
  for (const auto& k : cases) {
    const QString got = cfgError([&] { ZAvedoBuiltinProxy::parse(cfgDoc(k.json)); });
    EXPECT_EQ(got, k.error ? QString::fromLatin1(k.error) : QStringLiteral("<no error>")) << k.json;
  }
  // A node alone does not enable the proxy: direct mode overrides it. Without a mode, one node is
  // enough, and an empty list means disabled, not an error.
  EXPECT_FALSE(ZAvedoBuiltinProxy::parse(cfgDoc(R"({"mode":"direct","nodes":["ss://a"]})")).enabled());
  EXPECT_TRUE(ZAvedoBuiltinProxy::parse(cfgDoc(R"({"nodes":["ss://a"]})")).enabled());
  EXPECT_FALSE(ZAvedoBuiltinProxy::parse(cfgDoc(R"({"nodes":[]})")).enabled());
}

TEST(ZAvedoConfigTest, PayloadEnvelope) {
  const QString key = zavedoAssetKey();
  // The payload is sealed with the asset key because decodeZAvedoAssetConfig takes no key argument
  // and has to open it with its own.
  const QString sealed = sealZAvedoPayload(QStringLiteral(R"({"name":"X","RemoteHosts":["https://a.example"]})"),
                                           QStringLiteral("aes-gcm"), key);
  Json asset = Json::object();
  asset["encryption"] = "aes-gcm";
  asset["payload"] = sealed;
  EXPECT_EQ(decodeZAvedoAssetConfig(dumpJsonText(asset)).name, "X");
  // The payload is still the sealed one; changing the declared mode to "plain" must be enough to
  // have the asset refused.
  asset["encryption"] = "plain";
  EXPECT_EQ(cfgError([&] { decodeZAvedoAssetConfig(dumpJsonText(asset)); }), "Invalid encrypted client asset");
  EXPECT_EQ(cfgError([&] { decryptZAvedoPayload(QString::fromLatin1(QByteArray(27, 'a').toBase64()), QStringLiteral("aes-gcm"), key); }),
            "Invalid AES-GCM envelope");
  // AES keys have 16, 24 or 32 bytes, so 31 fits none of them. The wrong key length gives the same
  // message as a truncated envelope.
  const QString shortKey = QString::fromLatin1(QByteArray(31, 'k').toBase64());
  EXPECT_EQ(cfgError([&] { decryptZAvedoPayload(sealed, QStringLiteral("aes-gcm"), shortKey); }), "Invalid AES-GCM envelope");
  // Empty text is a valid payload: it must come back empty and not be mistaken for a truncated
  // envelope.
  EXPECT_EQ(decryptZAvedoPayload(sealZAvedoPayload(QString(), QStringLiteral("aes-gcm"), key), QStringLiteral("aes-gcm"), key), "");
  EXPECT_EQ(decryptZAvedoPayload(sealZAvedoPayload(QStringLiteral("{\"a\":1}"), QStringLiteral("orange-xor"), QStringLiteral("k")),
                                 QStringLiteral("orange-xor"), QStringLiteral("k")),
            "{\"a\":1}");
  // Each of these two calls breaks one rule: here the key is present and the mode unknown, below
  // the mode is known and the key missing.
  EXPECT_EQ(cfgError([] { decryptZAvedoPayload(QStringLiteral("x"), QStringLiteral("rot13"), QStringLiteral("k")); }),
            "Unknown encryption mode");
  EXPECT_EQ(cfgError([] { decryptZAvedoPayload(QStringLiteral("x"), QStringLiteral("aes-gcm"), QString()); }),
            "Missing decryption key");
}

TEST(ZAvedoConfigTest, ServerOverride) {
  const auto c = ZAvedoConfig::fromJson(cfgDoc(R"({"RemoteHosts":["https://a.example"],"extensions":{"x":1}})"));
  // Moving to another server changes address and prefix together and, as with withServer, drops
  // the extensions.
  const auto moved = applyZAvedoServerOverride(c, QStringLiteral(R"({"baseUrl":"https://b.example","apiPrefix":"/v2"})"));
  EXPECT_EQ(moved.identity(), "https://b.example/v2");
  EXPECT_TRUE(moved.extension("x").is_null());
  auto locked = c;
  locked.allowServerChange = false;
  // A locked configuration ignores a well-formed override and returns an equal copy; it does not
  // throw. A value of the wrong type, as in the next check, does throw when changes are allowed.
  EXPECT_EQ(applyZAvedoServerOverride(locked, QStringLiteral(R"({"baseUrl":"https://b.example","apiPrefix":"/v2"})")), locked);
  EXPECT_THROW(applyZAvedoServerOverride(c, QStringLiteral(R"({"baseUrl":1,"apiPrefix":"/v2"})")), ZAvedoFormatError);
}

}  // namespace
}  // namespace veldra
