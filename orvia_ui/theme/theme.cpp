/*
 * Resolves the theme, text scale, localisations and animation flag for a context, either by
 * walking a chain of plain nodes or by querying scopes on the widget tree. The Theme widget feeds
 * the second route by publishing its data and icon theme to descendants. A widget context
 * subscribes lazily on its first read and afterwards calls back only when the value differs from
 * the one it remembers.
 */
#include "orvia_ui/theme/theme.h"

#include <QResizeEvent>

#include <stdexcept>

#include "contract/contract.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {

ThemeDataPtr Theme::of(const ThemeContext& context) {
  if (ThemeDataPtr data = context.inheritedTheme()) return data;
  return ThemeData::fallback();
}

Brightness Theme::brightnessOf(const ThemeContext& context) { return of(context)->colorScheme().brightness; }

ColorScheme colorSchemeOf(const ThemeContext& context) { return Theme::of(context)->colorScheme(); }


// Unlike the theme lookup there is no fallback here: having localisations installed is a
// precondition, checked before the pointer is dereferenced.
const UiLocalizations& UiLocalizations::of(const ThemeContext& context) {
  const UiLocalizations* l10n = context.uiLocalizations();
  contract::expects(l10n != nullptr, "No UiLocalizations installed above this context");
  return *l10n;
}

// The count goes up on the node that was asked, not on the ancestor that answers, and also when no
// theme is found. A null theme on a node does not hide one further up.
ThemeDataPtr ThemeScopeNode::inheritedTheme() const {
  ++themeDependencies_;
  for (const ThemeScopeNode* n = this; n; n = n->parent_)
    if (n->theme_) return n->theme_;
  return nullptr;
}

// The flag is optional, so a node that explicitly stores false ends the walk and overrides a true
// above it.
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

double ThemeScopeNode::textScale() const {
  for (const ThemeScopeNode* n = this; n; n = n->parent_)
    if (n->textScale_) return *n->textScale_;
  return 1.0;
}

// ---- the host widget ----

Theme::Theme(ThemeDataPtr data, QWidget* parent) : QWidget(parent) { setData(std::move(data)); }

// After the null check data_ is always set, which the icon theme read below relies on.
void Theme::setData(ThemeDataPtr data) {
  if (!data) data = ThemeData::fallback();
  data_ = std::move(data);
  Scope<ThemeDataPtr>::provide(this, data_);  // tells dependants only for another object
  Scope<IconThemeData>::provide(this, data_->iconTheme());
}

void Theme::setChild(QWidget* child) {
  if (child_ == child) return;
  child_ = child;
  if (!child_) return;
  child_->setParent(this);
  child_->setGeometry(rect());
  // QWidget::setParent leaves the widget hidden, so it has to be shown again after the move.
  child_->show();
  updateGeometry();
}

QSize Theme::sizeHint() const { return child_ ? child_->sizeHint() : QWidget::sizeHint(); }

void Theme::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (child_) child_->setGeometry(rect());
}

// ---- the runtime's context ----

namespace {

// The localisation scope's value: a pointer, compared by identity.
struct UiLocalizationsRef {
  const UiLocalizations* l10n = nullptr;
  bool operator==(const UiLocalizationsRef&) const = default;
};

}  // namespace

// Only stores its arguments; the subscriptions wait for the first read of each value.
WidgetThemeContext::WidgetThemeContext(QWidget* widget, std::function<void()> onDependencyChanged)
    : widget_(widget), onDependencyChanged_(std::move(onDependencyChanged)) {}

ThemeDataPtr WidgetThemeContext::inheritedTheme() const {
  const ThemeDataPtr* found = Scope<ThemeDataPtr>::find(widget_);
  ThemeDataPtr theme = found ? *found : nullptr;
  // Every read records the identity it answered, so the watcher compares against what the caller
  // last received. The watcher captures this, and it is registered once, only when there is a
  // callback and a widget.
  seen_ = theme.get();
  if (onDependencyChanged_ && !dependency_.active() && widget_) {
    dependency_ = Scope<ThemeDataPtr>::watch(widget_, [this](const ThemeDataPtr* now, AspectMask) {
      const ThemeData* next = now ? now->get() : nullptr;
      if (next == seen_) return;  // another host with the same data: nothing changed
      // Updated before the callback runs, so the remembered identity is already current if the
      // callback reads the theme again.
      seen_ = next;
      onDependencyChanged_();
    });
  }
  return theme;
}

bool WidgetThemeContext::disableAnimations() const { return AnimationSwitch::animationsDisabled(); }

double WidgetThemeContext::textScale() const {
  const double factor = widget_ ? textScaleOf(widget_) : 1.0;
  if (onDependencyChanged_ && !scaleDependency_.active() && widget_) {
    // Compared with the factor the dependant last heard of, not the last one read: a read in
    // between (a parent measuring this widget during its own notification) leaves what the
    // dependant keeps from before as it was.
    seenScale_ = factor;
    scaleDependency_ = Scope<TextScale>::watch(widget_, [this](const TextScale* now, AspectMask) {
      const double next = now ? now->factor : 1.0;
      if (next == seenScale_) return;
      seenScale_ = next;
      onDependencyChanged_();
    });
  }
  return factor;
}

TextStyle laidOutTextStyle(const ThemeContext& context, TextStyle style) {
  return scaledTextStyle(std::move(style), context.textScale());
}

const UiLocalizations* WidgetThemeContext::uiLocalizations() const {
  return Scope<UiLocalizationsRef>::of(widget_).l10n;
}

// A null pointer withdraws the host's entry instead of publishing a reference that holds null.
void setUiLocalizationsOf(QWidget* host, const UiLocalizations* l10n) {
  if (l10n) {
    Scope<UiLocalizationsRef>::provide(host, UiLocalizationsRef{l10n});
  } else {
    Scope<UiLocalizationsRef>::remove(host);
  }
}

}  // namespace orvia
