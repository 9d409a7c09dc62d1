// The key tree of the core's configuration, with the keys that depend on the `type` of a
// proxy, a listener or a proxy group. Keys are kept exactly as the core's documentation
// writes them, misspellings included ("custom-certifactes"), so completion matches what
// users paste. The resolver, time server and connectivity-check values are examples.

#include "editor/yaml_schema_builder.h"

namespace veldra {

// Builds the tree from the leaves up: a map takes pointers to its value nodes, so a node has to
// exist before the map that names it. Nodes are shared freely, and a variable is named after one
// place of use, not all of them: listenerMixedUsersItem also serves as "jls-opts" of several
// proxies. Changing a shared node therefore changes every place that points to it; a key meant for
// one place needs a node of its own. Maps with type-dependent keys are completed by addType calls
// after their creation.
EditorSchemaRoots buildEditorSchemaTree(YamlSchemaBuilder& b) {
  // The leaf for values with no listed choices, such as ports, passwords, paths and durations. One
  // node serves the whole tree. Values that name something else in the configuration don't use it
  // but a scalar of another kind, such as outbound, policy or ruleProvider, so turning one of
  // those into plain would lose what kind of name is expected.
  const YamlSchema* const plain = b.scalar(YamlScalar::plain);
  // Examples of the forms a resolver can take: DNS over HTTPS, TLS and QUIC, bare addresses, the
  // system's resolver and DHCP on an interface. The node describes one entry, so the nameserver
  // keys wrap it in a list, and the policy maps wrap that list once more under free keys. The
  // "dns" lists of proxies such as wireguard and openvpn do not use it; their entries are plain.
  const YamlSchema* const resolvers = b.values({
      "https://doh.pub/dns-query",
      "https://dns.alidns.com/dns-query",
      "https://cloudflare-dns.com/dns-query",
      "https://dns.google/dns-query",
      "tls://1.1.1.1:853",
      "tls://8.8.8.8:853",
      "quic://dns.adguard-dns.com:853",
      "223.5.5.5",
      "119.29.29.29",
      "1.1.1.1",
      "8.8.8.8",
      "system",
      "dhcp://en0",
  });
  // Used once, for "server" in the ntp map. That map is reachable from the whole configuration and
  // is also returned as a root of its own, so the values serve both. The entries are bare host
  // names because the port has its own key beside them.
  const YamlSchema* const ntpServers = b.values({"time.apple.com", "time.cloudflare.com"});
  // The test address for "url" in both proxy group maps and in a provider's health check, so one
  // edit here reaches all three. The "url" of a proxy or rule provider is something else, the
  // place its content comes from, and stays plain.
  const YamlSchema* const connectivityUrl = b.values({"https://www.gstatic.com/generate_204"});
  // Two-state keys take their choices from here, as text. Keys with a third state must not use
  // this node and have lists of their own: "find-process-mode" has strict, always and off,
  // "multiplex" has off, auto and on, and "comp-lzo" has yes and adaptive.
  const YamlSchema* const boolean = b.values({"true", "false"});
  // Shared by the top-level tls map and the listener types that take a certificate in their own
  // keys. It stands directly before "client-auth-cert" in each of them. The proxy types have no
  // such key, because it concerns how a server asks its clients for certificates.
  const YamlSchema* const clientAuthTypeValues = b.values({"request", "require-any", "verify-if-given", "require-and-verify"});
  // For the TCP side: the tun section, the tun listener and the "ip-stack" map of tunnel-like
  // proxies. The key is spelled "congestion-controller" here and on the QUIC side alike, so the
  // key name does not tell which list belongs to it. Only cubic and bbr are in both lists; "reno"
  // here is "new_reno" there.
  const YamlSchema* const tcpCongestionValues = b.values({"cubic", "reno", "bbr", "bbr3"});
  // Describes one entry; every use wraps it in a list, so a tunnel can name both networks. Keys
  // that look similar keep their own values: "proto" of openvpn takes a single value, "transport"
  // of mieru is written in capitals, and "network" of vmess names a transport such as ws or grpc.
  const YamlSchema* const tcpUdp = b.values({"tcp", "udp"});
  // For the QUIC-based types: tuic, shadowquic and trusttunnel on both sides, masque among the
  // proxies, and the top-level tuic-server. The names use underscores, unlike most values in this
  // tree, and have to stay that way. Hysteria2 offers a BBR profile but no choice of controller,
  // so this list is absent there.
  const YamlSchema* const quicCongestionValues = b.values({"bbr", "cubic", "new_reno", "bbr_meta_v1", "bbr_meta_v2"});
  // Used by each proxy type that has an "ip-version" key and by the override map of proxy
  // providers. The types dns, reject and rematch do without it. The last two values express a
  // preference and the middle two a restriction, so the bare and the "-prefer" forms are separate
  // choices.
  const YamlSchema* const ipVersionValues = b.values({"dual", "ipv4", "ipv6", "ipv4-prefer", "ipv6-prefer"});
  // Versions of shadow-tls, as text like all listed values. It serves the listener map, the vmess
  // "shadow-tls-opts" and the combined option maps of ss and snell. The "version" directly under a
  // snell proxy or listener is another setting and lists 1 to 5 on its own.
  const YamlSchema* const oneToThree = b.values({"1", "2", "3"});
  // Serves three unrelated settings that happen to have the same two versions: "smuxver" of
  // kcptun, "udp-over-tcp-version" of ss and "udp-over-stream-version" of tuic. If one of them
  // gains a third version it needs its own list, or the other two would offer it as well.
  const YamlSchema* const oneOrTwo = b.values({"1", "2"});
  // Where xhttp puts the session and the sequence number, on the listener and on the proxy side.
  // The neighbouring placement keys differ and must not be pointed here: uplink data can go into
  // the body but not into the path or the query, and the proxy's padding placement has
  // "queryInHeader" as an extra choice and no "path".
  const YamlSchema* const placementValues = b.values({"path", "query", "header", "cookie"});
  // Used four times, all for sudoku: the listener and the proxy each have a flat "http-mask-mode"
  // key and a "mode" inside the nested "httpmask" map. Sharing the node keeps the two spellings of
  // the setting in step on both sides.
  const YamlSchema* const httpMaskModeValues = b.values({"legacy", "stream", "poll", "auto", "ws"});
  const YamlSchema* const versionHintValues = b.values({"tls12", "tls13"});
  // Belongs to "client-fingerprint", which names a browser to imitate in the TLS handshake. The
  // shorter key "fingerprint", often a few entries further down in the same type, is a different
  // setting and is plain; mixing up the two would offer browser names for it. Only proxies and the
  // xhttp download settings use this list.
  const YamlSchema* const clientFingerprintValues = b.values({"chrome", "firefox", "safari", "ios", "android", "edge", "360", "qq", "random", "chrome120", "firefox120", "safari16", "none"});
  // Describes one entry and is wrapped in a list at each use, since several protocols can be
  // offered. It is used by vmess, vless, trojan, anytls, hysteria, hysteria2, tuic and the xhttp
  // download settings. Other "alpn" keys, those of the listeners and of shadowquic and trusttunnel
  // among them, are lists of plain text without suggestions.
  const YamlSchema* const alpnValues = b.values({"h2", "http/1.1", "h3"});
  // Goes with BBR congestion control in hysteria2, tuic, shadowquic, trusttunnel and masque; all
  // but masque have it on the listener side too. The types that use it also have a "cwnd" key. The
  // top-level tuic-server has "cwnd" but no profile.
  const YamlSchema* const bbrProfileValues = b.values({"conservative", "standard", "aggressive"});
  // Shared by three keys of the openvpn proxy: "cipher" and "data-ciphers-fallback" take one value
  // and "data-ciphers" a list. The names are in capitals, while the other cipher lists are in
  // small letters. completionScore ignores case, so "aes" still finds "AES-128-GCM", with 3000 -
  // 11 = 2989 and without the bonus for exact case.
  const YamlSchema* const openVpnCiphers = b.values({"AES-128-GCM", "AES-192-GCM", "AES-256-GCM", "AES-128-CBC", "AES-192-CBC", "AES-256-CBC", "CHACHA20-POLY1305"});

  // config.external-controller-cors
  YamlSchema* const externalControllerCors = b.map({
      {"allow-origins", b.list(plain)},
      {"allow-private-network", boolean},
  });
  // config.profile
  YamlSchema* const profile = b.map({
      {"store-selected", boolean},
      {"store-fake-ip", boolean},
  });
  // config.geox-url
  YamlSchema* const geoxUrl = b.map({
      {"geoip", plain},
      {"geosite", plain},
      {"mmdb", plain},
      {"asn", plain},
  });
  // config.tls
  YamlSchema* const tls = b.map({
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"custom-certifactes", b.list(plain)},
  });
  // config.experimental
  YamlSchema* const experimental = b.map({
      {"quic-go-disable-gso", boolean},
      {"quic-go-disable-ecn", boolean},
      {"dialer-ip4p-convert", boolean},
  });
  // config.dns.nameserver-policy
  const YamlSchema* const dnsNameserverPolicy = b.anyKeys(b.list(resolvers));
  // config.dns.fallback-filter
  YamlSchema* const dnsFallbackFilter = b.map({
      {"geoip", boolean},
      {"geoip-code", b.values({"CN"})},
      {"geosite", b.list(plain)},
      {"ipcidr", b.list(plain)},
      {"domain", b.list(plain)},
  });
  // config.dns
  YamlSchema* const dns = b.map({
      {"enable", boolean},
      {"listen", b.values({"0.0.0.0:1053"})},
      {"listen-routing-mark", plain},
      {"ipv6", boolean},
      {"ipv6-timeout", plain},
      {"prefer-h3", boolean},
      {"cache-algorithm", b.values({"lru", "arc"})},
      {"cache-max-size", plain},
      {"use-hosts", boolean},
      {"use-system-hosts", boolean},
      {"respect-rules", boolean},
      {"enhanced-mode", b.values({"fake-ip", "redir-host", "normal"})},
      {"fake-ip-range", b.values({"198.18.0.1/16"})},
      {"fake-ip-range6", plain},
      {"fake-ip-filter", b.list(plain)},
      {"fake-ip-filter-mode", b.values({"blacklist", "whitelist", "rule"})},
      {"fake-ip-ttl", plain},
      {"default-nameserver", b.list(resolvers)},
      {"nameserver", b.list(resolvers)},
      {"fallback", b.list(resolvers)},
      {"fallback-lazy-query", boolean},
      {"proxy-server-nameserver", b.list(resolvers)},
      {"direct-nameserver", b.list(resolvers)},
      {"direct-nameserver-follow-policy", boolean},
      {"nameserver-policy", dnsNameserverPolicy},
      {"proxy-server-nameserver-policy", dnsNameserverPolicy},
      {"fallback-filter", dnsFallbackFilter},
  });
  // config.tun
  YamlSchema* const tun = b.map({
      {"enable", boolean},
      {"stack", b.values({"mixed", "system", "gvisor", "mips"})},
      {"device", plain},
      {"dns-hijack", b.list(b.values({"any:53", "tcp://any:53"}))},
      {"auto-route", boolean},
      {"auto-redirect", boolean},
      {"auto-detect-interface", boolean},
      {"strict-route", boolean},
      {"mtu", plain},
      {"gso", boolean},
      {"gso-max-size", plain},
      {"udp-timeout", plain},
      {"endpoint-independent-nat", boolean},
      {"disable-icmp-forwarding", boolean},
      {"iproute2-table-index", plain},
      {"iproute2-rule-index", plain},
      {"route-address", b.list(plain)},
      {"route-exclude-address", b.list(plain)},
      {"route-address-set", b.list(b.scalar(YamlScalar::ruleProvider))},
      {"route-exclude-address-set", b.list(b.scalar(YamlScalar::ruleProvider))},
      {"include-interface", b.list(plain)},
      {"exclude-interface", b.list(plain)},
      {"include-uid", b.list(plain)},
      {"include-uid-range", b.list(plain)},
      {"exclude-uid", b.list(plain)},
      {"exclude-uid-range", b.list(plain)},
      {"include-android-user", b.list(plain)},
      {"include-package", b.list(plain)},
      {"exclude-package", b.list(plain)},
      {"inet6-address", b.list(plain)},
      {"inet4-route-address", b.list(plain)},
      {"inet6-route-address", b.list(plain)},
      {"inet4-route-exclude-address", b.list(plain)},
      {"inet6-route-exclude-address", b.list(plain)},
      {"loopback-address", b.list(plain)},
      {"auto-redirect-input-mark", plain},
      {"auto-redirect-output-mark", plain},
      {"auto-redirect-iproute2-fallback-rule-index", plain},
      {"exclude-src-port", b.list(plain)},
      {"exclude-src-port-range", b.list(plain)},
      {"exclude-dst-port", b.list(plain)},
      {"exclude-dst-port-range", b.list(plain)},
      {"include-mac-address", b.list(plain)},
      {"exclude-mac-address", b.list(plain)},
      {"icmp-timeout", plain},
      {"congestion-controller", tcpCongestionValues},
      {"file-descriptor", plain},
      {"recvmsgx", boolean},
      {"sendmsgx", boolean},
  });
  // config.sniffer.sniff.HTTP
  YamlSchema* const snifferSniffHTTP = b.map({
      {"ports", b.list(plain)},
      {"override-destination", boolean},
  });
  // config.sniffer.sniff
  YamlSchema* const snifferSniff = b.map({
      {"HTTP", snifferSniffHTTP},
      {"TLS", snifferSniffHTTP},
      {"QUIC", snifferSniffHTTP},
  });
  // config.sniffer
  YamlSchema* const sniffer = b.map({
      {"enable", boolean},
      {"force-dns-mapping", boolean},
      {"parse-pure-ip", boolean},
      {"override-destination", boolean},
      {"sniff", snifferSniff},
      {"force-domain", b.list(plain)},
      {"skip-domain", b.list(plain)},
      {"skip-src-address", b.list(plain)},
      {"skip-dst-address", b.list(plain)},
  });
  // config.ntp
  YamlSchema* const ntp = b.map({
      {"enable", boolean},
      {"write-to-system", boolean},
      {"server", ntpServers},
      {"port", plain},
      {"interval", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
  });
  // config.listeners[] with type mixed, users[]
  YamlSchema* const listenerMixedUsersItem = b.map({
      {"username", plain},
      {"password", plain},
  });
  // config.listeners[] with type mixed, reality-config.limit-fallback-upload
  YamlSchema* const listenerMixedRealityConfigLimitFallbackUpload = b.map({
      {"after-bytes", plain},
      {"bytes-per-sec", plain},
      {"burst-bytes-per-sec", plain},
  });
  // config.listeners[] with type mixed, reality-config
  YamlSchema* const listenerMixedRealityConfig = b.map({
      {"dest", plain},
      {"private-key", plain},
      {"short-id", b.list(plain)},
      {"server-names", b.list(plain)},
      {"max-time-difference", plain},
      {"proxy", b.scalar(YamlScalar::outbound)},
      {"limit-fallback-upload", listenerMixedRealityConfigLimitFallbackUpload},
      {"limit-fallback-download", listenerMixedRealityConfigLimitFallbackUpload},
  });
  // config.listeners[] with type shadowsocks, mux-option.brutal
  YamlSchema* const listenerShadowsocksMuxOptionBrutal = b.map({
      {"enabled", boolean},
      {"up", plain},
      {"down", plain},
  });
  // config.listeners[] with type shadowsocks, mux-option
  YamlSchema* const listenerShadowsocksMuxOption = b.map({
      {"padding", boolean},
      {"brutal", listenerShadowsocksMuxOptionBrutal},
  });
  // config.listeners[] with type shadowsocks, shadow-tls.users[]
  YamlSchema* const listenerShadowsocksShadowTlsUsersItem = b.map({
      {"name", plain},
      {"password", plain},
  });
  // config.listeners[] with type shadowsocks, shadow-tls.handshake
  YamlSchema* const listenerShadowsocksShadowTlsHandshake = b.map({
      {"dest", plain},
      {"proxy", b.scalar(YamlScalar::outbound)},
  });
  // config.listeners[] with type shadowsocks, shadow-tls.handshake-for-server-name
  const YamlSchema* const listenerShadowsocksShadowTlsHandshakeForServerName = b.anyKeys(listenerShadowsocksShadowTlsHandshake);
  // config.listeners[] with type shadowsocks, shadow-tls
  YamlSchema* const listenerShadowsocksShadowTls = b.map({
      {"enable", boolean},
      {"version", oneToThree},
      {"password", plain},
      {"users", b.list(listenerShadowsocksShadowTlsUsersItem)},
      {"handshake", listenerShadowsocksShadowTlsHandshake},
      {"handshake-for-server-name", listenerShadowsocksShadowTlsHandshakeForServerName},
      {"strict-mode", boolean},
      {"wildcard-sni", b.values({"authed", "all", "off"})},
  });
  // config.listeners[] with type shadowsocks, res-tls
  YamlSchema* const listenerShadowsocksResTls = b.map({
      {"enable", boolean},
      {"dest", plain},
      {"password", plain},
      {"restls-script", plain},
      {"min-record-len", plain},
      {"rate-limit", plain},
      {"proxy", b.scalar(YamlScalar::outbound)},
  });
  // config.listeners[] with type shadowsocks, jls-config
  YamlSchema* const listenerShadowsocksJlsConfig = b.map({
      {"enable", boolean},
      {"users", b.list(listenerMixedUsersItem)},
      {"sni", plain},
      {"dest", plain},
      {"alpn", b.list(plain)},
      {"proxy", b.scalar(YamlScalar::outbound)},
      {"rate-limit", plain},
  });
  // config.listeners[] with type shadowsocks, simple-obfs
  YamlSchema* const listenerShadowsocksSimpleObfs = b.map({
      {"enable", boolean},
      {"mode", b.values({"http", "tls"})},
  });
  // config.listeners[] with type shadowsocks, kcp-tun
  YamlSchema* const listenerShadowsocksKcpTun = b.map({
      {"enable", boolean},
      {"mode", b.values({"normal", "fast", "fast2", "fast3"})},
      {"key", plain},
      {"crypt", b.values({"aes", "aes-128", "aes-192", "aes-128-gcm", "salsa20", "blowfish", "twofish", "cast5", "3des", "tea", "xtea", "xor", "none", "null"})},
      {"conn", plain},
      {"autoexpire", plain},
      {"scavengettl", plain},
      {"mtu", plain},
      {"ratelimit", plain},
      {"sndwnd", plain},
      {"rcvwnd", plain},
      {"datashard", plain},
      {"parityshard", plain},
      {"dscp", plain},
      {"nocomp", boolean},
      {"acknodelay", boolean},
      {"nodelay", plain},
      {"interval", plain},
      {"resend", plain},
      {"nc", plain},
      {"sockbuf", plain},
      {"smuxver", oneOrTwo},
      {"smuxbuf", plain},
      {"framesize", plain},
      {"streambuf", plain},
      {"keepalive", plain},
  });
  // config.listeners[] with type snell, obfs-opts
  YamlSchema* const listenerSnellObfsOpts = b.map({
      {"mode", b.values({"http", "tls"})},
      {"host", plain},
  });
  // config.listeners[] with type vmess, users[]
  YamlSchema* const listenerVmessUsersItem = b.map({
      {"username", plain},
      {"uuid", plain},
      {"alterId", plain},
  });
  // config.listeners[] with type vmess, tlsmirror-config.defer-instance-derived-write-time
  YamlSchema* const listenerVmessTlsmirrorConfigDeferInstanceDerivedWriteTime = b.map({
      {"base-nanoseconds", plain},
      {"uniform-random-multiplier-nanoseconds", plain},
  });
  // config.listeners[] with type vmess, tlsmirror-config.transport-layer-padding
  YamlSchema* const listenerVmessTlsmirrorConfigTransportLayerPadding = b.map({
      {"enabled", boolean},
  });
  // config.listeners[] with type vmess, tlsmirror-config.connection-enrolment
  YamlSchema* const listenerVmessTlsmirrorConfigConnectionEnrolment = b.map({
      {"primary-ingress-outbound", plain},
      {"primary-egress-outbound", plain},
  });
  // config.listeners[] with type vmess, tlsmirror-config
  YamlSchema* const listenerVmessTlsmirrorConfig = b.map({
      {"primary-key", plain},
      {"dest", plain},
      {"proxy", b.scalar(YamlScalar::outbound)},
      {"explicit-nonce-ciphersuites", b.list(plain)},
      {"defer-instance-derived-write-time", listenerVmessTlsmirrorConfigDeferInstanceDerivedWriteTime},
      {"transport-layer-padding", listenerVmessTlsmirrorConfigTransportLayerPadding},
      {"connection-enrolment", listenerVmessTlsmirrorConfigConnectionEnrolment},
      {"sequence-watermarking-enabled", boolean},
  });
  // config.listeners[] with type vmess, mekya-config.kcp
  YamlSchema* const listenerVmessMekyaConfigKcp = b.map({
      {"enable", boolean},
      {"mtu", plain},
      {"tti", plain},
      {"uplink-capacity", plain},
      {"downlink-capacity", plain},
      {"congestion", boolean},
      {"write-buffer", plain},
      {"read-buffer", plain},
      {"seed", plain},
      {"header", b.values({"none", "srtp", "utp", "wechat-video", "dtls", "wireguard"})},
  });
  // config.listeners[] with type vmess, mekya-config
  YamlSchema* const listenerVmessMekyaConfig = b.map({
      {"enable", boolean},
      {"url", plain},
      {"h2-pool-size", plain},
      {"max-write-delay", plain},
      {"max-request-size", plain},
      {"polling-interval-initial", plain},
      {"max-write-size", plain},
      {"max-write-duration-ms", plain},
      {"max-simultaneous-write-connection", plain},
      {"packet-writing-buffer", plain},
      {"kcp", listenerVmessMekyaConfigKcp},
  });
  // config.listeners[] with type vless, users[]
  YamlSchema* const listenerVlessUsersItem = b.map({
      {"username", plain},
      {"uuid", plain},
      {"flow", b.values({"xtls-rprx-vision"})},
  });
  // config.listeners[] with type vless, xhttp-config
  YamlSchema* const listenerVlessXhttpConfig = b.map({
      {"path", plain},
      {"host", plain},
      {"mode", b.values({"auto", "packet-up", "stream-up", "stream-one"})},
      {"no-sse-header", boolean},
      {"x-padding-bytes", plain},
      {"x-padding-obfs-mode", boolean},
      {"x-padding-key", plain},
      {"x-padding-header", plain},
      {"x-padding-placement", plain},
      {"x-padding-method", b.values({"repeat-x", "tokenish"})},
      {"uplink-http-method", plain},
      {"session-placement", placementValues},
      {"session-key", plain},
      {"seq-placement", placementValues},
      {"seq-key", plain},
      {"uplink-data-placement", b.values({"body", "header", "cookie"})},
      {"uplink-data-key", plain},
      {"uplink-chunk-size", plain},
      {"sc-stream-up-server-secs", plain},
      {"sc-max-buffered-posts", plain},
      {"sc-max-each-post-bytes", plain},
  });
  // config.listeners[] with type trojan, ss-option
  YamlSchema* const listenerTrojanSsOption = b.map({
      {"enabled", boolean},
      {"method", b.values({"aes-128-gcm", "aes-192-gcm", "aes-256-gcm", "chacha20-ietf-poly1305", "xchacha20-ietf-poly1305"})},
      {"password", plain},
  });
  // config.listeners[] with type hysteria2, realm-opts
  YamlSchema* const listenerHysteria2RealmOpts = b.map({
      {"enable", boolean},
      {"server-url", plain},
      {"token", plain},
      {"realm-id", plain},
      {"stun-servers", b.list(plain)},
      {"sni", plain},
      {"alpn", b.list(plain)},
      {"fingerprint", plain},
      {"proxy", b.scalar(YamlScalar::outbound)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"certificate", plain},
      {"private-key", plain},
  });
  // config.listeners[] with type shadowquic, jls-upstream
  YamlSchema* const listenerShadowquicJlsUpstream = b.map({
      {"addr", plain},
      {"sni", plain},
      {"proxy", b.scalar(YamlScalar::outbound)},
      {"rate-limit", plain},
  });
  // config.listeners[] with type sudoku, httpmask
  YamlSchema* const listenerSudokuHttpmask = b.map({
      {"disable", boolean},
      {"mode", httpMaskModeValues},
      {"path-root", plain},
  });
  // config.listeners[]
  YamlSchema* const listener = b.map({
      {"name", plain},
      {"type", b.values({"mixed", "socks", "http", "redir", "tproxy", "tun", "tunnel", "shadowsocks", "vmess", "vless", "trojan", "tuic", "hysteria2", "anytls", "mieru", "snell", "hysteria2-realm", "shadowquic", "sudoku", "trusttunnel"})},
      {"port", plain},
      {"listen", plain},
      {"routing-mark", plain},
      {"rule", b.scalar(YamlScalar::subRule)},
      {"proxy", b.scalar(YamlScalar::outbound)},
  });
  // Adds the keys of one listener type to the seven that each listener has, such as "port" and
  // "proxy". The type name has to be spelled exactly as in the "type" values of the map above; a
  // new listener type needs both the value and a call like this. The users here are a list of maps
  // with a name and a password, and the TLS keys lie flat in the listener instead of in a map of
  // their own.
  b.addType(listener, "mixed", {
      {"users", b.list(listenerMixedUsersItem)},
      {"udp", boolean},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"reality-config", listenerMixedRealityConfig},
  });
  // The same eight keys as for mixed. Nothing links the two calls, so a key that both types gain
  // has to be written in both. The type is called "socks" on this side and "socks5" among the
  // proxies.
  b.addType(listener, "socks", {
      {"users", b.list(listenerMixedUsersItem)},
      {"udp", boolean},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"reality-config", listenerMixedRealityConfig},
  });
  // The keys of mixed and socks without "udp", which leaves seven. The users, TLS and reality
  // nodes are the same ones, so a change inside those maps reaches the three types together, while
  // a change to the list of keys does not.
  b.addType(listener, "http", {
      {"users", b.list(listenerMixedUsersItem)},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"reality-config", listenerMixedRealityConfig},
  });
  // The empty list records that redir has nothing beyond the keys common to all listeners. The
  // name is still one of the "type" values, so a key that is specific to redir belongs in these
  // braces and not in the common map.
  b.addType(listener, "redir", {});
  // Differs from redir by one key: only tproxy can be told whether to take UDP. Putting "udp" into
  // the common map instead would offer it for types such as http and redir, whose calls leave it
  // out.
  b.addType(listener, "tproxy", {
      {"udp", boolean},
  });
  // Nearly a copy of the top-level tun map. That one has "enable", which a listener lacks, and
  // this one has "inet4-address", which the top-level map lacks; the rest is the same. The two are
  // separate nodes, so a new tun key has to be added in both places. The two "-address-set" keys
  // expect names of rule providers, while "route-address" and its exclusion take plain entries.
  b.addType(listener, "tun", {
      {"inet4-address", b.list(plain)},
      {"stack", b.values({"mixed", "system", "gvisor", "mips"})},
      {"device", plain},
      {"dns-hijack", b.list(b.values({"any:53", "tcp://any:53"}))},
      {"auto-route", boolean},
      {"auto-redirect", boolean},
      {"auto-detect-interface", boolean},
      {"strict-route", boolean},
      {"mtu", plain},
      {"gso", boolean},
      {"gso-max-size", plain},
      {"udp-timeout", plain},
      {"endpoint-independent-nat", boolean},
      {"disable-icmp-forwarding", boolean},
      {"iproute2-table-index", plain},
      {"iproute2-rule-index", plain},
      {"route-address", b.list(plain)},
      {"route-exclude-address", b.list(plain)},
      {"route-address-set", b.list(b.scalar(YamlScalar::ruleProvider))},
      {"route-exclude-address-set", b.list(b.scalar(YamlScalar::ruleProvider))},
      {"include-interface", b.list(plain)},
      {"exclude-interface", b.list(plain)},
      {"include-uid", b.list(plain)},
      {"include-uid-range", b.list(plain)},
      {"exclude-uid", b.list(plain)},
      {"exclude-uid-range", b.list(plain)},
      {"include-android-user", b.list(plain)},
      {"include-package", b.list(plain)},
      {"exclude-package", b.list(plain)},
      {"inet6-address", b.list(plain)},
      {"inet4-route-address", b.list(plain)},
      {"inet6-route-address", b.list(plain)},
      {"inet4-route-exclude-address", b.list(plain)},
      {"inet6-route-exclude-address", b.list(plain)},
      {"loopback-address", b.list(plain)},
      {"auto-redirect-input-mark", plain},
      {"auto-redirect-output-mark", plain},
      {"auto-redirect-iproute2-fallback-rule-index", plain},
      {"exclude-src-port", b.list(plain)},
      {"exclude-src-port-range", b.list(plain)},
      {"exclude-dst-port", b.list(plain)},
      {"exclude-dst-port-range", b.list(plain)},
      {"include-mac-address", b.list(plain)},
      {"exclude-mac-address", b.list(plain)},
      {"icmp-timeout", plain},
      {"congestion-controller", tcpCongestionValues},
      {"file-descriptor", plain},
      {"recvmsgx", boolean},
      {"sendmsgx", boolean},
  });
  // A single forwarding, with the listening side given by the common "listen" and "port" and the
  // way out by the common "proxy". The entries of the top-level "tunnels" list describe the same
  // idea but have to carry "address" and "proxy" themselves, because they have no common keys to
  // draw on.
  b.addType(listener, "tunnel", {
      {"network", b.list(tcpUdp)},
      {"target", plain},
  });
  // One password and cipher for the whole listener instead of a list of users. Each disguise has a
  // map of its own here, while the ss proxy squeezes them all into "plugin" and "plugin-opts".
  // "simple-obfs" and "kcp-tun" exist only for this type; the shadow-tls, res-tls and jls maps are
  // shared with several others. The 19 ciphers are repeated in the ss proxy, so both lists have to
  // be kept equal by hand.
  b.addType(listener, "shadowsocks", {
      {"password", plain},
      {"cipher", b.values({"aes-128-gcm", "aes-192-gcm", "aes-256-gcm", "chacha20-ietf-poly1305", "xchacha20-ietf-poly1305", "2022-blake3-aes-128-gcm", "2022-blake3-aes-256-gcm", "2022-blake3-chacha20-poly1305", "aes-128-ctr", "aes-192-ctr", "aes-256-ctr", "aes-128-cfb", "aes-192-cfb", "aes-256-cfb", "rc4-md5", "chacha20-ietf", "xchacha20", "chacha20", "none"})},
      {"udp", boolean},
      {"mux-option", listenerShadowsocksMuxOption},
      {"shadow-tls", listenerShadowsocksShadowTls},
      {"res-tls", listenerShadowsocksResTls},
      {"jls-config", listenerShadowsocksJlsConfig},
      {"simple-obfs", listenerShadowsocksSimpleObfs},
      {"kcp-tun", listenerShadowsocksKcpTun},
  });
  b.addType(listener, "snell", {
      {"psk", plain},
      {"version", b.values({"1", "2", "3", "4", "5"})},
      {"udp", boolean},
      {"obfs-opts", listenerSnellObfsOpts},
      {"shadow-tls", listenerShadowsocksShadowTls},
      {"res-tls", listenerShadowsocksResTls},
      {"jls-config", listenerShadowsocksJlsConfig},
  });
  // Has no "network" key: a transport is configured through its own key, "ws-path" or
  // "grpc-service-name" for instance, where the proxy side chooses one by name. "mkcp-config" and
  // the "kcp" inside "mekya-config" are the same node, so both have "enable"; the proxy's
  // counterpart has no such key. The tlsmirror, mekya and mkcp maps appear in no other listener
  // type.
  b.addType(listener, "vmess", {
      {"users", b.list(listenerVmessUsersItem)},
      {"ws-path", plain},
      {"grpc-service-name", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"shadow-tls", listenerShadowsocksShadowTls},
      {"res-tls", listenerShadowsocksResTls},
      {"jls-config", listenerShadowsocksJlsConfig},
      {"reality-config", listenerMixedRealityConfig},
      {"mux-option", listenerShadowsocksMuxOption},
      {"tlsmirror-config", listenerVmessTlsmirrorConfig},
      {"mekya-config", listenerVmessMekyaConfig},
      {"mkcp-config", listenerVmessMekyaConfigKcp},
  });
  // Close to vmess, but its users have a "flow" in place of "alterId", and "xhttp-config" takes
  // the place of the tlsmirror, mekya and mkcp maps. "decryption" is the counterpart of
  // "encryption" on the proxy. The xhttp map is not the proxy's one: it has server-side limits
  // such as "sc-max-buffered-posts" and leaves the padding placement as plain text.
  b.addType(listener, "vless", {
      {"users", b.list(listenerVlessUsersItem)},
      {"decryption", plain},
      {"allow-insecure", boolean},
      {"ws-path", plain},
      {"grpc-service-name", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"shadow-tls", listenerShadowsocksShadowTls},
      {"res-tls", listenerShadowsocksResTls},
      {"jls-config", listenerShadowsocksJlsConfig},
      {"reality-config", listenerMixedRealityConfig},
      {"mux-option", listenerShadowsocksMuxOption},
      {"xhttp-config", listenerVlessXhttpConfig},
  });
  // Takes users by name and password, as mixed does, and otherwise follows vless without
  // "decryption" and the xhttp map. "ss-option" is the same node as "ss-opts" of the trojan proxy:
  // only the key name differs between the sides, so a change to its ciphers reaches both. Its
  // switch is spelled "enabled", not "enable".
  b.addType(listener, "trojan", {
      {"users", b.list(listenerMixedUsersItem)},
      {"allow-insecure", boolean},
      {"ws-path", plain},
      {"grpc-service-name", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"shadow-tls", listenerShadowsocksShadowTls},
      {"res-tls", listenerShadowsocksResTls},
      {"jls-config", listenerShadowsocksJlsConfig},
      {"reality-config", listenerMixedRealityConfig},
      {"mux-option", listenerShadowsocksMuxOption},
      {"ss-option", listenerTrojanSsOption},
  });
  // The users are a map with free keys and plain values, not a list of maps, so the tree knows no
  // key names below "users". "realm-opts" is the listener's own variant; it has a "proxy" key that
  // the proxy-side variant lacks. The receive windows come as an initial and a maximum value for
  // streams and for connections, and the names are the same as in the hysteria2 proxy.
  b.addType(listener, "hysteria2", {
      {"users", b.anyKeys(plain)},
      {"obfs", b.values({"salamander", "gecko"})},
      {"obfs-password", plain},
      {"obfs-min-packet-size", plain},
      {"obfs-max-packet-size", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"alpn", b.list(plain)},
      {"up", plain},
      {"down", plain},
      {"ignore-client-bandwidth", boolean},
      {"masquerade", plain},
      {"max-idle-time", plain},
      {"cwnd", plain},
      {"bbr-profile", bbrProfileValues},
      {"udp-mtu", plain},
      {"mux-option", listenerShadowsocksMuxOption},
      {"initial-stream-receive-window", plain},
      {"max-stream-receive-window", plain},
      {"initial-connection-receive-window", plain},
      {"max-connection-receive-window", plain},
      {"realm-opts", listenerHysteria2RealmOpts},
  });
  // A listener type of its own, not an option of hysteria2; the "realm-opts" maps of the hysteria2
  // listener and proxy are the side that refers to a realm server. It has a token and limits on
  // the number of realms, but neither users nor any transfer tuning such as "cwnd" or
  // "mux-option".
  b.addType(listener, "hysteria2-realm", {
      {"token", plain},
      {"max-realms", plain},
      {"max-realms-per-ip", plain},
      {"trusted-proxy-header", plain},
      {"realm-name-pattern", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"alpn", b.list(plain)},
  });
  // Allows a list of tokens as well as users under free keys; the tuic proxy has a single plain
  // "token". The top-level tuic-server map is an older-looking sibling with fewer keys: it lacks
  // the client authentication keys, "ech-key", "bbr-profile" and "mux-option", and adds "enable"
  // and "listen", which a listener gets elsewhere or does not need.
  b.addType(listener, "tuic", {
      {"token", b.list(plain)},
      {"users", b.anyKeys(plain)},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"alpn", b.list(plain)},
      {"congestion-controller", quicCongestionValues},
      {"bbr-profile", bbrProfileValues},
      {"cwnd", plain},
      {"max-idle-time", plain},
      {"authentication-timeout", plain},
      {"max-udp-relay-packet-size", plain},
      {"mux-option", listenerShadowsocksMuxOption},
  });
  // Has no certificate keys; "jls-upstream" takes their place. That map names its target "addr",
  // while the "jls-config" of other listeners says "dest" and also carries a switch and users, so
  // the two are separate nodes. The QUIC versions are a list, and the same two values are written
  // out again in the shadowquic proxy.
  b.addType(listener, "shadowquic", {
      {"users", b.list(listenerMixedUsersItem)},
      {"jls-upstream", listenerShadowquicJlsUpstream},
      {"alpn", b.list(plain)},
      {"quic-versions", b.list(b.values({"v1", "v2"}))},
      {"zero-rtt", boolean},
      {"congestion-controller", quicCongestionValues},
      {"bbr-profile", bbrProfileValues},
      {"cwnd", plain},
      {"up", plain},
      {"down", plain},
      {"ignore-client-bandwidth", boolean},
      {"max-idle-time", plain},
      {"max-datagram-frame-size", plain},
      {"recv-window-conn", plain},
      {"recv-window", plain},
      {"disable-mtu-discovery", boolean},
      {"mux-option", listenerShadowsocksMuxOption},
  });
  // Users are a map with free keys, as in hysteria2. The shadow-tls, res-tls and jls maps are the
  // shared ones, but there is no reality map and no "mux-option", which trojan and vless have. The
  // anytls proxy has no "reality-opts" either, so the two sides agree.
  b.addType(listener, "anytls", {
      {"users", b.anyKeys(plain)},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"shadow-tls", listenerShadowsocksShadowTls},
      {"res-tls", listenerShadowsocksResTls},
      {"jls-config", listenerShadowsocksJlsConfig},
      {"allow-insecure", boolean},
      {"padding-scheme", plain},
  });
  // The transport is one value in capitals, which is why tcpUdp is not used. The matcher ignores
  // case: typing "tcp" gives "TCP" 3000 - 3 = 2997, and since the two texts are not equal the
  // suggestion stays in the list and can correct the spelling.
  b.addType(listener, "mieru", {
      {"transport", b.values({"TCP", "UDP"})},
      {"users", b.anyKeys(plain)},
      {"traffic-pattern", plain},
      {"user-hint-is-mandatory", boolean},
  });
  // The HTTP mask can be set in two ways, and the tree offers both: flat keys such as
  // "disable-http-mask" and "http-mask-mode", or the nested "httpmask" map with "disable" and
  // "mode". "path-root" exists at both levels. The handshake timeout, "fallback" and "mux-option"
  // are on this side only, so the list cannot simply be shared with the sudoku proxy.
  b.addType(listener, "sudoku", {
      {"key", plain},
      {"aead-method", b.values({"aes-128-gcm", "chacha20-poly1305", "none"})},
      {"padding-min", plain},
      {"padding-max", plain},
      {"handshake-timeout", plain},
      {"table-type", b.values({"prefer_ascii", "prefer_entropy", "up_ascii_down_entropy", "up_entropy_down_ascii"})},
      {"custom-table", plain},
      {"custom-tables", b.list(plain)},
      {"enable-pure-downlink", boolean},
      {"disable-http-mask", boolean},
      {"http-mask-mode", httpMaskModeValues},
      {"path-root", plain},
      {"fallback", plain},
      {"httpmask", listenerSudokuHttpmask},
      {"mux-option", listenerShadowsocksMuxOption},
  });
  // "network" is a list of tcp and udp, so one listener can serve both; the trusttunnel proxy has
  // a "quic" switch instead. The users are name and password maps. Unlike the proxy, the listener
  // has no "alpn" key in this tree.
  b.addType(listener, "trusttunnel", {
      {"users", b.list(listenerMixedUsersItem)},
      {"certificate", plain},
      {"private-key", plain},
      {"client-auth-type", clientAuthTypeValues},
      {"client-auth-cert", plain},
      {"ech-key", plain},
      {"network", b.list(tcpUdp)},
      {"congestion-controller", quicCongestionValues},
      {"bbr-profile", bbrProfileValues},
      {"cwnd", plain},
  });
  // config.tunnels[]
  YamlSchema* const tunnelsItem = b.map({
      {"network", b.list(tcpUdp)},
      {"address", plain},
      {"target", plain},
      {"proxy", b.scalar(YamlScalar::outbound)},
  });
  // config.tuic-server
  YamlSchema* const tuicServer = b.map({
      {"enable", boolean},
      {"listen", plain},
      {"token", b.list(plain)},
      {"users", b.anyKeys(plain)},
      {"certificate", plain},
      {"private-key", plain},
      {"alpn", b.list(plain)},
      {"congestion-controller", quicCongestionValues},
      {"cwnd", plain},
      {"max-idle-time", plain},
      {"authentication-timeout", plain},
      {"max-udp-relay-packet-size", plain},
  });
  // config.iptables
  YamlSchema* const iptables = b.map({
      {"enable", boolean},
      {"inbound-interface", plain},
      {"bypass", b.list(plain)},
      {"dns-redirect", boolean},
  });
  // config.proxies[] with type ss, plugin-opts.ech-opts
  YamlSchema* const proxySsPluginOptsEchOpts = b.map({
      {"enable", boolean},
      {"config", plain},
      {"query-server-name", plain},
  });
  // config.proxies[] with type ss, plugin-opts
  YamlSchema* const proxySsPluginOpts = b.map({
      {"mode", b.values({"http", "tls", "websocket", "normal", "fast", "fast2", "fast3", "manual"})},
      {"host", plain},
      {"path", plain},
      {"tls", boolean},
      {"headers", b.anyKeys(plain)},
      {"mux", boolean},
      {"v2ray-http-upgrade", boolean},
      {"v2ray-http-upgrade-fast-open", boolean},
      {"alpn", b.list(plain)},
      {"ech-opts", proxySsPluginOptsEchOpts},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"username", plain},
      {"password", plain},
      {"version", oneToThree},
      {"fingerprint", plain},
      {"version-hint", versionHintValues},
      {"restls-script", plain},
      {"key", plain},
      {"crypt", b.values({"aes", "aes-128", "aes-192", "aes-128-gcm", "salsa20", "blowfish", "twofish", "cast5", "3des", "tea", "xtea", "xor", "none", "null"})},
      {"conn", plain},
      {"autoexpire", plain},
      {"scavengettl", plain},
      {"mtu", plain},
      {"ratelimit", plain},
      {"sndwnd", plain},
      {"rcvwnd", plain},
      {"datashard", plain},
      {"parityshard", plain},
      {"dscp", plain},
      {"nocomp", boolean},
      {"acknodelay", boolean},
      {"nodelay", plain},
      {"interval", plain},
      {"resend", plain},
      {"nc", plain},
      {"sockbuf", plain},
      {"smuxver", oneOrTwo},
      {"smuxbuf", plain},
      {"framesize", plain},
      {"streambuf", plain},
      {"keepalive", plain},
  });
  // config.proxies[] with type ss, smux
  YamlSchema* const proxySsSmux = b.map({
      {"enabled", boolean},
      {"protocol", b.values({"smux", "yamux", "h2mux"})},
      {"max-connections", plain},
      {"min-streams", plain},
      {"max-streams", plain},
      {"padding", boolean},
      {"statistic", boolean},
      {"only-tcp", boolean},
      {"brutal-opts", listenerShadowsocksMuxOptionBrutal},
  });
  // config.proxies[] with type vmess, shadow-tls-opts
  YamlSchema* const proxyVmessShadowTlsOpts = b.map({
      {"password", plain},
      {"version", oneToThree},
  });
  // config.proxies[] with type vmess, restls-opts
  YamlSchema* const proxyVmessRestlsOpts = b.map({
      {"password", plain},
      {"version-hint", versionHintValues},
      {"restls-script", plain},
  });
  // config.proxies[] with type vmess, reality-opts
  YamlSchema* const proxyVmessRealityOpts = b.map({
      {"public-key", plain},
      {"short-id", plain},
      {"support-x25519mlkem768", boolean},
  });
  // config.proxies[] with type vmess, tlsmirror-opts.embedded-traffic-generator.steps[].headers[]
  YamlSchema* const proxyVmessTlsmirrorOptsEmbeddedTrafficGeneratorStepsItemHeadersItem = b.map({
      {"name", plain},
      {"value", plain},
      {"values", b.list(plain)},
  });
  // config.proxies[] with type vmess, tlsmirror-opts.embedded-traffic-generator.steps[].next-step[]
  YamlSchema* const proxyVmessTlsmirrorOptsEmbeddedTrafficGeneratorStepsItemNextStepItem = b.map({
      {"weight", plain},
      {"goto-location", plain},
  });
  // config.proxies[] with type vmess, tlsmirror-opts.embedded-traffic-generator.steps[]
  YamlSchema* const proxyVmessTlsmirrorOptsEmbeddedTrafficGeneratorStepsItem = b.map({
      {"name", plain},
      {"host", plain},
      {"path", plain},
      {"method", plain},
      {"headers", b.list(proxyVmessTlsmirrorOptsEmbeddedTrafficGeneratorStepsItemHeadersItem)},
      {"next-step", b.list(proxyVmessTlsmirrorOptsEmbeddedTrafficGeneratorStepsItemNextStepItem)},
      {"connection-ready", boolean},
      {"connection-recall-exit", boolean},
      {"wait-time", listenerVmessTlsmirrorConfigDeferInstanceDerivedWriteTime},
      {"h2-do-not-wait-for-download-finish", boolean},
  });
  // config.proxies[] with type vmess, tlsmirror-opts.embedded-traffic-generator
  YamlSchema* const proxyVmessTlsmirrorOptsEmbeddedTrafficGenerator = b.map({
      {"steps", b.list(proxyVmessTlsmirrorOptsEmbeddedTrafficGeneratorStepsItem)},
  });
  // config.proxies[] with type vmess, tlsmirror-opts
  YamlSchema* const proxyVmessTlsmirrorOpts = b.map({
      {"primary-key", plain},
      {"explicit-nonce-ciphersuites", b.list(plain)},
      {"defer-instance-derived-write-time", listenerVmessTlsmirrorConfigDeferInstanceDerivedWriteTime},
      {"transport-layer-padding", listenerVmessTlsmirrorConfigTransportLayerPadding},
      {"connection-enrolment", listenerVmessTlsmirrorConfigConnectionEnrolment},
      {"embedded-traffic-generator", proxyVmessTlsmirrorOptsEmbeddedTrafficGenerator},
      {"sequence-watermarking-enabled", boolean},
  });
  // config.proxies[] with type vmess, ws-opts
  YamlSchema* const proxyVmessWsOpts = b.map({
      {"path", plain},
      {"headers", b.anyKeys(plain)},
      {"max-early-data", plain},
      {"early-data-header-name", plain},
      {"v2ray-http-upgrade", boolean},
      {"v2ray-http-upgrade-fast-open", boolean},
  });
  // config.proxies[] with type vmess, http-opts
  YamlSchema* const proxyVmessHttpOpts = b.map({
      {"method", b.values({"GET", "POST"})},
      {"path", b.list(plain)},
      {"headers", b.anyKeys(b.list(plain))},
  });
  // config.proxies[] with type vmess, h2-opts
  YamlSchema* const proxyVmessH2Opts = b.map({
      {"host", b.list(plain)},
      {"path", plain},
  });
  // config.proxies[] with type vmess, grpc-opts
  YamlSchema* const proxyVmessGrpcOpts = b.map({
      {"grpc-service-name", plain},
      {"grpc-user-agent", plain},
      {"ping-interval", plain},
      {"max-connections", plain},
      {"min-streams", plain},
      {"max-streams", plain},
  });
  // config.proxies[] with type vmess, mkcp-opts
  YamlSchema* const proxyVmessMkcpOpts = b.map({
      {"mtu", plain},
      {"tti", plain},
      {"uplink-capacity", plain},
      {"downlink-capacity", plain},
      {"congestion", boolean},
      {"write-buffer", plain},
      {"read-buffer", plain},
      {"seed", plain},
      {"header", b.values({"none", "srtp", "utp", "wechat-video", "dtls", "wireguard"})},
  });
  // config.proxies[] with type vmess, mekya-opts
  YamlSchema* const proxyVmessMekyaOpts = b.map({
      {"url", plain},
      {"h2-pool-size", plain},
      {"max-write-delay", plain},
      {"max-request-size", plain},
      {"polling-interval-initial", plain},
      {"max-write-size", plain},
      {"max-write-duration-ms", plain},
      {"max-simultaneous-write-connection", plain},
      {"packet-writing-buffer", plain},
      {"kcp", proxyVmessMkcpOpts},
  });
  // config.proxies[] with type vless, xhttp-opts.reuse-settings
  YamlSchema* const proxyVlessXhttpOptsReuseSettings = b.map({
      {"max-concurrency", plain},
      {"max-connections", plain},
      {"c-max-reuse-times", plain},
      {"h-max-request-times", plain},
      {"h-max-reusable-secs", plain},
      {"h-keep-alive-period", plain},
  });
  // config.proxies[] with type vless, xhttp-opts.download-settings
  YamlSchema* const proxyVlessXhttpOptsDownloadSettings = b.map({
      {"server", plain},
      {"port", plain},
      {"path", plain},
      {"host", plain},
      {"headers", b.anyKeys(plain)},
      {"reuse-settings", proxyVlessXhttpOptsReuseSettings},
      {"tls", boolean},
      {"servername", plain},
      {"client-fingerprint", clientFingerprintValues},
      {"alpn", b.list(alpnValues)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"fingerprint", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"ech-opts", proxySsPluginOptsEchOpts},
      {"shadow-tls-opts", proxyVmessShadowTlsOpts},
      {"restls-opts", proxyVmessRestlsOpts},
      {"jls-opts", listenerMixedUsersItem},
      {"reality-opts", proxyVmessRealityOpts},
  });
  // config.proxies[] with type vless, xhttp-opts
  YamlSchema* const proxyVlessXhttpOpts = b.map({
      {"path", plain},
      {"host", plain},
      {"mode", b.values({"auto", "packet-up", "stream-up", "stream-one"})},
      {"headers", b.anyKeys(plain)},
      {"no-grpc-header", boolean},
      {"x-padding-bytes", plain},
      {"x-padding-obfs-mode", boolean},
      {"x-padding-key", plain},
      {"x-padding-header", plain},
      {"x-padding-placement", b.values({"queryInHeader", "header", "cookie", "query"})},
      {"x-padding-method", b.values({"repeat-x", "tokenish"})},
      {"uplink-http-method", plain},
      {"session-placement", placementValues},
      {"session-key", plain},
      {"session-table", b.values({"uuid", "number", "hex", "HEX", "alphabet", "Alphabet", "ALPHABET", "base36", "BASE36", "Base62"})},
      {"session-length", plain},
      {"seq-placement", placementValues},
      {"seq-key", plain},
      {"uplink-data-placement", b.values({"body", "header", "cookie"})},
      {"uplink-data-key", plain},
      {"uplink-chunk-size", plain},
      {"sc-max-each-post-bytes", plain},
      {"sc-min-posts-interval-ms", plain},
      {"reuse-settings", proxyVlessXhttpOptsReuseSettings},
      {"download-settings", proxyVlessXhttpOptsDownloadSettings},
  });
  // config.proxies[] with type hysteria2, realm-opts
  YamlSchema* const proxyHysteria2RealmOpts = b.map({
      {"enable", boolean},
      {"server-url", plain},
      {"token", plain},
      {"realm-id", plain},
      {"stun-servers", b.list(plain)},
      {"sni", plain},
      {"alpn", b.list(plain)},
      {"fingerprint", plain},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"certificate", plain},
      {"private-key", plain},
  });
  // config.proxies[] with type wireguard, ip-stack
  YamlSchema* const proxyWireguardIpStack = b.map({
      {"mode", b.values({"auto", "gvisor", "mips"})},
      {"congestion-controller", tcpCongestionValues},
  });
  // config.proxies[] with type wireguard, peers[]
  YamlSchema* const proxyWireguardPeersItem = b.map({
      {"server", plain},
      {"port", plain},
      {"public-key", plain},
      {"pre-shared-key", plain},
      {"reserved", b.list(plain)},
      {"allowed-ips", b.list(plain)},
  });
  // config.proxies[] with type wireguard, amnezia-wg-option
  YamlSchema* const proxyWireguardAmneziaWgOption = b.map({
      {"jc", plain},
      {"jmin", plain},
      {"jmax", plain},
      {"s1", plain},
      {"s2", plain},
      {"h1", plain},
      {"h2", plain},
      {"h3", plain},
      {"h4", plain},
      {"version", plain},
      {"s3", plain},
      {"s4", plain},
      {"i1", plain},
      {"i2", plain},
      {"i3", plain},
      {"i4", plain},
      {"i5", plain},
      {"header-protection-key", plain},
      {"content-padding-addition", plain},
      {"rekey-after-time", plain},
      {"rekey-timeout", plain},
      {"reject-after-time", plain},
      {"keepalive-timeout", plain},
      {"max-handshake-attempts", plain},
      {"random-trailers", boolean},
      {"disable-cookies", boolean},
  });
  // config.proxies[] with type snell, obfs-opts
  YamlSchema* const proxySnellObfsOpts = b.map({
      {"mode", b.values({"http", "tls", "shadow-tls", "restls", "jls"})},
      {"host", plain},
      {"alpn", b.list(plain)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"username", plain},
      {"password", plain},
      {"version", oneToThree},
      {"fingerprint", plain},
      {"version-hint", versionHintValues},
      {"restls-script", plain},
  });
  // config.proxies[] with type sudoku, httpmask
  YamlSchema* const proxySudokuHttpmask = b.map({
      {"disable", boolean},
      {"mode", httpMaskModeValues},
      {"tls", boolean},
      {"host", plain},
      {"path-root", plain},
      {"multiplex", b.values({"off", "auto", "on"})},
  });
  // config.proxies[] with type zerotier, orbit[]
  YamlSchema* const proxyZerotierOrbitItem = b.map({
      {"world", plain},
      {"seed", plain},
  });
  // config.proxies[]
  YamlSchema* const proxy = b.map({
      {"name", plain},
      {"type", b.values({"ss", "ssr", "vmess", "vless", "trojan", "anytls", "hysteria2", "hysteria", "tuic", "wireguard", "socks5", "http", "snell", "ssh", "mieru", "easytier", "shadowquic", "gost-relay", "sudoku", "masque", "trusttunnel", "openvpn", "tailscale", "zerotier", "direct", "dns", "reject", "rematch"})},
  });
  // The common proxy map holds just "name" and "type", so "server", "port" and the dialing keys
  // are repeated in each type that has them; types such as direct and tailscale have no server.
  // "plugin-opts" is one map with the options of all plugins together, and the tree does not
  // narrow it by "plugin": "mode" offers values for obfs, v2ray-plugin and kcptun side by side. A
  // key for a new plugin goes into that shared map.
  b.addType(proxy, "ss", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"cipher", b.values({"aes-128-gcm", "aes-192-gcm", "aes-256-gcm", "chacha20-ietf-poly1305", "xchacha20-ietf-poly1305", "2022-blake3-aes-128-gcm", "2022-blake3-aes-256-gcm", "2022-blake3-chacha20-poly1305", "aes-128-ctr", "aes-192-ctr", "aes-256-ctr", "aes-128-cfb", "aes-192-cfb", "aes-256-cfb", "rc4-md5", "chacha20-ietf", "xchacha20", "chacha20", "none"})},
      {"password", plain},
      {"udp-over-tcp", boolean},
      {"udp-over-tcp-version", oneOrTwo},
      {"client-fingerprint", clientFingerprintValues},
      {"plugin", b.values({"obfs", "v2ray-plugin", "gost-plugin", "shadow-tls", "restls", "jls", "kcptun"})},
      {"plugin-opts", proxySsPluginOpts},
      {"smux", proxySsSmux},
  });
  // The cipher list is that of ss without its first eight entries, the AEAD and 2022 ones, which
  // leaves 11. "obfs" and "protocol" each have a plain parameter key next to them. There is no
  // plugin, fingerprint or smux here. "obfs" takes other values than the key of the same name in
  // hysteria2.
  b.addType(proxy, "ssr", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"cipher", b.values({"aes-128-ctr", "aes-192-ctr", "aes-256-ctr", "aes-128-cfb", "aes-192-cfb", "aes-256-cfb", "rc4-md5", "chacha20-ietf", "xchacha20", "chacha20", "none"})},
      {"password", plain},
      {"obfs", b.values({"plain", "http_simple", "http_post", "random_head", "tls1.2_ticket_auth", "tls1.2_ticket_fastauth"})},
      {"obfs-param", plain},
      {"protocol", b.values({"origin", "auth_sha1_v4", "auth_aes128_md5", "auth_aes128_sha1", "auth_chain_a", "auth_chain_b"})},
      {"protocol-param", plain},
  });
  // "network" chooses the transport, and each value except tcp has its own options map: ws goes
  // with "ws-opts", mkcp with "mkcp-opts" and so on. The tree offers all these maps whatever the
  // network is, so a new transport needs a value and a key. "mekya-opts" reuses the mkcp node for
  // its inner "kcp". The TLS host is called "servername" here and in vless, while trojan and most
  // later types say "sni".
  b.addType(proxy, "vmess", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"uuid", plain},
      {"alterId", plain},
      {"cipher", b.values({"auto", "none", "zero", "aes-128-gcm", "chacha20-poly1305", "aes-128-cfb"})},
      {"packet-encoding", b.values({"packetaddr", "xudp"})},
      {"global-padding", boolean},
      {"authenticated-length", boolean},
      {"tls", boolean},
      {"servername", plain},
      {"client-fingerprint", clientFingerprintValues},
      {"alpn", b.list(alpnValues)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"fingerprint", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"ech-opts", proxySsPluginOptsEchOpts},
      {"shadow-tls-opts", proxyVmessShadowTlsOpts},
      {"restls-opts", proxyVmessRestlsOpts},
      {"jls-opts", listenerMixedUsersItem},
      {"reality-opts", proxyVmessRealityOpts},
      {"tlsmirror-opts", proxyVmessTlsmirrorOpts},
      {"network", b.values({"tcp", "ws", "http", "h2", "grpc", "mekya", "mkcp"})},
      {"ws-opts", proxyVmessWsOpts},
      {"http-opts", proxyVmessHttpOpts},
      {"h2-opts", proxyVmessH2Opts},
      {"grpc-opts", proxyVmessGrpcOpts},
      {"mkcp-opts", proxyVmessMkcpOpts},
      {"mekya-opts", proxyVmessMekyaOpts},
      {"smux", proxySsSmux},
  });
  // Shares the TLS and most transport maps with vmess, but offers xhttp in place of mekya and
  // mkcp, and has "flow" and "encryption" in place of a cipher. Inside "xhttp-opts", the download
  // settings carry a second server with its own TLS keys and use the same reuse settings node as
  // the level above. They do not contain another xhttp map, so the nesting ends there.
  b.addType(proxy, "vless", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"uuid", plain},
      {"flow", b.values({"xtls-rprx-vision"})},
      {"encryption", plain},
      {"packet-encoding", b.values({"packetaddr", "xudp"})},
      {"tls", boolean},
      {"servername", plain},
      {"client-fingerprint", clientFingerprintValues},
      {"alpn", b.list(alpnValues)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"fingerprint", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"ech-opts", proxySsPluginOptsEchOpts},
      {"shadow-tls-opts", proxyVmessShadowTlsOpts},
      {"restls-opts", proxyVmessRestlsOpts},
      {"jls-opts", listenerMixedUsersItem},
      {"reality-opts", proxyVmessRealityOpts},
      {"network", b.values({"tcp", "ws", "http", "h2", "grpc", "xhttp"})},
      {"ws-opts", proxyVmessWsOpts},
      {"http-opts", proxyVmessHttpOpts},
      {"h2-opts", proxyVmessH2Opts},
      {"grpc-opts", proxyVmessGrpcOpts},
      {"xhttp-opts", proxyVlessXhttpOpts},
      {"smux", proxySsSmux},
  });
  // There is no "tls" switch among the keys, unlike vmess and vless, and the host is "sni". Of the
  // transports only tcp, ws and grpc are offered, hence no http or h2 options. "ss-opts" is the
  // node the trojan listener calls "ss-option".
  b.addType(proxy, "trojan", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"password", plain},
      {"ss-opts", listenerTrojanSsOption},
      {"client-fingerprint", clientFingerprintValues},
      {"sni", plain},
      {"alpn", b.list(alpnValues)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"fingerprint", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"ech-opts", proxySsPluginOptsEchOpts},
      {"shadow-tls-opts", proxyVmessShadowTlsOpts},
      {"restls-opts", proxyVmessRestlsOpts},
      {"jls-opts", listenerMixedUsersItem},
      {"reality-opts", proxyVmessRealityOpts},
      {"network", b.values({"tcp", "ws", "grpc"})},
      {"ws-opts", proxyVmessWsOpts},
      {"grpc-opts", proxyVmessGrpcOpts},
      {"smux", proxySsSmux},
  });
  // The TLS keys follow trojan, without reality, and there is neither "network" nor "smux".
  // Connection reuse is tuned by flat keys instead: how often idle sessions are checked, when they
  // time out and how many are kept, with "disable-reuse" as the switch.
  b.addType(proxy, "anytls", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"password", plain},
      {"idle-session-check-interval", plain},
      {"idle-session-timeout", plain},
      {"min-idle-session", plain},
      {"client-metadata", plain},
      {"disable-reuse", boolean},
      {"client-fingerprint", clientFingerprintValues},
      {"sni", plain},
      {"alpn", b.list(alpnValues)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"fingerprint", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"ech-opts", proxySsPluginOptsEchOpts},
      {"shadow-tls-opts", proxyVmessShadowTlsOpts},
      {"restls-opts", proxyVmessRestlsOpts},
      {"jls-opts", listenerMixedUsersItem},
  });
  b.addType(proxy, "hysteria2", {
      {"server", plain},
      {"port", plain},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"ports", plain},
      {"password", plain},
      {"up", plain},
      {"down", plain},
      {"obfs", b.values({"salamander", "gecko"})},
      {"obfs-password", plain},
      {"obfs-min-packet-size", plain},
      {"obfs-max-packet-size", plain},
      {"hop-interval", plain},
      {"bbr-profile", bbrProfileValues},
      {"cwnd", plain},
      {"udp-mtu", plain},
      {"handshake-timeout", plain},
      {"initial-stream-receive-window", plain},
      {"max-stream-receive-window", plain},
      {"initial-connection-receive-window", plain},
      {"max-connection-receive-window", plain},
      {"realm-opts", proxyHysteria2RealmOpts},
      {"sni", plain},
      {"alpn", b.list(alpnValues)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"fingerprint", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"ech-opts", proxySsPluginOptsEchOpts},
  });
  // Not a subset of hysteria2: "obfs" is free text here but a choice there, the secret is "auth"
  // or "auth-str" instead of "password", and "protocol" selects how packets look on the wire. The
  // receive windows are the two keys also used by tuic and shadowquic, not the four of hysteria2.
  // Copying keys between the two types would therefore mislead.
  b.addType(proxy, "hysteria", {
      {"server", plain},
      {"port", plain},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"ports", plain},
      {"auth-str", plain},
      {"auth", plain},
      {"protocol", b.values({"udp", "wechat-video", "faketcp"})},
      {"obfs", plain},
      {"up", plain},
      {"down", plain},
      {"recv-window-conn", plain},
      {"recv-window", plain},
      {"disable-mtu-discovery", boolean},
      {"fast-open", boolean},
      {"hop-interval", plain},
      {"sni", plain},
      {"alpn", b.list(alpnValues)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"fingerprint", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"ech-opts", proxySsPluginOptsEchOpts},
  });
  // Has "uuid" and "password" as well as "token", for the two ways tuic identifies a client; the
  // tree does not make one exclude the other. The token is a single text here and a list on the
  // listener. UDP can be relayed in the chosen mode or sent over a stream, and the version of the
  // latter takes oneOrTwo.
  b.addType(proxy, "tuic", {
      {"server", plain},
      {"port", plain},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"uuid", plain},
      {"password", plain},
      {"token", plain},
      {"ip", plain},
      {"heartbeat-interval", plain},
      {"disable-sni", boolean},
      {"reduce-rtt", boolean},
      {"request-timeout", plain},
      {"udp-relay-mode", b.values({"native", "quic"})},
      {"congestion-controller", quicCongestionValues},
      {"bbr-profile", bbrProfileValues},
      {"max-udp-relay-packet-size", plain},
      {"fast-open", boolean},
      {"max-open-streams", plain},
      {"cwnd", plain},
      {"recv-window-conn", plain},
      {"recv-window", plain},
      {"disable-mtu-discovery", boolean},
      {"max-datagram-frame-size", plain},
      {"udp-over-stream", boolean},
      {"udp-over-stream-version", oneOrTwo},
      {"sni", plain},
      {"alpn", b.list(alpnValues)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"fingerprint", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"ech-opts", proxySsPluginOptsEchOpts},
  });
  // A single peer can be described directly in the proxy, and several through "peers". All six
  // keys of a peer entry also exist at the top level, while "private-key" exists only there,
  // because it belongs to this side and not to a peer. A new peer setting has to be added to both
  // places. The "ip-stack" node is shared with masque, openvpn and zerotier.
  b.addType(proxy, "wireguard", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"ip", plain},
      {"ipv6", plain},
      {"private-key", plain},
      {"public-key", plain},
      {"pre-shared-key", plain},
      {"reserved", b.list(plain)},
      {"mtu", plain},
      {"workers", plain},
      {"refresh-server-ip-interval", plain},
      {"ip-stack", proxyWireguardIpStack},
      {"allowed-ips", b.list(plain)},
      {"persistent-keepalive", plain},
      {"remote-dns-resolve", boolean},
      {"dns", b.list(plain)},
      {"peers", b.list(proxyWireguardPeersItem)},
      {"amnezia-wg-option", proxyWireguardAmneziaWgOption},
  });
  // TLS is off or on through a switch, and the certificate keys are offered either way. Compared
  // with the http proxy there is "udp" but no "sni" and no "headers". The name differs from the
  // listener type "socks", so the two sides' type names cannot be exchanged.
  b.addType(proxy, "socks5", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"username", plain},
      {"password", plain},
      {"tls", boolean},
      {"fingerprint", plain},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"certificate", plain},
      {"private-key", plain},
  });
  // Has no "udp" key, unlike socks5, but adds "sni" and free headers. A header here has one plain
  // value; in the "http-opts" of vmess each header has a list of values, so those two header nodes
  // are not interchangeable.
  b.addType(proxy, "http", {
      {"server", plain},
      {"port", plain},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"username", plain},
      {"password", plain},
      {"tls", boolean},
      {"sni", plain},
      {"fingerprint", plain},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"headers", b.anyKeys(plain)},
  });
  b.addType(proxy, "snell", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"psk", plain},
      {"version", b.values({"1", "2", "3", "4", "5"})},
      {"reuse", boolean},
      {"client-fingerprint", clientFingerprintValues},
      {"obfs-opts", proxySnellObfsOpts},
  });
  // The "private-key" goes with a passphrase here and not with a certificate as in the TLS types.
  // The server is checked through lists of host keys and algorithms, so none of the certificate
  // verification keys appear. There is no "udp" key.
  b.addType(proxy, "ssh", {
      {"server", plain},
      {"port", plain},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"username", plain},
      {"password", plain},
      {"private-key", plain},
      {"private-key-passphrase", plain},
      {"host-key", b.list(plain)},
      {"host-key-algorithms", b.list(plain)},
  });
  // "port-range" is offered beside "port", both as plain text. The listed values are long names in
  // capitals, and the part after the underscore is a segment of its own: typing "low" finds
  // "MULTIPLEXING_LOW" at position 13 and scores 2000 - 13 - 16 = 1971. The transport values match
  // those of the mieru listener.
  b.addType(proxy, "mieru", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"port-range", plain},
      {"transport", b.values({"TCP", "UDP"})},
      {"username", plain},
      {"password", plain},
      {"multiplexing", b.values({"MULTIPLEXING_DEFAULT", "MULTIPLEXING_OFF", "MULTIPLEXING_LOW", "MULTIPLEXING_MIDDLE", "MULTIPLEXING_HIGH"})},
      {"handshake-mode", b.values({"HANDSHAKE_DEFAULT", "HANDSHAKE_STANDARD", "HANDSHAKE_NO_WAIT"})},
      {"traffic-pattern", plain},
  });
  // Joins a network by name and secret and through peers, so it has neither "server" nor "port".
  // The peers are plain texts, unlike the maps in the wireguard list of the same name. Some
  // features have switches in both directions: "enable-kcp-proxy" and "disable-kcp-input" are
  // separate keys and not opposites of one setting, and QUIC has the same pair.
  b.addType(proxy, "easytier", {
      {"udp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"network-name", plain},
      {"network-secret", plain},
      {"hostname", plain},
      {"ipv4", plain},
      {"dhcp", boolean},
      {"peers", b.list(plain)},
      {"listeners", b.list(plain)},
      {"no-listener", boolean},
      {"mapped-listeners", b.list(plain)},
      {"exit-nodes", b.list(plain)},
      {"proxy-networks", b.list(plain)},
      {"instance-name", plain},
      {"state-dir", plain},
      {"accept-dns", boolean},
      {"enable-exit-node", boolean},
      {"enable-encryption", boolean},
      {"encryption-algorithm", plain},
      {"private-mode", boolean},
      {"latency-first", boolean},
      {"disable-p2p", boolean},
      {"enable-kcp-proxy", boolean},
      {"disable-kcp-input", boolean},
      {"enable-quic-proxy", boolean},
      {"disable-quic-input", boolean},
      {"mtu", plain},
      {"tld-dns-zone", plain},
      {"secure-mode", boolean},
      {"local-private-key", plain},
      {"local-public-key", plain},
  });
  // Authenticates with a name and password and has no certificate or verification keys, which fits
  // the listener of the same type. "alpn" is a list of plain text and does not use alpnValues. UDP
  // can go over a stream, but without the version key that tuic has.
  b.addType(proxy, "shadowquic", {
      {"server", plain},
      {"port", plain},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"username", plain},
      {"password", plain},
      {"sni", plain},
      {"alpn", b.list(plain)},
      {"quic-versions", b.list(b.values({"v1", "v2"}))},
      {"udp-over-stream", boolean},
      {"zero-rtt", boolean},
      {"disable-mtu-discovery", boolean},
      {"congestion-controller", quicCongestionValues},
      {"bbr-profile", bbrProfileValues},
      {"cwnd", plain},
      {"up", plain},
      {"down", plain},
      {"keep-alive-interval", plain},
      {"recv-window-conn", plain},
      {"recv-window", plain},
      {"max-datagram-frame-size", plain},
      {"max-open-streams", plain},
  });
  // "mux" is a simple switch here, while the ss, vmess, vless and trojan types have a whole "smux"
  // map. TLS also has a switch, with the verification keys beside it, but there is no "alpn" and
  // no map for ECH, reality or shadow-tls.
  b.addType(proxy, "gost-relay", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"username", plain},
      {"password", plain},
      {"forward", boolean},
      {"mux", boolean},
      {"tls", boolean},
      {"sni", plain},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"fingerprint", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"client-fingerprint", clientFingerprintValues},
  });
  // The flat mask switch is positive, "http-mask", where the listener says "disable-http-mask";
  // the nested map says "disable" on both sides. The nested map is a node of its own because a
  // client also sets "tls", "host" and "multiplex" there. Each of these has a flat counterpart in
  // this list, so a new mask setting may need to be added at both levels.
  b.addType(proxy, "sudoku", {
      {"server", plain},
      {"port", plain},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"key", plain},
      {"aead-method", b.values({"aes-128-gcm", "chacha20-poly1305", "none"})},
      {"padding-min", plain},
      {"padding-max", plain},
      {"table-type", b.values({"prefer_ascii", "prefer_entropy", "up_ascii_down_entropy", "up_entropy_down_ascii"})},
      {"custom-table", plain},
      {"custom-tables", b.list(plain)},
      {"enable-pure-downlink", boolean},
      {"multiplex", b.values({"off", "auto", "on"})},
      {"http-mask", boolean},
      {"http-mask-mode", httpMaskModeValues},
      {"http-mask-tls", boolean},
      {"http-mask-host", plain},
      {"path-root", plain},
      {"httpmask", proxySudokuHttpmask},
  });
  // Two congestion settings meet in this type: the one listed here takes the QUIC names, and the
  // one inside "ip-stack" takes the TCP names. "network" offers just two values and says nothing
  // of a default. Like wireguard it has its own addresses, "ip" and "ipv6", and a "dns" list,
  // since traffic passes through a network stack of its own.
  b.addType(proxy, "masque", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"private-key", plain},
      {"public-key", plain},
      {"ip", plain},
      {"ipv6", plain},
      {"uri", plain},
      {"sni", plain},
      {"skip-cert-verify", boolean},
      {"network", b.values({"h2", "h3-l4proxy"})},
      {"congestion-controller", quicCongestionValues},
      {"bbr-profile", bbrProfileValues},
      {"cwnd", plain},
      {"mtu", plain},
      {"handshake-timeout", plain},
      {"ip-stack", proxyWireguardIpStack},
      {"remote-dns-resolve", boolean},
      {"dns", b.list(plain)},
  });
  // "health-check" is a switch here, while the key of the same name in a proxy provider is a map.
  // The connection and stream limits lie flat in the proxy, although "smux" and "grpc-opts" use
  // the same three names inside their maps. "quic" decides the transport, and the congestion keys
  // are offered whatever its value is.
  b.addType(proxy, "trusttunnel", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"username", plain},
      {"password", plain},
      {"sni", plain},
      {"alpn", b.list(plain)},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"fingerprint", plain},
      {"certificate", plain},
      {"private-key", plain},
      {"client-fingerprint", clientFingerprintValues},
      {"ech-opts", proxySsPluginOptsEchOpts},
      {"quic", boolean},
      {"congestion-controller", quicCongestionValues},
      {"bbr-profile", bbrProfileValues},
      {"cwnd", plain},
      {"health-check", boolean},
      {"max-connections", plain},
      {"min-streams", plain},
      {"max-streams", plain},
  });
  // The certificate files keep their OpenVPN names "ca", "cert" and "key" instead of "certificate"
  // and "private-key". "key-direction" lists 0 and 1 as text. "comp-lzo" has yes and adaptive, so
  // it is no boolean. "peer-info" takes free keys, because its entries are variables the user
  // names. "dev" is a list with one choice, which still lets completion offer "tun".
  b.addType(proxy, "openvpn", {
      {"server", plain},
      {"port", plain},
      {"udp", boolean},
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"proto", b.values({"udp", "tcp"})},
      {"dev", b.values({"tun"})},
      {"ca", plain},
      {"cert", plain},
      {"key", plain},
      {"tls-auth", plain},
      {"tls-crypt", plain},
      {"tls-crypt-v2", plain},
      {"key-direction", b.values({"0", "1"})},
      {"username", plain},
      {"password", plain},
      {"cipher", openVpnCiphers},
      {"data-ciphers", b.list(openVpnCiphers)},
      {"data-ciphers-fallback", openVpnCiphers},
      {"auth", b.values({"MD5", "SHA1", "SHA256", "SHA384", "SHA512"})},
      {"comp-lzo", b.values({"yes", "adaptive"})},
      {"peer-info", b.anyKeys(plain)},
      {"ping", plain},
      {"ping-restart", plain},
      {"tran-window", plain},
      {"handshake-timeout", plain},
      {"mtu", plain},
      {"ip-stack", proxyWireguardIpStack},
      {"remote-dns-resolve", boolean},
      {"dns", b.list(plain)},
  });
  // Has no server or port; the optional "control-url" and the key for logging in take their place.
  // "exit-node" names a single node, where easytier has a list called "exit-nodes". The dialing
  // keys are still there, without "tfo" and "mptcp".
  b.addType(proxy, "tailscale", {
      {"udp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"hostname", plain},
      {"auth-key", plain},
      {"control-url", plain},
      {"state-dir", plain},
      {"ephemeral", boolean},
      {"accept-routes", boolean},
      {"exit-node", plain},
      {"exit-node-allow-lan-access", boolean},
  });
  // "network" is free text here, although the same key is a choice of transports in vmess and of
  // protocols in masque, so it must not borrow their values. Ports are the local "primary-port"
  // and "secondary-port", and no server is named. "mtu" and "physical-mtu" are separate keys. Each
  // orbit entry is a map of a world and a seed.
  b.addType(proxy, "zerotier", {
      {"udp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"network", plain},
      {"state-dir", plain},
      {"identity-secret", plain},
      {"planet", plain},
      {"orbit", b.list(proxyZerotierOrbitItem)},
      {"mtu", plain},
      {"physical-mtu", plain},
      {"primary-port", plain},
      {"secondary-port", plain},
      {"low-bandwidth", boolean},
      {"encrypted-hello", boolean},
      {"tcp-fallback-mode", b.values({"auto", "force", "disable"})},
      {"tcp-fallback-relay", plain},
      {"remote-trace-target", plain},
      {"remote-trace-level", plain},
      {"ip-stack", proxyWireguardIpStack},
      {"remote-dns-resolve", boolean},
      {"dns", b.list(plain)},
  });
  // Connects without a proxy server, so only socket settings remain: there is no "server", no
  // "udp" and also no "dialer-proxy", which the proxies above offer. These five keys are a part of
  // what other types repeat, not a shared node, so a new dialing key has to be added here
  // separately.
  b.addType(proxy, "direct", {
      {"tfo", boolean},
      {"mptcp", boolean},
      {"ip-version", ipVersionValues},
      {"interface-name", plain},
      {"routing-mark", plain},
  });
  // No keys of its own: a proxy of this type consists of "name" and "type" alone. Not even the
  // dialing keys of direct apply, which is why those are not in the common proxy map.
  b.addType(proxy, "dns", {});
  // Like dns, it has just "name" and "type". A setting for rejected connections would go into
  // these braces; in the common map it would be offered for all 28 types.
  b.addType(proxy, "reject", {});
  // Points back into the rules instead of out to a server. "target-sub-rule" expects the name of
  // an entry under "sub-rules", the same kind of scalar as "rule" of a listener;
  // "target-rematch-name" is free text, so no names are known for it.
  b.addType(proxy, "rematch", {
      {"target-rematch-name", plain},
      {"target-sub-rule", b.scalar(YamlScalar::subRule)},
  });
  // config.proxy-groups[]
  YamlSchema* const groupItem = b.map({
      {"name", plain},
      {"type", b.values({"select", "url-test", "fallback", "load-balance"})},
      {"proxies", b.list(b.scalar(YamlScalar::policy))},
      {"use", b.list(b.scalar(YamlScalar::proxyProvider))},
      {"use-position", b.anyKeys(plain)},
      {"url", connectivityUrl},
      {"interval", plain},
      {"lazy", boolean},
      {"timeout", plain},
      {"max-failed-times", plain},
      {"empty-fallback", b.scalar(YamlScalar::policy)},
      {"expected-status", plain},
      {"filter", plain},
      {"exclude-filter", plain},
      {"exclude-type", plain},
      {"disable-udp", boolean},
      {"hidden", boolean},
      {"icon", plain},
      {"include-all", boolean},
      {"include-all-proxies", boolean},
      {"include-all-providers", boolean},
  });
  // Groups have most of their keys in common, and the type adds few. The default is a policy, the
  // same kind of value as the entries of "proxies" and as "empty-fallback": a name that depends on
  // the document, so it cannot be a fixed list. The type fallback has no call of its own, since it
  // needs nothing beyond the common keys.
  b.addType(groupItem, "select", {
      {"default-selected", b.scalar(YamlScalar::policy)},
  });
  // Adds the single key that fallback does not have. The test itself, with "url", "interval" and
  // "timeout", is described by the common keys, because the other group types offer it too.
  b.addType(groupItem, "url-test", {
      {"tolerance", plain},
  });
  // The strategy names are the complete set the tree offers, and "hash-key" lists one value. Both
  // are written out a second time for the separate group root further down, so a new strategy has
  // to be added in two places.
  b.addType(groupItem, "load-balance", {
      {"strategy", b.values({"consistent-hashing", "round-robin", "sticky-sessions"})},
      {"hash-key", b.values({"in-user"})},
  });
  // config.proxy-providers.*.health-check
  YamlSchema* const proxyProvidersEntryHealthCheck = b.map({
      {"enable", boolean},
      {"url", connectivityUrl},
      {"interval", plain},
      {"timeout", plain},
      {"lazy", boolean},
      {"expected-status", plain},
  });
  // config.proxy-providers.*.override.proxy-name[]
  YamlSchema* const proxyProvidersEntryOverrideProxyNameItem = b.map({
      {"pattern", plain},
      {"target", plain},
  });
  // config.proxy-providers.*.override
  YamlSchema* const proxyProvidersEntryOverride = b.map({
      {"tfo", boolean},
      {"mptcp", boolean},
      {"udp", boolean},
      {"udp-over-tcp", boolean},
      {"up", plain},
      {"down", plain},
      {"skip-cert-verify", boolean},
      {"name-cert-verify", plain},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"ip-version", ipVersionValues},
      {"additional-prefix", plain},
      {"additional-suffix", plain},
      {"proxy-name", b.list(proxyProvidersEntryOverrideProxyNameItem)},
      {"override-expr", b.list(plain)},
  });
  // config.proxy-providers.*
  YamlSchema* const proxyProvidersEntry = b.map({
      {"type", b.values({"http", "file", "inline"})},
      {"url", plain},
      {"path", plain},
      {"interval", plain},
      {"proxy", b.scalar(YamlScalar::outbound)},
      {"dialer-proxy", b.scalar(YamlScalar::outbound)},
      {"size-limit", plain},
      {"header", b.anyKeys(b.list(plain))},
      {"age-secret-key", plain},
      {"health-check", proxyProvidersEntryHealthCheck},
      {"override", proxyProvidersEntryOverride},
      {"filter", plain},
      {"exclude-filter", plain},
      {"exclude-type", plain},
      {"payload", b.list(proxy)},
  });
  // config.proxy-providers
  const YamlSchema* const proxyProviders = b.anyKeys(proxyProvidersEntry);
  // config.rule-providers.*
  YamlSchema* const ruleProvidersEntry = b.map({
      {"type", b.values({"http", "file", "inline"})},
      {"behavior", b.values({"domain", "ipcidr", "classical"})},
      {"format", b.values({"yaml", "text", "mrs"})},
      {"url", plain},
      {"path", plain},
      {"interval", plain},
      {"proxy", b.scalar(YamlScalar::outbound)},
      {"size-limit", plain},
      {"header", b.anyKeys(b.list(plain))},
      {"path-in-bundle", plain},
      {"payload", b.list(b.scalar(YamlScalar::rulePayload))},
  });
  // config.rule-providers
  const YamlSchema* const ruleProviders = b.anyKeys(ruleProvidersEntry);
  // config.sub-rules
  const YamlSchema* const subRules = b.anyKeys(b.list(b.scalar(YamlScalar::rule)));
  // config
  YamlSchema* const config = b.map({
      {"mixed-port", plain},
      {"port", plain},
      {"socks-port", plain},
      {"redir-port", plain},
      {"tproxy-port", plain},
      {"ss-config", plain},
      {"vmess-config", plain},
      {"inbound-tfo", boolean},
      {"inbound-mptcp", boolean},
      {"allow-lan", boolean},
      {"bind-address", b.values({"*"})},
      {"lan-allowed-ips", b.list(plain)},
      {"lan-disallowed-ips", b.list(plain)},
      {"authentication", b.list(plain)},
      {"skip-auth-prefixes", b.list(plain)},
      {"mode", b.values({"rule", "global", "direct"})},
      {"log-level", b.values({"info", "warning", "error", "debug", "silent"})},
      {"ipv6", boolean},
      {"unified-delay", boolean},
      {"tcp-concurrent", boolean},
      {"find-process-mode", b.values({"strict", "always", "off"})},
      {"global-ua", plain},
      {"keep-alive-interval", plain},
      {"keep-alive-idle", plain},
      {"disable-keep-alive", boolean},
      {"interface-name", plain},
      {"routing-mark", plain},
      {"etag-support", boolean},
      {"external-controller", b.values({"127.0.0.1:9090"})},
      {"external-controller-routing-mark", plain},
      {"external-controller-cors", externalControllerCors},
      {"secret", plain},
      {"external-ui", plain},
      {"external-ui-name", plain},
      {"external-ui-url", plain},
      {"external-doh-server", plain},
      {"profile", profile},
      {"geodata-mode", boolean},
      {"geodata-loader", b.values({"memconservative", "standard"})},
      {"geosite-matcher", b.values({"succinct", "mph"})},
      {"geo-auto-update", boolean},
      {"geo-update-interval", plain},
      {"geox-url", geoxUrl},
      {"hosts", b.anyKeys(plain)},
      {"tls", tls},
      {"experimental", experimental},
      {"dns", dns},
      {"tun", tun},
      {"sniffer", sniffer},
      {"ntp", ntp},
      {"listeners", b.list(listener)},
      {"tunnels", b.list(tunnelsItem)},
      {"tuic-server", tuicServer},
      {"iptables", iptables},
      {"proxies", b.list(proxy)},
      {"proxy-groups", b.list(groupItem)},
      {"proxy-providers", proxyProviders},
      {"rule-providers", ruleProviders},
      {"rules", b.list(b.scalar(YamlScalar::rule))},
      {"sub-rules", subRules},
  });
  // proxyGroup
  YamlSchema* const proxyGroup = b.map({
      {"name", plain},
      {"type", b.values({"select", "url-test", "fallback", "load-balance"})},
      {"proxies", b.list(b.scalar(YamlScalar::policy))},
      {"use", b.list(b.scalar(YamlScalar::proxyProvider))},
      {"use-position", b.anyKeys(plain)},
      {"url", connectivityUrl},
      {"interval", plain},
      {"lazy", boolean},
      {"timeout", plain},
      {"max-failed-times", plain},
      {"empty-fallback", b.scalar(YamlScalar::policy)},
      {"expected-status", plain},
      {"filter", plain},
      {"exclude-filter", plain},
      {"exclude-type", plain},
      {"disable-udp", boolean},
      {"hidden", boolean},
      {"icon", plain},
  });
  // Type-dependent keys are attached to one map, and proxyGroup is a different node from
  // groupItem, so the calls are repeated for it. The two maps differ by the three "include-all"
  // keys, which only a group inside the whole configuration has. Any other group key belongs in
  // both maps.
  b.addType(proxyGroup, "select", {
      {"default-selected", b.scalar(YamlScalar::policy)},
  });
  // Repeats the url-test call made for groupItem. Without it "tolerance" would be known in the
  // full configuration but not when a single group is edited through this root.
  b.addType(proxyGroup, "url-test", {
      {"tolerance", plain},
  });
  // The strategies and the hash key have to equal those given to groupItem. As there, fallback
  // gets no call and has the common keys alone.
  b.addType(proxyGroup, "load-balance", {
      {"strategy", b.values({"consistent-hashing", "round-robin", "sticky-sessions"})},
      {"hash-key", b.values({"in-user"})},
  });
  // provider
  YamlSchema* const provider = b.map({
      {"proxies", b.list(proxy)},
      {"payload", b.list(b.scalar(YamlScalar::rulePayload))},
  });

  // The braces fill the result by position, so the order has to follow the members of
  // EditorSchemaRoots; swapping dns and ntp would still compile and give each section the other's
  // keys. The dns, ntp and sniffer roots are the very nodes used inside config, so edits reach
  // both. The group root is a separate map, and the rule list is a new node of the same shape as
  // "rules". The provider root accepts "proxies" and "payload" together, so one root serves proxy
  // and rule provider content.
  return {config, dns, ntp, sniffer, proxyGroup, b.list(b.scalar(YamlScalar::rule)), provider};
}

}  // namespace veldra
