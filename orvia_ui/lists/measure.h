#pragma once
// Text sizes without building anything: the size of a text in a style, and the height of one
// line of each kit text style, at one text scale. Rows use it for fixed extents that follow the
// user's text scale. A new `Measure` is made when the text scale or the theme changes, which
// drops its caches; `MeasureScope` publishes the current one to a widget subtree.

#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "orvia_ui/runtime/typography.h"

namespace orvia {

class Measure {
 public:
  using StyleResolver = std::function<TextStyle(AppTextStyle)>;
  static constexpr std::size_t kCacheLimit = 512;

  Measure(double textScaleFactor, StyleResolver resolve);

  double textScaleFactor() const { return scale_; }
  // The laid-out size of `text` in `style` (unbounded width, at most `maxLines` lines).
  QSizeF computeTextSize(const QString& text, const TextStyle& style, int maxLines = 0,
                         Qt::LayoutDirection direction = Qt::LeftToRight);
  double textHeight(AppTextStyle style);

  double listTitleHeight() { return textHeight(AppTextStyle::body); }
  double listSubtitleHeight() { return textHeight(AppTextStyle::subheadline); }
  double cardHeaderHeight() { return textHeight(AppTextStyle::headline); }
  double listRowHeight() { return std::max(listTitleHeight() + 20, 56.0); }
  double listTwoLineRowHeight() { return std::max(listTitleHeight() + listSubtitleHeight() + 20, 56.0); }

  std::size_t cachedSizes() const { return sizes_.size(); }
  int layouts() const { return layouts_; }

 private:
  using Key = std::tuple<QString, QString, int, int>;  // text, style, max lines, direction
  StyleResolver resolve_;
  double scale_;
  std::map<Key, QSizeF> sizes_;
  std::array<std::optional<double>, kAppTextStyleCount> lineHeights_;
  int layouts_ = 0;
};

// Publishes a Measure to a subtree; `of` finds the nearest one (it must exist).
struct MeasureScope {
  static void provide(QWidget* host, std::shared_ptr<Measure> measure);
  static std::shared_ptr<Measure> of(const QWidget* widget);
};

}  // namespace orvia
