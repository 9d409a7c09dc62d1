/*
 * Selects visibility events on a window and translates raw xcb events into occlusion and mapping
 * reports. The two translators keep no state and return nullopt for a null event or one of another
 * kind, so a caller can try them in turn.
 */
#include "orvia_ui/runtime/window_occlusion.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace orvia::platform {

bool watchWindowOcclusion(void* connection, std::uintptr_t window) {
  auto* c = static_cast<xcb_connection_t*>(connection);
  if (!c || window == 0) return false;
  const auto id = static_cast<xcb_window_t>(window);
  // The event mask is per client: keep what this client (Qt) selects and add visibility.
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
  // No reply means the request failed, for instance because the window is already gone.
  if (!attributes) return false;
  const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
  const bool had = (attributes->your_event_mask & XCB_EVENT_MASK_VISIBILITY_CHANGE) != 0;
  std::free(attributes);
  // The request replaces this client's whole mask, hence the merged value.
  if (!had) xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
  // xcb buffers requests; without the flush the selection could wait unsent.
  xcb_flush(c);
  return true;
}

std::optional<OcclusionReport> occlusionReportOf(const void* event) {
  const auto* e = static_cast<const xcb_generic_event_t*>(event);
  // The top bit marks events sent by another client and is masked off: 0x8F and 0x0F both read as
  // 15, XCB_VISIBILITY_NOTIFY.
  if (!e || (e->response_type & ~0x80) != XCB_VISIBILITY_NOTIFY) return std::nullopt;
  const auto* v = static_cast<const xcb_visibility_notify_event_t*>(event);
  return OcclusionReport{.window = v->window, .covered = v->state == XCB_VISIBILITY_FULLY_OBSCURED};
}

std::optional<MappingReport> mappingReportOf(const void* event) {
  const auto* e = static_cast<const xcb_generic_event_t*>(event);
  if (!e) return std::nullopt;
  switch (e->response_type & ~0x80) {
    case XCB_MAP_NOTIFY: return MappingReport{.window = static_cast<const xcb_map_notify_event_t*>(event)->window, .mapped = true};
    case XCB_UNMAP_NOTIFY:
      return MappingReport{.window = static_cast<const xcb_unmap_notify_event_t*>(event)->window, .mapped = false};
    default: return std::nullopt;
  }
}

}  // namespace orvia::platform
