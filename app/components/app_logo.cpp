/*
 * Paints the program's logo image, taken from the window header code, into a widget of fixed
 * square size, scaled smoothly to whatever side length was given.
 */
#include "components/app_logo.h"

#include <QPainter>

#include "manager/window_header.h"

namespace veldra {

AppLogo::AppLogo(int size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(size, size);
  setAccessibleName(QStringLiteral("VELDRA"));
}

const QImage& AppLogo::image() { return manager::programLogo(); }

void AppLogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawImage(QRectF(0, 0, size_, size_), image());
}

}  // namespace veldra
