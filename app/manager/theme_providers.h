#pragma once
// The schemes the application paints with and the window backdrop request: the state layer
// chooses the inputs (seed, brightness, style, pure black); the kit grows the schemes.

#include "orvia_ui/theme/color_scheme.h"
#include "state/providers/color_inputs.h"

namespace veldra::manager {

// One scheme per request: the theme's two schemes (brightness only) and previews (with an
// explicit colour or pure-black flag) share the application-wide 64-entry cache.
extern const state::Family<state::ColorSchemeRequest, state::Provider<orvia::ColorScheme>> genColorSchemeProvider;

struct WindowBlurRequest {
  Brightness brightness = Brightness::light;
  bool enabled = false;
  qint64 tint = 0;  // ARGB
  bool operator==(const WindowBlurRequest&) const = default;
};
extern const state::Provider<WindowBlurRequest> windowBlurRequestProvider;

// The scheme of a cache key, through the shared cache (generated at most once while the key
// stays among the 64 most recently used).
orvia::ColorScheme cachedColorScheme(const state::ColorSchemeKey& key);
// How many schemes the shared cache has generated so far.
int generatedColorSchemeCount();

}  // namespace veldra::manager
