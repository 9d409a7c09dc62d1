#pragma once
// State records condensed for one consumer each (the home navigation, the system-proxy
// queue, the profile list), so that a consumer reacts only to a change by value.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "common/text_form.h"
#include "enum/page_label.h"
#include "enum/view_mode.h"
#include "models/navigation_item.h"

namespace veldra {

struct NavigationItemsState {
  std::vector<NavigationItem> value;
  bool operator==(const NavigationItemsState&) const = default;
  QString toString() const { return TextForm("NavigationItemsState").field("value", value).str(); }
};

struct NavigationState {
  PageLabel pageLabel = PageLabel::dashboard;
  std::vector<NavigationItem> navigationItems;
  ViewMode viewMode = ViewMode::mobile;
  std::optional<QString> locale;
  bool operator==(const NavigationState&) const = default;

  // Position of the last item showing `pageLabel`; 0 when none does.
  int currentIndex() const;
  QString toString() const;
};

// The layout class of a window width: up to 600 mobile, up to 840 laptop, else desktop.
ViewMode viewModeFor(double width);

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
