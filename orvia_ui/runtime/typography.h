#pragma once
// Typography: the table of named text styles (`AppTextStyle`) and how one is
// applied to the theme's base styles, the font-family fallback list with the Chinese, Japanese
// and Korean families chosen from the user's locales, emoji runs in a dedicated emoji family,
// the text-style functions (tabular figures, lighter colours) and the size functions that
// shrink with the text scale.
//
// Qt 6.4 has no font features, so tabular figures ("tnum") are drawn with fixed advances:
// every digit is centred in a cell as wide as the font's widest digit (`drawTabularText`).

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "orvia_ui/runtime/target_platform.h"

class QPainter;
class QPointF;
class QFontMetricsF;

namespace orvia {

// A text style; unset fields inherit from whatever the style is merged over.
struct TextStyle {
  std::optional<QString> fontFamily;
  std::optional<QStringList> fontFamilyFallback;
  std::optional<double> fontSize;  // logical pixels
  std::optional<double> height;    // line height ÷ font size
  std::optional<int> fontWeight;   // 100..900 (400 regular, 600 semibold, 700 bold)
  std::optional<double> letterSpacing;
  std::optional<QColor> color;
  bool tabularFigures = false;  // the font feature "tnum" = 1

  bool operator==(const TextStyle&) const = default;

  // Line height in logical pixels (font size × height), or the font size when no height.
  double lineHeight() const;
  // The QFont: families = family then the fallback list, pixel size (fractional sizes as
  // points at 96 dpi), weight, absolute letter spacing.
  QFont toFont() const;

  // The text-style functions (`TextStyleExtension`).
  TextStyle toTabular() const;  // tabular figures replace any earlier features
  TextStyle toLighter() const;  // colour alpha 0.6 (unchanged without a colour)
  TextStyle toLight() const;    // colour alpha 0.8
};

enum class AppTextStyle {
  display, largeTitle, title1, pageTitle, title2, title3, headline, body, callout,
  subheadline, footnote, caption1, caption2,
};
inline constexpr int kAppTextStyleCount = 13;

struct AppTextStyleMetrics {
  double size;
  double lineHeight;
  int weight;
  int emphasizedWeight;
};

const AppTextStyleMetrics& metricsOf(AppTextStyle style);
const std::array<AppTextStyle, kAppTextStyleCount>& allAppTextStyles();
QString toString(AppTextStyle style);  // "AppTextStyle.body"

// The base style rule: sizes of at least `title3` (20) take the display base, others the body
// base.
bool takesDisplayBase(double size);

// `AppTextStyle.of` without the theme lookup: the chosen base with size, height = lineHeight ÷
// size, the (emphasised) weight and letter spacing 0; colour, family, fallback stay the base's.
TextStyle appTextStyle(AppTextStyle style, const TextStyle& displayBase, const TextStyle& bodyBase,
                       bool emphasized = false);
// `AppTextStyle.custom`.
TextStyle customTextStyle(double size, double lineHeight, int weight, const TextStyle& displayBase,
                          const TextStyle& bodyBase);

// ---- Fonts ----

// `systemFontOf`: the platform's interface family and its own fallback list.
struct SystemFont {
  QString family;
  std::optional<QStringList> fallback;
};
SystemFont systemFontOf(TargetPlatform platform, bool display = false);

// A locale as the fallback rules read it: language, script and country codes.
struct LocaleTag {
  QString language;
  QString script;
  QString country;
  bool operator==(const LocaleTag&) const = default;
  // "zh-Hant-TW", "ja_JP", "en" → tag; deprecated subtags are kept (replaced when read).
  static LocaleTag parse(const QString& tag);
  // Language after replacing deprecated subtags ("iw" → "he", "in" → "id").
  QString languageCode() const;
  // Country after replacing deprecated region codes ("TP" → "TL").
  QString countryCode() const;
};
// The platform's preferred locales, most preferred first.
QList<LocaleTag> platformLocales();

enum class HanVariant { simplified, traditional, japanese, korean };
QString toString(HanVariant variant);  // "_HanVariant.simplified"

HanVariant hanVariantOf(const QList<LocaleTag>& locales);
bool isTraditional(const LocaleTag& locale);
// The Han fallback families of a platform and variant (empty for platforms without a row).
QStringList hanFallbackFamilies(TargetPlatform platform, HanVariant variant);

// `appFontFamilyFallback`: [system family when a family is chosen] + the system fallback list
// + the Han families of the locales' variant.
QStringList appFontFamilyFallback(const std::optional<QString>& fontFamily,
                                  const QList<LocaleTag>& locales, TargetPlatform platform);

// ---- Emoji ----

// Published through `Scope<EmojiFont>`; the application installs "Twemoji" and its pattern.
struct EmojiFont {
  QString fontFamily;
  QRegularExpression pattern;  // one match = one emoji sequence
  bool operator==(const EmojiFont& other) const {
    return fontFamily == other.fontFamily && pattern == other.pattern;
  }
};

// A run of text in one style; the root of `spanOf` holds only children.
struct TextSpan {
  QString text;
  std::optional<TextStyle> style;
  QList<TextSpan> children;
  bool operator==(const TextSpan&) const = default;
};

// `over` merged over `base`: every field `over` sets wins.
TextStyle mergedTextStyle(const TextStyle& base, const TextStyle& over);
// The plain text of a span: its text, then its children's, depth first.
QString plainTextOf(const TextSpan& span);

// `_spanOf`: without a font one span of the text; with one, plain runs in `style` and emoji
// matches in `style` with the emoji family, as children of an unstyled root.
TextSpan spanOf(const QString& text, const std::optional<TextStyle>& style, const EmojiFont* font);
// One-line width of the text laid out as `spanOf` splits it (bold when the platform asks for
// bold text).
double widthOf(const QString& text, const TextStyle& style, const EmojiFont* font, bool boldText = false);

// ---- Tabular figures ----

// The fixed advance of one digit: the widest of '0'..'9' in `font`.
double tabularDigitAdvance(const QFont& font);
// Width of `text` with digits on fixed advances.
double tabularTextWidth(const QString& text, const QFont& font);
// Draws `text` from `baselineOrigin` (left end of the baseline) with digits on fixed advances.
void drawTabularText(QPainter& painter, const QPointF& baselineOrigin, const QString& text, const QFont& font);

// ---- Painting one line ----

// Draws one line of `text` in `style` with its top at `topLeft.y()`: the line box is
// `style.lineHeight()` high with the leading split evenly above and below (alphabetic baseline),
// digits on fixed advances when the style asks for tabular figures. Returns the advance.
double drawTextLine(QPainter& painter, const QPointF& topLeft, const QString& text, const TextStyle& style);
double textLineWidth(const QString& text, const TextStyle& style);
// The lines `text` takes in `font` at `width`: broken at word boundaries and at line breaks,
// each trimmed; a word wider than the line is broken inside it, or stands alone on its line
// with `breakWords` false. With `maxLines` > 0 there are at most that many, the last holding
// the rest of the text cut with an ellipsis.
QStringList wrappedTextLines(const QString& text, const QFont& font, double width, int maxLines = 0,
                             bool breakWords = true);

// ---- Warming ----

// Matches `style`'s font and draws the printable ASCII characters once into a small image at
// `devicePixelRatio`. Both are paid once per process, by the first paint of that font at that
// ratio; a screen that leads to another calls this while it rests, so the next screen's first
// frame finds the font matched and its glyphs cached.
void warmTextStyle(const TextStyle& style, double devicePixelRatio);

// ---- Metrics (text scale) ----

// (s − 1) × 0.5 + 1.
double adaptiveScale(double textScale);
// v × min(adaptiveScale, 1): shrinks with a small text scale, never grows.
double mAp(double v, double textScale);
QMarginsF listHeaderPadding(double textScale);    // (16, 24, 16, 8) × min(adaptive, 1)
QMarginsF baseInfoEdgeInsets(double textScale);   // 16 mAp on every side
double sectionsTopPadding(double contentTopPadding, double textScale);

}  // namespace orvia
