/*
 * Holds the options for a profile used as a proxy provider, in two JSON forms. fromJson and toJson
 * handle the stored form, where unset options are written as null. definition builds a sparse form
 * that leaves unset options out and drops a whole block when nothing in it is set. The health
 * check and the override are separate types that ProxyProviderOptions nests and delegates to.
 */
#include "models/provider_options.h"

#include "base/text_form.h"
#include "base/text_utils.h"
#include "models/settings_json.h"

namespace veldra {

QString defaultHealthCheckUrl() { return QStringLiteral("https://www.gstatic.com/generate_204"); }

ProviderHealthCheck ProviderHealthCheck::fromJson(const Json& json) {
  JsonIn in(json);
  ProviderHealthCheck h;
  h.url = in.maybe<QString>("url");
  h.interval = maybeNumberInt(in, "interval");
  h.timeout = maybeNumberInt(in, "timeout");
  h.lazy = in.maybe<bool>("lazy");
  h.expectedStatus = in.maybe<QString>("expected-status");
  return h;
}

Json ProviderHealthCheck::toJson() const {
  Json j = Json::object();
  j["url"] = toJsonValue(url);
  j["interval"] = interval ? Json(*interval) : Json();
  j["timeout"] = timeout ? Json(*timeout) : Json();
  j["lazy"] = toJsonValue(lazy);
  j["expected-status"] = toJsonValue(expectedStatus);
  return j;
}

// The URL is redacted because it may carry credentials or tokens that should not reach a text
// form.
QString ProviderHealthCheck::toString() const {
  return TextForm("ProviderHealthCheck")
      .field("url", redactedUrl(url))
      .field("interval", interval)
      .field("timeout", timeout)
      .field("lazy", lazy)
      .field("expectedStatus", expectedStatus)
      .str();
}

ProviderOverride ProviderOverride::fromJson(const Json& json) {
  JsonIn in(json);
  ProviderOverride o;
  o.additionalPrefix = in.maybe<QString>("additional-prefix");
  o.additionalSuffix = in.maybe<QString>("additional-suffix");
  o.udp = in.maybe<bool>("udp");
  o.skipCertVerify = in.maybe<bool>("skip-cert-verify");
  o.ipVersion = in.maybe<IpVersion>("ip-version");
  return o;
}

Json ProviderOverride::toJson() const {
  Json j = Json::object();
  j["additional-prefix"] = toJsonValue(additionalPrefix);
  j["additional-suffix"] = toJsonValue(additionalSuffix);
  j["udp"] = toJsonValue(udp);
  j["skip-cert-verify"] = toJsonValue(skipCertVerify);
  j["ip-version"] = toJsonValue(ipVersion);
  return j;
}

QString ProviderOverride::toString() const {
  return TextForm("ProviderOverride")
      .field("additionalPrefix", additionalPrefix)
      .field("additionalSuffix", additionalSuffix)
      .field("udp", udp)
      .field("skipCertVerify", skipCertVerify)
      .field("ipVersion", ipVersion)
      .str();
}

ProxyProviderOptions ProxyProviderOptions::fromJson(const Json& json) {
  JsonIn in(json);
  ProxyProviderOptions o;
  // A missing health check or override becomes a value with all its options unset, which
  // definition later recognises by comparing with a default-constructed one.
  o.healthCheck = in.opt<ProviderHealthCheck>("health-check", {});
  o.filter = in.maybe<QString>("filter");
  o.excludeFilter = in.maybe<QString>("exclude-filter");
  o.proxyOverride = in.opt<ProviderOverride>("override", {});
  o.memberLayout = in.maybe<QStringList>("memberLayout");
  return o;
}

Json ProxyProviderOptions::toJson() const {
  Json j = Json::object();
  j["health-check"] = healthCheck.toJson();
  j["filter"] = toJsonValue(filter);
  j["exclude-filter"] = toJsonValue(excludeFilter);
  j["override"] = proxyOverride.toJson();
  // An unset layout is written as null and a set but empty one as a list, so the two remain
  // distinguishable. definition leaves the layout out altogether.
  j["memberLayout"] = memberLayout ? toJsonValue(*memberLayout) : Json();
  return j;
}

namespace {
// Turns a set but empty text into an unset one; an already unset value passes through unchanged.
std::optional<QString> nonEmpty(const std::optional<QString>& v) {
  return v && v->isEmpty() ? std::nullopt : v;
}
}  // namespace

// Works on copies, so the stored options keep their empty texts. Clearing those has to come before
// the comparisons below: a health check whose only content is an empty URL then equals the default
// and produces no block.
Json ProxyProviderOptions::definition() const {
  ProviderHealthCheck check = healthCheck;
  check.url = nonEmpty(check.url);
  check.expectedStatus = nonEmpty(check.expectedStatus);
  ProviderOverride over = proxyOverride;
  over.additionalPrefix = nonEmpty(over.additionalPrefix);
  over.additionalSuffix = nonEmpty(over.additionalSuffix);

  Json out = Json::object();
  // Any single option brings in the whole block with enable and a URL. An interval of 300 alone
  // gives enable true, the default health check URL and interval 300.
  if (!(check == ProviderHealthCheck{})) {
    Json h = Json::object();
    h["enable"] = true;
    h["url"] = check.url.value_or(defaultHealthCheckUrl());
    // These tests ask whether the option is set, not whether it is true or non-zero, so an
    // explicit lazy of false is still written.
    if (check.interval) h["interval"] = *check.interval;
    if (check.timeout) h["timeout"] = *check.timeout;
    if (check.lazy) h["lazy"] = *check.lazy;
    if (check.expectedStatus) h["expected-status"] = *check.expectedStatus;
    out["health-check"] = std::move(h);
  }
  if (filter) out["filter"] = *filter;
  if (excludeFilter) out["exclude-filter"] = *excludeFilter;
  // An additional prefix of "" alone leaves no override block, while udp set to false alone gives
  // a block holding just that switch.
  if (!(over == ProviderOverride{})) {
    Json o = Json::object();
    if (over.additionalPrefix) o["additional-prefix"] = *over.additionalPrefix;
    if (over.additionalSuffix) o["additional-suffix"] = *over.additionalSuffix;
    if (over.udp) o["udp"] = *over.udp;
    if (over.skipCertVerify) o["skip-cert-verify"] = *over.skipCertVerify;
    if (over.ipVersion) o["ip-version"] = toJsonValue(*over.ipVersion);
    out["override"] = std::move(o);
  }
  return out;
}

QString ProxyProviderOptions::toString() const {
  return TextForm("ProxyProviderOptions")
      .field("healthCheck", healthCheck)
      .field("filter", filter)
      .field("excludeFilter", excludeFilter)
      .field("proxyOverride", proxyOverride)
      .field("memberLayout", memberLayout ? toText(*memberLayout) : QStringLiteral("null"))
      .str();
}

}  // namespace veldra
