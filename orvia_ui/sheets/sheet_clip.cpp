#include "orvia_ui/sheets/sheet_clip.h"

#include <QPainter>

namespace orvia {

SheetShapeClip::SheetShapeClip(Shape shape, QObject* parent) : QGraphicsEffect(parent), shape_(std::move(shape)) {}

void SheetShapeClip::draw(QPainter* painter) {
  QPoint offset;
  const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
  if (source.isNull()) return;
  QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const qreal ratio = image.devicePixelRatio();
  // The coverage of the shape, in the image's own pixels.
  const QPainterPath shape = shape_ ? shape_(sourceBoundingRect(Qt::LogicalCoordinates)) : QPainterPath();
  image.setDevicePixelRatio(1);
  // DestinationIn only touches what a fill covers: lay a whole coverage image over the content.
  QImage coverage(image.size(), QImage::Format_ARGB32_Premultiplied);
  coverage.fill(Qt::transparent);
  {
    QPainter fill(&coverage);
    fill.setRenderHint(QPainter::Antialiasing);
    // The offset is in logical units, the image in device pixels.
    fill.translate(-QPointF(offset) * ratio);
    fill.setTransform(painter->deviceTransform(), true);
    fill.fillPath(shape, Qt::black);
  }
  {
    QPainter mask(&image);
    mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    mask.drawImage(0, 0, coverage);
  }
  image.setDevicePixelRatio(ratio);
  const QTransform restore = painter->worldTransform();
  painter->setWorldTransform(QTransform());
  painter->drawImage(offset, image);
  painter->setWorldTransform(restore);
}

}  // namespace orvia
