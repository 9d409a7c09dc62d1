#pragma once
// A wrapping plain-text label drawn in one of the theme's text styles and colour roles; it
// follows theme changes.
#include <QLabel>

#include <functional>

#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/color_scheme.h"
#include "orvia_ui/theme/theme.h"

namespace veldra {

class ThemedText : public QLabel {
 public:
  // `ink` picks the colour from the scheme; none: on-surface.
  using Ink = std::function<orvia::Color(const orvia::ColorScheme&)>;
  ThemedText(QString text, orvia::AppTextStyle style, bool emphasized = false, Ink ink = {}, QWidget* parent = nullptr);
  void setInk(Ink ink);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void apply();
  orvia::AppTextStyle style_;
  bool emphasized_;
  Ink ink_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace veldra
