/*
 * Shows a text field's selection menu as a popup on desktop platforms. Once installPopupTextMenus
 * has registered the presenter, a request is turned into menu items, an anchor and route options,
 * and pushed as a route on the host's navigator.
 */
#include "orvia_ui/popups/text_menu_popup.h"

#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/text_selection_menu.h"

namespace orvia {

namespace {

// Returns false with nothing pushed on a touch platform or when the host has no navigator.
bool presentAsPopup(const TextMenuRequest& request) {
  if (isTouchPlatform(request.platform)) return false;
  Navigator* nav = Navigator::of(request.host);
  if (!nav) return false;
  std::vector<PopupMenuItemPtr> items;
  for (const TextMenuItem& item : request.items) {
    // A row without an action is shown disabled.
    items.push_back(PopupMenuItem::make({.label = item.label,
                                         .glyph = item.glyph,
                                         .onSelected = item.enabled ? item.action : std::function<void()>()}));
  }
  // A zero-sized rectangle stands for the point; the getter below captures it by value, so the
  // anchor stays at this spot.
  const QRectF anchor(nav->mapFromGlobal(QPointF(request.globalAnchor)), QSizeF(0, 0));
  PopupRouteOptions options;
  // Not modal: a press outside closes the menu and still reaches the text below.
  options.modal = false;
  options.elevated = ElevatedSurfaceTheme::isIn(request.host);
  if (request.globalAvoid) {
    options.avoid = QRectF(nav->mapFromGlobal(QPointF(request.globalAvoid->topLeft())), QSizeF(request.globalAvoid->size()));
  }
  // The builder holds its own copy of the items, so it needs nothing from the request later.
  nav->push(std::make_unique<AnchoredPopupRoute>(
      [anchor]() -> std::optional<QRectF> { return anchor; }, popupCloseLabel(request.host),
      [items](QWidget* parent) -> QWidget* { return new PopupMenu(items, std::nullopt, parent); },
      PopupPlacement::belowPoint, options));
  return true;
}

}  // namespace

void installPopupTextMenus() { setTextMenuPresenter(presentAsPopup); }

}  // namespace orvia
