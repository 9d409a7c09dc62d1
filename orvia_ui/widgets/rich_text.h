#pragma once
// Read-only rich text built from runs: each run has its own style (with italic, underline and
// strike-through), may be a link, a line break or an inline picture. It wraps to its width,
// can be selected with the pointer and copied, shows a hand over links and reports a link
// press by the link's key. Pictures are given as decoded images (placeholders until then) and
// drawn at most as wide as the text and as high as their limit; nothing is ever loaded here.
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"

class QTextDocument;

namespace orvia {

struct RichTextRun {
  enum class Kind { text, lineBreak, image };
  Kind kind = Kind::text;
  QString text;  // text; an image's alternative text
  TextStyle style;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::optional<QString> link;  // the key reported on a press
  QString imageKey;             // an image's key for setImage
  double maxImageHeight = 280;
};

class RichText : public QWidget, public AccessibleSource {
 public:
  explicit RichText(std::vector<RichTextRun> runs, std::function<void(const QString& link)> onLink = {},
                    QWidget* parent = nullptr);
  ~RichText() override;

  const std::vector<RichTextRun>& runs() const { return runs_; }
  // Shows a decoded picture for every image run of `key`; a null image shows the alternative
  // text instead.
  void setImage(const QString& key, const QImage& image);
  // The plain text as shown (images as their alternative text).
  QString plainText() const;
  QString selectedText() const;
  // Read out as static text: its words, a picture by its alternative text.
  AccessibleNode accessibleNode() const override;
  void selectAll();
  // The link under a point in the widget, if any.
  std::optional<QString> linkAt(QPointF point) const;
  // The image keys shown as pictures.
  std::vector<QString> shownImages() const;
  // How many documents were built: runs, a picture or a theme build one; a width never does.
  int documentBuilds() const { return builds_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  std::unique_ptr<QTextDocument> makeDocument(double width) const;
  // Lays the text out at the widget's width when a height query left it at another.
  void fitWidth() const;
  // Sizes the pictures of the shown document for `width` (no new document).
  void fitImages(int width) const;
  int positionAt(QPointF point) const;
  void copy() const;
  std::vector<RichTextRun> runs_;
  std::function<void(const QString&)> onLink_;
  std::unique_ptr<QTextDocument> document_;
  std::map<QString, QImage> images_;
  int anchor_ = -1;
  int cursor_ = -1;
  std::optional<QString> pressedLink_;
  bool selecting_ = false;
  mutable int fittedWidth_ = 1;  // the width the shown document's pictures are fitted to
  // Heights by width and the ideal size, until the next rebuild: layouts ask often.
  mutable std::map<int, int> heights_;
  mutable std::optional<QSize> ideal_;
  mutable std::optional<QSizeF> unwrapped_;  // the text's size laid out without wrapping
  mutable int builds_ = 0;
  WidgetThemeContext theme_;
};

}  // namespace orvia
