#pragma once
// A transform box whose content can also be blurred: pieces that fade in come in soft and
// sharpen. The blur shows while the box paints its content (a transform or a fade is in
// force), which a fade-in always brings.
#include <functional>

#include "orvia_ui/navigation/paint_transform.h"

namespace orvia {

// Paints `draw` with `opacity`, blurred by a Gaussian of `sigma` (painter units) when that is
// visible; `bounds` is where `draw` paints, in the painter's coordinates.
void paintBlurredLayer(QPainter& painter, double opacity, double sigma, const QRectF& bounds,
                       const std::function<void(QPainter&)>& draw);

class BlurredTransformBox : public PaintTransformBox {
 public:
  explicit BlurredTransformBox(QWidget* parent = nullptr) : PaintTransformBox(parent) {}
  // Sigma in the content's units; below 0.1 none.
  void setContentBlur(double sigma);
  double contentBlur() const { return blur_; }

 protected:
  void paintContent(QPainter& painter) override;

 private:
  double blur_ = 0;
};

}  // namespace orvia
