#include "orvia_ui/theme/theme.h"

#include <stdexcept>

#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {

ThemeDataPtr Theme::of(const ThemeContext& context) {
  if (ThemeDataPtr data = context.inheritedTheme()) return data;
  return ThemeData::fallback();
}

Brightness Theme::brightnessOf(const ThemeContext& context) { return of(context)->colorScheme().brightness; }

ColorScheme colorSchemeOf(const ThemeContext& context) { return Theme::of(context)->colorScheme(); }

std::chrono::milliseconds motionDuration(const ThemeContext& context, std::chrono::milliseconds duration) {
  return context.disableAnimations() ? std::chrono::milliseconds::zero() : duration;
}

const UiLocalizations& UiLocalizations::of(const ThemeContext& context) {
  const UiLocalizations* l10n = context.uiLocalizations();
  if (!l10n) throw std::logic_error("No UiLocalizations installed above this context");
  return *l10n;
}

ThemeDataPtr ThemeScopeNode::inheritedTheme() const {
  ++themeDependencies_;
  for (const ThemeScopeNode* n = this; n; n = n->parent_)
    if (n->theme_) return n->theme_;
  return nullptr;
}

bool ThemeScopeNode::disableAnimations() const {
  for (const ThemeScopeNode* n = this; n; n = n->parent_)
    if (n->disableAnimations_) return *n->disableAnimations_;
  return false;
}

const UiLocalizations* ThemeScopeNode::uiLocalizations() const {
  for (const ThemeScopeNode* n = this; n; n = n->parent_)
    if (n->l10n_) return n->l10n_;
  return nullptr;
}

}  // namespace orvia
