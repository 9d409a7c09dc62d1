#pragma once
// The theme colour section: the seed colour (or the system's), the user's swatches (add, edit,
// delete, reset) and the colour style; new and edited colours come from the custom colour
// sheet, which shows the colour on a light and a dark miniature while it is edited.
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "models/theme_props.h"
#include "state/container/provider.h"

namespace veldra {

class ColorValue;
class Scaffold;

// The edits of the swatch list, on a copy of the theme.
ThemeProps withColorAdded(ThemeProps theme, qint64 color);
ThemeProps withColorEdited(ThemeProps theme, qint64 old, qint64 color);
ThemeProps withColorDeleted(ThemeProps theme, qint64 color);
ThemeProps withColorsReset(ThemeProps theme);
bool themeColorsAreDefault(const ThemeProps& theme);
// Columns and spacing of the swatch card for an inner width.
std::pair<int, int> swatchLayout(double width);

QWidget* PrimaryColorItem(state::Container& container, QWidget* parent = nullptr);

// The custom colour sheet's content: a scaffold titled "Custom color" with a confirm action,
// the preview (light and dark miniatures, hex field) and the palette.
class CustomColorSheet : public QWidget {
 public:
  CustomColorSheet(state::Container& container, QColor initial, std::function<void(qint64)> onConfirm,
                   QWidget* parent = nullptr);
  ~CustomColorSheet() override;
  ColorValue* color() const { return color_.get(); }
  Scaffold* scaffold() const { return scaffold_; }
  void confirm();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<ColorValue> color_;
  std::function<void(qint64)> onConfirm_;
  Scaffold* scaffold_;
};

}  // namespace veldra
