#pragma once
// Messages exchanged with the core over the pipe: initialisation and set-up, proxy choice,
// delay tests, the proxy table, providers, memory statistics and the event envelope.
// Kebab-case keys. Readers are strict: a wrong type or a missing required key fails with
// the field's path.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "base/enum_table.h"
#include "base/json.h"
#include "base/text_form.h"
#include "enum/core_event_type.h"
#include "models/subscription_info.h"

namespace veldra {

// ---- initialisation and set-up -----------------------------------------------------

struct InitParams {
  QString homeDir;
  qint64 version = 0;
  bool operator==(const InitParams&) const = default;
  Json toJson() const;
  QString toString() const { return TextForm("InitParams").field("homeDir", homeDir).field("version", version).str(); }
};

struct SetupBase {
  QString path;
  QString overlay;
  bool operator==(const SetupBase&) const = default;
  Json toJson() const;
  QString toString() const { return TextForm("SetupBase").field("path", path).field("overlay", overlay).str(); }
};

struct CoreOptions {
  QString testUrl;
  bool skipCertVerify = false;
  qint64 delayTestTimeout = 8000;
  // The MITM capture feature is off in this build: always written as false.
  bool mitmCapture = false;
  bool operator==(const CoreOptions&) const = default;
  Json toJson() const;
  QString toString() const;
};

struct SetupParams {
  std::optional<SetupBase> base;
  QMap<QString, QString> selectedMap;
  CoreOptions options;
  bool operator==(const SetupParams&) const = default;
  Json toJson() const;
  QString toString() const;
};

struct ProfileBase {
  Json config = Json::object();
  QString digest;
  QStringList matchRules;
  qint64 proxies = 0;
  qint64 proxyGroups = 0;
  qint64 rules = 0;
  bool operator==(const ProfileBase&) const = default;
  static ProfileBase fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

// ---- proxies, delays, providers, memory --------------------------------------------

struct ChangeProxyParams {
  QString groupName;
  QString proxyName;
  bool operator==(const ChangeProxyParams&) const = default;
  Json toJson() const;
  QString toString() const {
    return TextForm("ChangeProxyParams").field("groupName", groupName).field("proxyName", proxyName).str();
  }
};

struct ChangeProxyResult {
  QString message;  // empty: accepted
  bool changed = false;
  bool operator==(const ChangeProxyResult&) const = default;
  static ChangeProxyResult fromJson(const Json& j);
  Json toJson() const;
  QString toString() const {
    return TextForm("ChangeProxyResult").field("message", message).field("changed", changed).str();
  }
};

struct TestDelayParams {
  QString proxyName;
  QString testUrl;
  qint64 timeout = 0;  // milliseconds
  bool operator==(const TestDelayParams&) const = default;
  Json toJson() const;
  QString toString() const {
    return TextForm("TestDelayParams")
        .field("proxyName", proxyName)
        .field("testUrl", testUrl)
        .field("timeout", timeout)
        .str();
  }
};

struct Delay {
  QString name;
  QString url;
  std::optional<qint64> value;  // below 1: failed; -1: timed out
  bool operator==(const Delay&) const = default;
  static Delay fromJson(const Json& j);
  Json toJson() const;
  QString toString() const {
    return TextForm("Delay").field("name", name).field("url", url).field("value", value).str();
  }
};

struct ProxiesData {
  Json proxies = Json::object();  // name -> the core's object
  QStringList all;
  bool operator==(const ProxiesData&) const = default;
  static ProxiesData fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct ExternalProvider {
  QString name;
  QString type;  // "Proxy" or a rule provider
  std::optional<QString> path;
  qint64 count = 0;
  std::optional<SubscriptionInfo> subscriptionInfo;
  QString vehicleType;
  QDateTime updateAt;
  bool operator==(const ExternalProvider&) const = default;

  QString updatingKey() const { return QStringLiteral("provider_") + name; }
  static ExternalProvider fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct CoreMemoryStats {
  qint64 rss = 0;
  qint64 heapInuse = 0;
  qint64 heapIdle = 0;
  qint64 stackInuse = 0;
  qint64 runtimeOther = 0;
  bool operator==(const CoreMemoryStats&) const = default;
  static CoreMemoryStats fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

// ---- events ------------------------------------------------------------------------

struct CoreEvent {
  CoreEventType type = CoreEventType::log;
  Json data;  // the payload as it came
  bool operator==(const CoreEvent&) const = default;
  static CoreEvent fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

}  // namespace veldra
