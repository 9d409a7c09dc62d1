#pragma once
// Real glass for the dock's `DockGlass` seam: the bar becomes a glass pane in the pill look
// with the press glow, the lifted lens a pane in the lens look weakened by the lift. Both are
// panes of the dock's glass host, so the lens sees the bar's glass behind it, and the lens holds
// the bar's area so its capture is kept while it slides along the bar.

#include <memory>

#include "orvia_ui/dock/navigation_dock.h"

namespace orvia {

class LiquidGlassPane;

struct LiquidDockGlass {
  DockGlass seam;  // give it to `dock->setGlass`; it owns the panes
  std::shared_ptr<const LiquidGlassPane> bar;
  std::shared_ptr<const LiquidGlassPane> lens;
};
LiquidDockGlass liquidDockGlass(NavigationDock* dock);

}  // namespace orvia
