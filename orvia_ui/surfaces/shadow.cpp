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

qint32 fixed64(double v) { return static_cast<qint32>(std::lround(v * 64)); }

}  // namespace

int blurredShapeRenderCount() { return BlurredShapeCache::instance().blurs; }
void clearBlurredShapeCache() { BlurredShapeCache::instance().clear(); }

void paintBlurredShape(QPainter& painter, const QPainterPath& shape, const QColor& color, double blurRadius,
                       double dpr) {
  const double sigma = blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0;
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
  QColor opaque = color;
  opaque.setAlpha(255);
  BlurredShapeKey key;
  key.size = size;
  key.color = opaque.rgba();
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
  const QImage* image = cache.find(key);
  if (!image) {
    QImage rendered(size, QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::transparent);
    {
      QPainter ip(&rendered);
      ip.setRenderHint(QPainter::Antialiasing);
      ip.scale(dpr, dpr);
      ip.translate(-origin);
      ip.fillPath(shape, opaque);
    }
    boxBlur(rendered, glassBoxRadiusFor(sigma * dpr), 3);
    ++cache.blurs;
    image = &cache.insert(std::move(key), std::move(rendered));
  }
  painter.save();
  painter.setOpacity(painter.opacity() * color.alphaF());
  painter.drawImage(QRectF(origin, QSizeF(size) / dpr), *image);
  painter.restore();
}

}  // namespace orvia
