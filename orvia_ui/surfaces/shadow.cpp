#include "orvia_ui/surfaces/shadow.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orvia_ui/runtime/frost.h"

namespace orvia {

namespace {

// Blurred shadows by shape (relative to the device pixel grid), size, blur, colour and pixel
// ratio: a popup, pane or goo outline repainted without change costs a blit, not a blur.
struct BlurredShapeKey {
  std::vector<qint32> path;  // element types and coordinates in 1/64 device pixels
  QSize size;
  QRgb color = 0;
  qint32 sigma = 0;
  qint32 dpr = 0;
  bool operator==(const BlurredShapeKey&) const = default;
};

struct BlurredShapeKeyHash {
  std::size_t operator()(const BlurredShapeKey& k) const {
    std::size_t h = (std::size_t(std::uint32_t(k.size.width())) << 32) ^ std::size_t(std::uint32_t(k.size.height())) ^
                    (std::size_t(k.color) << 3) ^ (std::size_t(std::uint32_t(k.sigma)) << 7) ^
                    (std::size_t(std::uint32_t(k.dpr)) << 11);
    for (qint32 v : k.path) h = h * 1099511628211ull ^ std::size_t(std::uint32_t(v));
    return h;
  }
};

class BlurredShapeCache {
 public:
  static BlurredShapeCache& instance() {
    static BlurredShapeCache cache;
    return cache;
  }
  const QImage* find(const BlurredShapeKey& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }
  const QImage& insert(BlurredShapeKey key, QImage image) {
    bytes_ += image.sizeInBytes();
    order_.emplace_front(key, std::move(image));
    index_.emplace(std::move(key), order_.begin());
    while (bytes_ > kBudget && order_.size() > 1) {
      bytes_ -= order_.back().second.sizeInBytes();
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return order_.front().second;
  }
  void clear() {
    index_.clear();
    order_.clear();
    bytes_ = 0;
  }
  int blurs = 0;

 private:
  // A few open popups with their shadows at DPR 2, and the frames of one moving outline.
  static constexpr qsizetype kBudget = 48 << 20;
  using Entry = std::pair<BlurredShapeKey, QImage>;
  std::list<Entry> order_;
  std::unordered_map<BlurredShapeKey, std::list<Entry>::iterator, BlurredShapeKeyHash> index_;
  qsizetype bytes_ = 0;
};

// The corner copy of a rounded rectangle whose corner or blur moves every frame (an opening
// card): only the last one is kept, so an animation does not push the standing shadows of
// popups and banners out of the cache.
struct CornerSlot {
  BlurredShapeKey key;
  QImage image;
};

CornerSlot& cornerSlot() {
  static CornerSlot slot;
  return slot;
}

qint32 fixed64(double v) { return static_cast<qint32>(std::lround(v * 64)); }

double sigmaOf(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0; }

// `shape` filled in the opaque `color` and blurred by `sigma`, over `size` device pixels from
// `origin`: from the cache (or the corner slot) when it was blurred before.
const QImage& blurredImage(const QPainterPath& shape, QColor color, double sigma, double dpr, QPointF origin, QSize size,
                           bool corner = false) {
  color.setAlpha(255);
  BlurredShapeKey key;
  key.size = size;
  key.color = color.rgba();
  key.sigma = fixed64(sigma);
  key.dpr = fixed64(dpr);
  key.path.reserve(static_cast<std::size_t>(shape.elementCount()) * 3 + 1);
  key.path.push_back(static_cast<qint32>(shape.fillRule()));
  for (int i = 0; i < shape.elementCount(); ++i) {
    const QPainterPath::Element e = shape.elementAt(i);
    key.path.push_back(static_cast<qint32>(e.type));
    key.path.push_back(fixed64((e.x - origin.x()) * dpr));
    key.path.push_back(fixed64((e.y - origin.y()) * dpr));
  }
  BlurredShapeCache& cache = BlurredShapeCache::instance();
  CornerSlot& slot = cornerSlot();
  if (corner && slot.key == key && !slot.image.isNull()) return slot.image;
  if (const QImage* image = corner ? nullptr : cache.find(key)) return *image;
  QImage rendered(size, QImage::Format_ARGB32_Premultiplied);
  rendered.fill(Qt::transparent);
  {
    QPainter ip(&rendered);
    ip.setRenderHint(QPainter::Antialiasing);
    ip.scale(dpr, dpr);
    ip.translate(-origin);
    ip.fillPath(shape, color);
  }
  boxBlur(rendered, glassBoxRadiusFor(sigma * dpr), 3);
  ++cache.blurs;
  if (!corner) return cache.insert(std::move(key), std::move(rendered));
  slot = CornerSlot{std::move(key), std::move(rendered)};
  return slot.image;
}

}  // namespace

int blurredShapeRenderCount() { return BlurredShapeCache::instance().blurs; }
void clearBlurredShapeCache() {
  BlurredShapeCache::instance().clear();
  cornerSlot() = CornerSlot{};
}

void paintBlurredShape(QPainter& painter, const QPainterPath& shape, const QColor& color, double blurRadius,
                       double dpr) {
  const double sigma = sigmaOf(blurRadius);
  if (sigma <= 0) {
    painter.fillPath(shape, color);
    return;
  }
  if (color.alpha() == 0 || shape.isEmpty()) return;
  const double pad = std::ceil(3 * sigma) + 2;
  const QRectF bounds = shape.boundingRect().adjusted(-pad, -pad, pad, pad);
  // On the device pixel grid, so a shape moved by whole pixels finds its image again.
  const QPointF origin(std::floor(bounds.left() * dpr) / dpr, std::floor(bounds.top() * dpr) / dpr);
  const QSize size(static_cast<int>(std::ceil((bounds.right() - origin.x()) * dpr)),
                   static_cast<int>(std::ceil((bounds.bottom() - origin.y()) * dpr)));
  if (size.isEmpty()) return;
  // Blurred in the opaque colour; the alpha is the painter's opacity, so a fading shadow reuses it.
  const QImage& image = blurredImage(shape, color, sigma, dpr, origin, size);
  painter.save();
  painter.setOpacity(painter.opacity() * color.alphaF());
  painter.drawImage(QRectF(origin, QSizeF(size) / dpr), image);
  painter.restore();
}

void paintBlurredRoundedRect(QPainter& painter, const QRectF& rect, double radius, const RoundedShape& shapeOf,
                             const QColor& color, double blurRadius, double dpr) {
  const double sigma = sigmaOf(blurRadius);
  const double pad = std::ceil(3 * sigma) + 2;
  // A corner piece holds the corner's curve (a superellipse's reaches past its radius) and the
  // blur's reach from the straight edges.
  const double corner = std::ceil(2 * std::max(0.0, radius) + pad);
  const double side = 2 * corner + 1;
  if (sigma <= 0 || rect.width() < side || rect.height() < side || !(dpr > 0)) {
    paintBlurredShape(painter, shapeOf(rect), color, blurRadius, dpr);
    return;
  }
  if (color.alpha() == 0) return;
  // One small copy of the shape (the same corners around a middle one pixel long), blurred once
  // for its corner and blur rather than for every size of the rectangle.
  const int span = static_cast<int>(std::ceil((side + 2 * pad) * dpr));
  const QImage& image =
      blurredImage(shapeOf(QRectF(0, 0, side, side)), color, sigma, dpr, QPointF(-pad, -pad), QSize(span, span), true);
  // Cuts in the image's device pixels and on the target's device grid, shared by neighbouring
  // pieces so that none overlap.
  const double cut[4] = {0, (pad + corner) * dpr, (pad + corner + 1) * dpr, double(span)};
  const auto snap = [dpr](double v) { return std::round(v * dpr) / dpr; };
  const double tx[4] = {snap(rect.left() - pad), snap(rect.left() + corner), snap(rect.right() - corner), snap(rect.right() + pad)};
  const double ty[4] = {snap(rect.top() - pad), snap(rect.top() + corner), snap(rect.bottom() - corner), snap(rect.bottom() + pad)};
  painter.save();
  painter.setOpacity(painter.opacity() * color.alphaF());
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRectF target(QPointF(tx[col], ty[row]), QPointF(tx[col + 1], ty[row + 1]));
      const QRectF source(QPointF(cut[col], cut[row]), QPointF(cut[col + 1], cut[row + 1]));
      if (!target.isEmpty()) painter.drawImage(target, image, source);
    }
  }
  painter.restore();
}

}  // namespace orvia
