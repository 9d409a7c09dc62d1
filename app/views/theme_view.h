#pragma once
// The appearance settings: `SettingsThemeItem` (the row that opens the page) and `ThemeView`
// (theme mode, pure black, theme colour, bottom bar, tab animation, liquid glass, sidebar blur,
// font family and text scaling under a live miniature). Every choice writes the settings at
// once through their notifiers; the application re-themes from there.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lifetime/lifetime.h"
#include "components/list_item.h"
#include "orvia_ui/surfaces/card.h"
#include "state/container/provider.h"

namespace orvia {
class AnimationController;
class EmojiText;
class WidgetThemeContext;
}  // namespace orvia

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

// "Aa" above a sample line, laid out at a text scale of their own; a new scale resizes the
// preview over 200 ms (ease-out cubic) from its top left.
class TextScalePreview : public QWidget {
 public:
  TextScalePreview(QString sample, double scale, QWidget* parent = nullptr);
  ~TextScalePreview() override;
  void setScale(double scale);
  double scale() const { return scale_; }
  orvia::EmojiText* title() const { return title_; }
  orvia::EmojiText* sample() const { return sample_; }
  // The height of the texts at the current scale, the preview's own once a resize has ended.
  int naturalHeight(int width) const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void restyle();
  void place();
  double scale_;
  orvia::EmojiText* title_;
  orvia::EmojiText* sample_;
  double from_ = 0;  // the height shown when the last resize began
  std::unique_ptr<orvia::AnimationController> resize_;
  Subscription resizing_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
};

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
