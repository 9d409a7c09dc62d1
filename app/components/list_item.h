#pragma once
// The settings and list row: a leading part, a title, a subtitle and one action that decides
// the trailing part and what a tap does: a plain row (optional tap), `open` (opens a page and
// hands its result back), `toggle` (a switch), `options` (one value from a popup menu) and
// `input` (a text edited in a dialog). The row keeps no state: it shows the caller's values and
// reports changes; the caller writes the state and builds the row again.
//
// Rows are grouped cards (`orvia::generateGroup` tells each its place in the group).
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/textinput/text_fields.h"

namespace orvia {
class PopupAnchor;
class Switch;
}  // namespace orvia

namespace veldra {

struct ListItemParts {
  QString title;
  std::optional<QString> subtitle;
  // At most this many lines, the last one cut with an ellipsis and the whole text a tooltip
  // while cut; 0: the text wraps onto as many lines as it needs.
  int titleLines = 0;
  int subtitleLines = 0;
  orvia::GlyphPtr leadingGlyph;
  QWidget* leading = nullptr;   // in place of the glyph
  QWidget* trailing = nullptr;  // the action may supply its own
  bool selected = false;
  // Replaces the title label, given the default one (a sample drawn around it, for example).
  std::function<QWidget*(QWidget* label)> titleBuilder;
};

struct InputAction {
  QString dialogTitle;
  QString value;
  std::optional<QString> suffixText;
  // Called with the dialog's answer in every case: the text, the reset value, or none.
  std::function<void(std::optional<QString>)> onChanged;
  orvia::TextValidator validator;
  std::optional<int> maxLength;
  std::optional<Qt::InputMethodHints> keyboardType;
  std::optional<QString> resetValue;
  bool secret = false;
};

class ListItem : public orvia::DecorationListItem {
 public:
  // A plain row; without `onTap` it does not react to taps.
  static ListItem* plain(ListItemParts parts, std::function<void()> onTap = {}, QWidget* parent = nullptr);
  // Opens `page` (a full page, or a side sheet when not `forceFull`; the container transform on
  // mobile views) and hands the value it closes with to `onChanged`.
  static ListItem* open(ListItemParts parts, std::function<QWidget*(QWidget* parent)> page,
                        std::function<void(const QVariant&)> onChanged = {}, bool forceFull = true,
                        QWidget* parent = nullptr);
  // A switch; without `onChanged` the row and the switch are inert.
  static ListItem* toggle(ListItemParts parts, bool value, std::function<void(bool)> onChanged,
                          QWidget* parent = nullptr);
  // One of `labels` from a popup menu; `current` is the index of the value (none: not among
  // them), `valueLabel` the text shown on the button.
  static ListItem* options(ListItemParts parts, std::vector<QString> labels, std::optional<int> current,
                           QString valueLabel, std::function<void(int index)> onChanged, QWidget* parent = nullptr);
  template <typename T>
  static ListItem* options(ListItemParts parts, const std::vector<T>& options, const T& value,
                           std::function<QString(const T&)> labelOf, std::function<void(const T&)> onChanged,
                           QWidget* parent = nullptr) {
    std::vector<QString> labels;
    std::optional<int> current;
    for (std::size_t i = 0; i < options.size(); ++i) {
      labels.push_back(labelOf(options[i]));
      if (!current && options[i] == value) current = int(i);
    }
    return ListItem::options(std::move(parts), std::move(labels), current, labelOf(value),
                             [options, onChanged](int i) { onChanged(options[std::size_t(i)]); }, parent);
  }
  static ListItem* input(ListItemParts parts, InputAction action, QWidget* parent = nullptr);

  orvia::Switch* switchControl() const { return switch_; }
  orvia::PopupAnchor* optionsAnchor() const { return anchor_; }
  // The menu items of an options row, as the popup shows them.
  const std::vector<orvia::PopupMenuItemPtr>& optionItems() const { return optionItems_; }
  // What a tap on the row does (none: nothing).
  const std::function<void()>& tapAction() const { return tap_; }
  void tap() {
    if (tap_) tap_();
  }

 private:
  ListItem(ListItemParts parts, QWidget* parent);
  void setTap(std::function<void()> tap);
  std::function<void()> tap_;
  orvia::Switch* switch_ = nullptr;
  orvia::PopupAnchor* anchor_ = nullptr;
  std::vector<orvia::PopupMenuItemPtr> optionItems_;
};

// Asks for a text with the kit's input dialog; none when cancelled or dismissed.
void showInputDialog(QWidget* context, orvia::InputDialogConfig config, std::function<void(std::optional<QString>)> done);

}  // namespace veldra
