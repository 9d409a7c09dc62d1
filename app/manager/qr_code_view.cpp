/*
 * Shows a text as a QR code, or as selectable text when it cannot be encoded, and renders the same
 * symbol to PNG bytes. Widget and PNG share paintQrMatrix, which draws only the dark modules, so
 * each caller paints the white ground first.
 */
#include "manager/qr_code_view.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QVBoxLayout>

#include <algorithm>

#include "manager/dialogs.h"
#include "orvia_ui/shapes/app_shape.h"

namespace veldra::manager {

namespace {
constexpr double kCornerRadius = 16.0;
constexpr int kPngModule = 8;
// The light margin on each side, in modules, that scanners need around a symbol.
constexpr int kQuietModules = 4;
}  // namespace

void paintQrMatrix(QPainter& painter, const QSizeF& canvas, const QrMatrix& matrix) {
  const int n = matrix.size;
  if (n <= 0) return;
  // With 21 modules on a 290 wide square, m is 290 / 29 = 10 and the first module starts at 40.
  // Rows run down with i, columns across with j.
  const double m = std::min(canvas.width(), canvas.height()) / (n + 2 * kQuietModules);
  const double origin = kQuietModules * m;
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (matrix.dark(i, j)) path.addRect(QRectF(origin + j * m, origin + i * m, m, m));
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPath(path);
  painter.restore();
}

QrCodeView::QrCodeView(QString data, int size, QWidget* parent)
    : QWidget(parent), data_(std::move(data)), size_(size), matrix_(QrMatrix::encode(data_)) {
  setObjectName(QStringLiteral("qr-code-view"));
  if (!matrix_) {
    // Too long for a symbol: the text itself, selectable and centred.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* text = selectableText(data_, this);
    text->setObjectName(QStringLiteral("qr-code-text"));
    layout->addWidget(text);
    return;
  }
  setAccessibleName(data_);
  setAccessibleDescription(QStringLiteral("image"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setMaximumWidth(size_);
}

bool QrCodeView::fits(const QString& text) { return QrMatrix::encode(text).has_value(); }

std::optional<QByteArray> QrCodeView::pngBytesNow(const QString& text) {
  const auto matrix = QrMatrix::encode(text);
  if (!matrix) return std::nullopt;
  // A 21 module symbol gives (21 + 8) * 8 = 232 pixels, so every module covers whole pixels.
  const int side = (matrix->size + 2 * kQuietModules) * kPngModule;
  QPicture picture;
  {
    // The inner block ends the recording before the picture is played; the next one likewise ends
    // painting before the image is saved.
    QPainter recorder(&picture);
    recorder.fillRect(QRect(0, 0, side, side), Qt::white);
    paintQrMatrix(recorder, QSizeF(side, side), *matrix);
  }
  QImage image(side, side, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    picture.play(&painter);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
  return bytes;
}

QCoro::Task<std::optional<QByteArray>> QrCodeView::pngBytes(QString text) { co_return pngBytesNow(text); }

// The largest centred square, capped at size_: a 300 by 200 widget with size_ 240 gives side 200
// at x 50, y 0.
QRectF QrCodeView::square() const {
  const double side = std::min<double>({static_cast<double>(width()), static_cast<double>(height()),
                                        static_cast<double>(size_)});
  return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

double QrCodeView::moduleEdge() const {
  if (!matrix_) return 0;
  // Must match the module size computed in paintQrMatrix.
  return square().width() / (matrix_->size + 2 * kQuietModules);
}

QSize QrCodeView::sizeHint() const {
  if (!matrix_) return QWidget::sizeHint();
  return {size_, size_};
}

int QrCodeView::heightForWidth(int width) const { return std::min(width, size_); }

void QrCodeView::paintEvent(QPaintEvent*) {
  if (!matrix_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box = square();
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawPath(orvia::AppShape::all(kCornerRadius).toPath(box));
  // Modules meet edge to edge: no antialiasing seams between them.
  painter.setRenderHint(QPainter::Antialiasing, false);
  // paintQrMatrix draws from the origin, so the origin is moved to the square's corner.
  painter.translate(box.topLeft());
  paintQrMatrix(painter, box.size(), *matrix_);
}

}  // namespace veldra::manager
