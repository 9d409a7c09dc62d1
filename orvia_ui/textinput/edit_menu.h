#pragma once
// The touch form of the selection menu: a bar of text actions floating beside the selection,
// unfolding into a card when not every action fits. It lives over the window's content and
// closes on any press outside it (the press still reaches what lies below). It grows from a
// fifth of its size as it fades in (405 ms, a spring), morphs from the bar into the card over
// 450 ms (the two cross-fading at their own sizes), and fades out over 150 ms as it closes.

#include <QWidget>

#include <memory>
#include <vector>

#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class EditMenu : public QWidget {
 public:
  // selection: the selection rectangle in the window's coordinates.
  EditMenu(QWidget* window, std::vector<TextMenuItem> items, QRectF selection);
  ~EditMenu() override;

  static constexpr Duration kOpenDuration = milliseconds(405);
  static constexpr Duration kCloseDuration = milliseconds(150);
  static constexpr Duration kUnfoldDuration = milliseconds(450);

  const EditMenuLayout& layoutResult() const { return layout_; }
  bool unfolded() const { return unfolded_; }
  void unfold();
  // The open motion o (0 closed, 1 open) and the unfold u (0 bar, 1 card) now.
  double openValue() const;
  double unfoldValue() const;
  // The scale the menu is drawn at, 0.2 + 0.8·o, about the edge nearest the selection.
  double scale() const { return 0.2 + 0.8 * openValue(); }
  // Fades out, then goes (at once without animations).
  void close();
  void setItems(std::vector<TextMenuItem> items);  // folds back to the bar
  // The item rectangles of the current form, in the menu's coordinates.
  std::vector<QRectF> itemRects() const;
  QRectF moreButtonRect() const;
  // Runs the item shown at `index` of the current form and closes the menu.
  void activate(std::size_t index);
  // Screen readers reach the painted items through one stand-in button per item shown (and the
  // more button), each over its item, named by its label, pressed through its action.
  const std::vector<QWidget*>& accessibleCells() const { return cells_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  void place();
  void rebuildCells();
  std::vector<double> cellWidths() const;
  // The box between the bar and the card at the unfold, in the window's coordinates.
  QRectF boxAt(double u) const;
  void paintBar(QPainter& p, const ThemeData& theme);
  void paintCard(QPainter& p, const ThemeData& theme);

  WidgetThemeContext theme_;
  std::unique_ptr<AnimationController> open_, unfold_;
  Subscription openWatch_, unfoldWatch_, openStatus_;
  bool closing_ = false;
  QWidget* window_;
  std::vector<TextMenuItem> items_;
  QRectF selection_;
  EditMenuLayout layout_;
  bool unfolded_ = false;
  std::vector<QWidget*> cells_;
};

}  // namespace orvia
