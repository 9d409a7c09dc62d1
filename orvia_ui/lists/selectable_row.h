#pragma once
// The selectable row of editing lists: a decorated item with a check box at its end. In
// selection mode a tap anywhere on the row toggles its selection; outside it a tap opens the
// row's entry and only the check box toggles.

#include <QWidget>

#include <functional>
#include <memory>

#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class FocusRingRule;

enum class SelectableRowAction { select, open };
// What a tap on the row's card does.
inline SelectableRowAction selectableRowTap(bool selecting) {
  return selecting ? SelectableRowAction::select : SelectableRowAction::open;
}

// A 20 × 20 check box in a 48 × 48 tap area: a click, Space or Enter asks for the toggle.
class RowCheckBox : public QWidget, public AccessibleSource {
 public:
  explicit RowCheckBox(QWidget* parent = nullptr);
  ~RowCheckBox() override;
  void setChecked(bool checked);
  bool checked() const { return checked_; }
  std::function<void()> onToggle;
  AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;
  QSize sizeHint() const override { return {48, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool checked_ = false;
  WidgetThemeContext theme_;
  std::unique_ptr<FocusRingRule> ring_;  // last: it goes first
};

struct SelectedDecorationListItemConfig {
  bool selected = false;
  bool selecting = false;
  std::function<void()> onSelect;
  std::function<void()> onTap;
  std::optional<ItemPosition> position;
  std::optional<double> horizontalTitleGap;
  std::optional<double> minVerticalPadding;
  bool error = false;
};

class SelectedDecorationListItem : public DecorationListItem {
 public:
  // `subtitle` (optional) is the second line.
  SelectedDecorationListItem(QWidget* title, SelectedDecorationListItemConfig config, QWidget* parent = nullptr,
                             QWidget* subtitle = nullptr);
  void setSelectionConfig(SelectedDecorationListItemConfig config);
  const SelectedDecorationListItemConfig& selectionConfig() const { return selection_; }
  RowCheckBox* checkBox() const { return check_; }

 private:
  void applySelection();
  SelectedDecorationListItemConfig selection_;
  RowCheckBox* check_;
};

}  // namespace orvia
