#include "models/network_props.h"

#include "base/text_form.h"
#include "models/vpn_props.h"

namespace veldra {

QStringList defaultBypassDomain() {
  QStringList list{QStringLiteral("localhost"), QStringLiteral("*.local"), QStringLiteral("127.*"),
                   QStringLiteral("10.*")};
  // 172.16.0.0/12 one second octet at a time: a bare "172.2*" would also match public
  // addresses such as 172.2.x.x and 172.200.x.x.
  for (int octet = 16; octet <= 31; ++octet) list.push_back(QStringLiteral("172.%1.*").arg(octet));
  list.push_back(QStringLiteral("192.168.*"));
  return list;
}

AuthenticationProps AuthenticationProps::fromJson(const Json& json) {
  JsonIn in(json);
  AuthenticationProps a;
  a.enable = in.opt<bool>("enable", false);
  a.username = in.opt<QString>("username");
  a.password = in.opt<QString>("password");
  return a;
}

Json AuthenticationProps::toJson() const {
  Json j = Json::object();
  j["enable"] = enable;
  j["username"] = username;
  j["password"] = password;
  return j;
}

QString AuthenticationProps::toString() const {
  return TextForm("AuthenticationProps")
      .field("enable", enable)
      .field("username", username)
      .secret("password", password)
      .str();
}

QStringList AuthenticationProps::credentials() const {
  if (!enable || username.isEmpty()) return {};
  return {username + ":" + password};
}

NetworkProps NetworkProps::fromJson(const Json& json) {
  if (json.is_null()) return {};
  JsonIn in(json);
  NetworkProps n;
  n.systemProxy = in.opt<bool>("systemProxy", true);
  n.bypassDomain = in.opt<QStringList>("bypassDomain", defaultBypassDomain());
  n.bypassPrivateRoute = in.opt<bool>("bypassPrivateRoute", true);
  n.autoSetSystemDns = in.opt<bool>("autoSetSystemDns", true);
  n.appendSystemDns = in.opt<bool>("appendSystemDns", false);
  n.authentication = in.opt<AuthenticationProps>("authentication", {});
  return n;
}

Json NetworkProps::toJson() const {
  Json j = Json::object();
  j["systemProxy"] = systemProxy;
  j["bypassDomain"] = toJsonValue(bypassDomain);
  j["bypassPrivateRoute"] = bypassPrivateRoute;
  j["autoSetSystemDns"] = autoSetSystemDns;
  j["appendSystemDns"] = appendSystemDns;
  j["authentication"] = authentication.toJson();
  return j;
}

QString NetworkProps::toString() const {
  return TextForm("NetworkProps")
      .field("systemProxy", systemProxy)
      .field("bypassDomain", bypassDomain)
      .field("bypassPrivateRoute", bypassPrivateRoute)
      .field("autoSetSystemDns", autoSetSystemDns)
      .field("appendSystemDns", appendSystemDns)
      .field("authentication", authentication)
      .str();
}

AccessControlProps AccessControlProps::fromJson(const Json& json) {
  JsonIn in(json);
  AccessControlProps a;
  a.enable = in.opt<bool>("enable", false);
  a.mode = in.opt<AccessControlMode>("mode", AccessControlMode::rejectSelected);
  a.acceptList = in.opt<QStringList>("acceptList");
  a.rejectList = in.opt<QStringList>("rejectList");
  a.sort = in.opt<AccessSortType>("sort", AccessSortType::none);
  a.isFilterSystemApp = in.opt<bool>("isFilterSystemApp", true);
  a.isFilterNonInternetApp = in.opt<bool>("isFilterNonInternetApp", true);
  return a;
}

Json AccessControlProps::toJson() const {
  Json j = Json::object();
  j["enable"] = enable;
  j["mode"] = toJsonValue(mode);
  j["acceptList"] = toJsonValue(acceptList);
  j["rejectList"] = toJsonValue(rejectList);
  j["sort"] = toJsonValue(sort);
  j["isFilterSystemApp"] = isFilterSystemApp;
  j["isFilterNonInternetApp"] = isFilterNonInternetApp;
  return j;
}

QString AccessControlProps::toString() const {
  return TextForm("AccessControlProps")
      .field("enable", enable)
      .field("mode", mode)
      .field("acceptList", acceptList)
      .field("rejectList", rejectList)
      .field("sort", sort)
      .field("isFilterSystemApp", isFilterSystemApp)
      .field("isFilterNonInternetApp", isFilterNonInternetApp)
      .str();
}

VpnProps VpnProps::fromJson(const Json& json) {
  if (json.is_null()) return {};
  JsonIn in(json);
  VpnProps v;
  v.enable = in.opt<bool>("enable", true);
  v.systemProxy = in.opt<bool>("systemProxy", true);
  v.ipv6 = in.opt<bool>("ipv6", false);
  v.allowBypass = in.opt<bool>("allowBypass", true);
  v.dnsHijacking = in.opt<bool>("dnsHijacking", false);
  v.accessControlProps = in.opt<AccessControlProps>("accessControlProps", {});
  return v;
}

Json VpnProps::toJson() const {
  Json j = Json::object();
  j["enable"] = enable;
  j["systemProxy"] = systemProxy;
  j["ipv6"] = ipv6;
  j["allowBypass"] = allowBypass;
  j["dnsHijacking"] = dnsHijacking;
  j["accessControlProps"] = accessControlProps.toJson();
  return j;
}

QString VpnProps::toString() const {
  return TextForm("VpnProps")
      .field("enable", enable)
      .field("systemProxy", systemProxy)
      .field("ipv6", ipv6)
      .field("allowBypass", allowBypass)
      .field("dnsHijacking", dnsHijacking)
      .field("accessControlProps", accessControlProps)
      .str();
}

}  // namespace veldra
