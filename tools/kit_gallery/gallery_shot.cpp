/*
 * Builds the page under a temporary theme root with its own look and clock, runs the pending
 * events once so that layout settles, then paints the children into an image of shot size times
 * ratio.
 */
#include "tools/kit_gallery/gallery_shot.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"

namespace orvia::gallery {

QImage renderShot(const GalleryPage& page, const ShotOptions& options) {
  FakeFrameClock clock;
  FrameClockOverride processClock(clock);
  ScopedAnimationsDisabled animations(false);

  Theme root(options.look.theme());
  root.setAttribute(Qt::WA_DontShowOnScreen);
  Scope<GalleryLook>::provide(&root, options.look);
  setFrameClockOf(&root, &clock);
  root.resize(page.shotSize);
  QWidget* content = page.build(&root);
  content->setGeometry(QRect(QPoint(0, 0), page.shotSize));
  root.show();
  QApplication::processEvents();

  // A 520 x 500 page at ratio 1.5 gives 780 x 750 pixels.
  const QSize pixels = page.shotSize * options.devicePixelRatio;
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(options.devicePixelRatio);
  image.fill(options.look.background());
  root.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  root.hide();
  // Deleted by hand so the page goes while the root is still a complete Theme.
  delete content;
  image.setDevicePixelRatio(1.0);  // the PNG carries device pixels
  return image;
}

}  // namespace orvia::gallery
