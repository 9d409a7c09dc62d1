#pragma once
// A text shown as a QR Code symbol on a white rounded square with a four-module quiet zone, or
// as selectable text when it is too long for a symbol; and the symbol as a PNG file.

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "base/qr_matrix.h"

class QPainter;

namespace veldra::manager {

// Paints the dark modules of a matrix as one black path, the light ones left unpainted, with a
// quiet zone of four modules: the module edge is the shorter side / (n + 8).
void paintQrMatrix(QPainter& painter, const QSizeF& canvas, const QrMatrix& matrix);

class QrCodeView : public QWidget {
 public:
  // `size`: the largest width of the square in logical pixels.
  QrCodeView(QString data, int size = 240, QWidget* parent = nullptr);

  static bool fits(const QString& text);
  // The PNG of the symbol at 8 pixels a module; none when the text cannot be encoded or the
  // image encoder gives nothing.
  static QCoro::Task<std::optional<QByteArray>> pngBytes(QString text);
  // The same, at once (the encoding runs on the caller's thread either way).
  static std::optional<QByteArray> pngBytesNow(const QString& text);

  const QString& data() const { return data_; }
  // The symbol shown, none when the text stands in for it.
  const std::optional<QrMatrix>& matrix() const { return matrix_; }
  // The module edge at the current width.
  double moduleEdge() const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return matrix_.has_value(); }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF square() const;

  QString data_;
  int size_;
  std::optional<QrMatrix> matrix_;
};

}  // namespace veldra::manager
