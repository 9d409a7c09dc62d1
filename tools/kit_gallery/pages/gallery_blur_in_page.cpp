// Blur in: a transform box whose content fades in blurred, at five steps of its progress x
// (opacity x, Gaussian sigma (1 - x) * 6), as the bar search brings in its field.
#include <QPainter>

#include <array>

#include "orvia_ui/navigation/blurred_transform_box.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// A search field sketch: a pill, a magnifier ring and a hint.
class FieldSketch : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0xE8, 0xEE));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(QPen(QColor(0x55, 0x55, 0x60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(r.left() + 22, r.center().y() - 2), 7, 7);
    p.drawLine(QPointF(r.left() + 27, r.center().y() + 3), QPointF(r.left() + 32, r.center().y() + 8));
    p.setPen(QColor(0x33, 0x33, 0x3A));
    QFont f = font();
    f.setPixelSize(16);
    p.setFont(f);
    p.drawText(r.adjusted(44, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Search"));
  }
};

class BlurInPage : public QWidget {
 public:
  explicit BlurInPage(QWidget* parent) : QWidget(parent) {
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      auto* box = new BlurredTransformBox(this);
      box->setContent(new FieldSketch);
      box->setContentOpacity(steps_[i]);
      box->setContentBlur((1 - steps_[i]) * 6);
      box->setGeometry(40, 40 + int(i) * 90, 260, 56);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0x44, 0x44, 0x4C));
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      p.drawText(QRectF(320, 40 + double(i) * 90, 200, 56), Qt::AlignVCenter | Qt::AlignLeft,
                 QStringLiteral("x = %1, sigma %2").arg(steps_[i], 0, 'f', 2).arg((1 - steps_[i]) * 6, 0, 'f', 1));
    }
  }

 private:
  std::array<double, 5> steps_{0.1, 0.25, 0.5, 0.75, 1.0};
};

}  // namespace

ORVIA_GALLERY_PAGE(blur_in, "Blur in", "Navigation", QSize(520, 500),
                   [](QWidget* parent) -> QWidget* { return new BlurInPage(parent); });

}  // namespace orvia::gallery
