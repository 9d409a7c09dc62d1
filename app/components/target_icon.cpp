/*
 * Draws a square picture from an icon string and falls back to a letter or a placeholder glyph
 * when no picture can be shown. TargetIconSource classifies the string once, in its constructor,
 * gets the bytes from the string itself or through the shared icon cache, and calls back when they
 * change. Turning bytes into pixels waits until paintTargetIcon asks for an image at a device
 * size. A decode can fail at that moment, so the painter reads the phase both before and after it.
 * The widget keeps one source per icon string and repaints on its callback.
 */
#include "components/target_icon.h"

#include <QPaintEvent>

#include <cmath>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "components/icon_cache.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"

namespace veldra {

// Skips leading punctuation: "--home" gives "H" and "#7 east" gives "7".
QString groupMonogramMark(const QString& name) {
  static const QRegularExpression letter(QStringLiteral("[\\p{L}\\p{N}]"), QRegularExpression::UseUnicodePropertiesOption);
  const auto match = letter.match(name);
  if (match.hasMatch()) return match.captured(0).toUpper();
  if (name.isEmpty()) return {};
  // Cutting at a grapheme boundary keeps an emoji made of several UTF-16 units whole. With no
  // boundary found the finder returns -1 and the full name is used.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  const qsizetype end = finder.toNextBoundary();
  return name.left(end > 0 ? end : name.size());
}

void paintIconPlaceholder(QPainter& painter, const QRectF& rect, const QColor& color) {
  // A framed landscape over the corner of a second frame, on the 24-unit grid.
  const double s = rect.width() * 0.7 / 24.0;
  // Puts grid point (12, 12) on the centre of the rect. A 24-wide rect gives s = 0.7, so the grid
  // covers 16.8 units and the 1.8 pen becomes 1.26 wide.
  painter.save();
  painter.translate(rect.center() - QPointF(12 * s, 12 * s));
  painter.scale(s, s);
  QPen pen(color, 1.8);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawRoundedRect(QRectF(QPointF(3, 6.4), QPointF(17.6, 21)), 2.6, 2.6);
  QPainterPath line(QPointF(6.4, 3));
  line.lineTo(18.4, 3);
  line.quadTo(21, 3, 21, 5.6);
  line.lineTo(21, 17.6);
  painter.drawPath(line);
  QPainterPath detail(QPointF(3, 17.2));
  detail.lineTo(7.8, 12.4);
  detail.lineTo(12.2, 16.8);
  detail.lineTo(14, 15);
  detail.lineTo(17.6, 18.6);
  painter.drawPath(detail);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(QPointF(13.4, 10.6), 1.4, 1.4);
  painter.restore();
}

void paintGroupMonogram(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
                        const QColor& placeholderColor) {
  const QString mark = groupMonogramMark(name);
  if (mark.isEmpty()) {
    paintIconPlaceholder(painter, rect, placeholderColor);
    return;
  }
  painter.save();
  QFont font = painter.font();
  // QFont refuses a pixel size of zero or less, hence the floor of 1 for a collapsed rect. A
  // height of 24 gives 14.88, rounded to 15.
  font.setPixelSize(std::max(1, qRound(rect.height() * 0.62)));
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(rect, Qt::AlignCenter, mark);
  painter.restore();
}

// The parameter has been moved from by the time svg_ is set, so svg_ reads the member. That
// depends on icon_ being declared before svg_.
TargetIconSource::TargetIconSource(QString icon, std::function<void()> onChanged)
    : icon_(std::move(icon)), svg_(isSvgIcon(icon_)), onChanged_(std::move(onChanged)) {
  IconCache& cache = iconCache();
  switch (iconSourceKindOf(icon_)) {
    case IconSourceKind::none:
    case IconSourceKind::refused:
      // Done without bytes means fallback from the first paint, with no callback to wait for.
      done_ = true;
      return;
    case IconSourceKind::dataUrl:
      bytes_ = cache.decodeIcon(icon_);
      done_ = true;
      return;
    case IconSourceKind::https:
    case IconSourceKind::http:
      // Bytes already in the store are shown at once while the load below still runs; deliver()
      // then ignores an identical result.
      bytes_ = cache.remoteIcons().get(icon_);
      // The callbacks hold a raw pointer to this source, so it has to stay at one address while
      // they can run. CommonTargetIcon keeps its source behind a unique_ptr.
      load_ = cache.loadRemoteIcon(
          icon_, [this](const QByteArray& bytes) { deliver(bytes); },
          [this] {
            done_ = true;
            // With bytes present the phase does not change when the load ends, so a repaint is
            // requested only without them.
            if (!bytes_ && onChanged_) onChanged_();
          },
          {}, true);
      return;
  }
}

void TargetIconSource::deliver(const QByteArray& bytes) {
  // Identical bytes also leave failed_ as it is, so a picture that could not be decoded is not
  // tried again until different bytes arrive.
  if (bytes_ && *bytes_ == bytes) return;
  bytes_ = bytes;
  failed_ = false;
  if (onChanged_) onChanged_();
}

TargetIconSource::Phase TargetIconSource::phase() const {
  // Bytes count before the load has ended, which keeps a stored picture up during a refresh.
  if (bytes_ && !failed_) return Phase::shown;
  return done_ || failed_ ? Phase::fallback : Phase::loading;
}

QImage TargetIconSource::image(int extent) {
  if (!bytes_ || failed_) return {};
  QImage image = iconCache().imageFor(icon_, *bytes_, svg_, extent);
  if (image.isNull()) {
    // A picture that does not decode is dropped, so the next view reads the file again.
    failed_ = true;
    // A data URL was decoded from the string and has no entry in the remote store to remove.
    const IconSourceKind kind = iconSourceKindOf(icon_);
    if (kind == IconSourceKind::https || kind == IconSourceKind::http) iconCache().remoteIcons().remove(icon_);
  }
  return image;
}

void paintTargetIcon(QPainter& painter, const QRectF& rect, TargetIconSource& source,
                     const std::optional<QString>& monogram, const QColor& color, const QColor& placeholderColor) {
  if (source.phase() == TargetIconSource::Phase::shown) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A 24 by 24 rect at a ratio of 1.5 asks for 36 pixels, unless kIconDecodeExtent is lower.
    const int extent = std::min(kIconDecodeExtent, static_cast<int>(std::ceil(std::max(rect.width(), rect.height()) * dpr)));
    const QImage image = source.image(extent);
    if (!image.isNull()) {
      QSizeF size = image.size();
      // A 64 by 32 picture in a 24 by 24 rect becomes 24 by 12, centred with 6 free above and
      // below.
      size.scale(rect.size(), Qt::KeepAspectRatio);
      const QRectF target(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
      painter.save();
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(target, image);
      painter.restore();
      return;
    }
  }
  // The phase is read anew because image() may just have turned shown into fallback.
  if (source.phase() == TargetIconSource::Phase::loading) return;
  if (monogram) {
    paintGroupMonogram(painter, rect, *monogram, color, placeholderColor);
  } else {
    paintIconPlaceholder(painter, rect, placeholderColor);
  }
}

CommonTargetIcon::CommonTargetIcon(QString icon, std::optional<QString> monogram, QWidget* parent)
    : QWidget(parent), monogram_(std::move(monogram)) {
  setIcon(icon);
}

void CommonTargetIcon::setIcon(const QString& icon) {
  // source_ is null only until the constructor's own call has run, so paintEvent can dereference
  // it unchecked.
  if (source_ && source_->icon() == icon) return;
  source_ = std::make_unique<TargetIconSource>(icon, [this] { update(); });
  update();
}

void CommonTargetIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = palette().color(QPalette::WindowText);
  QColor placeholder = color;
  placeholder.setAlphaF(0.5);
  const double side = std::min(width(), height());
  // A 40 by 24 widget gives a 24-wide square starting at x = 8.
  const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
  paintTargetIcon(painter, square, *source_, monogram_, color, placeholder);
}

PackageIcon::PackageIcon(QString packageName, int size, QWidget* parent)
    : QWidget(parent), packageName_(std::move(packageName)), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(size_, size_);
}

void PackageIcon::setPackageName(QString packageName) {
  if (packageName == packageName_) return;
  packageName_ = std::move(packageName);
  image_ = QImage();  // the slot a platform source would fill for the new package
  update();
}

void PackageIcon::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QRectF(rect()), image_);
}

}  // namespace veldra
