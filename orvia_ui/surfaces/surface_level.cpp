/*
 * Turns surface levels and colour schemes into fills and publishes levels, elevated themes and
 * default text styles to widget subtrees through Scope. A widget's level is looked up from the
 * scopes above it, stepped up by raisedSurfaceLevel and turned into a fill by colorOf.
 * ElevatedSurfaceTheme listens to the theme above it and publishes a copy built on the elevated
 * scheme that theme carries. Its remembered theme is the one piece of state kept directly here;
 * the scheme helpers and BorderSide::lerp compute from their arguments alone.
 */
#include "orvia_ui/surfaces/surface_level.h"

#include "orvia_ui/runtime/scope.h"

namespace orvia {
namespace {

// Marks a subtree whose theme is the elevated one; it carries no data and never notifies.
struct ElevatedSurfaceMarker {
  bool operator==(const ElevatedSurfaceMarker&) const = default;
};

}  // namespace

template <>
struct ScopeAspects<ElevatedSurfaceMarker> {
  static AspectMask changed(const ElevatedSurfaceMarker&, const ElevatedSurfaceMarker&) { return 0; }
};

const char* toString(SurfaceLevel level) {
  switch (level) {
    case SurfaceLevel::page: return "SurfaceLevel.page";
    case SurfaceLevel::card: return "SurfaceLevel.card";
    case SurfaceLevel::block: return "SurfaceLevel.block";
    case SurfaceLevel::inset: return "SurfaceLevel.inset";
  }
  return "SurfaceLevel.page";
}

// Dark schemes climb one container role per level. Light schemes give page and block the same
// surfaceContainer, so a block on a card shows the page's colour again, and only inset uses the
// same role in both.
Color colorOf(SurfaceLevel level, const ColorScheme& s) {
  const bool dark = s.isDark();
  switch (level) {
    case SurfaceLevel::page: return dark ? s.surface : s.surfaceContainer;
    case SurfaceLevel::card: return dark ? s.surfaceContainer : s.surfaceBright;
    case SurfaceLevel::block: return dark ? s.surfaceContainerHigh : s.surfaceContainer;
    case SurfaceLevel::inset: return s.surfaceContainerHighest;
  }
  return s.surface;
}

// Saturates at inset, so raising stays valid at any nesting depth: page raised three times is
// inset, and a fourth time still inset.
SurfaceLevel raisedSurfaceLevel(SurfaceLevel level) {
  switch (level) {
    case SurfaceLevel::page: return SurfaceLevel::card;
    case SurfaceLevel::card: return SurfaceLevel::block;
    case SurfaceLevel::block:
    case SurfaceLevel::inset: return SurfaceLevel::inset;
  }
  return SurfaceLevel::card;
}

void SurfaceScope::provide(QWidget* host, SurfaceLevel level) { Scope<SurfaceLevel>::provide(host, level); }

SurfaceLevel SurfaceScope::of(const QWidget* widget) { return Scope<SurfaceLevel>::of(widget, SurfaceLevel::page); }

Subscription SurfaceScope::watch(QWidget* widget, std::function<void(SurfaceLevel)> onChange) {
  // A null level means no scope supplies one, so it becomes page, the same fallback as in `of`.
  return Scope<SurfaceLevel>::watch(widget, [onChange = std::move(onChange)](const SurfaceLevel* level, AspectMask) {
    onChange(level ? *level : SurfaceLevel::page);
  });
}

SurfaceLevel raisedSurfaceLevelOf(const QWidget* widget) { return raisedSurfaceLevel(SurfaceScope::of(widget)); }

ColorScheme elevatedScheme(const ColorScheme& s) {
  if (!s.isDark()) return s;
  // Each main role takes the colour one step above it. With tones 6, 12, 17 and 22 from surface to
  // surfaceContainerHighest, g is 6 and top is 5, giving 12, 17, 22 and 27. The highest role has
  // no successor, so it repeats the last gap; the remaining roles move by g, as surface does,
  // which keeps their distance from it.
  const double g = s.surfaceContainer.tone() - s.surface.tone();
  const double top = s.surfaceContainerHighest.tone() - s.surfaceContainerHigh.tone();
  return s.copyWith(ColorScheme::SurfaceRoles{
      .surface = s.surfaceContainer,
      .surfaceBright = s.surfaceBright.shiftTone(g),
      .surfaceContainer = s.surfaceContainerHigh,
      .surfaceContainerHigh = s.surfaceContainerHighest,
      .surfaceContainerHighest = s.surfaceContainerHighest.shiftTone(top),
      .surfaceContainerLow = s.surfaceContainerLow.shiftTone(g),
      .surfaceContainerLowest = s.surfaceContainerLowest.shiftTone(g),
      .surfaceDim = s.surfaceDim.shiftTone(g),
  });
}

ThemeDataPtr elevatedTheme(const ThemeDataPtr& theme) {
  // The same pointer comes back here, null included; otherwise each call makes a new copy, which
  // is why follow() avoids repeating it.
  if (!theme || !theme->elevatedColorScheme()) return theme;
  return theme->copyWith({.colorScheme = *theme->elevatedColorScheme()});
}

Color chromeSurface(const ColorScheme& s) { return s.isDark() ? s.surfaceContainerLow : s.surfaceContainerHighest; }

// The base starts without data and the first follow() fills it. seenAbove_ is declared before
// above_, so it already exists whenever the callback runs.
ElevatedSurfaceTheme::ElevatedSurfaceTheme(QWidget* parent)
    : Theme(nullptr, parent), above_(this, [this] { follow(); }) {
  Scope<ElevatedSurfaceMarker>::provide(this, ElevatedSurfaceMarker{});
  follow();
}

void ElevatedSurfaceTheme::follow() {
  // One elevated copy per theme above, so dependants are told only when that theme changes.
  const ThemeDataPtr above = Theme::of(above_);
  // Themes are compared by pointer, not by content. An empty seenAbove_ locks to null and would
  // match a null theme above, so data() is tested too. The weak pointer does not keep a replaced
  // theme alive.
  if (seenAbove_.lock() == above && data()) return;
  seenAbove_ = above;
  setData(elevatedTheme(above));
}

bool ElevatedSurfaceTheme::isIn(const QWidget* widget) {
  return Scope<ElevatedSurfaceMarker>::find(widget) != nullptr;
}

BorderSide BorderSide::lerp(const BorderSide& a, const BorderSide& b, double t) {
  if (t <= 0.0) return a;
  if (t >= 1.0) return b;
  if (a.style == Style::none && b.style == Style::none) return b;
  // A none side borrows the other side's colour at zero alpha, so a fade changes opacity without
  // passing through an unrelated hue. From none to width 2 at t = 0.5 the line has width 1 and is
  // solid. strokeAlign still blends from the none side's own value.
  const Color ca = a.style == Style::none ? b.color.withAlpha(0.0) : a.color;
  const Color cb = b.style == Style::none ? a.color.withAlpha(0.0) : b.color;
  const double wa = a.style == Style::none ? 0.0 : a.width;
  const double wb = b.style == Style::none ? 0.0 : b.width;
  return BorderSide{Color::lerp(ca, cb, t), wa + (wb - wa) * t, Style::solid,
                    a.strokeAlign + (b.strokeAlign - a.strokeAlign) * t};
}

BorderSide focusRingSide(const ColorScheme& scheme, bool standsOff) {
  // Standing off, the gap of 2 plus the stroke of 2 makes the ring reach 4 beyond the outline, so
  // the host needs that much room around it.
  return BorderSide{scheme.primary, 2.0, BorderSide::Style::solid, standsOff ? 2.0 : -1.0};
}

void DefaultTextStyle::provide(QWidget* host, const TextStyle& style) { Scope<TextStyle>::provide(host, style); }

std::optional<TextStyle> DefaultTextStyle::of(const QWidget* widget) {
  if (const TextStyle* s = Scope<TextStyle>::find(widget)) return *s;
  return std::nullopt;
}

}  // namespace orvia
