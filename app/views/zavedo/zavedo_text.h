#pragma once
// A label drawn in one of the theme's text styles and colour roles; it follows theme changes.
#include <QLabel>
#include <QString>

#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"

namespace veldra {

class ZAvedoText : public QLabel {
 public:
  enum class Ink { normal, secondary, primary, error, destructive, disabled, onPrimary };
  ZAvedoText(QString text, orvia::AppTextStyle style, bool emphasized = false, Ink ink = Ink::normal,
             QWidget* parent = nullptr);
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
