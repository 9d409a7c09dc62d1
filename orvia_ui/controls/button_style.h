#pragma once
// One immutable value per button look (`ButtonStyle`): colours per interaction state, text
// style, shape, padding, sizes, density, tap-target policy, background builder and press look.
// A button resolves each field from its own style, then the nearest button theme's style for
// its kind, then the kind's defaults. Button themes publish one style per kind to a subtree.

#include <QMarginsF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/press/interaction_states.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme_data.h"

class QWidget;

namespace orvia {

// A value resolved from the current interaction states; may resolve to nothing.
template <typename T>
using StateProperty = std::function<std::optional<T>(const InteractionStates&)>;

template <typename T>
StateProperty<T> allStates(T value) {
  return [value](const InteractionStates&) -> std::optional<T> { return value; };
}

// Wraps the padded content in a background that depends on the states and returns the widget
// that now holds the content (the content itself when it adds no widget). `current` is what the
// builder returned for this button last time (none at first): a builder may update it in place
// and return it again, so a glass pane keeps its capture and press animation across states.
using ButtonBackgroundBuilder =
    std::function<QWidget*(QWidget* content, const InteractionStates& states, QWidget* current)>;

struct ButtonStyle {
  StateProperty<Color> foregroundColor;
  StateProperty<Color> backgroundColor;
  StateProperty<Color> overlayColor;
  std::optional<TextStyle> textStyle;
  StateProperty<BorderSide> side;
  std::optional<AppShape> shape;
  std::optional<QMarginsF> padding;
  std::optional<QSizeF> minimumSize;
  std::optional<QSizeF> fixedSize;  // an infinite axis is not pinned
  std::optional<QSizeF> maximumSize;
  std::optional<double> iconSize;
  std::optional<VisualDensity> visualDensity;
  std::optional<TapTargetSize> tapTargetSize;
  ButtonBackgroundBuilder backgroundBuilder;
  std::optional<PressLook> pressLook;
  std::optional<bool> ringStandsOff;

  struct From {
    std::optional<Color> foregroundColor;
    std::optional<Color> disabledForegroundColor;
    std::optional<Color> backgroundColor;
    std::optional<Color> disabledBackgroundColor;
    std::optional<TextStyle> textStyle;
    std::optional<AppShape> shape;
    std::optional<QMarginsF> padding;
    std::optional<QSizeF> minimumSize;
    std::optional<QSizeF> fixedSize;
    std::optional<double> iconSize;
    std::optional<VisualDensity> visualDensity;
    std::optional<TapTargetSize> tapTargetSize;
    ButtonBackgroundBuilder backgroundBuilder;
    std::optional<PressLook> pressLook;
    std::optional<bool> ringStandsOff;
  };
  // Colours become two-entry properties: the disabled colour for a set holding disabled, the
  // enabled colour otherwise; a pair with both colours absent gives no property.
  static ButtonStyle from(From args);

  // Field by field: this style's value when present, else the other's.
  ButtonStyle merge(const ButtonStyle* other) const;
};

// The two-entry property of `ButtonStyle::from`.
StateProperty<Color> colorByEnabled(std::optional<Color> enabled, std::optional<Color> disabled);

struct ButtonThemeData {
  std::optional<ButtonStyle> icon;
  std::optional<ButtonStyle> text;
  std::optional<ButtonStyle> filled;
  std::optional<ButtonStyle> outlined;

  ButtonThemeData copyWith(std::optional<ButtonStyle> icon, std::optional<ButtonStyle> text,
                           std::optional<ButtonStyle> filled) const;
  // Per kind: this style merged over the other's when this data has one, else the other's.
  ButtonThemeData merge(const ButtonThemeData& other) const;
};

using ButtonThemeDataPtr = std::shared_ptr<const ButtonThemeData>;

// The button theme of a subtree. Dependants hear of a change only when the data is another
// object.
struct ButtonTheme {
  static void provide(QWidget* host, ButtonThemeDataPtr data);
  // The nearest theme's data; empty data without one.
  static ButtonThemeData of(const QWidget* widget);
  // Publishes `data` merged over what the host sees from above: the given styles win.
  static void merge(QWidget* host, const ButtonThemeData& data);
  static Subscription watch(QWidget* widget, std::function<void()> onChange);
};

// The kit's tonal button size classes.
enum class TonalButtonSize { bar, docked, section, compact };
double extentOf(TonalButtonSize size);
double iconSizeOf(TonalButtonSize size);

// What a tonal button theme publishes: icon and filled styles for buttons on a shared tonal
// pill (`grouped`), on glass, or on the raised surface, the rest from `enclosing`.
struct TonalButtonThemeInputs {
  bool grouped = false;
  bool glass = false;
  bool insideGoo = false;
  TonalButtonSize size = TonalButtonSize::section;
  Color raisedFill;
};
struct TonalButtonTheme {
  // The background builders of its styles: the goo pane, and the button glass whose look is
  // the primary-tinted glass while `tinted` holds for the states and the regular glass
  // otherwise. `hoverFeedback` wraps an inner builder (or none) in the hover slot of the
  // nearest hover mark, or in an elastic hover without one.
  static ButtonBackgroundBuilder gooBackground();
  static ButtonBackgroundBuilder glassBackground(const ColorScheme& scheme,
                                                 std::function<bool(const InteractionStates&)> tinted);
  static ButtonBackgroundBuilder hoverFeedback(ButtonBackgroundBuilder inner);
  // Effective glass: asked for, not grouped and not inside a goo surface.
  static bool effectiveGlass(const TonalButtonThemeInputs& in) { return in.glass && !in.grouped && !in.insideGoo; }
  static ButtonThemeData dataFor(const TonalButtonThemeInputs& in, const ColorScheme& scheme,
                                 const ButtonThemeData& enclosing);
  // Publishes the theme below `host` (goo and the raised fill looked up from the host).
  static void provide(QWidget* host, bool grouped, bool glass, TonalButtonSize size);
  // Whether the nearest tonal button theme draws glass; false without one.
  static bool glassOf(const QWidget* widget);
};

// Compact buttons below a host.
struct MinFilledButtonTheme {
  static ButtonThemeData data();
  static void provide(QWidget* host) { ButtonTheme::merge(host, data()); }
};
struct MinIconButtonTheme {
  static ButtonThemeData data(double adaptiveScale = 1.0);
  static void provide(QWidget* host);
};

}  // namespace orvia
