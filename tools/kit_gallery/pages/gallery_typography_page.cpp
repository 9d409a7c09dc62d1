// Typography: every AppTextStyle, tabular figures and the font fallback lists.
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Paints the whole page in one pass, with no child widgets and no stored state. A running y goes
// down through three sections: the text styles with their metrics, proportional against tabular
// figures, and the font fallback lists by platform and locale. Each card is painted before its
// content, so its height has to be known beforehand. Everything is worked out again from the
// current look and width at each paint.
class TypographyPage : public LookedWidget {
 public:
  using LookedWidget::LookedWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    double y = paintPageHeader(p, look, QStringLiteral("Typography"),
                               QStringLiteral("AppTextStyle: size / line height · weight · emphasised weight"));

    // The table of text styles.
    const double rowGap = 12 + look.densityAdjust() / 2;
    // The heights are added up in a pass of their own because the card must lie under the rows.
    // The 16 covers the 10 above the first row and 6 below the last, and the sum must use the same
    // height and gap as the loop that draws.
    double tableHeight = 16;
    // The minimum of 36 leaves room for the name and the figures, which stand one above the other
    // even beside a small style.
    const auto rowHeight = [](const AppTextStyleMetrics& metrics) { return std::max(metrics.lineHeight, 36.0); };
    for (AppTextStyle s : allAppTextStyles()) tableHeight += rowHeight(metricsOf(s)) + rowGap;
    paintCard(p, QRectF(16, y, width() - 32, tableHeight), look);
    double rowY = y + 10;
    for (AppTextStyle s : allAppTextStyles()) {
      const AppTextStyleMetrics& metrics = metricsOf(s);
      const TextStyle style = look.style(s);
      // Centres the line box in its row: a line height of 22 in a row of 36 starts 7 below the
      // row's top.
      const double band = rowY + (rowHeight(metrics) - metrics.lineHeight) / 2;
      const double mid = rowY + rowHeight(metrics) / 2;
      TextStyle name = variant(look, AppTextStyle::subheadline, true);
      // Leaves out the first 13 characters, the length of "AppTextStyle.", so the short name
      // remains.
      drawTextLine(p, QPointF(32, mid - name.lineHeight() + 2), toString(s).mid(13), name);
      TextStyle numbers = variant(look, AppTextStyle::caption1).toTabular();
      const QString figures = QStringLiteral("%1 / %2 · w%3 · w%4")
                                  .arg(metrics.size).arg(metrics.lineHeight).arg(metrics.weight).arg(metrics.emphasizedWeight);
      drawTextLine(p, QPointF(32, mid + 2), figures, numbers);
      // A faint band shows the line box.
      p.fillRect(QRectF(200, band, width() - 232, metrics.lineHeight), look.surfaceHigh());
      double x = 208;
      // drawTextLine returns the advance, which places the emphasised sample straight after the
      // normal one.
      x += drawTextLine(p, QPointF(x, band), QStringLiteral("Route 0123 "), style);
      drawTextLine(p, QPointF(x, band), QStringLiteral("emphasised"), look.style(s, true));
      rowY += rowHeight(metrics) + rowGap;
    }
    y += tableHeight + 20;

    // Tabular figures: fixed advances (Qt 6.4 has no font features).
    y = paintSectionTitle(p, look, QStringLiteral("Tabular figures (fixed advances)"), 24, y);
    paintCard(p, QRectF(16, y, width() - 32, 112), look);
    const QStringList numbers = {QStringLiteral("1,111.11 MB/s"), QStringLiteral("8,808.80 MB/s"),
                                 QStringLiteral("12:45:07")};
    const TextStyle body = look.style(AppTextStyle::body);
    drawTextLine(p, QPointF(32, y + 8), QStringLiteral("proportional"), variant(look, AppTextStyle::caption1));
    drawTextLine(p, QPointF(332, y + 8), QStringLiteral("tabular"), variant(look, AppTextStyle::caption1));
    for (int i = 0; i < numbers.size(); ++i) {
      const double lineY = y + 28 + i * body.lineHeight();
      const double right = 260;
      // Right-aligned by subtracting the measured width: this column ends at 260 and the tabular
      // one at 560. Each text must be measured in the style it is drawn in, or the edges would not
      // line up.
      drawTextLine(p, QPointF(right - textLineWidth(numbers[i], body), lineY), numbers[i], body);
      const TextStyle tab = body.toTabular();
      drawTextLine(p, QPointF(right + 300 - textLineWidth(numbers[i], tab), lineY), numbers[i], tab);
    }
    // The card's 112 and a gap of 20.
    y += 132;

    // Fallback lists.
    y = paintSectionTitle(p, look, QStringLiteral("Font fallback (no user family)"), 24, y);
    const struct { TargetPlatform platform; const char* label; } platforms[] = {
        {TargetPlatform::windows, "Windows"}, {TargetPlatform::linux, "Linux"}, {TargetPlatform::macOS, "macOS"}};
    const char* locales[] = {"en-US", "zh-TW", "ja-JP", "ko-KR"};
    const TextStyle caption = look.style(AppTextStyle::caption1);
    // Twelve lines are three platforms times four locales, with 12 of padding above and below. A
    // change to either list needs a new count here.
    paintCard(p, QRectF(16, y, width() - 32, 12 * caption.lineHeight() + 24), look);
    double lineY = y + 12;
    for (const auto& platform : platforms) {
      for (const char* locale : locales) {
        // The platform is passed in, so all three lists appear whatever system the gallery runs
        // on.
        const QStringList families =
            appFontFamilyFallback(std::nullopt, {LocaleTag::parse(QString::fromLatin1(locale))}, platform.platform);
        drawTextLine(p, QPointF(32, lineY), QStringLiteral("%1 · %2").arg(QLatin1String(platform.label), QLatin1String(locale)),
                     variant(look, AppTextStyle::caption1, true));
        // Measured in the caption font that draws it. The text starts at 200 and may take width()
        // - 232, so it stops 32 short of the right edge: 668 pixels at a width of 900.
        const QString text = QFontMetricsF(caption.toFont())
                                 .elidedText(families.join(QStringLiteral(", ")), Qt::ElideRight, width() - 232);
        drawTextLine(p, QPointF(200, lineY), text, caption);
        lineY += caption.lineHeight();
      }
    }
  }
};

}  // namespace

ORVIA_GALLERY_PAGE(typography, "Typography", "Runtime", QSize(900, 1160),
                   [](QWidget* parent) -> QWidget* { return new TypographyPage(parent); });

}  // namespace orvia::gallery
