#pragma once
// Choosing a seed colour three ways (a grid of preset colours, a hue and lightness spectrum,
// hue/saturation/brightness sliders) over one observable colour, and the matching hex field.
#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "lifetime/lifetime.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class TextField;
}

namespace veldra {

// An observable opaque colour.
class ColorValue {
 public:
  explicit ColorValue(QColor color) : color_(color) {}
  QColor value() const { return color_; }
  void set(QColor color) {
    color.setAlpha(255);
    if (color == color_) return;
    color_ = color;
    listeners_.notify();
  }
  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }

 private:
  QColor color_;
  Listeners<> listeners_;
};

// The grid's ten rows of twelve colours (row 0: white to black).
const std::vector<std::vector<QColor>>& paletteGridRows();
// The grid cell of a point in a grid of `size`.
std::pair<int, int> paletteGridCell(QPointF at, QSizeF size, int rows);
// The spectrum's colour at a point: hue from x, saturation 1, lightness 1 − y.
QColor spectrumColorAt(QPointF at, QSizeF size);
// The colour typed as six hexadecimal digits (a leading "#" allowed); none otherwise.
std::optional<QColor> parseHexColor(const QString& text);
QString hexOf(const QColor& color);  // "RRGGBB" upper case

class Palette : public QWidget {
 public:
  enum class Mode { grid, spectrum, sliders };
  Palette(ColorValue* color, QWidget* parent = nullptr);
  ~Palette() override;
  Mode mode() const { return mode_; }
  void setMode(Mode mode);
  // The sliders' colour (keeps hue and saturation where the colour alone does not).
  double hue() const { return hue_; }
  double saturation() const { return saturation_; }
  double brightness() const { return value_; }
  void pickHsv(double h, double s, double v);
  QWidget* body() const { return body_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void syncHsv();
  void rebuild();
  ColorValue* color_;
  Mode mode_ = Mode::grid;
  double hue_ = 0, saturation_ = 0, value_ = 0;
  QWidget* segments_ = nullptr;
  QWidget* body_ = nullptr;
  Subscription listening_;
};

// Six hexadecimal digits: the typed text is kept and marked invalid until it is complete;
// each complete colour is reported.
class HexColorField : public QWidget {
 public:
  HexColorField(QColor color, std::function<void(QColor)> onChanged, QWidget* parent = nullptr);
  void setColor(QColor color);
  orvia::TextField* field() const { return field_; }
  bool invalid() const { return invalid_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onEdited(const QString& text);
  orvia::TextField* field_;
  std::function<void(QColor)> onChanged_;
  bool invalid_ = false;
};

}  // namespace veldra
