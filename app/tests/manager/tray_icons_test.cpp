// The tray's four status icons ship with the program where the tray looks for them: each the
// program's mark in its state's colour, at the tray's 16 pixels and the sizes a denser screen
// asks for, and no two alike.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <set>

namespace {

QString trayIcon(int n) {
  return QStringLiteral(VELDRA_OUT_DIR "/data/assets/assets/images/tray/windows/status_%1.ico").arg(n);
}

TEST(TrayIcons, FourStatusIconsShipAtTheTraysPathAndDiffer) {
  std::set<QRgb> middles;
  // A picture of the four at 16, 32 and 48 px on a light and a dark strip (tests/tray/).
  QImage sheet(4 * 112, 2 * 56, QImage::Format_ARGB32);
  sheet.fill(Qt::transparent);
  QPainter painter(&sheet);
  painter.fillRect(0, 0, sheet.width(), 56, QColor(0xF2, 0xF2, 0xF2));
  painter.fillRect(0, 56, sheet.width(), 56, QColor(0x20, 0x20, 0x20));
  for (int n = 1; n <= 4; ++n) {
    const QString path = trayIcon(n);
    QImageReader reader(path);
    ASSERT_TRUE(reader.canRead()) << path.toStdString();
    std::set<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
      reader.jumpToImage(i);
      sizes.insert(reader.read().width());
    }
    for (int size : {16, 32, 48}) EXPECT_TRUE(sizes.count(size)) << n << ": " << size << " px";
    const QIcon icon(path);
    ASSERT_FALSE(icon.isNull());
    const QImage small = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(small.size(), QSize(16, 16));
    // A rounded square: its corners clear, its body filled; the mark's white inside it.
    EXPECT_LT(qAlpha(small.pixel(0, 0)), 64) << n;
    EXPECT_EQ(qAlpha(small.pixel(8, 14)), 255) << n;
    bool white = false;
    for (int y = 3; y < 13 && !white; ++y) {
      for (int x = 3; x < 13 && !white; ++x) white = qRed(small.pixel(x, y)) > 230 && qGreen(small.pixel(x, y)) > 230 && qBlue(small.pixel(x, y)) > 230;
    }
    EXPECT_TRUE(white) << n << ": the mark";
    middles.insert(small.pixel(8, 14) & 0xF0F0F0);
    for (int strip = 0; strip < 2; ++strip) {
      int x = (n - 1) * 112 + 4;
      for (const int size : {16, 32, 48}) {
        painter.drawPixmap(x, strip * 56 + (56 - size) / 2, icon.pixmap(size, size));
        x += size + 4;
      }
    }
  }
  painter.end();
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/tray");
  QDir().mkpath(folder);
  sheet.save(folder + QStringLiteral("/status_icons.png"));
  EXPECT_EQ(middles.size(), 4u) << "each state in a colour of its own";
}

}  // namespace
