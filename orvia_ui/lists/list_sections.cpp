#include "orvia_ui/lists/list_sections.h"

#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/surfaces/card.h"

namespace orvia {

QMarginsF listHeaderContentPadding(double textScale, double titleLineHeight, double buttonSide) {
  const QMarginsF p = listHeaderPadding(textScale);
  const double g = (buttonSide - titleLineHeight) / 2;
  return QMarginsF(p.left(), std::max(0.0, p.top() - g), p.right(), std::max(6.0, p.bottom() - g));
}

ListHeader::ListHeader(QString title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), trailing_(trailing), theme_(this, [this]() {
        updateGeometry();
        update();
      }) {
  if (trailing_) {
    trailing_->setParent(this);
    trailing_->show();
  }
}

void ListHeader::setTextScale(double scale) {
  textScale_ = scale;
  updateGeometry();
  update();
}

TextStyle ListHeader::titleStyle() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  if (!theme) return TextStyle{};
  TextStyle style = themeTextStyle(*theme, AppTextStyle::headline);
  style.color = theme->colorScheme().onSurface.toQColor();
  return style;
}

QMarginsF ListHeader::padding() const {
  return listHeaderContentPadding(textScale_, titleStyle().lineHeight(), extentOf(TonalButtonSize::section));
}

double ListHeader::titleWidth(double width) const {
  const QMarginsF p = padding();
  double free = width - p.left() - p.right();
  if (trailing_) free -= 12 + trailing_->sizeHint().width();
  return std::max(0.0, free);
}

QStringList ListHeader::linesFor(double width) const {
  const QFont font = titleStyle().toFont();
  QTextLayout layout(title_, font);
  layout.beginLayout();
  QStringList lines;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (lines.size() == 1) {
      // The second line takes the rest of the title, elided.
      lines << QFontMetricsF(font).elidedText(title_.mid(line.textStart()), Qt::ElideRight, width);
      break;
    }
    lines << title_.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

QStringList ListHeader::titleLines() const { return linesFor(titleWidth(width())); }

int ListHeader::heightForWidth(int width) const {
  const QMarginsF p = padding();
  const double titleHeight = linesFor(titleWidth(width)).size() * titleStyle().lineHeight();
  double content = std::max(extentOf(TonalButtonSize::section), titleHeight);
  if (trailing_) content = std::max(content, double(trailing_->sizeHint().height()));
  return int(std::ceil(p.top() + content + p.bottom()));
}

QSize ListHeader::sizeHint() const {
  const int w = width() > 0 ? width() : 320;
  return QSize(w, heightForWidth(w));
}

void ListHeader::resizeEvent(QResizeEvent*) {
  if (!trailing_) return;
  const QMarginsF p = padding();
  const QSize t = trailing_->sizeHint();
  const double contentHeight = height() - p.top() - p.bottom();
  const double titleEnd = p.left() + titleWidth(width());
  trailing_->setGeometry(int(std::round(titleEnd + 12)), int(std::round(p.top() + (contentHeight - t.height()) / 2)), t.width(),
                         t.height());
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

void ListSectionGap::setTextScale(double scale) {
  textScale_ = scale;
  updateGeometry();
}

QSize ListSectionGap::sizeHint() const { return QSize(0, int(std::ceil(listHeaderPadding(textScale_).top()))); }

QWidget* generateGroup(std::vector<QWidget*> children) {
  auto* group = new QWidget;
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const int n = int(children.size());
  for (int i = 0; i < n; ++i) {
    if (auto* item = dynamic_cast<DecorationListItem*>(children[std::size_t(i)])) {
      DecorationListItemConfig c = item->config();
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
    : QWidget(parent), footer_(std::move(footer)), theme_(this, [this]() { update(); }) {}

void ListFooter::setTextScale(double scale) {
  textScale_ = scale;
  updateGeometry();
  update();
}

QMarginsF ListFooter::padding() const {
  return QMarginsF(mAp(16, textScale_), mAp(8, textScale_), mAp(16, textScale_), 0);
}

QSize ListFooter::sizeHint() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  const double line = theme ? themeTextStyle(*theme, AppTextStyle::footnote).lineHeight() : 18;
  const QMarginsF p = padding();
  return QSize(int(std::ceil(p.left() + p.right() + 100)), int(std::ceil(p.top() + line + p.bottom())));
}

void ListFooter::paintEvent(QPaintEvent*) {
  const ThemeDataPtr theme = Theme::of(theme_);
  if (!theme) return;
  QPainter p(this);
  TextStyle style = themeTextStyle(*theme, AppTextStyle::footnote);
  style.color = theme->colorScheme().onSurfaceVariant.toQColor();
  const QMarginsF pad = padding();
  const double top = pad.top() + std::max(0.0, (height() - pad.top() - pad.bottom() - style.lineHeight()) / 2);
  drawTextLine(p, QPointF(pad.left(), top), footer_, style);
}

SelectionBadge::SelectionBadge(double size, GlyphPtr glyph, bool soft, QWidget* parent)
    : QWidget(parent), size_(size), glyph_(std::move(glyph)), soft_(soft), theme_(this, [this]() { update(); }) {
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

QColor SelectionBadge::fillColour() const {
  const ThemeDataPtr theme = Theme::of(theme_);
  QColor primary = theme ? theme->colorScheme().primary.toQColor() : QColor(Qt::blue);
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
  const double edge = size_ - 6;
  p.translate(3, 3);
  paintGlyph(p, QSizeF(edge, edge), *glyph_, 0, glyphColour());
}

}  // namespace orvia
