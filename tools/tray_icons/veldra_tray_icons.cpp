// Renders a tray icon's drawing (SVG) into a Windows icon file holding it at the sizes a tray
// and a high-density screen ask for, each an uncompressed 32-bit image with its alpha.
// Usage: veldra-tray-icons in.svg out.ico
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>
#include <vector>

namespace {

void put16(QByteArray& out, quint16 v) {
  out.append(char(v & 0xff));
  out.append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}

// One icon image: the bitmap header, the colours bottom row first (blue, green, red, alpha),
// then an empty transparency mask (the alpha says it all).
QByteArray iconImage(const QImage& image) {
  const int w = image.width(), h = image.height();
  const int maskRow = ((w + 31) / 32) * 4;
  QByteArray out;
  put32(out, 40);
  put32(out, quint32(w));
  put32(out, quint32(2 * h));
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, quint32(w * h * 4 + maskRow * h));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.append(char(qBlue(row[x])));
      out.append(char(qGreen(row[x])));
      out.append(char(qRed(row[x])));
      out.append(char(qAlpha(row[x])));
    }
  }
  out.append(QByteArray(maskRow * h, '\0'));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // No display is needed to draw into an image.
  int appArgc = 3;
  char platform[] = "-platform", offscreen[] = "offscreen";
  char* appArgv[] = {argv[0], platform, offscreen, nullptr};
  QGuiApplication app(appArgc, appArgv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: veldra-tray-icons in.svg out.ico\n");
    return 2;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "veldra-tray-icons: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<int> sizes{16, 20, 24, 32, 40, 48, 64};
  std::vector<QByteArray> images;
  for (int size : sizes) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, size, size));
    p.end();
    images.push_back(iconImage(image.convertToFormat(QImage::Format_ARGB32)));
  }
  QByteArray file;
  put16(file, 0);
  put16(file, 1);
  put16(file, quint16(sizes.size()));
  quint32 offset = quint32(6 + 16 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    file.append(char(sizes[i]));
    file.append(char(sizes[i]));
    file.append(char(0));
    file.append(char(0));
    put16(file, 1);
    put16(file, 32);
    put32(file, quint32(images[i].size()));
    put32(file, offset);
    offset += quint32(images[i].size());
  }
  for (const QByteArray& image : images) file.append(image);
  QSaveFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit()) {
    std::fprintf(stderr, "veldra-tray-icons: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
