#pragma once
// Target icons: a group's or proxy's icon string drawn as a small square picture, with the
// group's monogram (or the picture placeholder) when there is none or it cannot be shown.
// `TargetIconSource` does the loading for painted lists; `CommonTargetIcon` is the widget.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "lifetime/lifetime.h"

namespace veldra {

// The monogram's mark: the first letter or digit of any script in upper case, else the first
// user-perceived character, else empty.
QString groupMonogramMark(const QString& name);
// The placeholder glyph in `color` over `rect`.
void paintIconPlaceholder(QPainter& painter, const QRectF& rect, const QColor& color);
// The monogram of `name` (the placeholder for an empty mark).
void paintGroupMonogram(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
                        const QColor& placeholderColor);

// The loading state of one icon string, for a painter. `onChanged` runs when the picture
// arrives or the load ends without one.
class TargetIconSource {
 public:
  enum class Phase { loading, shown, fallback };
  TargetIconSource(QString icon, std::function<void()> onChanged);
  const QString& icon() const { return icon_; }
  Phase phase() const;
  // The picture at `extent` device pixels, or a null image while none can be shown.
  QImage image(int extent);

 private:
  void deliver(const QByteArray& bytes);
  QString icon_;
  bool svg_ = false;
  std::function<void()> onChanged_;
  std::optional<QByteArray> bytes_;
  bool done_ = false;
  bool failed_ = false;
  Subscription load_;
};

// Paints the icon of `source` into `rect`, or the monogram of `monogram` (the placeholder when
// none is given) when it cannot; an icon still loading leaves the square empty.
void paintTargetIcon(QPainter& painter, const QRectF& rect, TargetIconSource& source,
                     const std::optional<QString>& monogram, const QColor& color, const QColor& placeholderColor);

class CommonTargetIcon : public QWidget {
 public:
  CommonTargetIcon(QString icon, std::optional<QString> monogram, QWidget* parent = nullptr);
  void setIcon(const QString& icon);
  TargetIconSource::Phase phase() const { return source_->phase(); }
  QSize sizeHint() const override { return {24, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QString> monogram_;
  std::unique_ptr<TargetIconSource> source_;
};

// The application icon beside a per-application connection group. This platform offers no
// source of application icons, so its image slot stays empty: a blank square of `size`.
class PackageIcon : public QWidget {
 public:
  explicit PackageIcon(QString packageName, int size = 24, QWidget* parent = nullptr);
  void setPackageName(QString packageName);
  const QString& packageName() const { return packageName_; }
  bool hasImage() const { return !image_.isNull(); }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString packageName_;
  int size_;
  QImage image_;
};

}  // namespace veldra
