#pragma once
// The surface vocabulary: the four levels a subtree can stand on (page, card, block, inset)
// with their colours, the scope that tells a subtree its level, the elevated scheme used under
// popups and sheets, border sides and the focus-ring side, and the default text style scope.
// Scopes publish to a host's descendants (a raised surface reads the level below it).

#include <QWidget>

#include <optional>

#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

enum class SurfaceLevel { page, card, block, inset };
const char* toString(SurfaceLevel level);  // "SurfaceLevel.page", ...

// The fill of a level in a scheme's brightness.
Color colorOf(SurfaceLevel level, const ColorScheme& scheme);
// One level up: page → card → block → inset → inset.
SurfaceLevel raisedSurfaceLevel(SurfaceLevel level);

// Publishes a level below `host`; `of` answers the nearest one above a widget, else page.
// Watchers are told only when the level differs.
struct SurfaceScope {
  static void provide(QWidget* host, SurfaceLevel level);
  static SurfaceLevel of(const QWidget* widget);
  static Subscription watch(QWidget* widget, std::function<void(SurfaceLevel)> onChange);
};
// The level one step above the one the widget stands on.
SurfaceLevel raisedSurfaceLevelOf(const QWidget* widget);

// The scheme of popups, sheets and dialogs: light schemes unchanged; dark ones lifted a step.
ColorScheme elevatedScheme(const ColorScheme& scheme);
// The theme itself without an elevated scheme, else a copy that uses it.
ThemeDataPtr elevatedTheme(const ThemeDataPtr& theme);
// Header bar, sidebar and its overlay.
Color chromeSurface(const ColorScheme& scheme);

// A Theme host that publishes the elevated form of the theme above it and marks its subtree.
class ElevatedSurfaceTheme : public Theme {
 public:
  explicit ElevatedSurfaceTheme(QWidget* parent = nullptr);
  // Whether an elevated subtree lies above `widget` (popups opened from it follow).
  static bool isIn(const QWidget* widget);

 private:
  void follow();
  std::weak_ptr<const ThemeData> seenAbove_;
  WidgetThemeContext above_;
};

// A border line along a shape. Width 0 is a hairline; strokeAlign −1 lies inside the outline,
// 0 on it, 1 outside it; 2 lies outside with a gap of one stroke width.
struct BorderSide {
  enum class Style { none, solid };
  Color color = Color::fromArgb(0xFF000000);
  double width = 1.0;
  Style style = Style::solid;
  double strokeAlign = -1.0;

  static BorderSide none() { return BorderSide{Color{}, 0.0, Style::none, -1.0}; }
  bool isVisible() const { return style != Style::none && width > 0.0; }
  bool operator==(const BorderSide&) const = default;
  // Colours and widths blend; a none side blends as a transparent line of width 0.
  static BorderSide lerp(const BorderSide& a, const BorderSide& b, double t);
};

// The kit's focus ring: primary, width 2, outside with a gap when it stands off, else inside.
BorderSide focusRingSide(const ColorScheme& scheme, bool standsOff = false);

// The default text style of a subtree (surfaces and cards publish one for their content).
struct DefaultTextStyle {
  static void provide(QWidget* host, const TextStyle& style);
  static std::optional<TextStyle> of(const QWidget* widget);
};

}  // namespace orvia
