// Shapes: the catalogue's rounded polygons, a circle-to-cookie morph in steps, and app shapes
// (superellipse corners, pills, top-only rounding).
#include <QPainter>
#include <QPainterPath>

#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/shapes/material_shapes.h"
#include "orvia_ui/shapes/polygon_morph.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Draws the whole page in one paint pass, with no child widgets and no stored state. A running y
// moves down from the header through the catalogue, two rows of morph steps and the app shapes, so
// changing the height of one block shifts those after it. Colours come from the default scheme for
// the look's brightness.
class ShapesPage : public LookedWidget {
 public:
  explicit ShapesPage(QWidget* parent) : LookedWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    const ColorScheme& scheme = defaultColorScheme(look.dark ? Brightness::dark : Brightness::light);
    p.fillRect(rect(), look.background());
    double y = paintPageHeader(p, look, QStringLiteral("Shapes"),
                               QStringLiteral("Rounded polygons, morphs and the kit's superellipse outlines"));
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = scheme.primary.toQColor();
    const QColor container = scheme.primaryContainer.toQColor();
    // The catalogue.
    const shapes::RoundedPolygonPtr catalogue[] = {
        shapes::MaterialShapes::circle(), shapes::MaterialShapes::cookie6Sided(), shapes::MaterialShapes::cookie9Sided(),
        shapes::MaterialShapes::cookie12Sided(), shapes::MaterialShapes::clover4Leaf(), shapes::RoundedPolygon::rectangle()};
    y += 16;
    for (int i = 0; i < 6; ++i) {
      // Saved and restored around each shape, since translate and scale would otherwise add up
      // from one to the next.
      p.save();
      p.translate(24 + i * 140, y);
      // The scale turns the polygon's unit size into 112 px; with 140 px between origins, 28 px
      // stay free, and the sixth shape starts at 724 and ends at 836.
      p.scale(112, 112);
      p.fillPath(shapes::cachedPathOf(catalogue[i]), container);
      p.restore();
    }
    y += 140;
    // Morph from the circle to the 9-sided cookie and to the clover.
    const auto toCookie = shapes::circleMorphTo(shapes::MaterialShapes::cookie9Sided());
    const auto toClover = shapes::circleMorphTo(shapes::MaterialShapes::clover4Leaf());
    for (int row = 0; row < 2; ++row) {
      for (int i = 0; i <= 6; ++i) {
        p.save();
        p.translate(24 + i * 118, y);
        p.scale(96, 96);
        // Seven steps from 0 to 1 with both ends included. The divisor is a double because integer
        // division would give 0 for every step but the last.
        p.fillPath((row == 0 ? toCookie : toClover)->toPath(i / 6.0), primary);
        p.restore();
      }
      y += 116;
    }
    y += 12;
    // App shapes.
    const QColor surface = scheme.surfaceContainerHighest.toQColor();
    p.fillPath(AppShape::all(16).toPath(QRectF(24, y, 200, 120)), surface);
    p.fillPath(AppShape::all(34).toPath(QRectF(248, y, 200, 120)), surface);
    p.fillPath(AppShape::vertical(24, 0).toPath(QRectF(472, y, 200, 120)), surface);
    p.fillPath(AppShape::pill().toPath(QRectF(696, y, 40, 120)), primary);
    p.fillPath(AppShape::pill().toPath(QRectF(752, y + 40, 120, 40)), container);
    p.setPen(QPen(primary, 1.0));
    p.setBrush(Qt::NoBrush);
    // The half pixel puts the 1 px pen on whole pixels: a line centred on x = 24.5 covers 24 to
    // 25.
    p.drawPath(AppShape::all(10).toPath(QRectF(24.5, y + 140.5, 160, 44)));
    p.drawPath(AppShape::all(2).toPath(QRectF(200.5, y + 150.5, 24, 24)));
  }
};

}  // namespace

ORVIA_GALLERY_PAGE(shapes, "Shapes", "Surfaces", QSize(900, 760), [](QWidget* parent) { return new ShapesPage(parent); });

}  // namespace orvia::gallery
