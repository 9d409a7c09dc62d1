#pragma once
// A plain-text label of at most `maxLines` lines, broken at words, whose last line is cut with
// an ellipsis; while the text is cut it carries the whole text as its tooltip, and only then.
// It draws in its own font and palette, so a row that styles its labels styles it too, and it
// stays a QLabel for whoever reads or restyles labels (the font reveal, screen readers).
#include <QLabel>
#include <QStringList>

namespace orvia {
class Tooltip;
}

namespace veldra {

class TooltipText : public QLabel {
 public:
  explicit TooltipText(const QString& text, int maxLines = 1, QWidget* parent = nullptr);
  int maxLines() const { return maxLines_; }
  // Whether the text is shown cut at the current width.
  bool cut() const { return tooltip_ != nullptr; }
  orvia::Tooltip* tooltip() const { return tooltip_; }
  // The lines shown at `width` and whether the text had to be cut to fit them.
  struct Lines {
    QStringList lines;
    bool cut = false;
  };
  Lines linesAt(int width) const;

  // The whole text on one line; it shrinks down to an ellipsis.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int lineHeight() const;
  // Attaches or drops the tooltip for the text, font and width now.
  void updateCut();
  int maxLines_;
  orvia::Tooltip* tooltip_ = nullptr;
};

}  // namespace veldra
