#pragma once
// The CPU frost look: a captured backdrop, box-downsampled, blurred with repeated box passes (a
// close stand-in for a Gaussian) and tinted. Works on premultiplied ARGB32 images in device
// pixels. The glass panes use it where the shader path is not available.

#include <QColor>
#include <QImage>

namespace orvia {

struct FrostRecipe {
  int downsample = 4;   // device pixels per frost pixel on each axis
  int blurRadius = 4;   // box radius in frost pixels
  int blurPasses = 3;   // three box passes ≈ Gaussian with sigma ≈ radius
  QColor tint = QColor(255, 255, 255);
  double tintAmount = 0.55;  // 0 = no tint, 1 = solid tint
};

// Averages `factor`×`factor` blocks (the last partial blocks included).
QImage downsampleBox(const QImage& source, int factor);
// In place; horizontal then vertical sliding-window box blur, `passes` times.
void boxBlur(QImage& image, int radius, int passes);
// The radius of three box passes whose spread matches a Gaussian of `sigma` texels.
int glassBoxRadiusFor(double sigma);
// In place: every pixel becomes mix(pixel, tint, amount) (tint premultiplied).
void applyTint(QImage& image, const QColor& tint, double amount);
// downsample → blur → tint.
QImage frost(const QImage& backdrop, const FrostRecipe& recipe);

}  // namespace orvia
