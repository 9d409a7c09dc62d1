#pragma once
// Delay tests and the route probes ("proxy.testDelay", "probe.outboundIp",
// "probe.services"). Every probe goes out through the direct outbound with a measured
// time; the caller decides which names are known and which reject.

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

#include "core_error.h"

namespace veldra::devcore {

// How a probe is routed: the proxy it names (as given; empty routes by the rules) and the
// exit it resolves to ("DIRECT" or "REJECT").
struct ProbeRoute {
  QString proxy;
  QString exit;
  bool rejected() const { return exit == "REJECT"; }
};

// {"name", "url", "value"}: the milliseconds to the answer's head (at least 1), 0 when the
// test failed or was rejected, -1 when it timed out.
void testDelay(QObject* context, const QString& name, const QUrl& url, int timeoutMs, bool rejected,
               std::function<void(Json)> done);

// The first of `urls` that answers with a success status gives "url", "body" and "delay";
// when none does, "error" says why. "hits" holds one decision per address tried. `base`
// holds the route snapshot fields to copy in.
// `standIn`, when valid, is fetched in place of each address (tests); the answer still names
// the address it stands in for.
void probeOutboundIp(QObject* context, const QStringList& urls, int timeoutMs, const ProbeRoute& route,
                     const Json& base, std::function<void(Json)> done, const QUrl& standIn = {});

// The region a service's answer names for its visitor, upper-cased; empty when it names none.
// Read from the "loc" line of a trace answer (what services behind Cloudflare answer on their
// trace path) or the "countryCode" member of the data a page carries (YouTube's and Google's do).
QString reportedRegion(const QByteArray& body);

// One item per name, in order: "available" when the service's address answers with a
// status below 400, "unavailable" for a higher status, "timeout", or "failed" (connection
// failure, a rejecting route, or a name this core has no address for); "region" is what an
// answer reported (`reportedRegion`).
void probeServices(QObject* context, const QStringList& names, const QHash<QString, QUrl>& addresses,
                   int timeoutMs, const ProbeRoute& route, const Json& base, std::function<void(Json)> done);

// The address probed for each service target the application knows.
QHash<QString, QUrl> defaultServiceAddresses();

}  // namespace veldra::devcore
