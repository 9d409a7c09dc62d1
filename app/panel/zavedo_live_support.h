#pragma once
// One live-support client per panel controller, shared by every screen that shows support
// (the page, the background host, the support action and its reply preview).

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "panel/zavedo_support_client.h"
#include "state/container/provider.h"

namespace veldra {

// What live support runs on: the program gives the web engine's, tests their own. Without one
// the client reports the engine missing (`runtime`).
extern const state::Provider<std::shared_ptr<const ZAvedoSupportPlatform>> zavedoSupportPlatformProvider;

// The client of a controller; it follows the application's foreground and the window's
// visibility, and is disposed with its provider.
extern const state::Family<ZAvedoController*, state::Provider<std::shared_ptr<ZAvedoLiveSupport>>>
    zavedoLiveSupportProvider;

// Shuts down every live-support client the container has made (at exit; nothing starts again).
QCoro::Task<void> shutdownZAvedoLiveSupport(state::Container& container);

}  // namespace veldra
