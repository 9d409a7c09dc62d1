/*
 * Lays out styled text with emoji runs, measures it for Qt's layouts and paints it line by line.
 * The text becomes a span of runs, the runs become font ranges over one plain string, and
 * QTextLayout breaks that string into lines. These results sit in a lazily built cache that
 * measuring and painting share, so a change that affects the runs has to go through `invalidate`.
 * Line breaking is independent of the line limit and the alignment: the limit is applied when
 * lines are counted or drawn, the alignment only when they are drawn.
 */
#include "orvia_ui/widgets/emoji_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <QHash>

#include <climits>
#include <cmath>

#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/surfaces/card.h"

namespace orvia {

namespace {

// QTextLayout ends a line at U+2028 but not at '\n'. The swap is one unit for one unit, so offsets
// into the text stay the same.
QString shownForm(QString text) {
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return text;
}

}  // namespace

// `span`, `plain` and `laid` are filled on creation, the rest on first need. Only the layout of
// the last width is kept, while `lineCounts` remembers the count for every width laid out so far.
struct EmojiText::Cache {
  TextSpan span;
  QString plain;
  Laid laid;
  std::optional<double> natural, hintWidth;
  int hardLines = 0;  // lines of the natural layout: the count at any width it fits in
  QHash<int, int> lineCounts;  // width → lines
  int layoutWidth = -1;
  std::unique_ptr<QTextLayout> layout;
};

// Callable from const measuring code because `cache_` is mutable. `formatsOf` must not call back
// into this method: `cache_` is still empty while it runs.
EmojiText::Cache& EmojiText::cache() const {
  if (!cache_) {
    auto c = std::make_unique<Cache>();
    c->span = spanOf(shownForm(text_), effectiveStyle(), Scope<EmojiFont>::find(this));
    c->plain = plainTextOf(c->span);
    c->laid = formatsOf(c->span);
    cache_ = std::move(c);
  }
  return *cache_;
}

// The returned reference lasts until a call with another width or `invalidate`, since either one
// drops the kept layout.
const QTextLayout& EmojiText::layoutAt(int width) const {
  Cache& c = cache();
  if (c.layout && c.layoutWidth == width) return *c.layout;
  auto layout = std::make_unique<QTextLayout>(c.plain, c.laid.font);
  layout->setFormats(QList<QTextLayout::FormatRange>(c.laid.formats.begin(), c.laid.formats.end()));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  int lines = 0;
  double y = 0;
  layout->beginLayout();
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLineWidth(std::max(1, width));
    // Each line in its line box, the leading split above and below.
    line.setPosition(QPointF(0, y + (c.laid.lineHeight - line.height()) / 2.0));
    y += c.laid.lineHeight;
    ++lines;
  }
  layout->endLayout();
  c.lineCounts.insert(width, lines);
  c.layout = std::move(layout);
  c.layoutWidth = width;
  return *c.layout;
}

// Defined here because the unique_ptr needs the complete `Cache` type to delete it.
EmojiText::~EmojiText() = default;

EmojiText::EmojiText(QString text, std::optional<TextStyle> style, std::optional<int> maxLines,
                     std::optional<TextOverflow> overflow, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      style_(std::move(style)),
      maxLines_(maxLines),
      overflow_(overflow.value_or(TextOverflow::clip)),
      theme_(this, [this] { invalidate(); }) {
  emoji_ = Scope<EmojiFont>::watch(this, [this](const EmojiFont*, AspectMask) { invalidate(); });
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// `cut_` is left alone, so the next paint compares the new text with the last state reported.
void EmojiText::invalidate() {
  cache_.reset();
  updateGeometry();
  update();
}

void EmojiText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  invalidate();
}

void EmojiText::setStyle(std::optional<TextStyle> style) {
  style_ = std::move(style);
  invalidate();
}

void EmojiText::setMaxLines(std::optional<int> maxLines) {
  maxLines_ = maxLines;
  invalidate();
}

// Alignment enters only as an offset at drawing time, so the cached layout stays valid and a
// repaint is enough.
void EmojiText::setTextAlign(Qt::Alignment align) {
  if (align == align_) return;
  align_ = align;
  update();
}

// In a width of 200, a line of 120 starts at 80 when right-aligned and at 40 when centred. A line
// wider than the widget has no room and starts at 0.
double EmojiText::lineOffset(double lineWidth) const {
  const Qt::Alignment h = QStyle::visualAlignment(layoutDirection(), align_) & Qt::AlignHorizontal_Mask;
  const double room = std::max(0.0, width() - lineWidth);
  if (h & Qt::AlignRight) return room;
  if (h & Qt::AlignHCenter) return room / 2;
  return 0;
}

// The caller's style is merged over the body style and the theme's onSurface colour first;
// `laidOutTextStyle` comes last so that it works on the merged result.
TextStyle EmojiText::effectiveStyle() const {
  const ThemeData& theme = *Theme::of(theme_);
  TextStyle base = themeTextStyle(theme, AppTextStyle::body);
  base.color = theme.colorScheme().onSurface.toQColor();
  return laidOutTextStyle(theme_, style_ ? mergedTextStyle(base, *style_) : base);
}

TextSpan EmojiText::span() const { return cache().span; }

// Ranges follow each other without gaps, counted in UTF-16 units as QTextLayout expects: runs of 3
// and 2 units give ranges starting at 0 and 3. A root without children is itself the single run.
EmojiText::Laid EmojiText::formatsOf(const TextSpan& root) const {
  Laid laid;
  const TextStyle base = effectiveStyle();
  laid.font = base.toFont();
  laid.lineHeight = base.lineHeight();
  int at = 0;
  auto add = [&](const TextSpan& s) {
    // The runs carry the laid-out style (`cache` splits the effective style into them): not
    // scaled a second time.
    const TextStyle style = s.style ? mergedTextStyle(base, *s.style) : base;
    QTextCharFormat format;
    format.setFont(style.toFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    if (style.color) format.setForeground(*style.color);
    laid.formats.push_back({at, int(s.text.size()), format});
    at += int(s.text.size());
  };
  if (root.children.isEmpty()) add(root);
  for (const TextSpan& child : root.children) add(child);
  return laid;
}

// The fraction of the width is dropped, so 80.9 is measured as 80. The shortcut applies only once
// `naturalWidth` has run: with a natural width of 120.4, 122 takes it and 121 is laid out.
int EmojiText::lineCountAt(double width) const {
  const int w = int(std::max(1.0, width));
  const Cache& c = cache();
  // As wide as the natural layout and more: only the line breaks of the text end lines.
  if (c.natural && w >= *c.natural + 1) return std::max(c.hardLines, text_.isEmpty() ? 0 : 1);
  const auto known = c.lineCounts.constFind(w);
  const int lines = known != c.lineCounts.cend() ? *known : layoutAt(w).lineCount();
  return std::max(lines, text_.isEmpty() ? 0 : 1);
}

// Uses a layout of its own, so the wrapped one in the cache is not replaced. `hardLines` and
// `natural` are set together because `lineCountAt` takes a set `natural` as proof that `hardLines`
// is valid.
double EmojiText::naturalWidth() const {
  Cache& c = cache();
  if (c.natural) return *c.natural;
  const Laid& laid = c.laid;
  QTextLayout layout(c.plain, laid.font);
  layout.setFormats(QList<QTextLayout::FormatRange>(laid.formats.begin(), laid.formats.end()));
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  double widest = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(1e6);
    widest = std::max(widest, line.naturalTextWidth());
  }
  layout.endLayout();
  c.hardLines = layout.lineCount();
  c.natural = widest;
  return widest;
}

QSize EmojiText::sizeHint() const {
  // The measure of the style can fall short of the laid-out runs by a fraction of a glyph,
  // which would wrap the last letter onto a line of its own.
  Cache& c = cache();
  if (!c.hintWidth) c.hintWidth = std::max(widthOf(shownForm(text_), effectiveStyle(), Scope<EmojiFont>::find(this)), naturalWidth());
  const double w = *c.hintWidth;
  // The extra pixel meets the margin in `lineCountAt`, so the height comes from the hard line
  // breaks without a wrapped layout. For 120.4 the hint is 121 wide, measured at 122.
  return QSize(int(std::ceil(w)), heightForWidth(int(std::ceil(w)) + 1));
}

int EmojiText::heightForWidth(int width) const {
  int lines = lineCountAt(width);
  // A limit of zero or less counts as one line. Five lines with a limit of 3 and a line height of
  // 20.5 give 62. Empty text still takes one line.
  if (maxLines_) lines = std::min(lines, std::max(1, *maxLines_));
  // The kept runs' line height: the style is resolved once per text, style and theme.
  return int(std::ceil(std::max(lines, 1) * cache().laid.lineHeight));
}

int EmojiText::widestLineAt(int width) const {
  const QTextLayout& layout = layoutAt(std::max(1, width));
  const int shown = std::min(layout.lineCount(), maxLines_ ? std::max(1, *maxLines_) : INT_MAX);
  // A text cut with the ellipsis fills its last line.
  if (layout.lineCount() > shown && overflow_ == TextOverflow::ellipsis) return std::max(1, width);
  double widest = 0;
  for (int i = 0; i < shown; ++i) widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
  // The spare pixel keeps rounding from wrapping the line again: a widest line of 120.3 gives 122,
  // though never more than the width asked for.
  return std::min(std::max(1, width), int(std::ceil(widest)) + 1);
}

QStringList EmojiText::shownLines() const {
  const TextSpan s = span();
  const QString plain = plainTextOf(s);
  const Laid laid = formatsOf(s);
  QTextLayout layout(plain, laid.font);
  layout.setFormats(QList<QTextLayout::FormatRange>(laid.formats.begin(), laid.formats.end()));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const int most = maxLines_ ? std::max(1, *maxLines_) : INT_MAX;
  QStringList lines;
  int lastStart = 0;
  bool more = false;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(1, width()));
    // The line after the limit is created only to learn that more text follows; it is not added.
    if (int(lines.size()) == most) {
      more = true;
      break;
    }
    lastStart = line.textStart();
    lines << plain.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  if (more && overflow_ == TextOverflow::ellipsis && !lines.isEmpty()) {
    const QFontMetricsF fm(laid.font);
    // The last line is rebuilt from its start to the end of the whole text, with line breaks as
    // spaces, so the ellipsis stands for everything left out.
    lines.back() = fm.elidedText(plain.mid(lastStart).replace(QChar::LineSeparator, QLatin1Char(' ')), Qt::ElideRight, width());
  }
  return lines;
}

// The layout for the new width is made by the next paint or measure that asks for it.
void EmojiText::resizeEvent(QResizeEvent*) { update(); }

void EmojiText::changeEvent(QEvent* event) {
  // Leading and trailing swap sides.
  if (event->type() == QEvent::LayoutDirectionChange) update();
  QWidget::changeEvent(event);
}

void EmojiText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Cache& c = cache();
  const QString& plain = c.plain;
  const Laid& laid = c.laid;
  const QTextLayout& layout = layoutAt(std::max(1, width()));
  const int most = maxLines_ ? std::max(1, *maxLines_) : INT_MAX;
  const int total = layout.lineCount();
  const bool cut = total > most;
  // Runs whose format has no foreground colour are drawn with this pen.
  QPen pen(effectiveStyle().color.value_or(Qt::black));
  p.setPen(pen);
  const int shown = std::min(total, most);
  for (int i = 0; i < shown; ++i) {
    QTextLine line = layout.lineAt(i);
    if (cut && i == shown - 1 && overflow_ == TextOverflow::ellipsis) {
      // The last line takes the rest of the text, ended with an ellipsis, in its own runs.
      const QFontMetricsF fm(laid.font);
      QString rest = plain.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
      const QString elided = fm.elidedText(rest, Qt::ElideRight, width());
      QTextLayout last(elided, laid.font);
      QList<QTextLayout::FormatRange> formats;
      for (const auto& f : laid.formats) {
        // Shifts each run from offsets in the whole text to offsets in this line and trims it to
        // the elided length. For a line starting at 40 with 12 units left, {30, 15} becomes {0, 5}
        // and {45, 30} becomes {5, 7}; runs that end before the line are dropped.
        const int from = std::max(f.start, line.textStart()) - line.textStart();
        const int to = std::min(f.start + f.length, line.textStart() + int(elided.size())) - line.textStart();
        if (to > from) formats.push_back({from, to - from, f.format});
      }
      last.setFormats(formats);
      last.beginLayout();
      QTextLine only = last.createLine();
      // The text was elided with the base font's metrics, and its runs may be wider. Only one line
      // is created, so anything that wrapped here would not be drawn.
      only.setLineWidth(width() + 1000);
      only.setPosition(line.position());
      last.endLayout();
      last.draw(&p, QPointF(lineOffset(only.naturalTextWidth()), 0));
      continue;
    }
    line.draw(&p, QPointF(lineOffset(line.naturalTextWidth()), 0));
  }
  // `cut_` is stored before the call so that `isCut` already gives the new state. The call comes
  // last because a callback that changes the text drops the cache that `plain`, `laid` and
  // `layout` refer to.
  if (cut != cut_) {
    cut_ = cut;
    if (onCut_) onCut_(cut);
  }
}

}  // namespace orvia
