#include "models/mitm.h"

#include "base/text_form.h"
#include "models/settings_json.h"

namespace veldra {

Json MitmRules::toJson() const {
  Json j = Json::object();
  j["hostname"] = toJsonValue(hostname);
  j["url-rewrite"] = toJsonValue(urlRewrite);
  j["header-rewrite"] = toJsonValue(headerRewrite);
  j["body-rewrite"] = toJsonValue(bodyRewrite);
  j["map-local"] = toJsonValue(mapLocal);
  j["script"] = toJsonValue(script);
  return j;
}

Mitm Mitm::fromJson(const Json& json) {
  JsonIn in(json);
  Mitm m;
  m.enable = in.opt<bool>("enable", false);
  m.hostname = in.opt<QStringList>("hostname");
  m.skipServerCertVerify = in.opt<bool>("skip-server-cert-verify", false);
  m.autoQuicBlock = in.opt<bool>("auto-quic-block", true);
  m.h2 = in.opt<bool>("h2", false);
  m.decryptUntrusted = in.opt<bool>("decrypt-untrusted", false);
  m.trustedFingerprint = in.maybe<QString>("trusted-fingerprint");
  m.capture = in.opt<bool>("capture", false);
  m.captureEntries = maybeNumberInt(in, "capture-entries");
  return m;
}

Json Mitm::toJson() const {
  Json j = Json::object();
  j["enable"] = enable;
  j["hostname"] = toJsonValue(hostname);
  j["skip-server-cert-verify"] = skipServerCertVerify;
  j["auto-quic-block"] = autoQuicBlock;
  j["h2"] = h2;
  j["decrypt-untrusted"] = decryptUntrusted;
  j["trusted-fingerprint"] = toJsonValue(trustedFingerprint);
  j["capture"] = capture;
  j["capture-entries"] = captureEntries ? Json(*captureEntries) : Json();
  return j;
}

Json Mitm::coreJson(const MitmRules& rules) const {
  const Json own = toJson();
  Json j = Json::object();
  for (const char* key : {"enable", "skip-server-cert-verify", "auto-quic-block", "h2"}) j[key] = own[key];
  const Json lists = rules.toJson();
  for (const auto& [k, v] : lists.items()) j[k] = v;
  j["decrypt-tls"] = decryptUntrusted || trustedFingerprint.has_value();
  j["ca-fingerprint"] = decryptUntrusted ? QString() : trustedFingerprint.value_or(QString());
  Json limits = Json::object();
  limits["max-body-size"] = 4194304;
  limits["body-buffer"] = 33554432;
  limits["certificate-cache"] = 1024;
  limits["script-concurrency"] = 4;
  limits["script-memory"] = 268435456;
  limits["capture-entries"] = captureEntries.value_or(2000);
  limits["capture-bytes"] = 67108864;
  j["limits"] = std::move(limits);
  return j;
}

QString Mitm::toString() const {
  return TextForm("Mitm")
      .field("enable", enable)
      .field("hostname", hostname)
      .field("skipServerCertVerify", skipServerCertVerify)
      .field("autoQuicBlock", autoQuicBlock)
      .field("h2", h2)
      .field("decryptUntrusted", decryptUntrusted)
      .field("trustedFingerprint", trustedFingerprint)
      .field("capture", capture)
      .field("captureEntries", captureEntries)
      .str();
}

}  // namespace veldra
