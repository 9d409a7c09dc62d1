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
  {
    QPainter mask(&image);
    mask.setRenderHint(QPainter::Antialiasing);
    mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    mask.translate(-offset);
    mask.setTransform(painter->deviceTransform(), true);
    mask.fillPath(shape, Qt::black);
  }
  image.setDevicePixelRatio(ratio);
  const QTransform restore = painter->worldTransform();
  painter->setWorldTransform(QTransform());
  painter->drawImage(offset, image);
  painter->setWorldTransform(restore);
}

}  // namespace orvia
