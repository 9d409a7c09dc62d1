/*
 * Downloads client settings from the configured sources, lays them over the local configuration
 * and keeps the accepted text in the preferences for later starts. Each load begins with the local
 * configuration and merges a single document into it, so results do not pile up. A source that
 * fails is skipped, then the cached document is used, and finally the local configuration alone.
 * startZAvedoRemoteConfig does the first load and hands the later ones to a refresher, which
 * schedules the next run only after the current one has ended.
 */
#include "panel/zavedo_remote.h"

#include <QCryptographicHash>

#include <algorithm>

#include "base/common_print.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_http.h"
#include "settings/preferences_layer.h"

namespace veldra {
namespace {

[[noreturn]] void remoteError(const char* text) { throw ZAvedoFormatError(QString::fromLatin1(text)); }

QString jsonText(const Json& j) { return fromStd(j.get<std::string>()); }

Json sourcesOf(const ZAvedoConfig& config) {
  const Json s = config.extension("remoteSources");
  // Anything but a list counts as no sources, which switches remote configuration off.
  return s.is_array() ? s : Json::array();
}

ZAvedoConfig decodeRemoteBody(const ZAvedoConfig& config, const Json& source, const QString& body) {
  if (!source.is_object()) remoteError("Invalid remote source");
  // A source without an encryption name is read as "plain". Decryption, parsing and merging all
  // report trouble by throwing, so a returned configuration has passed every step.
  const QString mode = source.contains("encryption") && source["encryption"].is_string() ? jsonText(source["encryption"])
                                                                                          : QStringLiteral("plain");
  const QString key = source.contains("key") && source["key"].is_string() ? jsonText(source["key"]) : QString();
  const Json document = parseJson(decryptZAvedoPayload(body, mode, key));
  if (!document.is_object()) remoteError("Invalid remote config");
  return mergeZAvedoRemoteConfig(config, document);
}

qint64 cacheAgeLimitMs(const ZAvedoConfig& config) {
  const Json h = config.extension("cacheMaxAgeHours");
  qint64 hours = 72;
  if (h.is_number()) {
    const double d = h.get<double>();
    // The value is limited before the conversion because casting a double outside the integer's
    // range is undefined. The result is held between 1 and 720 hours: 0.5 becomes 0 and then 1,
    // and 1000 becomes 720.
    hours = std::isfinite(d) ? qint64(std::clamp(d, -1e6, 1e6)) : 72;
  }
  return std::clamp<qint64>(hours, 1, 720) * 3600 * 1000;
}

std::optional<ZAvedoConfig> readRemoteCache(const ZAvedoConfig& config, PreferencesLayer& preferences) {
  try {
    const auto stored = preferences.getString(zavedoRemoteCacheKey(config));
    const Json record = stored ? parseJson(*stored) : Json();
    if (!record.is_object() || !record.contains("time") || !record["time"].is_number() || !record.contains("source") ||
        !record["source"].is_number_integer() || !record.contains("body") || !record["body"].is_string()) {
      return std::nullopt;
    }
    const qint64 age = appClock().now().toMSecsSinceEpoch() - record["time"].get<qint64>();
    // A negative age means the clock was set back since the record was written; such a record is
    // treated as expired.
    if (age < 0 || age >= cacheAgeLimitMs(config)) return std::nullopt;
    const Json sources = sourcesOf(config);
    // The index says which source the body came from, and that source supplies the encryption mode
    // and key for decoding it again.
    const qint64 index = record["source"].get<qint64>();
    if (index < 0 || index >= qint64(sources.size())) return std::nullopt;
    return decodeRemoteBody(config, sources[std::size_t(index)], jsonText(record["body"]));
  } catch (const std::exception&) {
    // A damaged record or one that no longer decodes is the same as no cache, so callers have no
    // error to handle.
    return std::nullopt;
  }
}

QCoro::Task<void> removePlaintextCaches(PreferencesLayer& preferences) {
  for (const QString& key : preferences.getKeys()) {
    // Goes through every key with the prefix, so records left by other servers or source lists are
    // cleared too.
    if (!key.startsWith(QLatin1String(kZAvedoRemoteCachePrefix))) continue;
    try {
      const auto value = preferences.getString(key);
      const Json record = value ? parseJson(*value) : Json();
      if (!record.is_object() || !record.contains("body") || !record["body"].is_string()) continue;
      // A body beginning with a brace is JSON stored unencrypted. A record that cannot be read is
      // left in place.
      if (jsonText(record["body"]).trimmed().startsWith(QLatin1Char('{'))) co_await preferences.remove(key);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

ZAvedoConfig mergeZAvedoRemoteConfig(const ZAvedoConfig& config, const Json& document) {
  if (!document.is_object()) remoteError("Invalid remote config");
  // A missing or null version is accepted; otherwise it must be the number 1, so "1" as text is
  // refused.
  if (document.contains("schemaVersion") && !document["schemaVersion"].is_null() &&
      !(document["schemaVersion"].is_number() && document["schemaVersion"].get<double>() == 1)) {
    remoteError("Unsupported remote config version");
  }
  const Json settings = parseZAvedoClientSettings(document);
  if (settings.empty()) remoteError("No client settings");

  // All changes go into copies, and any check below may throw, so the caller gets a complete merge
  // or none of it.
  Json extensions = config.extensions.is_object() ? config.extensions : Json::object();
  for (const char* key : {"apiUserAgent", "remoteRefreshMinutes", "supportApi"}) {
    if (settings.contains(key)) extensions[key] = settings[key];
  }
  if (settings.contains("apiUserAgents")) {
    Json agents = extensions.contains("apiUserAgents") && extensions["apiUserAgents"].is_object() ? extensions["apiUserAgents"]
                                                                                                  : Json::object();
    // Agents are merged by name: local {"a": "1", "b": "2"} with remote {"b": "3"} gives "1" for a
    // and "3" for b.
    for (auto it = settings["apiUserAgents"].begin(); it != settings["apiUserAgents"].end(); ++it) agents[it.key()] = it.value();
    extensions["apiUserAgents"] = agents;
  }
  if (settings.contains("apiUrls")) {
    const Json& urls = settings["apiUrls"];
    if (!urls.is_array() || urls.empty() || urls.size() > 8) remoteError("Invalid remote API servers");
    for (const Json& u : urls) {
      if (!u.is_string()) remoteError("Invalid remote API servers");
      // The endpoint itself is not used; building it lets an unusable address fail here, before
      // the list is taken over.
      config.withServer(jsonText(u), config.apiPrefix).endpoint(QString());
    }
    extensions["apiUrls"] = urls;
    extensions["replaceApiUrls"] = true;
  }
  if (settings.contains("updateFeed")) {
    if (!settings["updateFeed"].is_string()) remoteError("Invalid UpdateFeed");
    const QString feed = jsonText(settings["updateFeed"]);
    // An empty feed is allowed and replaces the local one, so only a non-empty address is checked.
    if (!feed.isEmpty()) ZAvedoConfig::secureUri(feed);
    extensions["updateFeed"] = feed;
  }
  // Parsing and writing back stores the form the parser accepted, not the raw remote value.
  if (settings.contains("builtInProxy")) extensions["builtInProxy"] = ZAvedoBuiltinProxy::parse(settings["builtInProxy"]).toJson();

  ZAvedoConfig out = config;
  out.extensions = extensions;
  if (settings.contains("website")) {
    if (!settings["website"].is_string()) remoteError("Invalid HomePage");
    out.website = jsonText(settings["website"]);
  }
  if (settings.contains("telegramGroup")) out.telegramGroup = jsonText(settings["telegramGroup"]);
  if (settings.contains("subscriptionFlag")) out.subscriptionFlag = jsonText(settings["subscriptionFlag"]);
  // Checked after the merge, so an address that comes from the local configuration has to pass as
  // well.
  if (!out.website.isEmpty()) ZAvedoConfig::secureUri(out.website);
  if (!out.telegramGroup.isEmpty()) ZAvedoConfig::secureUri(out.telegramGroup);
  return out;
}

QString zavedoRemoteCacheKey(const ZAvedoConfig& config) {
  Json list = Json::array();
  list.push_back(toStd(config.identity()));
  // With the source list in the key, a changed list finds no old record, and a stored source index
  // refers to the list it was written for.
  list.push_back(config.extension("remoteSources"));
  return QString::fromLatin1(kZAvedoRemoteCachePrefix) +
         QString::fromLatin1(QCryptographicHash::hash(dumpJson(list), QCryptographicHash::Sha256).toHex());
}

ZAvedoConfig restoreZAvedoRemoteConfig(const ZAvedoConfig& config, PreferencesLayer& preferences) {
  // Works without the network, so it can supply the last known settings before a download has
  // finished.
  return readRemoteCache(config, preferences).value_or(config);
}

QCoro::Task<ZAvedoConfig> loadZAvedoRemoteConfig(ZAvedoConfig config, PreferencesLayer& preferences) {
  const Json sources = sourcesOf(config);
  if (sources.empty()) co_return config;
  const bool allSealed = std::all_of(sources.begin(), sources.end(), [](const Json& s) {
    return s.is_object() && s.contains("encryption") && s["encryption"] == "aes-gcm";
  });
  // Must come before the cache is read: once all sources are encrypted, an unencrypted record left
  // from earlier should no longer supply settings.
  if (allSealed) co_await removePlaintextCaches(preferences);
  const std::optional<ZAvedoConfig> cached = readRemoteCache(config, preferences);

  // The download client: the local trust (never a remote one), the cached agents and nodes.
  ZAvedoConfig fetchConfig;
  fetchConfig.baseUrl = config.baseUrl;
  fetchConfig.website.clear();
  fetchConfig.telegramGroup.clear();
  fetchConfig.extensions = config.extensions;
  if (cached) {
    for (const char* key : {"apiUserAgent", "apiUserAgents"}) {
      const Json v = cached->extension(key);
      // An agent setting missing from the cached result is removed here too, so the local value
      // does not come back.
      if (v.is_null()) fetchConfig.extensions.erase(key);
      else fetchConfig.extensions[key] = v;
    }
  }
  Json nodes = Json::array();
  auto addNodes = [&nodes](const ZAvedoConfig& c) {
    const Json p = c.extension("builtInProxy");
    if (p.is_object() && p.contains("nodes") && p["nodes"].is_array()) {
      for (const Json& n : p["nodes"]) {
        // Six nodes at most, the cached ones first: four cached and four local nodes give the four
        // cached and two local ones.
        if (nodes.size() < 6) nodes.push_back(n);
      }
    }
  };
  if (cached) addNodes(*cached);
  addNodes(config);
  // The mode is fixed here whatever the configuration says, so the direct route stays among the
  // candidates even when the panel itself is set to proxies only.
  fetchConfig.extensions["builtInProxy"] = Json{{"mode", "fallback"}, {"nodes", nodes}};
  std::unique_ptr<ZAvedoHttpClient> client = createZAvedoClient(fetchConfig);

  const qint64 started = appClock().monotonicMs();
  std::optional<ZAvedoConfig> result;
  for (std::size_t i = 0; i < sources.size() && i < std::size_t(kZAvedoMaxRemoteSources) && !result; ++i) {
    // The budget covers all sources together. Each gets its own limit or what is left of the
    // budget, whichever is shorter, so slow early sources can use up the time of later ones.
    const Millis remaining = kZAvedoRemoteBudget - Millis(appClock().monotonicMs() - started);
    if (remaining <= Millis(0)) break;
    CancelToken token;
    TimerHandle limit = appClock().schedule(std::min(remaining, kZAvedoRemoteSourceLimit), [token]() mutable { token.cancel(); });
    try {
      const Json& source = sources[i];
      if (!source.is_object() || !source.contains("url") || !source["url"].is_string()) remoteError("Invalid remote source");
      const QUrl url = ZAvedoConfig::secureUri(jsonText(source["url"]));
      ZAvedoDownloadOptions options;
      options.cancelToken = token;
      options.maxBytes = kZAvedoRemoteMaxBytes;
      const HttpResponse response = co_await downloadZAvedoPublic(*client, url, options);
      const QString body = QString::fromUtf8(response.body);
      // Measured again because invalid bytes turn into a replacement character of three bytes, so
      // the text can be larger than the download.
      if (body.toUtf8().size() > kZAvedoRemoteMaxBytes) remoteError("Config too large");
      // Decoded before anything is stored, so a bad document cannot overwrite a good cache record.
      // The body is kept as received, so an encrypted one stays encrypted in the preferences.
      ZAvedoConfig merged = decodeRemoteBody(config, source, body);
      Json record = Json::object();
      record["time"] = appClock().now().toMSecsSinceEpoch();
      record["source"] = qint64(i);
      record["body"] = toStd(body);
      co_await preferences.setString(zavedoRemoteCacheKey(config), dumpJsonText(record));
      // Set last: if storing throws, the source counts as failed and the loop goes on to the next.
      result = std::move(merged);
    } catch (const ZAvedoFormatError& e) {
      logWarning(QStringLiteral("Remote panel configuration source %1 skipped: %2").arg(i).arg(e.message()));
    } catch (const std::exception&) {
      // Transport messages may quote the address, which can carry a key: only the index.
      logWarning(QStringLiteral("Remote panel configuration source %1 skipped: unavailable").arg(i));
    }
    limit.cancel();
    token.cancel();
  }
  client->close();
  if (result) co_return *result;
  co_return cached.value_or(config);
}

// ---- refresher -----------------------------------------------------------------------

ZAvedoRemoteRefresher::ZAvedoRemoteRefresher(Millis interval, Task task) : interval_(interval), task_(std::move(task)) {}

ZAvedoRemoteRefresher::~ZAvedoRemoteRefresher() { dispose(); }

void ZAvedoRemoteRefresher::start() {
  // Allows one pending timer or one running task at a time, so repeated calls do no harm.
  if (disposed_ || running_ || timer_) return;
  const LifeWatch alive = lifetime_.watch();
  timer_ = appClock().schedule(interval_, [this, alive] {
    if (!alive) return;
    // Cleared before the run, because start refuses to schedule while a timer is still set.
    timer_.reset();
    if (disposed_) return;
    tick();  // runs on; the task frees itself when done
  });
}

QCoro::Task<void> ZAvedoRemoteRefresher::tick() {
  // The task may lead to this object being destroyed; the local watch outlives it and is tested
  // before any member is used again.
  const LifeWatch alive = lifetime_.watch();
  running_ = true;
  std::optional<Millis> next;
  bool failed = false;
  try {
    next = co_await task_();
  } catch (const std::exception& e) {
    failed = true;
    if (alive) logWarning(QStringLiteral("Remote panel configuration refresh failed: %1").arg(QString::fromUtf8(e.what())));
  }
  if (!alive) co_return;
  running_ = false;
  if (!failed) {
    // A result without an interval ends the refreshing for good, whereas a failure keeps the
    // previous interval and tries again.
    if (next) interval_ = *next;
    else disposed_ = true;
  }
  start();
}

void ZAvedoRemoteRefresher::dispose() {
  // A task already running is not interrupted; when it returns, start sees the flag and schedules
  // nothing.
  disposed_ = true;
  if (timer_) timer_->cancel();
  timer_.reset();
}

// ---- panel start ----------------------------------------------------------------------

namespace {

QCoro::Task<std::optional<Millis>> remoteRefreshTick(ZAvedoController* controller, ZAvedoConfig local, PreferencesLayer* preferences,
                                                     QString identity) {
  if (controller->disposed() || controller->config().identity() != identity) co_return std::nullopt;
  const ZAvedoConfig loaded = co_await loadZAvedoRemoteConfig(local, *preferences);
  // Checked again because the controller can be disposed or moved to another panel during the
  // download, and settings of the old one must not be applied. Both pointers are used after the
  // await, so their objects must still exist then.
  if (controller->disposed() || controller->config().identity() != identity) co_return std::nullopt;
  controller->applyRemoteConfig(loaded);
  co_return Millis(loaded.remoteRefreshInterval());
}

}  // namespace

QCoro::Task<std::unique_ptr<ZAvedoRemoteRefresher>> startZAvedoRemoteConfig(ZAvedoController& controller, ZAvedoConfig local,
                                                                            PreferencesLayer& preferences) {
  if (sourcesOf(local).empty()) co_return std::unique_ptr<ZAvedoRemoteRefresher>();
  const QString identity = controller.config().identity();
  const ZAvedoConfig loaded = co_await loadZAvedoRemoteConfig(local, preferences);
  if (controller.disposed() || controller.config().identity() != identity) co_return std::unique_ptr<ZAvedoRemoteRefresher>();
  controller.applyRemoteConfig(loaded);
  ZAvedoController* c = &controller;
  PreferencesLayer* p = &preferences;
  // Every refresh starts from the local configuration captured here, so a setting that disappears
  // from the remote document returns to its local value.
  auto refresher = std::make_unique<ZAvedoRemoteRefresher>(
      Millis(loaded.remoteRefreshInterval()), [c, local, p, identity] { return remoteRefreshTick(c, local, p, identity); });
  refresher->start();
  co_return std::move(refresher);
}

}  // namespace veldra
