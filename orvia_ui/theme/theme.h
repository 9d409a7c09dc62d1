#pragma once
// The theme lookup. Theme::of answers the data of the nearest Theme above a context, or the
// cached fallback theme when there is none; it never fails.
//
// Lookups go through ThemeContext, a small seam: WidgetThemeContext implements it on the
// runtime's widget tree (Scope<ThemeDataPtr>, the animations switch, the localisation scope);
// ThemeScopeNode is a plain chain for tests and for painting outside a widget tree. `Theme` is
// the host widget that publishes a theme (and its icon theme) to its descendants.

#include <QWidget>

#include <chrono>
#include <functional>

#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/runtime/text_scale.h"
#include "orvia_ui/theme/theme_data.h"

namespace orvia {

class UiLocalizations;

class ThemeContext {
 public:
  virtual ~ThemeContext() = default;
  // The data of the nearest Theme above this context, registering a dependency on it (so the
  // caller rebuilds when it changes to another object); null when there is none.
  virtual ThemeDataPtr inheritedTheme() const = 0;
  // True when the platform asks to disable animations for this context.
  virtual bool disableAnimations() const = 0;
  // The UiLocalizations installed for this context, null when none.
  virtual const UiLocalizations* uiLocalizations() const = 0;
  // The text scale text is laid out at in this context (1 by default).
  virtual double textScale() const { return 1.0; }
};

// `style` as this context lays text out: at its text scale.
TextStyle laidOutTextStyle(const ThemeContext& context, TextStyle style);

// Publishes `data` to every descendant (through Scope<ThemeDataPtr>) and the data's icon theme
// (through Scope<IconThemeData>). Dependants are told only when the data becomes another object.
class Theme : public QWidget {
 public:
  explicit Theme(ThemeDataPtr data, QWidget* parent = nullptr);

  const ThemeDataPtr& data() const { return data_; }
  // A null `data` is taken as the fallback theme.
  void setData(ThemeDataPtr data);

  // An optional single child kept at the host's size (children may also be placed by hand).
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  QSize sizeHint() const override;

  // The nearest theme's data, else the fallback theme (built once with every default).
  static ThemeDataPtr of(const ThemeContext& context);
  static Brightness brightnessOf(const ThemeContext& context);
  // Dependants of a Theme are notified only when its data becomes another object.
  static bool updateShouldNotify(const ThemeDataPtr& oldData, const ThemeDataPtr& newData) {
    return oldData.get() != newData.get();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ThemeDataPtr data_;
  QWidget* child_ = nullptr;
};

// A theme scope changes only when Theme::updateShouldNotify says so.
template <>
struct ScopeAspects<ThemeDataPtr> {
  static AspectMask changed(const ThemeDataPtr& before, const ThemeDataPtr& after) {
    return Theme::updateShouldNotify(before, after) ? kAllAspects : AspectMask{0};
  }
};

// The selection look of text below the frame (published there from the chosen scheme).
struct DefaultSelectionStyle {
  QColor cursorColor;
  QColor selectionColor;
  bool operator==(const DefaultSelectionStyle&) const = default;
};

// The context accessors that this layer owns.
ColorScheme colorSchemeOf(const ThemeContext& context);
// Zero when animations are disabled for this context, else the duration. Kit components pass
// their animation durations through it; for a widget it answers as AnimationSwitch::apply.
template <typename Rep, typename Period>
std::chrono::duration<Rep, Period> motionDuration(const ThemeContext& context,
                                                  std::chrono::duration<Rep, Period> duration) {
  return context.disableAnimations() ? std::chrono::duration<Rep, Period>::zero() : duration;
}

// A plain chain of scopes: a ThemeContext for tests, pages rendered outside the widget tree
// and the tool. Each node may publish a theme, the animations flag and the localisations;
// lookups walk up to the first node that publishes one.
class ThemeScopeNode : public ThemeContext {
 public:
  explicit ThemeScopeNode(const ThemeScopeNode* parent = nullptr) : parent_(parent) {}

  ThemeScopeNode& setTheme(ThemeDataPtr theme) { theme_ = std::move(theme); return *this; }
  ThemeScopeNode& setDisableAnimations(bool disabled) { disableAnimations_ = disabled; return *this; }
  ThemeScopeNode& setUiLocalizations(const UiLocalizations* l10n) { l10n_ = l10n; return *this; }
  ThemeScopeNode& setTextScale(double factor) { textScale_ = factor; return *this; }

  ThemeDataPtr inheritedTheme() const override;
  bool disableAnimations() const override;
  const UiLocalizations* uiLocalizations() const override;
  double textScale() const override;

  // How many times a theme dependency was registered through this node.
  int themeDependencies() const { return themeDependencies_; }

 private:
  const ThemeScopeNode* parent_;
  ThemeDataPtr theme_;
  std::optional<bool> disableAnimations_;
  const UiLocalizations* l10n_ = nullptr;
  std::optional<double> textScale_;
  mutable int themeDependencies_ = 0;
};

// The ThemeContext of a widget in the runtime's tree: the theme, the localisations and the
// text scale of the nearest hosts above it, animations from AnimationSwitch. With
// `onDependencyChanged`, the first inheritedTheme() registers a dependency: the callback runs
// whenever the theme the widget sees becomes another object (a Theme's new data, a nearer or
// farther Theme after a re-parenting); the first textScale() likewise for the text scale.
// Keep the context as long as the dependency should last.
class WidgetThemeContext final : public ThemeContext {
 public:
  explicit WidgetThemeContext(QWidget* widget, std::function<void()> onDependencyChanged = {});
  WidgetThemeContext(const WidgetThemeContext&) = delete;  // the dependency calls back into it
  WidgetThemeContext& operator=(const WidgetThemeContext&) = delete;

  ThemeDataPtr inheritedTheme() const override;
  bool disableAnimations() const override;
  const UiLocalizations* uiLocalizations() const override;
  double textScale() const override;

  QWidget* widget() const { return widget_; }
  bool dependsOnTheme() const { return dependency_.active(); }

 private:
  QWidget* widget_;
  std::function<void()> onDependencyChanged_;
  mutable Subscription dependency_;
  mutable Subscription scaleDependency_;
  mutable double seenScale_ = 1.0;
  mutable const ThemeData* seen_ = nullptr;  // identity of the theme last answered
};

// Publishes the texts kit components show to `host`'s descendants (null removes them).
void setUiLocalizationsOf(QWidget* host, const UiLocalizations* l10n);

}  // namespace orvia
