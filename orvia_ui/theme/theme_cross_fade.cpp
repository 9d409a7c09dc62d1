#include "orvia_ui/theme/theme_cross_fade.h"

#include <algorithm>

namespace orvia {

void paintThemeCrossFadeOverlay(QPainter& painter, const QRectF& box, const QImage& snapshot, double progress,
                                QImage* scratch) {
  const double fade = 1.0 - progress;
  if (snapshot.isNull() || !(fade > 0.0)) return;
  // The snapshot scaled by 1 - p. Qt's plus blend with a painter opacity saturates before it
  // scales (it yields d + s clamped, then mixed with d), so the scaling is done first, into a
  // buffer of the snapshot's size that the caller may keep between frames.
  QImage local;
  QImage& scaled = scratch ? *scratch : local;
  if (scaled.size() != snapshot.size() || scaled.format() != QImage::Format_ARGB32_Premultiplied)
    scaled = QImage(snapshot.size(), QImage::Format_ARGB32_Premultiplied);
  scaled.fill(Qt::transparent);
  {
    QPainter sp(&scaled);
    sp.setCompositionMode(QPainter::CompositionMode_Source);
    sp.setOpacity(fade);
    QImage pixels = snapshot;  // shares the pixels; drawn 1:1 whatever its pixel ratio
    pixels.setDevicePixelRatio(1.0);
    sp.drawImage(QPointF(0, 0), pixels);
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);  // low filter quality
  painter.setOpacity(1.0);
  // Punch the live content down to the fraction p of its alpha.
  painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  painter.fillRect(box, QColor::fromRgbF(0, 0, 0, float(fade)));
  // Add the old frame scaled by 1 - p.
  painter.setCompositionMode(QPainter::CompositionMode_Plus);
  painter.drawImage(box, scaled, QRectF(QPointF(0, 0), QSizeF(scaled.size())));
  painter.restore();
}

ThemeCrossFade::ThemeCrossFade(std::chrono::milliseconds duration) : duration_(duration) {}

bool ThemeCrossFade::didChangeDependencies(const ThemeDataPtr& theme, const Environment& env, const Box* box) {
  const ThemeDataPtr previous = lastTheme_;
  lastTheme_ = theme;
  if (!previous || previous.get() == theme.get()) return false;
  return capture(env, box);
}

bool ThemeCrossFade::capture(const Environment& env, const Box* box) {
  if (env.animationsDisabled) return false;
  if (!env.applicationVisible) return false;
  if (!box || !box->size || !box->capture) return false;
  const std::optional<QSizeF> size = box->size();
  if (!size) return false;
  QImage image = box->capture(env.devicePixelRatio);
  if (image.isNull()) return false;
  snapshot_ = std::move(image);  // the previous snapshot, if any, is released here
  snapshotSize_ = size;
  // Run the controller forward from 0; time zero is the next frame.
  value_ = 0.0;
  running_ = true;
  startTimestamp_.reset();
  repaint();
  return true;
}

bool ThemeCrossFade::onFrame(std::chrono::microseconds timestamp) {
  if (!running_) return false;
  if (!startTimestamp_) startTimestamp_ = timestamp;
  const auto elapsed = timestamp - *startTimestamp_;
  const double t = duration_.count() <= 0
                       ? 1.0
                       : std::clamp(double(elapsed.count()) / double(std::chrono::microseconds(duration_).count()),
                                    0.0, 1.0);
  return setProgress(t);
}

bool ThemeCrossFade::setProgress(double progress) {
  if (!running_) return false;
  value_ = std::clamp(progress, 0.0, 1.0);
  if (value_ >= 1.0) {
    running_ = false;
    drop();  // the status listener: completed
    return false;
  }
  repaint();
  return true;
}

void ThemeCrossFade::drop() {
  snapshot_ = QImage();
  scratch_ = QImage();
  snapshotSize_.reset();
  repaint();
}

void ThemeCrossFade::dispose() {
  running_ = false;
  snapshot_ = QImage();
  scratch_ = QImage();
  snapshotSize_.reset();
}

void ThemeCrossFade::paint(QPainter& painter, const QRectF& box,
                           const std::function<void(QPainter&)>& paintChild) const {
  if (paintChild) paintChild(painter);
  if (snapshot_.isNull() || !(1.0 - value_ > 0.0)) return;
  if (!snapshotSize_ || *snapshotSize_ != box.size()) return;  // resized during the fade
  paintThemeCrossFadeOverlay(painter, box, snapshot_, value_, &scratch_);
}

}  // namespace orvia
