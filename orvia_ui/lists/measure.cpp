/*
 * Measures text from font metrics and remembers the results. Sizes are cached by text, style, line
 * limit and direction; line heights sit in a slot per kit style, filled through that same size
 * cache. The scale is fixed per instance, so keys leave it out.
 */
#include "orvia_ui/lists/measure.h"

#include <QFontMetricsF>
#include <QStringList>

#include <cassert>

#include "orvia_ui/runtime/scope.h"

namespace orvia {
namespace {

QString styleKey(const TextStyle& s) {
  // An unset size, height or weight is keyed as -1, so it stays distinct from any real value.
  return QStringLiteral("%1|%2|%3|%4|%5|%6")
      .arg(s.fontFamily.value_or(QString()))
      .arg(s.fontSize.value_or(-1))
      .arg(s.height.value_or(-1))
      .arg(s.fontWeight.value_or(-1))
      .arg(s.letterSpacing.value_or(0))
      .arg(int(s.tabularFigures));
}

}  // namespace

Measure::Measure(double textScaleFactor, StyleResolver resolve) : resolve_(std::move(resolve)), scale_(textScaleFactor) {}

QSizeF Measure::computeTextSize(const QString& text, const TextStyle& style, int maxLines,
                                Qt::LayoutDirection direction) {
  const Key key{text, styleKey(style), maxLines, int(direction)};
  if (auto it = sizes_.find(key); it != sizes_.end()) return it->second;
  // Bounded by clearing wholesale: there is no order to evict by.
  if (sizes_.size() > kCacheLimit - 1) sizes_.clear();
  TextStyle scaled = style;
  scaled.fontSize = style.fontSize.value_or(14) * scale_;
  const QFontMetricsF fm(scaled.toFont());
  // Empty text still yields one line, so it has zero width but a full line's height.
  QStringList lines = text.split(QLatin1Char('\n'));
  // With a limit of 2, "a\nb\nc" is measured as "a" and "b...", two lines high; 0 means no limit.
  if (maxLines > 0 && lines.size() > maxLines) {
    lines = lines.mid(0, maxLines);
    lines.last() += QStringLiteral("...");
  }
  double width = 0;
  for (const QString& line : lines) {
    width = std::max(width, style.tabularFigures ? tabularTextWidth(line, scaled.toFont()) : fm.horizontalAdvance(line));
  }
  const QSizeF size(width, scaled.lineHeight() * double(lines.size()));
  ++layouts_;
  sizes_.emplace(key, size);
  return size;
}

double Measure::textHeight(AppTextStyle style) {
  auto& slot = lineHeights_[std::size_t(style)];
  if (!slot) slot = computeTextSize(QStringLiteral("X"), resolve_(style)).height();
  return *slot;
}

void MeasureScope::provide(QWidget* host, std::shared_ptr<Measure> measure) {
  Scope<std::shared_ptr<Measure>>::provide(host, std::move(measure));
}

std::shared_ptr<Measure> MeasureScope::of(const QWidget* widget) {
  auto m = Scope<std::shared_ptr<Measure>>::of(widget, std::shared_ptr<Measure>());
  assert(m && "a MeasureScope must be above the widget");
  return m;
}

}  // namespace orvia
