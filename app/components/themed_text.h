#pragma once
// A wrapping plain-text label drawn in one of the theme's text styles and colour roles; it
// follows theme changes. `ThemeTextStyler` gives any label (a cut one, say) the same styling.
#include <QLabel>
#include <QObject>

#include <functional>
#include <memory>

#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/color_scheme.h"
#include "orvia_ui/theme/theme.h"

namespace veldra {

// Keeps `label`'s font and colour on a theme text style and colour role, through theme changes
// and moves to another parent; owned by the label.
class ThemeTextStyler : public QObject {
 public:
  // `ink` picks the colour from the scheme; none: on-surface.
  using Ink = std::function<orvia::Color(const orvia::ColorScheme&)>;
  ThemeTextStyler(QLabel* label, orvia::AppTextStyle style, bool emphasized = false, Ink ink = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply();
  QLabel* label_;
  orvia::AppTextStyle style_;
  bool emphasized_;
  Ink ink_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
};

class ThemedText : public QLabel {
 public:
  using Ink = ThemeTextStyler::Ink;
  ThemedText(QString text, orvia::AppTextStyle style, bool emphasized = false, Ink ink = {}, QWidget* parent = nullptr);

 private:
  ThemeTextStyler* styler_;
};

}  // namespace veldra
