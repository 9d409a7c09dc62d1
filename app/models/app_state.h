#pragma once
// The runtime state at start-up: the first page, empty buffers (2000 connections, 5000 log
// lines, 30 traffic samples) and a core not yet reached. Built once by the bootstrap; each
// field seeds one runtime provider.

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

#include "base/fixed_list.h"
#include "base/text_form.h"
#include "enum/core_status.h"
#include "enum/page_label.h"
#include "enum/tun_authorization_state.h"
#include "models/core_messages.h"
#include "models/group.h"
#include "models/log.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

namespace veldra {

// An installed package; nothing fills the list on this platform.
struct Package {
  bool operator==(const Package&) const = default;
};

enum class Brightness { light, dark };

// The style of the operating system's bars; it has no effect on this platform.
struct SystemUiOverlayStyle {
  bool operator==(const SystemUiOverlayStyle&) const = default;
};

inline constexpr int kRequestsCap = 2000;
inline constexpr int kLogsCap = 5000;
inline constexpr int kTrafficsCap = 30;

struct AppState {
  bool isInit = false;
  PageLabel pageLabel = PageLabel::dashboard;
  QList<Package> packages;
  qint64 sortNum = 0;
  QSizeF viewSize{0, 0};
  double sideWidth = 0.0;
  DelayMap delayMap;
  Groups groups;
  Brightness brightness = Brightness::light;
  std::optional<qint64> runTime;
  QList<ExternalProvider> providers;
  std::optional<QString> localIp;
  FixedList<TrackerInfo> requests{kRequestsCap};
  qint64 version = 0;
  FixedList<Log> logs{kLogsCap};
  FixedList<Traffic> traffics{kTrafficsCap};
  Traffic totalTraffic;
  TunAuthorizationState authorizedTunEnable = TunAuthorizationState::none;
  SystemUiOverlayStyle systemUiOverlayStyle;
  CoreStatus coreStatus = CoreStatus::connecting;
  bool operator==(const AppState&) const = default;

  // What the bootstrap builds: `version` is the OS major version (0 when unreadable).
  static AppState initial(qint64 version, Brightness brightness);
  QString toString() const;
};

}  // namespace veldra
