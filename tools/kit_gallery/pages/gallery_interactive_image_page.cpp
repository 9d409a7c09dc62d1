// The interactive image: a drawn picture fitted to its box, zoomed 1 to 5 times with the wheel,
// the + and - keys or a double click, and panned by dragging; one copy is shown zoomed in.
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include "orvia_ui/widgets/interactive_image.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Draws a small landscape in memory and shows it in two InteractiveImage widgets of equal width.
// One stays fitted, while the other is zoomed in when the page is shown.
QImage samplePicture() {
  QImage image(640, 420, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, 420);
  sky.setColorAt(0, QColor(0x5A, 0x8D, 0xEE));
  sky.setColorAt(1, QColor(0xF3, 0xC6, 0x8C));
  // The gradient must cover the whole image first: a new QImage has uninitialised pixels, and the
  // shapes after it fill only parts.
  p.fillRect(image.rect(), sky);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xFF, 0xE0, 0x7A));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(480, 120), 56, 56);
  p.setBrush(QColor(0x2E, 0x5E, 0x4E));
  p.drawPolygon(QPolygonF({QPointF(0, 420), QPointF(180, 200), QPointF(360, 420)}));
  p.setBrush(QColor(0x3F, 0x7A, 0x5F));
  // Drawn last, so this hill hides the first one where they overlap, between x = 220 and 360.
  p.drawPolygon(QPolygonF({QPointF(220, 420), QPointF(430, 230), QPointF(640, 420)}));
  return image;
}

class InteractiveImagePage : public QWidget {
 public:
  explicit InteractiveImagePage(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    auto* fitted = new InteractiveImage(samplePicture());
    fitted->setLabel(QStringLiteral("Preview"));
    auto* zoomed = new InteractiveImage(samplePicture());
    zoomed->setLabel(QStringLiteral("Preview, zoomed"));
    row->addWidget(fitted, 1);
    row->addWidget(zoomed, 1);
    zoomed_ = zoomed;
  }

 protected:
  void showEvent(QShowEvent*) override {
    // The focus point needs the widget's real size, which the layout has not yet given in the
    // constructor. The scale check keeps an existing zoom when the page is hidden and shown again.
    // In a 400 by 300 widget the point is (280, 90).
    if (zoomed_->scale() == 1) zoomed_->zoomTo(2.5, QPointF(zoomed_->width() * 0.7, zoomed_->height() * 0.3));
  }

 private:
  InteractiveImage* zoomed_;
};

}  // namespace

ORVIA_GALLERY_PAGE(interactiveimage, "Interactive image", "Surfaces", QSize(900, 420),
                   [](QWidget* parent) { return new InteractiveImagePage(parent); });

}  // namespace orvia::gallery
