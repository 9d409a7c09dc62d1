/*
 * Connects the settings and dynamic colours to generated colour schemes, and derives the window
 * blur request from them. The scheme provider reduces its inputs to a cache key, and the shared
 * cache runs the kit's generator when it has no scheme for that key. The blur request takes its
 * tint from the same provider, so it follows the scheme of the current brightness.
 */
#include "manager/theme_providers.h"

#include "base/text_form.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "state/providers/settings.h"

namespace veldra::manager {

using namespace veldra::state;

namespace {

orvia::Brightness kitBrightness(Brightness b) {
  return b == Brightness::dark ? orvia::Brightness::dark : orvia::Brightness::light;
}

orvia::ColorStyle kitStyle(ColorStyle s) {
  switch (s) {
    case ColorStyle::vivid: return orvia::ColorStyle::vivid;
    case ColorStyle::tinted: return orvia::ColorStyle::tinted;
    case ColorStyle::soft: return orvia::ColorStyle::soft;
    case ColorStyle::monochrome: return orvia::ColorStyle::monochrome;
  }
  // Reached just for a value outside the enumeration, which is treated as vivid.
  return orvia::ColorStyle::vivid;
}

int generated = 0;

ColorSchemeCache<orvia::ColorScheme>& sharedCache() {
  // Runs on a cache miss, so the counter tells generated schemes and not requests. The key has to
  // carry everything used here, since two requests with equal keys share one result.
  static ColorSchemeCache<orvia::ColorScheme> cache([](const ColorSchemeKey& key) {
    ++generated;
    const auto seed = orvia::Color::fromArgb(static_cast<std::uint32_t>(key.seed));
    return orvia::seededColorScheme(kitBrightness(key.brightness), seed, kitStyle(key.style)).toPureBlack(key.pureBlack);
  });
  return cache;
}

}  // namespace

orvia::ColorScheme cachedColorScheme(const ColorSchemeKey& key) { return sharedCache().get(key); }

int generatedColorSchemeCount() { return generated; }

const Family<ColorSchemeRequest, Provider<orvia::ColorScheme>> genColorSchemeProvider(
    "genColorSchemeProvider", [](QString name, const ColorSchemeRequest& request) {
      return std::make_unique<Provider<orvia::ColorScheme>>(std::move(name), Lifespan::autoDispose, [request](Ref& ref) {
        // Watching the selected fields keeps other theme settings, such as the font or text scale,
        // from recomputing the scheme. The ThemeProps below is a carrier for these three fields;
        // its other members keep their defaults.
        const ThemeSchemeFields fields = ref.watch(select(themeSettingProvider, themeSchemeFieldsOf));
        const DynamicColorState dynamic = ref.watch(dynamicColorProvider);
        ThemeProps theme;
        theme.colorStyle = fields.colorStyle;
        theme.primaryColor = fields.primaryColor;
        theme.pureBlack = fields.pureBlack;
        return cachedColorScheme(colorSchemeKeyOf(request, theme, dynamic));
      });
    });

const Provider<WindowBlurRequest> windowBlurRequestProvider("windowBlurRequestProvider", Lifespan::autoDispose, [](Ref& ref) {
  WindowBlurRequest request;
  // The brightness is read first because it selects which scheme supplies the tint.
  request.brightness = ref.watch(currentBrightnessProvider);
  request.enabled = ref.watch(select(themeSettingProvider, [](const ThemeProps& t) { return t.sidebarBlur; }));
  const orvia::ColorScheme scheme = ref.watch(genColorSchemeProvider(ColorSchemeRequest{request.brightness}));
  request.tint = static_cast<qint64>(scheme.surfaceContainer.toArgb());
  return request;
});

}  // namespace veldra::manager
