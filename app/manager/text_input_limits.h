#pragma once
// What text fields let through: a length limit, digits only, and names without commas (a
// comma separates policies in the core's configuration), plus the shared layout measures of
// the grids and the caption bar.

#include <QSizeF>

#include <vector>

#include "enum/view_mode.h"
#include "orvia_ui/textinput/text_field.h"

class QWidget;

namespace veldra {

struct TextInputLimits {
  // Longer typed or pasted text is cut to n characters.
  static std::vector<orvia::TextInputFormatter> limit(int n);
  // Only the digits 0 to 9, then the limit.
  static std::vector<orvia::TextInputFormatter> digitsOnly(int n);
  // Every comma removed, then the limit.
  static std::vector<orvia::TextInputFormatter> policyName(int n);
};

// 8 for mobile, 12 for laptop, 16 for desktop, shrunk with a text scale below 1.
double cardSpacingOf(const QWidget* context, ViewMode viewMode);
// Each caption button of the window's header bar.
QSizeF getCaptionButtonSize();

}  // namespace veldra
