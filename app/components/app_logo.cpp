#include "components/app_logo.h"

#include <QPainter>

namespace veldra {

AppLogo::AppLogo(int size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(size, size);
  setAccessibleName(QStringLiteral("VELDRA"));
}

const QImage& AppLogo::image() {
  static const QImage decoded(QStringLiteral(":/assets/images/icon.png"));
  return decoded;
}

void AppLogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawImage(QRectF(0, 0, size_, size_), image());
}

}  // namespace veldra
