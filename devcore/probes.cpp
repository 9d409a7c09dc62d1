/*
 * Times requests sent through fetchDirect and turns their results into the JSON that callers
 * receive in a done callback. The route is decided by the caller: a rejected one is answered
 * without any request, yet still in the usual result shape. The outbound-IP probe walks its
 * addresses one at a time, while the service probe starts its requests together and reports once
 * the last has answered. Both keep their progress in a shared object that the pending callbacks
 * hold, so it outlives the call that started it.
 */
#include "probes.h"

#include <QDateTime>
#include <QRegularExpression>

#include <memory>

#include "fetch.h"

namespace veldra::devcore {

namespace {

// Overwrites fields of the same name, so where a caller places this call decides which side wins.
void copyFields(Json& into, const Json& base) {
  for (auto it = base.begin(); it != base.end(); ++it) into[it.key()] = it.value();
}

// The routing decision a probe's connection to `url` met.
Json hitFor(const QUrl& url, const QString& proxy, const QString& exit) {
  return {{"host", s(url.host())}, {"proxy", s(proxy)}, {"exit", s(exit)}};
}

}  // namespace

// The trace form is tried before the JSON member, so it wins when a body holds both. A body with
// the line "loc=de" gives "DE"; "loc=deu" gives nothing, because the line must end after two
// letters.
QString reportedRegion(const QByteArray& body) {
  static const QRegularExpression trace(QStringLiteral("(?:^|\\n)loc=([A-Za-z]{2})\\r?(?:\\n|$)"));
  static const QRegularExpression member(QStringLiteral("\"(?:countryCode|country_code)\"\\s*:\\s*\"([A-Za-z]{2})\""));
  const QString text = QString::fromUtf8(body);
  for (const QRegularExpression* pattern : {&trace, &member}) {
    const QRegularExpressionMatch m = pattern->match(text);
    if (m.hasMatch()) return m.captured(1).toUpper();
  }
  return {};
}

// A rejected test calls done before this function returns; otherwise done runs from the fetch
// callback, so callers must be ready for both.
void testDelay(QObject* context, const QString& name, const QUrl& url, int timeoutMs, bool rejected,
               std::function<void(Json)> done) {
  Json delay = {{"name", s(name)}, {"url", s(url.toString())}};
  if (rejected) {
    delay["value"] = 0;
    done(delay);
    return;
  }
  FetchOptions options;
  options.timeoutMs = timeoutMs;
  // A redirect counts as the answer itself, so the time covers one request and not the pages
  // behind it.
  options.followRedirects = false;
  options.maxBytes = 1 << 20;
  // A status of 0 means no HTTP answer came. Any other status, even 404, counts as a measured
  // delay. An elapsed time of 0 ms is raised to 1, since 0 already means failure.
  fetchDirect(context, url, options, [delay, done](FetchResult r) mutable {
    if (r.timedOut) {
      delay["value"] = -1;
    } else if (r.status == 0) {
      delay["value"] = 0;
    } else {
      delay["value"] = std::max<qint64>(1, r.elapsedMs);
    }
    done(delay);
  });
}

namespace {

// State of one outbound-IP probe, shared by its successive fetch callbacks. next is the index of
// the address to try next, and context is borrowed, not owned.
struct OutboundRun {
  QObject* context = nullptr;
  QStringList urls;
  QStringList errors;
  int next = 0;
  int timeoutMs = 0;
  Json base;
  ProbeRoute route;
  QUrl standIn;
  Json hits = Json::array();
  std::function<void(Json)> done;

  void finish(const QString& url, const QByteArray& body, qint64 delay, const QString& error) {
    Json j = Json::object();
    j["url"] = s(url);
    j["body"] = s(QString::fromUtf8(body));
    j["delay"] = delay;
    j["chains"] = Json::array({s(route.exit)});
    j["error"] = error.isEmpty() ? Json() : Json(s(error));
    // Placed between the two groups on purpose: the snapshot can replace the fields set above, but
    // not the hits written below.
    copyFields(j, base);
    j["hits"] = hits;
    // The node itself is the exit: probing it directly meets the same decision.
    j["node-hits"] = error.isEmpty() ? Json::array({hitFor(QUrl(url), route.exit, route.exit)}) : Json::array();
    done(j);
  }
};

// The development panel's authority when this core was built with it: the outbound-IP probe
// then also trusts the panel's echo.
QList<QSslCertificate> developmentAuthority() {
#ifdef VELDRA_DEVELOPMENT_CA_FILE
  // Loaded on the first call and kept for the life of the process, so a changed file takes effect
  // after a restart.
  static const QList<QSslCertificate> authority = QSslCertificate::fromPath(QStringLiteral(VELDRA_DEVELOPMENT_CA_FILE));
  return authority;
#else
  return {};
#endif
}

// Tries the addresses one after another until one answers.
void tryNextAddress(const std::shared_ptr<OutboundRun>& run) {
  if (run->next >= run->urls.size()) {
    // The last address stands for the whole failed run, and the error joins one entry per address
    // with "; ".
    run->finish(run->urls.value(run->urls.size() - 1), {}, 0, run->errors.join("; "));
    return;
  }
  const QString url = run->urls[run->next++];
  run->hits.push_back(hitFor(QUrl(url), run->route.proxy, run->route.exit));
  FetchOptions options;
  // The limit applies to each address: three addresses at 5000 ms may take about 15 seconds in
  // all.
  options.timeoutMs = run->timeoutMs;
  options.maxBytes = 256 << 10;
  options.extraCaCertificates = developmentAuthority();
  fetchDirect(run->context, run->standIn.isValid() ? run->standIn : QUrl(url), options, [run, url](FetchResult r) {
    if (r.status >= 200 && r.status < 300) {
      run->finish(url, r.body, std::max<qint64>(1, r.elapsedMs), {});
      return;
    }
    // Anything outside 200 to 299 lands here, and the run moves on because next was already
    // advanced. A 503 adds the address followed by ": HTTP 503".
    run->errors << url + ": " + (r.status != 0 ? QStringLiteral("HTTP %1").arg(r.status) : r.error);
    tryNextAddress(run);
  });
}

}  // namespace

void probeOutboundIp(QObject* context, const QStringList& urls, int timeoutMs, const ProbeRoute& route,
                     const Json& base, std::function<void(Json)> done, const QUrl& standIn) {
  auto run = std::make_shared<OutboundRun>();
  run->standIn = standIn;
  run->context = context;
  run->urls = urls;
  run->timeoutMs = timeoutMs;
  run->base = base;
  run->route = route;
  run->done = std::move(done);
  if (route.rejected()) {
    // One hit, for the first address, shows the decision although nothing is fetched.
    run->hits.push_back(hitFor(QUrl(urls.value(0)), route.proxy, route.exit));
    run->finish(urls.value(0), {}, 0, QStringLiteral("the route rejects the connection"));
    return;
  }
  tryNextAddress(run);
}

void probeServices(QObject* context, const QStringList& names, const QHash<QString, QUrl>& addresses,
                   int timeoutMs, const ProbeRoute& route, const Json& base, std::function<void(Json)> done) {
  struct Run {
    Json items = Json::array();
    int waiting = 0;
    std::function<void(Json)> done;
  };
  auto run = std::make_shared<Run>();
  run->done = std::move(done);
  // Each item is completed with its failure values before any request starts. Items that are never
  // fetched keep them, and the array no longer grows once callbacks index into it.
  for (const QString& name : names) {
    Json item = Json::object();
    item["name"] = s(name);
    item["status"] = "failed";
    item["region"] = "";
    item["delay"] = 0;
    item["chains"] = Json::array({s(route.exit)});
    item["checked-at"] = QDateTime::currentMSecsSinceEpoch();
    copyFields(item, base);
    const QUrl address = addresses.value(name);
    item["hits"] = address.isValid() ? Json::array({hitFor(address, route.proxy, route.exit)}) : Json::array();
    run->items.push_back(item);
  }
  for (int i = 0; i < names.size(); ++i) {
    const QUrl address = addresses.value(names[i]);
    if (route.rejected() || !address.isValid()) continue;
    // Counts requests in flight. Answers must arrive after this loop ends, or the count could
    // reach 0 while services are still to be started.
    ++run->waiting;
    FetchOptions options;
    options.timeoutMs = timeoutMs;
    options.maxBytes = 256 << 10;
    fetchDirect(context, address, options, [run, i](FetchResult r) {
      // The index ties the answer to its name's position, so results keep the order of names
      // whatever order they arrive in.
      Json& item = run->items[size_t(i)];
      if (r.timedOut) {
        item["status"] = "timeout";
      } else if (r.status == 0) {
        item["status"] = "failed";
      } else {
        // 399 is available and 400 is not, but delay and region are filled in for both.
        item["status"] = r.status < 400 ? "available" : "unavailable";
        item["delay"] = std::max<qint64>(1, r.elapsedMs);
        item["region"] = s(reportedRegion(r.body));
      }
      item["checked-at"] = QDateTime::currentMSecsSinceEpoch();
      if (--run->waiting == 0) run->done(run->items);
    });
  }
  // With a rejecting route or no known address nothing was started, so no callback would ever
  // report; the prepared items go out now.
  if (run->waiting == 0) run->done(run->items);
}

QHash<QString, QUrl> defaultServiceAddresses() {
  return {
      {"google", QUrl("https://www.google.com/generate_204")},
      {"github", QUrl("https://github.com/")},
      {"youtube", QUrl("https://www.youtube.com/")},
      {"chatgpt", QUrl("https://chatgpt.com/")},
      {"claude", QUrl("https://claude.ai/")},
      {"gemini", QUrl("https://gemini.google.com/")},
      {"netflix", QUrl("https://www.netflix.com/")},
      {"disneyPlus", QUrl("https://www.disneyplus.com/")},
      {"primeVideo", QUrl("https://www.primevideo.com/")},
      {"spotify", QUrl("https://open.spotify.com/")},
      {"tiktok", QUrl("https://www.tiktok.com/")},
      {"discord", QUrl("https://discord.com/")},
      {"bilibili", QUrl("https://www.bilibili.com/")},
  };
}

}  // namespace veldra::devcore
