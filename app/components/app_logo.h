#pragma once
// The application's logo: the image asset "assets/images/icon.png" in a square box.
#include <QImage>
#include <QWidget>

namespace veldra {

class AppLogo : public QWidget {
 public:
  explicit AppLogo(int size, QWidget* parent = nullptr);
  int logoSize() const { return size_; }
  // The decoded asset (shared by every logo).
  static const QImage& image();
  QSize sizeHint() const override { return QSize(size_, size_); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
};

}  // namespace veldra
