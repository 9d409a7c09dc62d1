#pragma once
// Small surface components: `Surface` (a filled, shaped, optionally clipped and elevated box
// with a default text style, a side drawn over its content and an optional hit absorber), the
// hairline `Divider`, the entering-item motion of `FadeSlideEnterTransition` and the drag-proxy
// scope `ProxyDecoratorProvider`.

#include <QWidget>

#include <optional>

#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/surface_level.h"

namespace orvia {

enum class SurfaceClip { none, hardEdge, antiAlias };

struct SurfaceConfig {
  std::optional<Color> color;     // none: transparent, it only styles, draws the side, clips
  std::optional<AppShape> shape;  // none: a rectangle
  BorderSide side = BorderSide::none();  // the shape's side, drawn over the content
  SurfaceClip clipBehavior = SurfaceClip::none;
  double elevation = 0.0;
  std::optional<Color> shadowColor;  // the scheme's shadow when absent
  std::optional<TextStyle> textStyle;  // subheadline when absent
  std::optional<bool> absorbsHits;     // true exactly when a colour is given, unless set
};

class Surface : public QWidget {
 public:
  explicit Surface(SurfaceConfig config, QWidget* child = nullptr, QWidget* parent = nullptr);
  const SurfaceConfig& config() const { return config_; }
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  bool absorbsHits() const { return config_.absorbsHits.value_or(config_.color.has_value()); }
  // Whether the side overlay is present (only with a shape and a visible side).
  bool paintsSide() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  class SideOverlay;
  void apply();
  SurfaceConfig config_;
  QWidget* child_ = nullptr;
  SideOverlay* overlay_ = nullptr;
  WidgetThemeContext theme_;
};

// A line across the full width: `height` of space with a line of `thickness` (0: one device
// pixel) in its middle, in onSurface at 14 %.
class Divider : public QWidget {
 public:
  explicit Divider(double height = 16.0, double thickness = 0.0, QWidget* parent = nullptr);
  static Color colorOf(const ColorScheme& scheme) { return scheme.onSurface.withAlpha(0.14); }
  static BorderSide createBorderSide(const ColorScheme& scheme) {
    return BorderSide{colorOf(scheme), 0.0, BorderSide::Style::solid, -1.0};
  }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double height_;
  double thickness_;
  WidgetThemeContext theme_;
};

// Entering items: opacity over the first quarter, a rise from `distance` below along the
// emphasized-decelerate easing over the whole animation.
struct FadeSlideEnterTransition {
  static double opacityAt(double animation);
  static double offsetAt(double animation, double distance = 12.0);
};

// Marks the dragged copy of a reorderable row; `progress` is its eased lift (0..1).
struct ProxyDecoration {
  double progress = 0.0;
  bool operator==(const ProxyDecoration& o) const { return progress == o.progress; }  // NaN differs
};

struct ProxyDecoratorProvider {
  static void provide(QWidget* host, double progress);
  static std::optional<double> of(const QWidget* widget);
  // The proxy's lift for the animation value: eased progress and the scale about its centre.
  static double progressAt(double animation);
  static double scaleAt(double animation) { return 1.0 + 0.02 * progressAt(animation); }
};

}  // namespace orvia
