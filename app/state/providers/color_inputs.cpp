/*
 * Works out which brightness is in force and which cache key a colour scheme request maps to. The
 * brightness is a provider that follows the settings, while the key and the theme subset are plain
 * functions of their arguments, so they register no dependency and the caller decides what to
 * watch.
 */
#include "state/providers/color_inputs.h"

#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::state {

const Provider<Brightness> currentBrightnessProvider("currentBrightnessProvider", Lifespan::autoDispose, [](Ref& ref) {
  const ThemeMode mode = ref.watch(select(themeSettingProvider, [](const ThemeProps& t) { return t.themeMode; }));
  const Brightness system = ref.watch(systemBrightnessProvider);
  switch (mode) {
    case ThemeMode::light: return Brightness::light;
    case ThemeMode::dark: return Brightness::dark;
    case ThemeMode::system: break;
  }
  return system;
});

ColorSchemeKey colorSchemeKeyOf(const ColorSchemeRequest& request, const ThemeProps& theme,
                                const DynamicColorState& dynamic) {
  ColorSchemeKey key;
  key.brightness = request.brightness;
  key.style = theme.colorStyle;
  key.pureBlack = request.pureBlack.value_or(theme.pureBlack);
  if (request.color) {
    key.seed = *request.color;
  } else if (theme.primaryColor) {
    key.seed = *theme.primaryColor;
  } else {
    // The other brightness's seed is not borrowed: a light request with only darkSeed set gets
    // accentColor.
    const auto& seed = request.brightness == Brightness::light ? dynamic.lightSeed : dynamic.darkSeed;
    key.seed = seed.value_or(dynamic.accentColor);
  }
  return key;
}

ThemeSchemeFields themeSchemeFieldsOf(const ThemeProps& theme) {
  return ThemeSchemeFields{theme.colorStyle, theme.primaryColor, theme.pureBlack};
}

const NotifierProvider<DynamicColor> dynamicColorProvider("dynamicColorProvider", Lifespan::keepAlive);

}  // namespace veldra::state
