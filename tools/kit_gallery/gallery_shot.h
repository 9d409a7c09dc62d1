#pragma once
// Renders one gallery page offscreen into an image: a fake frame clock that is never pumped
// (every animation shows its first frame), animations switched on so nothing depends on the
// desktop, and the page laid out at its shot size.

#include <QImage>

#include "tools/kit_gallery/gallery_look.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {

struct ShotOptions {
  double devicePixelRatio = 1.0;
  GalleryLook look;
};

QImage renderShot(const GalleryPage& page, const ShotOptions& options);

}  // namespace orvia::gallery
