#pragma once
// What the colour schemes are grown from: the brightness in force, the system's dynamic
// colours, the seed chosen for a scheme request, and the application-wide scheme cache
// (64 keys, least recently used first out). Generating a scheme is the UI kit's job; the
// layer that may use the kit instantiates the cache with its scheme type.

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <list>
#include <optional>

#include "base/text_form.h"
#include "models/app_state.h"
#include "models/theme_props.h"
#include "state/container/provider.h"

namespace veldra::state {

struct DynamicColorState {
  qint64 accentColor = 0xFF007AFF;
  std::optional<qint64> darkSeed;
  std::optional<qint64> lightSeed;
  bool operator==(const DynamicColorState&) const = default;
  QString toString() const {
    return TextForm("DynamicColor").field("accentColor", accentColor).field("darkSeed", darkSeed).field("lightSeed", lightSeed).str();
  }
};

// Assigned once by the bootstrap from the system's dynamic-colour source.
struct DynamicColor : Notifier<DynamicColorState> {
  DynamicColorState build() override { return {}; }
};
extern const NotifierProvider<DynamicColor> dynamicColorProvider;

extern const Provider<Brightness> currentBrightnessProvider;

// A scheme request: the brightness and, for previews, an explicit seed or pure-black flag.
struct ColorSchemeRequest {
  Brightness brightness = Brightness::light;
  std::optional<qint64> color;
  std::optional<bool> pureBlack;
  bool operator==(const ColorSchemeRequest&) const = default;
  QString toString() const {
    return TextForm("ColorSchemeRequest").field("dark", brightness == Brightness::dark).field("color", color).field("pureBlack", pureBlack).str();
  }
};
inline size_t qHash(const ColorSchemeRequest& r, size_t seed = 0) {
  return qHashMulti(seed, int(r.brightness), r.color.has_value(), r.color.value_or(0), r.pureBlack.has_value(),
                    r.pureBlack.value_or(false));
}

// The cache key of one generated scheme.
struct ColorSchemeKey {
  qint64 seed = 0;
  Brightness brightness = Brightness::light;
  ColorStyle style = ColorStyle::vivid;
  bool pureBlack = false;
  bool operator==(const ColorSchemeKey&) const = default;
};

// The seed is the request's colour, else the theme's primary colour, else the dynamic seed
// of the brightness, else the accent colour; the flag is the request's, else the theme's.
ColorSchemeKey colorSchemeKeyOf(const ColorSchemeRequest& request, const ThemeProps& theme,
                                const DynamicColorState& dynamic);

// The theme fields a scheme depends on; other theme changes leave schemes alone.
struct ThemeSchemeFields {
  ColorStyle colorStyle = ColorStyle::vivid;
  std::optional<qint64> primaryColor;
  bool pureBlack = false;
  bool operator==(const ThemeSchemeFields&) const = default;
};
ThemeSchemeFields themeSchemeFieldsOf(const ThemeProps& theme);

// Insertion-ordered by last use; generates a key's scheme only when it is not cached.
template <typename Scheme>
class ColorSchemeCache {
 public:
  static constexpr std::size_t kCapacity = 64;
  using Generate = std::function<Scheme(const ColorSchemeKey&)>;
  explicit ColorSchemeCache(Generate generate) : generate_(std::move(generate)) {}

  Scheme get(const ColorSchemeKey& key) {
    std::optional<Scheme> scheme;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        scheme = std::move(it->second);
        entries_.erase(it);
        break;
      }
    }
    if (!scheme) scheme = generate_(key);
    entries_.emplace_back(key, *scheme);
    if (entries_.size() > kCapacity) entries_.pop_front();
    return *scheme;
  }
  std::size_t size() const { return entries_.size(); }

 private:
  Generate generate_;
  std::list<std::pair<ColorSchemeKey, Scheme>> entries_;
};

}  // namespace veldra::state
