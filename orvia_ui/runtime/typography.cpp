/*
 * Turns text styles into fonts, widths and painted lines. A named style's size, line height and
 * weight are laid over a display or body base, and the result becomes a QFont when text is
 * measured or drawn. Text can be split into emoji and plain runs, and digits can be set in equal
 * cells; measuring repeats the choices made in drawing, so the two must change together. Font
 * fallbacks come from the platform and the user's locales. The one mutable shared state is the
 * painted emoji font, which steers both drawTextLine and textLineWidth.
 */
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/runtime/painted_emoji.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orvia {

namespace {

// Indexed by the enumerator's value, so the rows must keep the order of AppTextStyle. Headline
// carries 600 in both weight columns: emphasizing it changes nothing.
constexpr std::array<AppTextStyleMetrics, kAppTextStyleCount> kStyleMetrics = {{
    {40, 44, 400, 700},  // display
    {34, 41, 400, 700},  // largeTitle
    {28, 34, 400, 700},  // title1
    {24, 30, 600, 700},  // pageTitle
    {22, 28, 400, 700},  // title2
    {20, 25, 400, 600},  // title3
    {17, 22, 600, 600},  // headline
    {17, 22, 400, 600},  // body
    {16, 21, 400, 600},  // callout
    {15, 20, 400, 600},  // subheadline
    {13, 18, 400, 600},  // footnote
    {12, 16, 400, 600},  // caption1
    {11, 13, 400, 600},  // caption2
}};

constexpr std::array<const char*, kAppTextStyleCount> kNames = {
    "display", "largeTitle", "title1", "pageTitle", "title2", "title3", "headline",
    "body", "callout", "subheadline", "footnote", "caption1", "caption2",
};

// Replaces the alpha rather than multiplying it: a colour at 0.5 passed through toLighter comes
// out at 0.6.
QColor withAlpha(const QColor& c, double alpha) {
  QColor out = c;
  out.setAlphaF(static_cast<float>(alpha));
  return out;
}

TextStyle applyMetrics(const TextStyle& base, double size, double lineHeight, int weight) {
  TextStyle out = base;
  out.fontSize = size;
  // The height is kept as a multiple of the size: body gives 22 / 17, about 1.294, and
  // lineHeight() multiplies it back to 22. Scaling the font size later scales the line with it.
  out.height = lineHeight / size;
  out.fontWeight = weight;
  out.letterSpacing = 0.0;
  return out;
}

}  // namespace

// ---- TextStyle ----

double TextStyle::lineHeight() const {
  // An unset size counts as 14; with no height either, the line is exactly as tall as the size.
  const double size = fontSize.value_or(14.0);
  return height ? size * *height : size;
}

QFont TextStyle::toFont() const {
  QFont font;
  QStringList families;
  // This is the lookup order: the style's own family first, then the fallbacks. With neither set,
  // the font keeps the application's default family.
  if (fontFamily) families << *fontFamily;
  if (fontFamilyFallback) families << *fontFamilyFallback;
  if (!families.isEmpty()) font.setFamilies(families);
  if (fontSize) {
    const double size = *fontSize;
    // setPixelSize takes whole pixels only, so a fractional size goes through points instead: 15.4
    // becomes 11.55 pt, which is 15.4 px at 96 dots per inch. The small margin lets a size with a
    // rounding error still count as whole.
    if (std::abs(size - std::round(size)) < 1e-9) {
      font.setPixelSize(static_cast<int>(std::round(size)));
    } else {
      font.setPointSizeF(size * 72.0 / 96.0);
    }
  }
  if (fontWeight) font.setWeight(static_cast<QFont::Weight>(std::clamp(*fontWeight, 1, 1000)));
  if (letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
  font.setKerning(true);
  return font;
}

TextStyle TextStyle::toTabular() const {
  TextStyle out = *this;
  out.tabularFigures = true;
  return out;
}

TextStyle TextStyle::toLighter() const {
  TextStyle out = *this;
  if (out.color) out.color = withAlpha(*out.color, 0.6);
  return out;
}

TextStyle TextStyle::toLight() const {
  TextStyle out = *this;
  if (out.color) out.color = withAlpha(*out.color, 0.8);
  return out;
}

// ---- AppTextStyle ----

const AppTextStyleMetrics& metricsOf(AppTextStyle style) { return kStyleMetrics[static_cast<std::size_t>(style)]; }

const std::array<AppTextStyle, kAppTextStyleCount>& allAppTextStyles() {
  static const std::array<AppTextStyle, kAppTextStyleCount> all = [] {
    std::array<AppTextStyle, kAppTextStyleCount> a{};
    // Relies on the enumerators running from 0 without gaps.
    for (int i = 0; i < kAppTextStyleCount; ++i) a[static_cast<std::size_t>(i)] = static_cast<AppTextStyle>(i);
    return a;
  }();
  return all;
}

QString toString(AppTextStyle style) {
  return QStringLiteral("AppTextStyle.") + QLatin1String(kNames[static_cast<std::size_t>(style)]);
}

// The limit is the size of title3, 20: title3 and larger styles take the display base, headline at
// 17 takes the body base.
bool takesDisplayBase(double size) { return size >= metricsOf(AppTextStyle::title3).size; }

TextStyle appTextStyle(AppTextStyle style, const TextStyle& displayBase, const TextStyle& bodyBase,
                       bool emphasized) {
  const AppTextStyleMetrics& metrics = metricsOf(style);
  const TextStyle& base = takesDisplayBase(metrics.size) ? displayBase : bodyBase;
  return applyMetrics(base, metrics.size, metrics.lineHeight, emphasized ? metrics.emphasizedWeight : metrics.weight);
}

TextStyle customTextStyle(double size, double lineHeight, int weight, const TextStyle& displayBase,
                          const TextStyle& bodyBase) {
  return applyMetrics(takesDisplayBase(size) ? displayBase : bodyBase, size, lineHeight, weight);
}

// ---- Fonts ----

SystemFont systemFontOf(TargetPlatform platform, bool display) {
  switch (platform) {
    case TargetPlatform::android:
    case TargetPlatform::fuchsia:
      return {QStringLiteral("Roboto"), std::nullopt};
    case TargetPlatform::iOS:
      // Only iOS has separate display and text families here; `display` changes nothing for the
      // other platforms.
      return {display ? QStringLiteral("CupertinoSystemDisplay") : QStringLiteral("CupertinoSystemText"),
              std::nullopt};
    case TargetPlatform::macOS:
      return {QStringLiteral(".AppleSystemUIFont"), std::nullopt};
    case TargetPlatform::windows:
      return {QStringLiteral("Segoe UI"), std::nullopt};
    case TargetPlatform::linux:
      return {QStringLiteral("Roboto"),
              QStringList{QStringLiteral("Ubuntu"), QStringLiteral("Cantarell"), QStringLiteral("DejaVu Sans"),
                          QStringLiteral("Liberation Sans"), QStringLiteral("Arial")}};
  }
  return {QStringLiteral("Segoe UI"), std::nullopt};
}

LocaleTag LocaleTag::parse(const QString& tag) {
  LocaleTag out;
  // Underscores and hyphens both separate, and empty parts vanish: zh_Hant_TW gives language zh,
  // script Hant and country TW.
  const QStringList parts = QString(tag).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return out;
  out.language = parts[0].toLower();
  for (int i = 1; i < parts.size(); ++i) {
    const QString& p = parts[i];
    // A script counts only before a country, the first match of each wins, and parts that fit
    // neither are ignored.
    if (p.size() == 4 && out.script.isEmpty() && out.country.isEmpty()) {
      out.script = p.left(1).toUpper() + p.mid(1).toLower();
    } else if ((p.size() == 2 || (p.size() == 3 && p[0].isDigit())) && out.country.isEmpty()) {
      out.country = p.toUpper();
    }
  }
  return out;
}

QString LocaleTag::languageCode() const {
  // Withdrawn language codes map to their present ones, so callers compare one spelling; a code
  // not listed comes back unchanged.
  static const QHash<QString, QString> replaced = {
      {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
      {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
      {QStringLiteral("mo"), QStringLiteral("ro")},
  };
  return replaced.value(language, language);
}

QString LocaleTag::countryCode() const {
  static const QHash<QString, QString> replaced = {
      {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
      {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
      {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
  };
  return replaced.value(country, country);
}

// Keeps the system's order of preference, on which hanVariantOf depends.
QList<LocaleTag> platformLocales() {
  QList<LocaleTag> out;
  for (const QString& tag : QLocale::system().uiLanguages()) out << LocaleTag::parse(tag);
  return out;
}

QString toString(HanVariant variant) {
  switch (variant) {
    case HanVariant::simplified: return QStringLiteral("_HanVariant.simplified");
    case HanVariant::traditional: return QStringLiteral("_HanVariant.traditional");
    case HanVariant::japanese: return QStringLiteral("_HanVariant.japanese");
    case HanVariant::korean: return QStringLiteral("_HanVariant.korean");
  }
  return {};
}

bool isTraditional(const LocaleTag& locale) {
  // An explicit script outranks the country: zh-Hans-HK is simplified, while zh-HK without a
  // script is traditional.
  if (locale.script == QLatin1String("Hant")) return true;
  if (locale.script == QLatin1String("Hans")) return false;
  const QString country = locale.countryCode();
  return country == QLatin1String("TW") || country == QLatin1String("HK") || country == QLatin1String("MO");
}

HanVariant hanVariantOf(const QList<LocaleTag>& locales) {
  // The first Chinese, Japanese or Korean entry decides and other languages are passed over:
  // en-US, ja-JP, zh-CN gives Japanese.
  for (const LocaleTag& locale : locales) {
    const QString language = locale.languageCode();
    if (language == QLatin1String("zh")) return isTraditional(locale) ? HanVariant::traditional : HanVariant::simplified;
    if (language == QLatin1String("ja")) return HanVariant::japanese;
    if (language == QLatin1String("ko")) return HanVariant::korean;
  }
  return HanVariant::simplified;
}

QStringList hanFallbackFamilies(TargetPlatform platform, HanVariant variant) {
  switch (platform) {
    case TargetPlatform::windows:
      switch (variant) {
        case HanVariant::simplified: return {QStringLiteral("Microsoft YaHei UI")};
        case HanVariant::traditional: return {QStringLiteral("Microsoft JhengHei UI")};
        case HanVariant::japanese: return {QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI")};
        case HanVariant::korean: return {QStringLiteral("Malgun Gothic")};
      }
      break;
    case TargetPlatform::macOS:
      switch (variant) {
        case HanVariant::simplified: return {QStringLiteral("PingFang SC")};
        case HanVariant::traditional: return {QStringLiteral("PingFang TC")};
        case HanVariant::japanese: return {QStringLiteral("Hiragino Sans")};
        case HanVariant::korean: return {QStringLiteral("Apple SD Gothic Neo")};
      }
      break;
    case TargetPlatform::linux:
      switch (variant) {
        case HanVariant::simplified:
          return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                  QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei")};
        case HanVariant::traditional:
          return {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans TC"), QStringLiteral("Source Han Sans TC")};
        case HanVariant::japanese:
          return {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"), QStringLiteral("Source Han Sans")};
        case HanVariant::korean:
          return {QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Noto Sans KR"), QStringLiteral("Source Han Sans K")};
      }
      break;
    default:
      break;
  }
  return {};
}

QStringList appFontFamilyFallback(const std::optional<QString>& fontFamily, const QList<LocaleTag>& locales,
                                  TargetPlatform platform) {
  const SystemFont system = systemFontOf(platform);
  QStringList out;
  // An app family pushes the system family into the fallbacks; without one, only the system's own
  // fallbacks are listed. On Linux with zh-TW and no app family, the list runs from Ubuntu to
  // Arial, then Noto Sans CJK TC and its two alternatives.
  if (fontFamily) out << system.family;
  if (system.fallback) out << *system.fallback;
  out << hanFallbackFamilies(platform, hanVariantOf(locales));
  return out;
}

// ---- Emoji ----

TextSpan spanOf(const QString& text, const std::optional<TextStyle>& style, const EmojiFont* font) {
  // Without an emoji font the text sits in the root span; with one, the root's own text stays
  // empty and the children hold it all.
  if (!font) return TextSpan{text, style, {}};
  TextSpan root;
  qsizetype previousEnd = 0;
  auto it = font->pattern.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    // A pattern that can match nothing would otherwise add empty emoji spans.
    if (match.capturedLength() == 0) continue;
    // The gap since the last match becomes a plain run. For ab, an emoji and cd, the children are
    // ab, the emoji in the emoji family, and cd, which the step after the loop adds.
    if (match.capturedStart() > previousEnd) {
      root.children << TextSpan{text.mid(previousEnd, match.capturedStart() - previousEnd), style, {}};
    }
    TextStyle emojiStyle = style.value_or(TextStyle{});
    emojiStyle.fontFamily = font->fontFamily;
    root.children << TextSpan{match.captured(), emojiStyle, {}};
    previousEnd = match.capturedEnd();
  }
  if (previousEnd < text.size()) root.children << TextSpan{text.mid(previousEnd), style, {}};
  return root;
}

TextStyle mergedTextStyle(const TextStyle& base, const TextStyle& over) {
  TextStyle out = base;
  if (over.fontFamily) out.fontFamily = over.fontFamily;
  if (over.fontFamilyFallback) out.fontFamilyFallback = over.fontFamilyFallback;
  if (over.fontSize) out.fontSize = over.fontSize;
  if (over.height) out.height = over.height;
  if (over.fontWeight) out.fontWeight = over.fontWeight;
  if (over.letterSpacing) out.letterSpacing = over.letterSpacing;
  if (over.color) out.color = over.color;
  // A plain flag has no unset state, so `over` can switch tabular figures on but not off.
  if (over.tabularFigures) out.tabularFigures = true;
  return out;
}

QString plainTextOf(const TextSpan& span) {
  QString out = span.text;
  for (const TextSpan& child : span.children) out += plainTextOf(child);
  return out;
}

namespace {
double spanWidth(const TextSpan& span, const TextStyle& inherited) {
  // A span's style is laid over its parent's, so an emoji run that names only a family keeps the
  // size and weight around it.
  const TextStyle style = span.style ? mergedTextStyle(inherited, *span.style) : inherited;
  double width = 0;
  if (!span.text.isEmpty()) {
    const QFont font = style.toFont();
    width += style.tabularFigures ? tabularTextWidth(span.text, font)
                                  : QFontMetricsF(font).horizontalAdvance(span.text);
  }
  for (const TextSpan& child : span.children) width += spanWidth(child, style);
  return width;
}
}  // namespace

double widthOf(const QString& text, const TextStyle& style, const EmojiFont* font, bool boldText) {
  if (text.isEmpty()) return 0;
  TextStyle root = style;
  // Set on the root, so emoji runs inherit the weight too.
  if (boldText) root.fontWeight = 700;
  return spanWidth(spanOf(text, std::nullopt, font), root);
}

// ---- Tabular figures ----

double tabularDigitAdvance(const QFont& font) {
  const QFontMetricsF metrics(font);
  double widest = 0;
  // The widest digit sets the cell, so a number keeps its width while its digits change.
  for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(c)));
  return widest;
}

namespace {
template <typename Visit>
void forEachRun(const QString& text, Visit&& visit) {
  qsizetype start = 0;
  while (start < text.size()) {
    // A run ends where isDigit flips, so each holds at least one character: ab12c visits ab, 12
    // and c.
    const bool digits = text[start].isDigit();
    qsizetype end = start;
    while (end < text.size() && text[end].isDigit() == digits) ++end;
    visit(QStringView(text).mid(start, end - start), digits);
    start = end;
  }
}
}  // namespace

double tabularTextWidth(const QString& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  const double cell = tabularDigitAdvance(font);
  double width = 0;
  forEachRun(text, [&](QStringView run, bool digits) {
    // With a cell of 8 and a colon 4 wide, 1:23 takes 8 + 4 + 16 = 28.
    width += digits ? cell * static_cast<double>(run.size()) : metrics.horizontalAdvance(run.toString());
  });
  return width;
}

void drawTabularText(QPainter& painter, const QPointF& baselineOrigin, const QString& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  const double cell = tabularDigitAdvance(font);
  painter.save();
  painter.setFont(font);
  double x = baselineOrigin.x();
  forEachRun(text, [&](QStringView run, bool digits) {
    if (!digits) {
      const QString s = run.toString();
      painter.drawText(QPointF(x, baselineOrigin.y()), s);
      x += metrics.horizontalAdvance(s);
      return;
    }
    for (const QChar c : run) {
      const double advance = metrics.horizontalAdvance(c);
      // Centres the digit: an advance of 6 in a cell of 8 starts 1 further right, and x still
      // moves on by the full 8.
      painter.drawText(QPointF(x + (cell - advance) / 2.0, baselineOrigin.y()), QString(c));
      x += cell;
    }
  });
  painter.restore();
}

// ---- Painting one line ----

namespace {

std::optional<EmojiFont>& paintedEmoji() {
  static std::optional<EmojiFont> font;
  return font;
}

// The emoji runs of a line, when it has any (a cheap scan first: emoji lie above U+2000).
std::optional<TextSpan> emojiRunsOf(const QString& text) {
  const EmojiFont* font = paintedEmojiFont();
  if (!font || font->fontFamily.isEmpty()) return std::nullopt;
  bool candidate = false;
  for (QChar c : text) {
    // Emoji beyond the 16-bit range pass as well: their surrogates start at 0xD800.
    if (c.unicode() >= 0x2000) {
      candidate = true;
      break;
    }
  }
  if (!candidate) return std::nullopt;
  TextSpan span = spanOf(text, std::nullopt, font);
  if (span.children.size() <= 1 && (span.children.isEmpty() || !span.children.front().style)) return std::nullopt;
  bool any = false;
  for (const TextSpan& run : span.children) any = any || (run.style && run.style->fontFamily);
  // A character such as an em dash passes the scan without having to match the pattern. If only
  // plain runs come out, the caller handles the line in one piece.
  if (!any) return std::nullopt;
  return span;
}

}  // namespace

void setPaintedEmojiFont(std::optional<EmojiFont> font) { paintedEmoji() = std::move(font); }
// The pointer leads into the shared optional, so it must not be kept across a call to
// setPaintedEmojiFont.
const EmojiFont* paintedEmojiFont() { return paintedEmoji() ? &*paintedEmoji() : nullptr; }

void warmTextStyle(const TextStyle& style, double devicePixelRatio) {
  static const QString printable = [] {
    QString out;
    for (char16_t c = 0x20; c < 0x7F; ++c) out.append(QChar(c));
    return out;
  }();
  // The raster engine keeps glyphs per font and scale, whatever the target: an image at the
  // window's ratio fills the same cache as the window's own painting.
  QImage image(QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  // Declared after the image so that it is destroyed first, while its paint device still exists.
  QPainter painter(&image);
  painter.setFont(style.toFont());
  painter.drawText(QPointF(0, 2), printable);
}

QStringList wrappedTextLines(const QString& text, const QFont& font, double width, int maxLines, bool breakWords) {
  QString laid = text;
  // QTextLayout breaks lines at the line separator, not at a newline. One character replaces one,
  // so the positions of the lines still index `laid`.
  laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
  width = std::max(1.0, width);
  QTextLayout layout(laid, font);
  QTextOption option;
  option.setWrapMode(breakWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // The last permitted line takes all the remaining text, with breaks turned into spaces, and is
    // elided only if that is too wide. With maxLines 2 the first line stays as laid out and the
    // second holds the rest; 0 or less sets no limit.
    if (maxLines > 0 && lines.size() == maxLines - 1) {
      QString rest = laid.mid(line.textStart()).trimmed();
      rest.replace(QChar::LineSeparator, QLatin1Char(' '));
      lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    // The layout counts trailing spaces and the separator into the line; the trim removes them,
    // along with any leading spaces.
    lines << laid.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

double drawTextLine(QPainter& painter, const QPointF& topLeft, const QString& text, const TextStyle& style) {
  const QFont font = style.toFont();
  const QFontMetricsF metrics(font);
  const double content = metrics.ascent() + metrics.descent();
  // Centres ascent plus descent in the line height: with top 100, line height 22, ascent 16 and
  // descent 4, 2 are left over and the baseline is 100 + 1 + 16 = 117. A line height below the
  // content makes that share negative, and the text sticks out evenly above and below.
  const double baseline = topLeft.y() + (style.lineHeight() - content) / 2.0 + metrics.ascent();
  painter.save();
  if (style.color) painter.setPen(*style.color);
  painter.setFont(font);
  double advance = 0;
  // Tabular figures take precedence: such a line is drawn in one font, without emoji runs.
  if (const std::optional<TextSpan> runs = style.tabularFigures ? std::nullopt : emojiRunsOf(text)) {
    // Each run on the line's baseline, emoji in the emoji family.
    for (const TextSpan& run : runs->children) {
      const QFont runFont = run.style ? mergedTextStyle(style, *run.style).toFont() : font;
      painter.setFont(runFont);
      painter.drawText(QPointF(topLeft.x() + advance, baseline), run.text);
      advance += QFontMetricsF(runFont).horizontalAdvance(run.text);
    }
  } else if (style.tabularFigures) {
    drawTabularText(painter, QPointF(topLeft.x(), baseline), text, font);
    advance = tabularTextWidth(text, font);
  } else {
    painter.drawText(QPointF(topLeft.x(), baseline), text);
    advance = metrics.horizontalAdvance(text);
  }
  painter.restore();
  return advance;
}

double textLineWidth(const QString& text, const TextStyle& style) {
  const QFont font = style.toFont();
  // Takes the same three branches as drawTextLine, so the width equals the advance returned there.
  if (const std::optional<TextSpan> runs = style.tabularFigures ? std::nullopt : emojiRunsOf(text)) {
    double width = 0;
    for (const TextSpan& run : runs->children) {
      width += QFontMetricsF(run.style ? mergedTextStyle(style, *run.style).toFont() : font).horizontalAdvance(run.text);
    }
    return width;
  }
  return style.tabularFigures ? tabularTextWidth(text, font) : QFontMetricsF(font).horizontalAdvance(text);
}

// ---- Metrics ----

double adaptiveScale(double textScale) { return (textScale - 1.0) * 0.5 + 1.0; }
// Follows half of the text scale's change, and only downward: 16 at a scale of 0.8 is multiplied
// by 0.9 to 14.4, while at 1.5 it stays 16.
double mAp(double v, double textScale) { return v * std::min(adaptiveScale(textScale), 1.0); }

QMarginsF listHeaderPadding(double textScale) {
  const double f = std::min(adaptiveScale(textScale), 1.0);
  // At a text scale of 0.5 the factor is 0.75, which gives 12 left, 18 top, 12 right and 6 bottom.
  return QMarginsF(16 * f, 24 * f, 16 * f, 8 * f);
}

QMarginsF baseInfoEdgeInsets(double textScale) {
  const double v = mAp(16, textScale);
  return QMarginsF(v, v, v, v);
}

double sectionsTopPadding(double contentTopPadding, double textScale) {
  // The list header's own top padding is taken off first: at scale 1 a content padding of 40
  // leaves 16, and one of 10 gives 0 rather than a negative value.
  return std::max(contentTopPadding - listHeaderPadding(textScale).top(), 0.0);
}

}  // namespace orvia
