#pragma once
// The gallery's own small palette and density, published to every page through
// `Scope<GalleryLook>`. It stands in for the kit theme until `ThemeData` exists: then the
// gallery publishes a ThemeData (light or dark, with the chosen density) through `Theme` and
// the pages read `Theme.of` instead; this file goes away.

#include <QColor>
#include <QWidget>

#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/runtime/typography.h"

namespace orvia::gallery {

struct GalleryLook {
  bool dark = false;
  int density = 0;  // visual density step on both axes: 0, -1, -2 (each step is 4 px)

  QColor background() const { return dark ? QColor(0x12, 0x13, 0x16) : QColor(0xF3, 0xF3, 0xF7); }
  QColor surface() const { return dark ? QColor(0x1E, 0x1F, 0x23) : QColor(0xFF, 0xFF, 0xFF); }
  QColor surfaceHigh() const { return dark ? QColor(0x2A, 0x2B, 0x30) : QColor(0xEA, 0xEA, 0xF0); }
  QColor onSurface() const { return dark ? QColor(0xE6, 0xE6, 0xEA) : QColor(0x1B, 0x1B, 0x1F); }
  QColor onSurfaceVariant() const { return dark ? QColor(0xA6, 0xA6, 0xAE) : QColor(0x5E, 0x5E, 0x66); }
  QColor primary() const { return dark ? QColor(0x8F, 0xA8, 0xFF) : QColor(0x3B, 0x5B, 0xDB); }
  QColor secondary() const { return dark ? QColor(0xF2, 0xB8, 0x6B) : QColor(0xC2, 0x6A, 0x00); }
  QColor outline() const { return dark ? QColor(0x34, 0x35, 0x3A) : QColor(0xD6, 0xD6, 0xDE); }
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
