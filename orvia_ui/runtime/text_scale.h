#pragma once
// The user's text scale. The application frame publishes one clamped factor to everything
// below it; the text styles stay unscaled, and whatever lays out or measures text applies the
// factor there (the kit's text widgets through their theme context, `Measure`), once.
#include <QWidget>

#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/runtime/typography.h"

namespace orvia {

// The text scale everything below the frame uses.
struct TextScale {
  double factor = 1.0;
  bool operator==(const TextScale&) const = default;
};

// The text scale of the nearest frame; 1 outside any.
inline double textScaleOf(const QWidget* w) { return Scope<TextScale>::of(w, TextScale{}).factor; }

// `style` as text is laid out at `factor`: its font size (and so its line height) scaled.
TextStyle scaledTextStyle(TextStyle style, double factor);

}  // namespace orvia
