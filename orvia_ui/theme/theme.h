#pragma once
// The theme lookup. Theme::of answers the data of the nearest Theme above a
// context, or the cached fallback theme when there is none; it never fails.
//
// The kit's widget tree and its inherited scopes live in orvia_ui/runtime (Scope<T>). This
// file reaches them only through ThemeContext, the small seam below: the runtime implements
// it over its Scope<ThemeData>, its animations-disabled switch and its localisation scope.

#include <chrono>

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
};

struct Theme {
  // The nearest theme's data, else the fallback theme (built once with every default).
  static ThemeDataPtr of(const ThemeContext& context);
  static Brightness brightnessOf(const ThemeContext& context);
  // Dependants of a Theme are notified only when its data becomes another object.
  static bool updateShouldNotify(const ThemeDataPtr& oldData, const ThemeDataPtr& newData) {
    return oldData.get() != newData.get();
  }
};

// The context accessors that this layer owns.
ColorScheme colorSchemeOf(const ThemeContext& context);
// Zero when the platform asks to disable animations for this context, else the duration.
std::chrono::milliseconds motionDuration(const ThemeContext& context, std::chrono::milliseconds duration);

// A plain chain of scopes: a ThemeContext for tests, pages rendered outside the widget tree
// and the tool. Each node may publish a theme, the animations flag and the localisations;
// lookups walk up to the first node that publishes one.
class ThemeScopeNode : public ThemeContext {
 public:
  explicit ThemeScopeNode(const ThemeScopeNode* parent = nullptr) : parent_(parent) {}

  ThemeScopeNode& setTheme(ThemeDataPtr theme) { theme_ = std::move(theme); return *this; }
  ThemeScopeNode& setDisableAnimations(bool disabled) { disableAnimations_ = disabled; return *this; }
  ThemeScopeNode& setUiLocalizations(const UiLocalizations* l10n) { l10n_ = l10n; return *this; }

  ThemeDataPtr inheritedTheme() const override;
  bool disableAnimations() const override;
  const UiLocalizations* uiLocalizations() const override;

  // How many times a theme dependency was registered through this node.
  int themeDependencies() const { return themeDependencies_; }

 private:
  const ThemeScopeNode* parent_;
  ThemeDataPtr theme_;
  std::optional<bool> disableAnimations_;
  const UiLocalizations* l10n_ = nullptr;
  mutable int themeDependencies_ = 0;
};

}  // namespace orvia
