#pragma once
// Small pieces of grouped list sections: the header's padding rule, the footnote under a group,
// and the round selection badge of list rows.

#include <QFont>
#include <QMarginsF>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/orvia_list.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

// A header is as high as a row of section buttons (`buttonSide`) whether or not it has any, its
// title line staying where plain padding would put it; the bottom keeps at least 6.
QMarginsF listHeaderContentPadding(double textScale, double titleLineHeight, double buttonSide);

// The header line of a section: the title in the headline style (two lines at most, elided)
// taking the free width, then an optional trailing widget 12 after it, then the actions. It is
// as high as a row of section-size buttons, its padding shrinking with a small text scale.
// Actions are section-size bar buttons 4 apart: the first two share one tonal group, the
// others stand alone, each swelling under the pointer.
class ListHeader : public QWidget {
 public:
  explicit ListHeader(QString title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
  ListHeader(QString title, std::vector<IconButtonData> actions, QWidget* trailing = nullptr, QWidget* parent = nullptr);
  // The row of actions (null without any).
  QWidget* actionsRow() const { return actions_; }
  double textScale() const;
  QMarginsF padding() const;
  // The title's lines as laid out for the widget's width.
  QStringList titleLines() const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TextStyle titleStyle() const;
  double titleWidth(double width) const;
  QStringList linesFor(double width) const;
  QString title_;
  QWidget* trailing_;
  QWidget* actions_ = nullptr;
  WidgetThemeContext theme_;
};

// The space of a header's top padding, standing for the header of a section without a title.
class ListSectionGap : public QWidget {
 public:
  explicit ListSectionGap(QWidget* parent = nullptr);
  QSize sizeHint() const override;
};

// A group: the children stretched across in a column, each decorated item told its place.
QWidget* generateGroup(std::vector<QWidget*> children);
// A section: header (or the gap without a title), the group, and the footnote when given.
// Without children neither header nor footnote shows; the empty group stays.
QWidget* generateSection(std::vector<QWidget*> children, std::optional<QString> title = std::nullopt,
                         std::optional<QString> footer = std::nullopt);

// The footnote under a group: caption text, left-aligned, padded 16/8/16/0 (shrinking with a
// small text scale, never growing).
class ListFooter : public QWidget {
 public:
  explicit ListFooter(QString footer, QWidget* parent = nullptr);
  void setTextScale(double scale);
  double textScale() const;
  QMarginsF padding() const;
  // The note's lines at a width (wrapped at words, never cut).
  QStringList lines(double width) const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextStyle noteStyle(const ThemeData& theme) const;
  QString footer_;
  std::optional<double> textScale_;
  WidgetThemeContext theme_;
};

// The footnote under the rows, painted: caption text padded 16/8/16/0.
class ListFooterItem : public ListItem {
 public:
  // The footnote row for `text`: the recycled item when it is one, else a new one.
  static std::unique_ptr<ListFooterItem> reuse(std::unique_ptr<ListItem>& recycled, QString text, TextStyle style);
  void set(QString text, TextStyle style);
  double layout(double crossAxisExtent) override;
  static double extentFor(const TextStyle& style);
  void paint(QPainter& painter, const QRectF& rect) const override;
  const QString& text() const { return text_; }

 private:
  QString text_;
  TextStyle style_;
};

// The title lines of a header at `width`: two at most, the second elided.
QStringList listHeaderTitleLines(const QString& title, const QFont& font, double width);

// The header of a painted section: its title lines (or nothing: the gap of a section without a
// title), as high as a row of section buttons.
class ListHeaderItem : public ListItem {
 public:
  void set(std::optional<QString> title, TextStyle style, double textScale);
  double layout(double crossAxisExtent) override;
  void paint(QPainter& painter, const QRectF& rect) const override;

 private:
  std::optional<QString> title_;
  TextStyle style_;
  double textScale_ = 1;
  QStringList lines_;
  double extent_ = 0;
};

// A section of the virtualised list: the header (the gap without a title), one row per item
// told its place in the group, and the footnote when given. Without items it shows nothing.
class SliverSection : public ListChildDelegate {
 public:
  using RowBuilder =
      std::function<std::unique_ptr<ListItem>(std::size_t index, ItemPosition position, std::unique_ptr<ListItem> recycled)>;
  struct Options {
    std::size_t itemCount = 0;
    RowBuilder itemBuilder;
    std::optional<QString> title;
    std::optional<QString> footer;
    TextStyle titleStyle, footerStyle;
    double textScale = 1;
    double estimatedExtent = 64;
    SliverOrviaList::KeyOf keyOf;  // rows keep their look across changes; by default the index
    SliverOrviaList::IndexOfKey indexOfKey;
  };
  explicit SliverSection(Options options) : o_(std::move(options)) {}
  void setOptions(Options options) { o_ = std::move(options); }
  // The row of a child, or none for the header and the footnote.
  std::optional<std::size_t> rowOf(std::size_t child) const;

  std::size_t itemCount() const override;
  ItemKey keyOf(std::size_t child) const override;
  std::optional<std::size_t> indexOfKey(ItemKey key) const override;
  std::unique_ptr<ListItem> build(std::size_t child, std::unique_ptr<ListItem> recycled) override;
  double estimateExtent(std::optional<std::size_t> child, double crossAxisExtent) override;

 private:
  Options o_;
};

// A round mark with a glyph: primary filled, or primary at 0.14 when soft.
class SelectionBadge : public QWidget {
 public:
  SelectionBadge(double size, GlyphPtr glyph, bool soft, QWidget* parent = nullptr);
  QColor fillColour() const;
  QColor glyphColour() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  GlyphPtr glyph_;
  bool soft_;
  WidgetThemeContext theme_;
};

}  // namespace orvia
