/*
 * Builds the start-up state from the two values the caller supplies, and renders a state as
 * readable text. The text gives each collection only by its element count, so it stays short when
 * the buffers are full.
 */
#include "models/app_state.h"

namespace veldra {

AppState AppState::initial(qint64 version, Brightness brightness) {
  AppState s;
  s.version = version;
  s.brightness = brightness;
  return s;
}

// Leaves out systemUiOverlayStyle alone. viewSize is joined as width x height, so the default size
// reads 0x0.
QString AppState::toString() const {
  return TextForm("AppState")
      .field("isInit", isInit)
      .field("pageLabel", pageLabel)
      .field("packages", packages.size())
      .field("sortNum", sortNum)
      .field("viewSize", QStringLiteral("%1x%2").arg(viewSize.width()).arg(viewSize.height()))
      .field("sideWidth", sideWidth)
      .field("delayMap", delayMap.size())
      .field("groups", groups.size())
      .field("brightness", brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"))
      .field("runTime", runTime)
      .field("providers", providers.size())
      .field("localIp", localIp)
      .field("requests", requests.size())
      .field("version", version)
      .field("logs", logs.size())
      .field("traffics", traffics.size())
      .field("totalTraffic", totalTraffic)
      .field("authorizedTunEnable", authorizedTunEnable)
      .field("coreStatus", coreStatus)
      .str();
}

}  // namespace veldra
