/*
 * Builds titled, footnoted list sections in two forms. `SliverSection` serves a virtualised list
 * with painted header, row and footer items that it makes or recycles on demand, while
 * `generateSection` stacks real widgets in a column. Both header forms share the same padding and
 * line-breaking helpers, so their titles are placed alike. Heights and painting are derived from
 * the same padding and line heights, and a change to one has to be made in the other.
 * `SelectionBadge` stands apart as a small round mark with an optional glyph.
 */
#include "orvia_ui/lists/list_sections.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/controls/hover_mark.h"
#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/surfaces/card.h"

namespace orvia {
namespace {
constexpr QMarginsF kFooterPadding(16, 8, 16, 0);
// The section's own keys sit near the top of the key range. Row keys must not take these two
// values, because `indexOfKey` tests for them before it looks at rows.
constexpr ItemKey kSectionHeaderKey = ~ItemKey{0} - 1;
constexpr ItemKey kSectionFooterKey = ~ItemKey{0} - 2;
}  // namespace

// Takes the recycled item over only if it is a footer. Otherwise, or when it is null, a new footer
// is made and `recycled` stays with the caller.
std::unique_ptr<ListFooterItem> ListFooterItem::reuse(std::unique_ptr<ListItem>& recycled, QString text,
                                                     TextStyle style) {
  std::unique_ptr<ListFooterItem> footer(dynamic_cast<ListFooterItem*>(recycled.get()));
  if (footer) {
    // Both pointers hold the same object at this point; without the release it would be deleted
    // twice.
    recycled.release();
  } else {
    footer = std::make_unique<ListFooterItem>();
  }
  footer->set(std::move(text), std::move(style));
  return footer;
}

void ListFooterItem::set(QString text, TextStyle style) {
  // Setting the same text and style again costs no repaint.
  if (text == text_ && style == style_) return;
  text_ = std::move(text);
  style_ = std::move(style);
  markNeedsPaint();
}

// Needs no item, so `SliverSection::estimateExtent` can give the exact height before a footer
// exists. A line height of 18 gives 8 + 18 + 0 = 26.
double ListFooterItem::extentFor(const TextStyle& style) {
  return kFooterPadding.top() + style.lineHeight() + kFooterPadding.bottom();
}

// The width is ignored because this footer draws its text as a single line.
double ListFooterItem::layout(double) { return extentFor(style_); }

void ListFooterItem::paint(QPainter& p, const QRectF& rect) const {
  drawTextLine(p, QPointF(rect.left() + kFooterPadding.left(), rect.top() + kFooterPadding.top()), text_, style_);
}

QStringList listHeaderTitleLines(const QString& title, const QFont& font, double width) {
  return wrappedTextLines(title, font, width, 2);
}

void ListHeaderItem::set(std::optional<QString> title, TextStyle style, double textScale) {
  title_ = std::move(title);
  // The style is scaled once here, so layout and paint use its line height as it is.
  style_ = scaledTextStyle(std::move(style), textScale);
  textScale_ = textScale;
  markNeedsPaint();
}

double ListHeaderItem::layout(double crossAxisExtent) {
  // Without a title the header is only the space above the group, and `paint` draws nothing.
  if (!title_) {
    lines_.clear();
    extent_ = listHeaderPadding(textScale_).top();
    return extent_;
  }
  const QMarginsF p = listHeaderContentPadding(textScale_, style_.lineHeight(), extentOf(TonalButtonSize::section));
  // The broken lines are kept for `paint`, which doesn't wrap again; a new title therefore shows
  // only after a layout.
  lines_ = listHeaderTitleLines(*title_, style_.toFont(), std::max(0.0, crossAxisExtent - p.left() - p.right()));
  extent_ = p.top() + std::max(extentOf(TonalButtonSize::section), lines_.size() * style_.lineHeight()) + p.bottom();
  return extent_;
}

void ListHeaderItem::paint(QPainter& painter, const QRectF& rect) const {
  if (!title_) return;
  const QMarginsF p = listHeaderContentPadding(textScale_, style_.lineHeight(), extentOf(TonalButtonSize::section));
  // Uses the same padding as `layout`, so what is left is the content height found there. One line
  // of 24 in a content height of 40 starts 8 below the top padding.
  const double content = rect.height() - p.top() - p.bottom();
  double y = rect.top() + p.top() + (content - lines_.size() * style_.lineHeight()) / 2;
  for (const QString& line : lines_) {
    drawTextLine(painter, QPointF(rect.left() + p.left(), y), line, style_);
    y += style_.lineHeight();
  }
}

// Child 0 is the header, children 1 to `itemCount` are rows and the one after them is the footer.
// Both ends give no row, so callers test for 0 first and then take an empty result as the footer.
// With 3 rows, child 3 is row 2 and child 4 has none.
std::optional<std::size_t> SliverSection::rowOf(std::size_t child) const {
  if (child == 0 || child > o_.itemCount) return std::nullopt;
  return child - 1;
}

std::size_t SliverSection::itemCount() const {
  // An empty section has no children at all, not even a header or footer. Three rows with a footer
  // make 5.
  if (o_.itemCount == 0) return 0;
  return 1 + o_.itemCount + (o_.footer ? 1 : 0);
}

ItemKey SliverSection::keyOf(std::size_t child) const {
  if (child == 0) return kSectionHeaderKey;
  const auto row = rowOf(child);
  if (!row) return kSectionFooterKey;
  // Without a key function a row's key is its index, so it stands for the place and not for the
  // content.
  return o_.keyOf ? o_.keyOf(*row) : ItemKey(*row);
}

// The inverse of `keyOf`. Without `o_.indexOfKey` the key is read as a row index, which matches
// `keyOf` only when `o_.keyOf` is unset too.
std::optional<std::size_t> SliverSection::indexOfKey(ItemKey key) const {
  if (o_.itemCount == 0) return std::nullopt;
  if (key == kSectionHeaderKey) return 0;
  if (key == kSectionFooterKey) return o_.footer ? std::optional<std::size_t>(o_.itemCount + 1) : std::nullopt;
  std::optional<std::size_t> row;
  if (o_.indexOfKey) {
    row = o_.indexOfKey(key);
  } else if (key < o_.itemCount) {
    row = std::size_t(key);
  }
  // A row from the callback may be out of range, for instance after the list has shrunk, and then
  // counts as not found. The added 1 steps over the header.
  if (!row || *row >= o_.itemCount) return std::nullopt;
  return *row + 1;
}

std::unique_ptr<ListItem> SliverSection::build(std::size_t child, std::unique_ptr<ListItem> recycled) {
  if (child == 0) {
    std::unique_ptr<ListHeaderItem> header(dynamic_cast<ListHeaderItem*>(recycled.get()));
    if (header) {
      recycled.release();
    } else {
      header = std::make_unique<ListHeaderItem>();
    }
    header->set(o_.title, o_.titleStyle, o_.textScale);
    return header;
  }
  const auto row = rowOf(child);
  if (!row) {
    return ListFooterItem::reuse(recycled, o_.footer.value_or(QString()), scaledTextStyle(o_.footerStyle, o_.textScale));
  }
  // Headers and footers are dropped here, so `itemBuilder` never has to deal with one as its
  // recycled item.
  if (dynamic_cast<ListHeaderItem*>(recycled.get()) || dynamic_cast<ListFooterItem*>(recycled.get())) recycled.reset();
  return o_.itemBuilder(*row, itemPositionIn(int(*row), int(o_.itemCount)), std::move(recycled));
}

double SliverSection::estimateExtent(std::optional<std::size_t> child, double) {
  if (!child) return 0;  // header, rows and footnote differ
  // 64 is only an estimate for a titled header, whose real height depends on wrapping. The
  // untitled value is the one `ListHeaderItem::layout` returns.
  if (*child == 0) return o_.title ? 64 : listHeaderPadding(o_.textScale).top();
  if (!rowOf(*child)) return ListFooterItem::extentFor(scaledTextStyle(o_.footerStyle, o_.textScale));
  return o_.estimatedExtent;
}


// The content is at least as high as a button, so half of what the button has over a title line is
// taken off the padding, keeping a one-line title in place. With a button of 40, a line of 24 and
// padding of 20 above and 12 below, `g` is 8: the top becomes 12, and the bottom stops at 6
// instead of 4. A line higher than the button makes `g` negative and the padding grows.
QMarginsF listHeaderContentPadding(double textScale, double titleLineHeight, double buttonSide) {
  const QMarginsF p = listHeaderPadding(textScale);
  const double g = (buttonSide - titleLineHeight) / 2;
  return QMarginsF(p.left(), std::max(0.0, p.top() - g), p.right(), std::max(6.0, p.bottom() - g));
}

namespace {

// The header's actions: a row of minimal width, 4 between items.
class ListHeaderActions : public QWidget {
 public:
  explicit ListHeaderActions(QWidget* parent) : QWidget(parent) {}
  // An elastic press reaches past its layout box: the box is its content's size.
  static QSize boxOf(const QWidget* item) {
    if (auto* press = dynamic_cast<const ElasticPress*>(item)) return press->layoutGeometry().size();
    return item->sizeHint();
  }
  void add(QWidget* item) {
    item->setParent(this);
    // Changing a widget's parent hides it, so it has to be shown again.
    item->show();
    items_.push_back(item);
  }
  QSize sizeHint() const override {
    int w = 0, h = 0;
    for (QWidget* item : items_) {
      const QSize s = boxOf(item);
      // The gap comes before an item, and only once something has taken up width. Two items of 40
      // and 30 make 74.
      w += s.width() + (w > 0 ? 4 : 0);
      h = std::max(h, s.height());
    }
    return QSize(w, h);
  }

 protected:
  // Steps through the items with the same boxes and gap as `sizeHint`, centring each vertically.
  void resizeEvent(QResizeEvent*) override {
    int x = 0;
    for (QWidget* item : items_) {
      const QSize s = boxOf(item);
      const QRect box(x, (height() - s.height()) / 2, s.width(), s.height());
      if (auto* press = dynamic_cast<ElasticPress*>(item)) {
        // The press is given its layout box, not its widget geometry, because the widget extends
        // beyond that box.
        press->setLayoutGeometry(box);
      } else {
        item->setGeometry(box);
      }
      x += s.width() + 4;
    }
  }

 private:
  std::vector<QWidget*> items_;
};

// The first two actions share one button group and each later one gets its own elastic press;
// `next` carries on from one loop to the other. Four actions give a group and two presses, while a
// single action gives just a press.
QWidget* buildHeaderActions(const std::vector<IconButtonData>& actions, QWidget* parent) {
  auto* row = new ListHeaderActions(parent);
  TonalButtonTheme::provide(row, false, false, TonalButtonSize::section);
  std::size_t next = 0;
  if (actions.size() >= 2) {
    auto* group = new TonalButtonGroup(TonalButtonSize::section, row);
    for (; next < 2; ++next) group->addButton(new AppBarActionButton(actions[next], nullptr, group));
    row->add(group);
  }
  for (; next < actions.size(); ++next) {
    const IconButtonData& data = actions[next];
    ElasticPressConfig config;
    // An action that is loading or has no callback doesn't respond elastically.
    config.enabled = !data.isLoading && bool(data.onPressed);
    config.growDistance = 16;
    auto* press = new ElasticPress(new AppBarActionButton(data), config, row);
    row->add(press);
  }
  return row;
}

}  // namespace

ListHeader::ListHeader(QString title, QWidget* trailing, QWidget* parent)
    : ListHeader(std::move(title), std::vector<IconButtonData>{}, trailing, parent) {}

ListHeader::ListHeader(QString title, std::vector<IconButtonData> actions, QWidget* trailing, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), trailing_(trailing), theme_(this, [this]() {
        // A theme or text scale change can alter the height as well as the look, so the layout is
        // told before the repaint.
        updateGeometry();
        update();
      }) {
  if (trailing_) {
    // The header becomes the Qt parent of `trailing` and so deletes it along with itself.
    trailing_->setParent(this);
    trailing_->show();
  }
  if (!actions.empty()) {
    actions_ = buildHeaderActions(actions, this);
    actions_->show();
  }
}

double ListHeader::textScale() const { return theme_.textScale(); }

TextStyle ListHeader::titleStyle() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  if (!theme) return TextStyle{};
  TextStyle style = themeTextStyle(*theme, AppTextStyle::headline);
  style.color = theme->colorScheme().onSurface.toQColor();
  return scaledTextStyle(std::move(style), textScale());
}

QMarginsF ListHeader::padding() const {
  return listHeaderContentPadding(textScale(), titleStyle().lineHeight(), extentOf(TonalButtonSize::section));
}

// Each widget beside the title costs its width plus a gap of 12. At a width of 320 with 16 of
// padding on both sides and actions 80 wide, the title gets 320 - 32 - 92 = 196. `resizeEvent`
// relies on this sum to place `trailing_`.
double ListHeader::titleWidth(double width) const {
  const QMarginsF p = padding();
  double free = width - p.left() - p.right();
  if (trailing_) free -= 12 + trailing_->sizeHint().width();
  if (actions_) free -= 12 + actions_->sizeHint().width();
  return std::max(0.0, free);
}

QStringList ListHeader::linesFor(double width) const {
  return listHeaderTitleLines(title_, titleStyle().toFont(), width);
}

QStringList ListHeader::titleLines() const { return linesFor(titleWidth(width())); }

int ListHeader::heightForWidth(int width) const {
  const QMarginsF p = padding();
  // Wraps for the width asked about, which may differ from the current one.
  const double titleHeight = linesFor(titleWidth(width)).size() * titleStyle().lineHeight();
  double content = std::max(extentOf(TonalButtonSize::section), titleHeight);
  if (trailing_) content = std::max(content, double(trailing_->sizeHint().height()));
  if (actions_) content = std::max(content, double(actions_->sizeHint().height()));
  // Rounded up so that a fractional height doesn't cut the last line.
  return int(std::ceil(p.top() + content + p.bottom()));
}

QSize ListHeader::sizeHint() const {
  // The height depends on wrapping, so a header without a width yet assumes 320.
  const int w = width() > 0 ? width() : 320;
  return QSize(w, heightForWidth(w));
}

void ListHeader::resizeEvent(QResizeEvent*) {
  const QMarginsF p = padding();
  const double contentHeight = height() - p.top() - p.bottom();
  // `trailing_` follows the title's space after 12 and the actions end at the right padding. As
  // `titleWidth` has subtracted both, they don't meet while there is room.
  const double titleEnd = p.left() + titleWidth(width());
  if (trailing_) {
    const QSize t = trailing_->sizeHint();
    trailing_->setGeometry(int(std::round(titleEnd + 12)), int(std::round(p.top() + (contentHeight - t.height()) / 2)),
                           t.width(), t.height());
  }
  if (actions_) {
    const QSize a = actions_->sizeHint();
    actions_->setGeometry(int(std::round(width() - p.right() - a.width())),
                          int(std::round(p.top() + (contentHeight - a.height()) / 2)), a.width(), a.height());
  }
}

void ListHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TextStyle style = titleStyle();
  const QMarginsF pad = padding();
  const QStringList lines = titleLines();
  const double contentHeight = height() - pad.top() - pad.bottom();
  double y = pad.top() + (contentHeight - lines.size() * style.lineHeight()) / 2;
  for (const QString& line : lines) {
    drawTextLine(p, QPointF(pad.left(), y), line, style);
    y += style.lineHeight();
  }
}

ListSectionGap::ListSectionGap(QWidget* parent) : QWidget(parent) {}

QSize ListSectionGap::sizeHint() const {
  // The same space an untitled `ListHeaderItem` takes, so both kinds of list set untitled groups
  // equally far apart.
  return QSize(0, int(std::ceil(listHeaderPadding(textScaleOf(this)).top())));
}

// The column makes the group the parent of the children, and the caller owns the returned group
// until it gives it a parent.
QWidget* generateGroup(std::vector<QWidget*> children) {
  auto* group = new QWidget;
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const int n = int(children.size());
  for (int i = 0; i < n; ++i) {
    if (auto* item = dynamic_cast<DecorationListItem*>(children[std::size_t(i)])) {
      DecorationListItemConfig c = item->config();
      // Positions count all children, whatever their type: after a plain widget in a group of
      // three, a decorated item at index 1 is a middle one. The rest of the item's config is kept.
      c.position = itemPositionIn(i, n);
      item->setConfig(c);
    }
    column->addWidget(children[std::size_t(i)]);
  }
  return group;
}

QWidget* generateSection(std::vector<QWidget*> children, std::optional<QString> title, std::optional<QString> footer) {
  auto* section = new QWidget;
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Read before the children are moved into the group, after which the vector can no longer tell.
  // An empty section gets neither header, gap nor footer, only an empty group.
  const bool any = !children.empty();
  if (any) {
    if (title) {
      column->addWidget(new ListHeader(*title));
    } else {
      column->addWidget(new ListSectionGap);
    }
  }
  column->addWidget(generateGroup(std::move(children)));
  if (any && footer) column->addWidget(new ListFooter(*footer));
  return section;
}

ListFooter::ListFooter(QString footer, QWidget* parent)
    : QWidget(parent), footer_(std::move(footer)), theme_(this, [this]() {
        updateGeometry();
        update();
      }) {
  (void)Theme::of(theme_);
  (void)theme_.textScale();
}

void ListFooter::setTextScale(double scale) {
  // From now on this scale overrides the theme's.
  textScale_ = scale;
  updateGeometry();
  update();
}

double ListFooter::textScale() const { return textScale_.value_or(theme_.textScale()); }

TextStyle ListFooter::noteStyle(const ThemeData& theme) const {
  return scaledTextStyle(themeTextStyle(theme, AppTextStyle::footnote), textScale());
}

QMarginsF ListFooter::padding() const {
  const double s = textScale();
  return QMarginsF(mAp(16, s), mAp(8, s), mAp(16, s), 0);
}

QStringList ListFooter::lines(double width) const {
  const ThemeDataPtr theme = Theme::of(theme_);
  if (!theme) return {footer_};
  const QFont font = noteStyle(*theme).toFont();
  const QMarginsF pad = padding();
  // Keeps at least 1 to wrap in when the widget is narrower than its padding.
  const double room = std::max(1.0, width - pad.left() - pad.right());
  // Every line of the note, wrapped at words: a footnote is never cut.
  QStringList out = wrappedTextLines(footer_, font, room);
  // An empty note still takes up one line, so the height doesn't collapse.
  if (out.isEmpty()) out << QString();
  return out;
}

// Gives the height of a single line only; the height of a wrapped note comes from
// `heightForWidth`.
QSize ListFooter::sizeHint() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  const double line = theme ? noteStyle(*theme).lineHeight() : 18;
  const QMarginsF p = padding();
  return QSize(int(std::ceil(p.left() + p.right() + 100)), int(std::ceil(p.top() + line + p.bottom())));
}

int ListFooter::heightForWidth(int width) const {
  const ThemeDataPtr theme = Theme::of(theme_);
  const double line = theme ? noteStyle(*theme).lineHeight() : 18;
  const QMarginsF p = padding();
  return int(std::ceil(p.top() + lines(width).size() * line + p.bottom()));
}

void ListFooter::paintEvent(QPaintEvent*) {
  const ThemeDataPtr theme = Theme::of(theme_);
  if (!theme) return;
  QPainter p(this);
  TextStyle style = noteStyle(*theme);
  style.color = theme->colorScheme().onSurfaceVariant.toQColor();
  const QMarginsF pad = padding();
  const QStringList shown = lines(width());
  // Spare height is split above and below the note. At 60 high with 8 of top padding, two lines of
  // 18 leave 16, so the text starts at 16. When there is too little height the text starts at the
  // top padding and runs over below.
  double y = pad.top() + std::max(0.0, (height() - pad.top() - pad.bottom() - shown.size() * style.lineHeight()) / 2);
  for (const QString& line : shown) {
    drawTextLine(p, QPointF(pad.left(), y), line, style);
    y += style.lineHeight();
  }
}

SelectionBadge::SelectionBadge(double size, GlyphPtr glyph, bool soft, QWidget* parent)
    : QWidget(parent), size_(size), glyph_(std::move(glyph)), soft_(soft), theme_(this, [this]() { update(); }) {
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

QColor SelectionBadge::fillColour() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  QColor primary = theme ? theme->colorScheme().primary.toQColor() : QColor(Qt::blue);
  // The soft badge is a faint tint of the primary colour, which is why `glyphColour` then uses the
  // primary colour itself instead of the one meant for a solid fill.
  if (soft_) primary.setAlphaF(0.14);
  return primary;
}

QColor SelectionBadge::glyphColour() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  if (!theme) return soft_ ? QColor(Qt::blue) : QColor(Qt::white);
  return (soft_ ? theme->colorScheme().primary : theme->colorScheme().onPrimary).toQColor();
}

QSize SelectionBadge::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void SelectionBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fillColour());
  p.drawEllipse(QRectF(0, 0, size_, size_));
  if (!glyph_) return;
  // Leaves 3 free on each side, so a badge of 24 has a glyph of 18; the edge is positive only for
  // sizes above 6.
  const double edge = size_ - 6;
  p.translate(3, 3);
  paintGlyph(p, QSizeF(edge, edge), *glyph_, 0, glyphColour());
}

}  // namespace orvia
