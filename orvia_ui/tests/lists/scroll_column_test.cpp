#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "orvia_ui/lists/scroll_column.h"

namespace orvia {
namespace {

// Paints the page's surface the way a scaffold does under its body.
class SurfaceHost : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(20, 20, 24)); }
};

TEST(ScrollColumn, LeavesThePageSurfaceVisibleAroundAndBelowItsEntries) {
  SurfaceHost host;
  host.resize(400, 600);
  QPalette light = host.palette();
  light.setColor(QPalette::Window, QColor(239, 239, 239));
  host.setPalette(light);
  auto* column = new ScrollColumn(ScrollColumn::Padding{.top = 8.0, .bottom = 8, .sides = 16}, &host);
  column->setGeometry(host.rect());
  auto* entry = new QWidget;
  entry->setFixedHeight(40);
  column->add(entry);
  host.show();
  const QImage shot = host.grab().toImage();
  EXPECT_EQ(shot.pixelColor(4, 20), QColor(20, 20, 24));     // beside the entry
  EXPECT_EQ(shot.pixelColor(200, 500), QColor(20, 20, 24));  // below the last entry
}

}  // namespace
}  // namespace orvia
