#pragma once
// What the system proxy is set to, apart from the other selector states: the system-proxy
// queue needs only this.

#include <QString>
#include <QStringList>

#include "base/text_form.h"

namespace veldra {

struct SystemProxySelectorState {
  bool systemProxy = false;
  QStringList bypassDomain;
  bool operator==(const SystemProxySelectorState&) const = default;
  QString toString() const {
    return TextForm("SystemProxySelectorState").field("systemProxy", systemProxy).field("bypassDomain", bypassDomain).str();
  }
};

struct ProxyState {
  bool isStart = false;
  bool systemProxy = false;
  QStringList bassDomain;  // sic: the bypass list
  qint64 port = 7890;
  bool operator==(const ProxyState&) const = default;

  // Running and not suspended; with unified proxy control the system proxy is used
  // exactly while TUN is off; never in safe mode.
  static ProxyState of(bool running, bool suspended, bool tunEnable, const SystemProxySelectorState& selector,
                       qint64 mixedPort, bool safeMode, bool unifiedProxyControl = true);
  QString toString() const {
    return TextForm("ProxyState")
        .field("isStart", isStart)
        .field("systemProxy", systemProxy)
        .field("bassDomain", bassDomain)
        .field("port", port)
        .str();
  }
};

}  // namespace veldra
