/*
 * Measures and paints the runs of record rows, either as one-line table cells or as cards whose
 * runs wrap. A RecordLook taken from the theme supplies colours and styles and caches fonts,
 * widths, elided strings and laid-out text, which both row kinds use through the same helpers.
 * Widths are worked out first and then handed to paintRun as limits, so measuring and painting
 * have to use the same styles and paddings. Painting also records the rectangles of labels and
 * chips that carry a filter; filterAt searches these, so its answers reflect the last paint.
 */
#include "components/record/record_rows.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTextLayout>

#include <cmath>

#include "components/record/record_sort.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace veldra {

namespace {

constexpr double kCellPadding = 8;
constexpr double kLabelPadX = 6;
constexpr double kRunGap = 6;

QColor q(const orvia::Color& c) { return c.toQColor(); }


// Two pixels above and below the caption line: a line height of 16 gives a label 20 high.
double labelHeight(const RecordLook& look) { return look.caption.lineHeight() + 4; }

// The width a run wants before any limit. It has to mirror paintRun's styles and padding: a label
// with 30 px of caption text wants 30 + 2 * 6 = 42, and an arrow is measured in the meta style
// whatever `textStyle` is.
double runWidth(const RecordRun& run, const RecordLook& look, const orvia::TextStyle& textStyle) {
  switch (run.kind) {
    case RecordRun::Kind::text:
      return look.textWidth(textStyle, run.text);
    case RecordRun::Kind::label:
    case RecordRun::Kind::chip:
      return look.textWidth(look.caption, run.text) + 2 * kLabelPadX;
    case RecordRun::Kind::arrow:
      return look.textWidth(look.meta, run.text);
  }
  return 0;
}

// Paints one run at x on the line centred at `midY`; returns the width used.
double paintRun(QPainter& p, const RecordLook& look, const RecordRun& run, const orvia::TextStyle& textStyle, double x,
                double midY, double maxWidth, QColor defaultColour, QColor chipBackground,
                std::vector<std::pair<QRectF, RecordFilter>>* hits) {
  if (maxWidth <= 0) return 0;
  switch (run.kind) {
    case RecordRun::Kind::text:
    case RecordRun::Kind::arrow: {
      const orvia::TextStyle& s = run.kind == RecordRun::Kind::arrow ? look.meta : textStyle;
      const QFont& f = look.fontOf(s);
      // Eliding shapes the text again: only when it does not fit.
      const double full = look.textWidth(s, run.text);
      const QString shown = full <= maxWidth ? run.text : look.elidedText(s, run.text, maxWidth);
      // An explicit colour wins over `muted`; arrows without one take the secondary colour.
      QColor c = run.colour ? *run.colour : (run.muted || run.kind == RecordRun::Kind::arrow ? look.secondaryText : defaultColour);
      p.setFont(f);
      p.setPen(c);
      const double w = full <= maxWidth ? full : look.textWidth(s, shown);
      look.drawText(p, s, shown, QPointF(x, midY));
      return w;
    }
    case RecordRun::Kind::label:
    case RecordRun::Kind::chip: {
      const QFont& f = look.fontOf(look.caption);
      const double h = labelHeight(look);
      const double room = std::max(0.0, maxWidth - 2 * kLabelPadX);
      const double full = look.textWidth(look.caption, run.text);
      const QString shown = full <= room ? run.text : look.elidedText(look.caption, run.text, room);
      // The padding counts towards the limit. With 50 px of text and maxWidth 40, the text is cut
      // to fit 28 and the label stays within 40.
      const double w = std::min(maxWidth, (full <= room ? full : look.textWidth(look.caption, shown)) + 2 * kLabelPadX);
      const QRectF r(x, midY - h / 2, w, h);
      QPainterPath path;
      path.addRoundedRect(r, 6, 6);
      // Neutral labels sit one raised level above what is under them, like chips.
      const QColor bg = run.kind == RecordRun::Kind::chip || run.tone == RecordTone::neutral
                            ? chipBackground
                            : look.labelBackground(run.tone);
      p.fillPath(path, bg);
      p.setFont(f);
      p.setPen(run.kind == RecordRun::Kind::chip ? look.secondaryText : look.labelText(run.tone));
      look.drawText(p, look.caption, shown, QPointF(r.left() + (w - look.textWidth(look.caption, shown)) / 2, midY));
      // The rectangle is the one drawn, after any cut, and still in painter coordinates; the rows
      // shift it to their own origin later.
      if (hits && run.filter) hits->push_back({r, *run.filter});
      return w;
    }
  }
  return 0;
}

}  // namespace

// The result starts with an empty text cache, so assigning it over an older look also drops fonts
// and widths measured for the old theme or text scale.
RecordLook RecordLook::of(const QWidget* context) {
  orvia::WidgetThemeContext ctx(const_cast<QWidget*>(context));
  const auto theme = orvia::Theme::of(ctx);
  const orvia::ColorScheme& cs = theme->colorScheme();
  RecordLook look;
  // Surfaces are relative to where the list stands: `raised` is one level above the context's
  // surface and `raisedHigh` two. Without a context the page level is assumed.
  const orvia::SurfaceLevel level = context ? orvia::SurfaceScope::of(context) : orvia::SurfaceLevel::page;
  look.raised = q(orvia::colorOf(orvia::raisedSurfaceLevel(level), cs));
  look.raisedHigh = q(orvia::colorOf(orvia::raisedSurfaceLevel(orvia::raisedSurfaceLevel(level)), cs));
  look.pressed = q(cs.onSurface.withAlpha(0.08));
  look.primaryText = q(cs.onSurface);
  look.secondaryText = q(cs.onSurfaceVariant);
  look.error = q(cs.error);
  look.warningText = q(cs.warning());
  look.warningContainer = q(cs.warningContainer());
  look.onWarningContainer = q(cs.onSurface);
  look.errorContainer = q(cs.errorContainer);
  look.onErrorContainer = q(cs.onErrorContainer);
  look.focusRing = q(orvia::focusRingSide(cs).color);
  const auto laidOut = [&](orvia::AppTextStyle style, bool emphasized = false) {
    return orvia::laidOutTextStyle(ctx, orvia::themeTextStyle(*theme, style, emphasized));
  };
  look.body = laidOut(orvia::AppTextStyle::subheadline).toTabular();
  look.title = laidOut(orvia::AppTextStyle::subheadline, true);
  look.meta = laidOut(orvia::AppTextStyle::footnote);
  look.caption = laidOut(orvia::AppTextStyle::caption1).toTabular();
  look.header = laidOut(orvia::AppTextStyle::caption1, true);
  return look;
}

// The returned context keeps pointers to `owner` and `look`, so both have to outlive it. The
// object at `look` is overwritten in place, which lets rows go on using their RecordLook pointer
// after a theme change.
std::unique_ptr<orvia::WidgetThemeContext> followRecordLook(QWidget* owner, RecordLook& look,
                                                            std::function<void()> changed) {
  RecordLook* target = &look;
  auto theme = std::make_unique<orvia::WidgetThemeContext>(owner, [owner, target, changed = std::move(changed)] {
    *target = RecordLook::of(owner);
    if (changed) changed();
  });
  // Watches the theme and the text scale from now on.
  (void)orvia::Theme::of(*theme);
  (void)theme->textScale();
  // This first fill does not call `changed`; the callback runs on later changes only.
  look = RecordLook::of(owner);
  return theme;
}

// Slots are found by position, so the `mine` arrays in fontOf, textWidth, elidedText and drawText
// must list the styles in the same order as `styles`.
struct RecordLook::TextCache {
  struct Style {
    std::optional<QFont> font;
    double height = 0;
    QHash<QString, double> widths;
    QHash<QString, QStaticText> texts;  // laid out once (shaping is most of a row's paint)
    QHash<std::pair<QString, int>, QString> elided;  // by text and width in quarter pixels
  };
  Style styles[5];  // body, title, meta, caption, header
  // Holds the font of a style outside the five. The next such call overwrites it, so a reference
  // to it is good only until then.
  QFont other;
};

namespace {
// Applies to each map of each style separately. A full map is emptied as a whole and fills again
// from the texts still in use.
constexpr qsizetype kWidthCacheLimit = 4096;
}

// A style is recognised by its address, not its value: pass the look's own member, since a copied
// TextStyle takes the uncached path. A copy of the whole look compares with its own members and
// still finds the shared cache, provided the cache existed when the copy was made.
const QFont& RecordLook::fontOf(const orvia::TextStyle& style) const {
  const orvia::TextStyle* mine[] = {&body, &title, &meta, &caption, &header};
  if (!cache_) cache_ = std::make_shared<TextCache>();
  for (int i = 0; i < 5; ++i) {
    if (mine[i] != &style) continue;
    auto& slot = cache_->styles[i];
    if (!slot.font) slot.font = style.toFont();
    return *slot.font;
  }
  cache_->other = style.toFont();
  return cache_->other;
}

double RecordLook::textWidth(const orvia::TextStyle& style, const QString& text) const {
  const orvia::TextStyle* mine[] = {&body, &title, &meta, &caption, &header};
  for (int i = 0; i < 5; ++i) {
    if (mine[i] != &style) continue;
    // Comes before any use of cache_, because fontOf is what creates it.
    const QFont& font = fontOf(style);
    auto& widths = cache_->styles[i].widths;
    if (const auto it = widths.constFind(text); it != widths.constEnd()) return *it;
    if (widths.size() >= kWidthCacheLimit) widths.clear();
    const double w = QFontMetricsF(font).horizontalAdvance(text);
    widths.insert(text, w);
    return w;
  }
  return QFontMetricsF(style.toFont()).horizontalAdvance(text);
}

QString RecordLook::elidedText(const orvia::TextStyle& style, const QString& text, double width) const {
  const QFont& font = fontOf(style);
  const orvia::TextStyle* mine[] = {&body, &title, &meta, &caption, &header};
  for (int i = 0; i < 5; ++i) {
    if (mine[i] != &style) continue;
    auto& cache = cache_->styles[i].elided;
    // Rounding down lets nearby widths share an entry without exceeding the room: 50.3 gives key
    // 201, and the text is then cut for 50.25.
    const std::pair<QString, int> key{text, int(std::floor(width * 4))};
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    if (cache.size() >= kWidthCacheLimit) cache.clear();
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, double(key.second) / 4);
    cache.insert(key, shown);
    return shown;
  }
  return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

void RecordLook::drawText(QPainter& painter, const orvia::TextStyle& style, const QString& text, QPointF leftMid) const {
  const QFont& font = fontOf(style);
  painter.setFont(font);
  const orvia::TextStyle* mine[] = {&body, &title, &meta, &caption, &header};
  for (int i = 0; i < 5; ++i) {
    if (mine[i] != &style) continue;
    auto& slot = cache_->styles[i];
    // The height is measured once per style; 0 means not measured yet.
    if (slot.height <= 0) slot.height = QFontMetricsF(font).height();
    auto it = slot.texts.find(text);
    if (it == slot.texts.end()) {
      if (slot.texts.size() >= kWidthCacheLimit) slot.texts.clear();
      QStaticText prepared(text);
      prepared.setTextFormat(Qt::PlainText);
      prepared.prepare(QTransform(), font);
      // Takes the iterator from the insert, since the earlier one is the end iterator and a clear
      // may have come between.
      it = slot.texts.insert(text, prepared);
    }
    // Static text is placed by its top edge, while the drawText fallback below wants the baseline
    // and so adds the ascent. With height 20, ascent 15 and a middle at 50, the top is 40 and the
    // baseline 55.
    painter.drawStaticText(QPointF(leftMid.x(), leftMid.y() - slot.height / 2), *it);
    return;
  }
  const double height = QFontMetricsF(font).height();
  painter.drawText(QPointF(leftMid.x(), leftMid.y() - height / 2 + QFontMetricsF(font).ascent()), text);
}

QColor RecordLook::labelBackground(RecordTone tone) const {
  switch (tone) {
    case RecordTone::neutral:
      return raised;
    case RecordTone::warning:
      return warningContainer;
    case RecordTone::error:
      return errorContainer;
  }
  return raised;
}

QColor RecordLook::labelText(RecordTone tone) const {
  switch (tone) {
    case RecordTone::neutral:
      return secondaryText;
    case RecordTone::warning:
      return onWarningContainer;
    case RecordTone::error:
      return onErrorContainer;
  }
  return secondaryText;
}

// Arrows are left out of the copied text: runs "a", arrow, "b" give "a b".
QString recordCellText(const RecordCell& cell) {
  QStringList parts;
  for (const auto& run : cell) {
    if (run.kind != RecordRun::Kind::arrow && !run.text.isEmpty()) parts << run.text;
  }
  const QString text = parts.join(QLatin1Char(' '));
  return text.isEmpty() ? QStringLiteral("—") : text;
}

// Hits are tested in the order they were painted and the first match wins. Before the first paint
// there are none, so the result is empty.
std::optional<RecordFilter> RecordRowItem::filterAt(QPointF point) const {
  for (const auto& hit : hits_) {
    if (hit.rect.contains(point)) return hit.filter;
  }
  return std::nullopt;
}

namespace {
// One run with text is enough to keep the whole cell, empty runs included. Otherwise a muted dash
// replaces it. Applying this twice changes nothing, which paintRecordCell relies on when it passes
// its runs on to recordCellRunSpans.
RecordCell shownRuns(const RecordCell& cell) {
  for (const auto& r : cell) {
    if (!r.text.isEmpty()) return cell;
  }
  return {RecordRun::plain(QStringLiteral("—"), true)};
}

double gapBefore(const RecordCell& runs, std::size_t i) { return i == 0 || runs[i].joined ? 0 : kRunGap; }
}  // namespace

// Widths are measured in the body style, the one paintRecordCell paints with. Runs of 40 and 30 in
// a rect from 0 to 100 total 76 with the gap; aligned to the end they start at 24 and 70.
std::vector<std::pair<double, double>> recordCellRunSpans(const RecordLook& look, const RecordCell& cell,
                                                          const QRectF& rect, bool alignEnd) {
  const RecordCell runs = shownRuns(cell);
  double total = 0;
  std::vector<double> widths;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    widths.push_back(runWidth(runs[i], look, look.body));
    total += widths.back() + gapBefore(runs, i);
  }
  // When the runs are wider than the cell, the start stays at the left edge, so the cut falls on
  // the last runs and not on the first.
  double x = alignEnd ? std::max(rect.left(), rect.right() - total) : rect.left();
  std::vector<std::pair<double, double>> out;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    x += gapBefore(runs, i);
    const double room = rect.right() - x;
    // With 4 px or less left, this run and those after it are dropped. The result can therefore be
    // shorter than the cell, but span i still belongs to run i.
    if (room <= 4) break;
    // A stretched run uses up the line, so runs after it get no span.
    const double w = runs[i].stretch ? room : std::min(room, widths[i]);
    out.emplace_back(x, w);
    x += w;
  }
  return out;
}

void paintRecordCell(QPainter& p, const RecordLook& look, const RecordCell& cell, const QRectF& rect, bool alignEnd,
                     std::vector<std::pair<QRectF, RecordFilter>>* hits, std::optional<QColor> raisedOver) {
  const RecordCell runs = shownRuns(cell);
  const auto spans = recordCellRunSpans(look, runs, rect, alignEnd);
  const double midY = rect.center().y();
  // Loops over the spans, not the runs, because dropped runs have none.
  for (std::size_t i = 0; i < spans.size(); ++i) {
    paintRun(p, look, runs[i], look.body, spans[i].first, midY, spans[i].second, look.primaryText,
             raisedOver.value_or(look.raised), hits);
  }
}

void RecordTableRowItem::set(Data data, bool pressed) {
  // Rows are set again on each rebuild; equal content returns here and costs no repaint.
  if (data == data_ && pressed == pressed_) return;
  data_ = std::move(data);
  pressed_ = pressed;
  markNeedsPaint();
}

double RecordTableRowItem::layout(double) { return data_.height; }

void RecordTableRowItem::paint(QPainter& p, const QRectF& rect) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF row = rect.adjusted(8, 0, -8, 0);
  // The pressed colour is translucent and goes over the stripe, so a striped row still shows its
  // own colour under a press.
  if (data_.striped || pressed_) {
    const double radius = recordRowRadius(row.height());
    QPainterPath path;
    path.addRoundedRect(row, radius, radius);
    if (data_.striped) p.fillPath(path, look_->raised);
    if (pressed_) p.fillPath(path, look_->pressed);
  }
  if (keyboardFocused()) {
    const double radius = recordRowRadius(row.height());
    orvia::paintRowFocusRing(p, row, {radius, radius, radius, radius}, look_->focusRing);
  }
  std::vector<std::pair<QRectF, RecordFilter>> hits;
  double x = row.left();
  // Stops at the shorter of cells and widths; a column without an alignEnd entry is aligned to the
  // start.
  for (std::size_t i = 0; i < data_.cells.size() && i < data_.widths.size(); ++i) {
    // A first column of 100 in a row starting at x = 8 gives a cell from 16 to 100. Columns
    // narrower than both paddings end up with width 0, not a negative one.
    const QRectF cellRect(x + kCellPadding, row.top(), std::max(0.0, data_.widths[i] - 2 * kCellPadding), row.height());
    p.setClipRect(cellRect.adjusted(-1, 0, 1, 0));
    paintRecordCell(p, *look_, data_.cells[i], cellRect, i < data_.alignEnd.size() && data_.alignEnd[i], &hits,
                    data_.striped ? look_->raisedHigh : look_->raised);
    p.setClipping(false);
    x += data_.widths[i];
  }
  // `rect` moves as the list scrolls, so hits are stored relative to the row's top left. The old
  // ones are replaced, since each paint finds them anew.
  hits_.clear();
  for (auto& [r, f] : hits) hits_.push_back({r.translated(-rect.topLeft()), f});
  p.restore();
}

void RecordCardItem::set(Data data, bool pressed) {
  if (data == data_ && pressed == pressed_) return;
  data_ = std::move(data);
  pressed_ = pressed;
  markNeedsPaint();
}

namespace {

// Breaks a text into lines of at most `width` (at word boundaries, else anywhere); the first
// line has only `firstWidth`.
QStringList wrapText(const QFont& font, const QString& text, double firstWidth, double width) {
  QStringList out;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // `out` is still empty only for the first line, which shares its line with runs already
    // placed.
    line.setLineWidth(out.isEmpty() ? firstWidth : width);
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  // A line of nothing but spaces is trimmed to an empty string; dropping it keeps it from taking
  // up a line in the card.
  out.removeAll(QString());
  return out;
}

}  // namespace

// Serves both passes: with a null painter it only measures, otherwise it draws the same flow and
// collects hits. Keeping one code path is what makes the height from layout match what paint uses,
// so any change to x, y or line breaks must not depend on `p`.
double RecordCardItem::paintRuns(QPainter* p, const RecordCell& runs, const orvia::TextStyle& style, QPointF origin,
                                 double width, int maxLines, const QString& trailing) const {
  // Lays runs out in a wrapping flow (6 apart, 4 between lines); a text run longer than its
  // line wraps itself; returns the height used.
  const double lineH = std::max(style.lineHeight(), labelHeight(*look_));
  double x = 0, y = 0;
  int line = 0;
  bool full = false;  // out of lines
  std::vector<std::pair<QRectF, RecordFilter>> hits;
  const auto draw = [&](const RecordRun& run, double w) {
    if (p) {
      paintRun(*p, *look_, run, style, origin.x() + x, origin.y() + y + lineH / 2, w, look_->primaryText,
               look_->raisedHigh, &hits);
    }
    // x includes the gap after the run just placed; joined runs and the trailing text take it back
    // before they measure.
    x += w + kRunGap;
  };
  // Returns false and sets `full` when the limit is reached, leaving x and y on the last line. A
  // limit of 0 never stops it.
  const auto newLine = [&] {
    if (maxLines > 0 && line + 1 >= maxLines) {
      full = true;
      return false;
    }
    x = 0;
    y += lineH + 4;
    ++line;
    return true;
  };
  for (const auto& run : runs) {
    if (run.text.isEmpty() || full) continue;
    if (run.joined && x > 0) x -= kRunGap;
    const double natural = runWidth(run, *look_, style);
    // A run that would fit on a line of its own moves down whole, and labels, chips and arrows
    // always do. A text longer than a full line stays and starts in the space left. With width 200
    // and x at 150, a text of 80 moves down, while one of 250 begins in the remaining 50.
    if (x > 0 && x + natural > width && (natural <= width || run.kind != RecordRun::Kind::text) && !newLine()) break;
    // A label wider than the whole line also comes here; it is limited to the line and paintRun
    // cuts its text.
    if (x + natural <= width || run.kind != RecordRun::Kind::text) {
      draw(run, std::min(width - x, natural));
      continue;
    }
    // A text longer than the rest of its line: starts there and goes on below.
    const QStringList parts = wrapText(look_->fontOf(style), run.text, width - x, width);
    for (qsizetype i = 0; i < parts.size(); ++i) {
      // The first part goes on the current line; each later one needs a new line.
      if (i > 0 && !newLine()) break;
      RecordRun piece = run;
      // The last line it may take holds the rest, cut with an ellipsis.
      piece.text = maxLines > 0 && line + 1 >= maxLines ? QStringList(parts.mid(i)).join(QLatin1Char(' ')) : parts[i];
      draw(piece, std::min(width - x, runWidth(piece, *look_, style)));
      // The piece is longer than its part only when it took in the rest. With two lines allowed
      // and three parts, the second piece holds parts two and three, and the loop ends here.
      if (piece.text.size() > parts[i].size()) break;
    }
  }
  if (!trailing.isEmpty()) {
    // At the far end of the last line, 12 away at least, else on a line of its own.
    const double w = look_->textWidth(look_->caption, trailing);
    // Takes back the gap in x and asks for 12 instead. With width 300 and runs ending at 250, x is
    // 256: a text of 30 needs 292 and stays, one of 40 needs 302 and moves down.
    if (x > 0 && x - kRunGap + 12 + w > width) {
      x = 0;
      y += lineH + 4;
    }
    if (p) {
      p->setFont(look_->fontOf(look_->caption));
      p->setPen(look_->secondaryText);
      look_->drawText(*p, look_->caption, trailing, QPointF(origin.x() + std::max(0.0, width - w), origin.y() + y + lineH / 2));
    }
    // Marks the line as used, so a header with only trailing text still counts one line of height.
    x = width;
  }
  // Appends, because one card calls this for its header, title and each line; paint clears the
  // list once beforehand.
  for (auto& [r, f] : hits) hits_.push_back({r, f});
  // No runs and no trailing text take no height at all.
  return x == 0 && y == 0 && runs.empty() ? 0 : y + lineH;
}

// The steps and constants repeat those in paint and have to change together: 16 px of margin and
// 16 px of padding on each side, 10 above the header, 6 below it, 4 before each line and 12 at the
// bottom. An extent of 400 leaves 336 for the text in both.
double RecordCardItem::layout(double crossAxisExtent) {
  const double inner = std::max(0.0, crossAxisExtent - 32 - 32);
  double h = data_.spacingAbove + 10;
  h += paintRuns(nullptr, data_.header, look_->caption, {}, inner, 0, data_.trailing);
  h += 6;
  h += paintRuns(nullptr, data_.title, look_->title, {}, inner, data_.titleMaxLines);
  for (std::size_t i = 0; i < data_.lines.size(); ++i) {
    if (data_.lines[i].empty()) continue;
    h += 4 + paintRuns(nullptr, data_.lines[i], look_->meta, {}, inner, lineLimit(i));
  }
  h += 12;
  // The new layout may break lines elsewhere, so the old rectangles no longer apply; filterAt
  // finds nothing until the next paint.
  hits_.clear();
  height_ = h;
  return h;
}

void RecordCardItem::paint(QPainter& p, const QRectF& rect) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The spacing above belongs to the row but not to the card, so it stays unpainted.
  const QRectF card = QRectF(rect.left() + 16, rect.top() + data_.spacingAbove, rect.width() - 32,
                             rect.height() - data_.spacingAbove);
  QPainterPath path;
  path.addRoundedRect(card, 24, 24);
  p.fillPath(path, look_->raised);
  if (pressed_) p.fillPath(path, look_->pressed);
  if (keyboardFocused()) orvia::paintRowFocusRing(p, card, {24, 24, 24, 24}, look_->focusRing);
  hits_.clear();
  const double inner = card.width() - 32;
  double y = card.top() + 10;
  y += paintRuns(&p, data_.header, look_->caption, {card.left() + 16, y}, inner, 0, data_.trailing) + 6;
  y += paintRuns(&p, data_.title, look_->title, {card.left() + 16, y}, inner, data_.titleMaxLines);
  for (std::size_t i = 0; i < data_.lines.size(); ++i) {
    // Empty lines are skipped along with their 4 px gap, by the same test as in layout, and `i`
    // still selects the matching line limit.
    if (data_.lines[i].empty()) continue;
    y += 4;
    y += paintRuns(&p, data_.lines[i], look_->meta, {card.left() + 16, y}, inner, lineLimit(i));
  }
  // Runs once after all the parts are painted, turning painter coordinates into row coordinates
  // for filterAt.
  for (auto& hit : hits_) hit.rect.translate(-rect.topLeft());
  p.restore();
}

}  // namespace veldra
