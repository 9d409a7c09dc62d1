#pragma once
// Whether the windowing system says a window is wholly covered by other windows. Qt-free
// platform unit, one implementation per OS (window_occlusion_linux.cpp, window_occlusion_win.cpp).
//
// Linux (X11): the X server's visibility notifications. A client hears them only for windows
// on which it selected them, so `watchWindowOcclusion` adds that selection to what this client
// already selects on the window (Qt's own selection stays). A window is covered when the server
// says it is fully obscured, and seen again on partially obscured or unobscured. Under a
// compositing window manager the server reports every mapped window as unobscured.
// Windows: no such report is read; a covered window counts as seen (a minimised one is not
// exposed, which Qt reports).

#include <cstdint>
#include <optional>

namespace orvia::platform {

// Asks for reports on `window` (a native window id) over `connection` (X11: the xcb
// connection); false when the platform gives none.
bool watchWindowOcclusion(void* connection, std::uintptr_t window);

struct OcclusionReport {
  std::uintptr_t window = 0;
  bool covered = false;
};
// What a native event (X11: an xcb event) says about a window's occlusion, if anything.
std::optional<OcclusionReport> occlusionReportOf(const void* event);
struct MappingReport {
  std::uintptr_t window = 0;
  bool mapped = false;
};
// A window a native event says was mapped or unmapped (X11: map and unmap notifications).
std::optional<MappingReport> mappingReportOf(const void* event);

}  // namespace orvia::platform
