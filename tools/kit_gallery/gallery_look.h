#pragma once
// The gallery's light/dark and density switches, published to every page through
// `Scope<GalleryLook>`. The colours come from the kit theme: `theme()` is the ThemeData of the
// switches (one object per setting, so switching back finds the same theme), which the
// gallery also publishes through a `Theme` host; pages that read `Theme::of` follow it.

#include <QColor>
#include <QWidget>

#include <map>
#include <utility>

#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme_data.h"

namespace orvia::gallery {

struct GalleryLook {
  bool dark = false;
  int density = 0;  // visual density step on both axes: 0, -1, -2 (each step is 4 px)

  ThemeDataPtr theme() const;
  const ColorScheme& scheme() const { return theme()->colorScheme(); }

  QColor background() const { return theme()->scaffoldBackgroundColor().toQColor(); }
  // A card on the page, at the kit's card level (menus and sheets stand above it).
  QColor surface() const { return colorOf(SurfaceLevel::card, scheme()).toQColor(); }
  QColor surfaceHigh() const { return scheme().surfaceContainerHighest.toQColor(); }
  QColor onSurface() const { return scheme().onSurface.toQColor(); }
  QColor onSurfaceVariant() const { return scheme().onSurfaceVariant.toQColor(); }
  QColor primary() const { return scheme().primary.toQColor(); }
  QColor secondary() const { return scheme().tertiary.toQColor(); }
  QColor outline() const { return scheme().outlineVariant.toQColor(); }
  double densityAdjust() const { return density * 4.0; }

  // The theme's two base text styles, in the platform's interface family; the
  // locale list is fixed so screenshots do not depend on the machine's language.
  TextStyle baseStyle(bool display) const;
  TextStyle style(AppTextStyle s, bool emphasized = false) const {
    return appTextStyle(s, baseStyle(true), baseStyle(false), emphasized);
  }

  bool operator==(const GalleryLook&) const = default;

  static GalleryLook of(const QWidget* w) { return Scope<GalleryLook>::of(w, GalleryLook{}); }
};

inline ThemeDataPtr GalleryLook::theme() const {
  static std::map<std::pair<bool, int>, ThemeDataPtr> themes;  // gallery lifetime, UI thread
  ThemeDataPtr& theme = themes[{dark, density}];
  if (!theme) {
    theme = ThemeData::create({.brightness = dark ? Brightness::dark : Brightness::light,
                               .visualDensity = VisualDensity{double(density), double(density)}});
    // As the program's theme: a dark scheme lifts its surfaces one step under sheets and popups.
    if (dark) {
      theme = ThemeData::create({.brightness = Brightness::dark,
                                 .elevatedColorScheme = elevatedScheme(theme->colorScheme()),
                                 .visualDensity = VisualDensity{double(density), double(density)}});
    }
  }
  return theme;
}

inline TextStyle GalleryLook::baseStyle(bool display) const {
  const SystemFont system = systemFontOf(hostTargetPlatform(), display);
  TextStyle s;
  s.fontFamily = system.family;
  s.fontFamilyFallback = appFontFamilyFallback(std::nullopt, {LocaleTag::parse(QStringLiteral("en"))},
                                               hostTargetPlatform());
  s.color = onSurface();
  return s;
}

// A page widget that repaints when the look changes.
class LookedWidget : public QWidget {
 public:
  explicit LookedWidget(QWidget* parent) : QWidget(parent) {
    lookSub_ = Scope<GalleryLook>::watch(this, [this](const GalleryLook*, AspectMask) { lookChanged(); update(); });
  }
  GalleryLook look() const { return GalleryLook::of(this); }

 protected:
  virtual void lookChanged() {}

 private:
  Subscription lookSub_;
};

}  // namespace orvia::gallery
