/*
 * Converts the records exchanged with the core to and from JSON, and to short text for people.
 * Readers wrap the object in JsonIn, pull out each key with a required or optional accessor, and
 * throw JsonError when a field does not fit; writers build a fresh object under the same wire
 * keys. Large or free-form parts, such as the configuration, the proxy table and event payloads,
 * are carried as raw Json and checked no deeper than their outer type, if at all. The functions
 * share no state and can be called in any order.
 */
#include "models/core_messages.h"

#include "models/record_json.h"

namespace veldra {

Json InitParams::toJson() const {
  Json j = Json::object();
  j["home-dir"] = homeDir;
  j["version"] = version;
  return j;
}

Json SetupBase::toJson() const {
  Json j = Json::object();
  j["path"] = path;
  j["overlay"] = overlay;
  return j;
}

Json CoreOptions::toJson() const {
  Json j = Json::object();
  j["test-url"] = testUrl;
  j["skip-cert-verify"] = skipCertVerify;
  j["delay-test-timeout"] = delayTestTimeout;
  // The literal ignores the mitmCapture member. Setting that member to true affects equality
  // between two CoreOptions, but neither this output nor toString.
  j["mitm-capture"] = false;
  return j;
}

QString CoreOptions::toString() const {
  return TextForm("CoreOptions")
      .field("testUrl", testUrl)
      .field("skipCertVerify", skipCertVerify)
      .field("delayTestTimeout", delayTestTimeout)
      .field("mitmCapture", false)
      .str();
}

Json SetupParams::toJson() const {
  Json j = Json::object();
  // An unset base leaves the key out altogether, unlike the optional fields of Delay and
  // ExternalProvider, which are written as null.
  if (base) j["base"] = base->toJson();
  j["selected-map"] = writeStringMap(selectedMap);
  j["options"] = options.toJson();
  return j;
}

QString SetupParams::toString() const {
  return TextForm("SetupParams")
      .field("base", base)
      .field("selectedMap", dumpJsonText(writeStringMap(selectedMap)))
      .field("options", options)
      .str();
}

ProfileBase ProfileBase::fromJson(const Json& j) {
  JsonIn in(j);
  ProfileBase b;
  const Json* config = in.find("config");
  // An explicit null counts as missing, so it gets the same error as an absent key. A value of
  // another wrong type, such as an array, is reported with the type that was found.
  if (config == nullptr || config->is_null()) throw JsonError("config", "missing required key");
  if (!config->is_object()) throw JsonError("config", "expected an object, found " + jsonTypeName(*config));
  // The whole object is copied without looking at its entries, so whoever reads config later must
  // check the types inside it.
  b.config = *config;
  b.digest = in.req<QString>("digest");
  b.matchRules = in.opt<QStringList>("match-rules");
  b.proxies = optInt(in, "proxies");
  b.proxyGroups = optInt(in, "proxy-groups");
  b.rules = optInt(in, "rules");
  return b;
}

Json ProfileBase::toJson() const {
  Json j = Json::object();
  j["config"] = config;
  j["digest"] = digest;
  j["match-rules"] = toJsonValue(matchRules);
  j["proxies"] = proxies;
  j["proxy-groups"] = proxyGroups;
  j["rules"] = rules;
  return j;
}

QString ProfileBase::toString() const {
  // Prints the number of top-level keys instead of the configuration, which keeps its contents out
  // of the text.
  return TextForm("ProfileBase")
      .field("config", QStringLiteral("{%1 keys}").arg(config.size()))
      .field("digest", digest)
      .field("matchRules", matchRules)
      .field("proxies", proxies)
      .field("proxyGroups", proxyGroups)
      .field("rules", rules)
      .str();
}

Json ChangeProxyParams::toJson() const {
  Json j = Json::object();
  j["group-name"] = groupName;
  j["proxy-name"] = proxyName;
  return j;
}

ChangeProxyResult ChangeProxyResult::fromJson(const Json& j) {
  JsonIn in(j);
  // Aggregate initialisation, so the order here must follow the order of the members in the
  // struct.
  return {in.opt<QString>("message"), in.opt<bool>("changed", false)};
}

Json ChangeProxyResult::toJson() const {
  Json j = Json::object();
  j["message"] = message;
  j["changed"] = changed;
  return j;
}

Json TestDelayParams::toJson() const {
  Json j = Json::object();
  j["proxy-name"] = proxyName;
  j["test-url"] = testUrl;
  j["timeout"] = timeout;
  return j;
}

Delay Delay::fromJson(const Json& j) {
  JsonIn in(j);
  Delay d;
  d.name = in.req<QString>("name");
  d.url = in.req<QString>("url");
  d.value = maybeInt(in, "value");
  return d;
}

Json Delay::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["url"] = url;
  // An unset value is written as null rather than 0, because any number below 1 already means a
  // failed test.
  j["value"] = value ? Json(*value) : Json();
  return j;
}

ProxiesData ProxiesData::fromJson(const Json& j) {
  JsonIn in(j);
  ProxiesData d;
  const Json* proxies = in.find("proxies");
  // Same rule as for config in ProfileBase: absent and null are both missing, and only an object
  // is accepted. The entries themselves are taken over unchecked.
  if (proxies == nullptr || proxies->is_null()) throw JsonError("proxies", "missing required key");
  if (!proxies->is_object()) throw JsonError("proxies", "expected an object, found " + jsonTypeName(*proxies));
  d.proxies = *proxies;
  d.all = in.req<QStringList>("all");
  return d;
}

Json ProxiesData::toJson() const {
  Json j = Json::object();
  j["proxies"] = proxies;
  j["all"] = toJsonValue(all);
  return j;
}

QString ProxiesData::toString() const {
  return TextForm("ProxiesData").field("proxies", QStringLiteral("{%1 entries}").arg(proxies.size())).field("all", all).str();
}

ExternalProvider ExternalProvider::fromJson(const Json& j) {
  JsonIn in(j);
  ExternalProvider p;
  p.name = in.req<QString>("name");
  p.type = in.req<QString>("type");
  p.path = in.maybe<QString>("path");
  p.count = reqInt(in, "count");
  try {
    // find may give nullptr when the key is absent, and the result is optional, so a provider
    // without subscription data can still be read.
    p.subscriptionInfo = subscriptionInfoFormCore(in.find("subscription-info"));
  } catch (const JsonError& e) {
    // The nested reader knows only its own keys. Adding the outer key here makes the reported path
    // lead from the provider down to the faulty field.
    throw e.within("subscription-info");
  }
  p.vehicleType = in.req<QString>("vehicle-type");
  p.updateAt = reqDateTime(in, "update-at");
  return p;
}

Json ExternalProvider::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["type"] = type;
  j["path"] = toJsonValue(path);
  j["count"] = count;
  j["subscription-info"] = subscriptionInfo ? subscriptionInfo->toJson() : Json();
  j["vehicle-type"] = vehicleType;
  // Written as ISO text under the same key that fromJson reads back as a required date.
  j["update-at"] = isoDateTime(updateAt);
  return j;
}

QString ExternalProvider::toString() const {
  return TextForm("ExternalProvider")
      .field("name", name)
      .field("type", type)
      .field("path", path)
      .field("count", count)
      .field("subscriptionInfo", subscriptionInfo)
      .field("vehicleType", vehicleType)
      .field("updateAt", isoDateTime(updateAt))
      .str();
}

CoreMemoryStats CoreMemoryStats::fromJson(const Json& j) {
  JsonIn in(j);
  // These values are matched to members by position. All five are qint64, so swapping two of them,
  // or reordering the struct, would still compile and silently mix up the figures.
  return {optInt(in, "rss"), optInt(in, "heap-inuse"), optInt(in, "heap-idle"), optInt(in, "stack-inuse"),
          optInt(in, "runtime-other")};
}

Json CoreMemoryStats::toJson() const {
  Json j = Json::object();
  j["rss"] = rss;
  j["heap-inuse"] = heapInuse;
  j["heap-idle"] = heapIdle;
  j["stack-inuse"] = stackInuse;
  j["runtime-other"] = runtimeOther;
  return j;
}

QString CoreMemoryStats::toString() const {
  return TextForm("CoreMemoryStats")
      .field("rss", rss)
      .field("heapInuse", heapInuse)
      .field("heapIdle", heapIdle)
      .field("stackInuse", stackInuse)
      .field("runtimeOther", runtimeOther)
      .str();
}

CoreEvent CoreEvent::fromJson(const Json& j) {
  JsonIn in(j);
  CoreEvent e;
  e.type = in.req<CoreEventType>("type");
  // An event without data keeps a null Json. toJson then writes "data": null, so an absent payload
  // and a null one look the same after a round trip.
  if (const Json* data = in.find("data")) e.data = *data;
  return e;
}

Json CoreEvent::toJson() const {
  Json j = Json::object();
  j["type"] = toJsonValue(type);
  j["data"] = data;
  return j;
}

QString CoreEvent::toString() const {
  // Cuts the dumped payload to its first 200 characters, so one large event cannot flood the text.
  // The cut can fall in the middle of a value, so the result is not meant to be parsed.
  return TextForm("CoreEvent").field("type", type).field("data", dumpJsonText(data).left(200)).str();
}

}  // namespace veldra
