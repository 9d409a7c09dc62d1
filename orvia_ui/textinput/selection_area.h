#pragma once
// A region in which the ordinary text of its content can be selected with the pointer and
// copied: every label inside it (also those added later) becomes selectable by mouse, shows
// the kit's selection colour, and answers a secondary click with the kit's selection menu
// (copy while something is selected, select all while it would change anything).
// Qt's labels select each on its own: a selection does not run across two labels.

#include <QWidget>

#include <vector>

#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/theme/theme.h"

class QLabel;

namespace orvia {

class SelectionArea : public QWidget {
 public:
  // Takes `child` (owned) as its content, filling the area.
  explicit SelectionArea(QWidget* child, QWidget* parent = nullptr);
  ~SelectionArea() override;

  QWidget* child() const { return child_; }
  // The labels taking part now.
  std::vector<QLabel*> selectableLabels() const;
  // The selection menu's items for a label, in order.
  std::vector<TextMenuItem> menuItemsFor(QLabel* label) const;
  void showSelectionMenu(QLabel* label, const QPoint& globalPos);

  QSize sizeHint() const override;
  // A wrapping child (a word-wrapped label) is as tall as its lines at the width it gets.
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void adopt(QWidget* widget);
  void styleLabel(QLabel* label);
  void restyle();

  QWidget* child_ = nullptr;
  WidgetThemeContext theme_;
};

}  // namespace orvia
