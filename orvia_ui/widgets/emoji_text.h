#pragma once
// Text whose emoji sequences are drawn in the emoji family of the nearest `EmojiFont` scope,
// wrapped over at most `maxLines` lines (clipped, or the last line ended with an ellipsis),
// and a report of whether it is cut off: the callback hears of every change of that state
// (never of the first paint of a text that fits).

#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

enum class TextOverflow { clip, ellipsis };

class EmojiText : public QWidget {
 public:
  EmojiText(QString text, std::optional<TextStyle> style = std::nullopt, std::optional<int> maxLines = std::nullopt,
            std::optional<TextOverflow> overflow = std::nullopt, QWidget* parent = nullptr);
  ~EmojiText() override;

  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setStyle(std::optional<TextStyle> style);
  void setMaxLines(std::optional<int> maxLines);
  // Where each line sits across the width: leading by default; trailing and centre follow the
  // layout direction as Qt's alignments do.
  void setTextAlign(Qt::Alignment align);
  // Told during painting whenever the text becomes cut off or fits again.
  void setOnCut(std::function<void(bool)> onCut) { onCut_ = std::move(onCut); }
  // Whether the last layout had more lines than the limit allows.
  bool isCut() const { return cut_; }
  // The runs as shown: plain text in the style, emoji in the emoji family.
  TextSpan span() const;
  // The lines as laid out at the widget's width (the last one cut with the ellipsis).
  QStringList shownLines() const;
  // The widest of the lines shown when laid out at `width`: the width a wrapped text needs.
  int widestLineAt(int width) const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TextStyle effectiveStyle() const;
  struct Laid {
    std::vector<QTextLayout::FormatRange> formats;
    QFont font;
    double lineHeight = 0;
  };
  Laid formatsOf(const TextSpan& span) const;
  // Lays the text out at `width`: the number of lines it needs, and whether that is more
  // than the limit.
  int lineCountAt(double width) const;
  // The widest line as the painter lays it out (its own fonts and runs, no wrapping).
  double naturalWidth() const;
  // How far right a line of `lineWidth` starts under the alignment.
  double lineOffset(double lineWidth) const;
  void invalidate();
  // The runs and their layouts, kept until the text, the style, the theme or the emoji font
  // changes: a long text is laid out once per width instead of on every measure and paint.
  struct Cache;
  Cache& cache() const;
  // The text laid out in line boxes at `width`.
  const QTextLayout& layoutAt(int width) const;

  mutable std::unique_ptr<Cache> cache_;
  QString text_;
  std::optional<TextStyle> style_;
  std::optional<int> maxLines_;
  TextOverflow overflow_;
  Qt::Alignment align_ = Qt::AlignLeading;
  std::function<void(bool)> onCut_;
  bool cut_ = false;
  WidgetThemeContext theme_;
  Subscription emoji_;
};

}  // namespace orvia
