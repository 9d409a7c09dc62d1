#pragma once
// The appearance settings: `SettingsThemeItem` (the row that opens the page) and `ThemeView`
// (theme mode, pure black, theme colour, bottom bar, tab animation, liquid glass, sidebar blur,
// font family and text scaling under a live miniature). Every choice writes the settings at
// once through their notifiers; the application re-themes from there.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "base/subscription.h"
#include "components/list_item.h"
#include "orvia_ui/surfaces/card.h"
#include "state/container/provider.h"

namespace veldra {

class Scaffold;
class ThemeLivePreview;

QWidget* SettingsThemeItem(state::Container& container, QWidget* parent = nullptr);

QWidget* previewChoiceCheck();
QWidget* previewChoiceGroup(orvia::Info header, const std::vector<ListItem*>& rows);

// One choice of a group: its value, label and thumbnail.
template <typename T>
struct PreviewChoice {
  T value;
  QString label;
  std::function<QWidget*()> thumbnail;
};

// A header over one grouped card of choice rows; the row of the current value carries a check
// and is marked selected; a tap reports the row's value.
template <typename T>
QWidget* PreviewChoiceGroup(orvia::Info header, const std::vector<PreviewChoice<T>>& choices, const T& current,
                            std::function<void(const T&)> onChanged) {
  std::vector<ListItem*> rows;
  for (const PreviewChoice<T>& choice : choices) {
    const bool selected = choice.value == current;
    T value = choice.value;
    rows.push_back(ListItem::plain(ListItemParts{.title = choice.label,
                                                 .leading = choice.thumbnail ? choice.thumbnail() : nullptr,
                                                 .trailing = selected ? previewChoiceCheck() : nullptr,
                                                 .selected = selected},
                                   [onChanged, value] { onChanged(value); }));
  }
  return previewChoiceGroup(std::move(header), rows);
}

// The displayed text scale: the drag value, else the stored scale when custom, else the
// system's clamped to 0.8..1.4.
double displayedTextScale(std::optional<double> drag, bool enable, double scale, double systemScale);
QString textScalePercent(double value);

class ThemeView : public QWidget {
 public:
  explicit ThemeView(state::Container& container, QWidget* parent = nullptr);
  Scaffold* scaffold() const { return scaffold_; }
  ThemeLivePreview* preview() const { return preview_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The page's sections in the messages now in use.
  QWidget* buildBody();
  state::Container& container_;
  Scaffold* scaffold_;
  ThemeLivePreview* preview_;
  Lifetime lifetime_;
};

}  // namespace veldra
