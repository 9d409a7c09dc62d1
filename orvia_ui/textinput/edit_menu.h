#pragma once
// The touch form of the selection menu: a bar of text actions floating beside the selection,
// unfolding into a card when not every action fits. It lives over the window's content and
// closes on any press outside it (the press still reaches what lies below).

#include <QWidget>

#include <vector>

#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class EditMenu : public QWidget {
 public:
  // selection: the selection rectangle in the window's coordinates.
  EditMenu(QWidget* window, std::vector<TextMenuItem> items, QRectF selection);
  ~EditMenu() override;

  const EditMenuLayout& layoutResult() const { return layout_; }
  bool unfolded() const { return unfolded_; }
  void unfold();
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
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  void rebuildCells();
  std::vector<double> cellWidths() const;

  WidgetThemeContext theme_;
  QWidget* window_;
  std::vector<TextMenuItem> items_;
  QRectF selection_;
  EditMenuLayout layout_;
  bool unfolded_ = false;
  std::vector<QWidget*> cells_;
};

}  // namespace orvia
