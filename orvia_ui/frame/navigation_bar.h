#pragma once
// The bottom navigation bar of the home shell: one destination per item (glyph and label),
// the selected one marked with a pill behind its glyph; choosing an item reports its index.
// Its height is the space the pages must leave free at the bottom (publish it with
// `BottomInset`).
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "orvia_ui/icons/glyph.h"

namespace orvia {

struct NavigationBarItem {
  const Glyph* glyph = nullptr;
  QString label;
};

class NavigationBar : public QWidget {
 public:
  static constexpr int kHeight = 64;
  NavigationBar(std::vector<NavigationBarItem> items, QWidget* parent = nullptr);
  void setSelectedIndex(int index);
  int selectedIndex() const { return selected_; }
  void setOnSelected(std::function<void(int)> onSelected) { onSelected_ = std::move(onSelected); }
  QRectF itemRect(int index) const;
  QSize sizeHint() const override { return QSize(360, kHeight); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int itemAt(QPointF point) const;
  std::vector<NavigationBarItem> items_;
  int selected_ = 0;
  int pressed_ = -1;
  std::function<void(int)> onSelected_;
};

}  // namespace orvia
