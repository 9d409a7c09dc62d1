#pragma once
// The bottom navigation bar of the home shell: equally wide destinations, each a pressable
// surface with a glyph over a one-line label, with a pill behind the selected one's glyph. The bar keeps no selection of
// its own: a tap reports the destination's index (also the selected one's) and the caller
// passes the new selected index back. A change of selection shrinks and fades the old pill
// while the new one grows in, over 500 ms. The bar is 80 px high plus the bottom padding it
// is given; publish that height to the pages with `BottomInset`.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/runtime/animation_controller.h"

namespace orvia {

struct NavigationDestination {
  const Glyph* glyph = nullptr;
  QString label;
  // What the destination is known by across changes of its label (none: the label).
  QString id;
  QString key() const { return id.isEmpty() ? label : id; }
};

class NavigationBar : public QWidget {
 public:
  static constexpr int kBarHeight = 80;
  static constexpr Duration kPillDuration = milliseconds(500);
  NavigationBar(std::vector<NavigationDestination> destinations, int selectedIndex, QWidget* parent = nullptr);
  ~NavigationBar() override;

  // New destinations in place: each keeps its surface (and the keyboard) by id.
  void setDestinations(std::vector<NavigationDestination> destinations);
  void setSelectedIndex(int index);
  int selectedIndex() const { return selected_; }
  void setOnDestinationSelected(std::function<void(int)> onSelected) { onSelected_ = std::move(onSelected); }
  void setBottomPadding(int padding);
  QRectF destinationRect(int index) const;
  // The pressable surface of a destination.
  QWidget* destinationWidget(int index) const;
  // The pill of a destination: 0 hidden, 1 shown.
  double pillValue(int index) const;
  QSize sizeHint() const override { return QSize(360, kBarHeight + bottomPadding_); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Content;
  QWidget* makeItem(int index, Content*& content);
  void placeItems();
  std::vector<NavigationDestination> destinations_;
  std::vector<QWidget*> items_;
  std::vector<Content*> contents_;  // each item's
  std::vector<std::unique_ptr<AnimationController>> pills_;
  int selected_;
  int bottomPadding_ = 0;
  std::function<void(int)> onSelected_;
  Lifetime subscriptions_;
};

}  // namespace orvia
