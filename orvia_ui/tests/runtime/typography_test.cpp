// The typography table, base styles, fallback lists, emoji spans and metrics.
#include "orvia_ui/runtime/typography.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace orvia {
namespace {

// Checks how text styles are put together and measured. A named or custom style takes size, line
// height and weight from its own definition, and colour, family and fallback list from one of two
// base styles, and then turns into a QFont. Other tests cover which fallback families a list of
// locales yields, how text is split into emoji and plain spans, and how digits, wrapped lines and
// paddings are measured. Width checks compare against metrics of the same font instead of fixed
// pixel numbers, so they do not depend on the installed fonts.
const TextStyle kDisplayBase{QStringLiteral("Segoe UI"), std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, 1.5, QColor(Qt::black)};
// Differs from the display base in colour, fallback list and letter spacing, so a style built from
// the wrong base is noticed. The family is the same in both and could not tell them apart.
const TextStyle kBodyBase{QStringLiteral("Segoe UI"), QStringList{QStringLiteral("Body Fallback")},
                          std::nullopt, std::nullopt, std::nullopt, -0.4, QColor(Qt::darkGray)};

TEST(TypographyTest, TheTableOfEveryAppTextStyle) {
  // The display flag says which base the row must draw from; emphasized is the weight expected
  // when the last argument of appTextStyle is true.
  struct Row { AppTextStyle style; const char* name; double size; double lineHeight; int weight; int emphasized; bool display; };
  const Row rows[] = {
      {AppTextStyle::display, "display", 40, 44, 400, 700, true},
      {AppTextStyle::largeTitle, "largeTitle", 34, 41, 400, 700, true},
      {AppTextStyle::title1, "title1", 28, 34, 400, 700, true},
      {AppTextStyle::pageTitle, "pageTitle", 24, 30, 600, 700, true},
      {AppTextStyle::title2, "title2", 22, 28, 400, 700, true},
      {AppTextStyle::title3, "title3", 20, 25, 400, 600, true},
      {AppTextStyle::headline, "headline", 17, 22, 600, 600, false},
      {AppTextStyle::body, "body", 17, 22, 400, 600, false},
      {AppTextStyle::callout, "callout", 16, 21, 400, 600, false},
      {AppTextStyle::subheadline, "subheadline", 15, 20, 400, 600, false},
      {AppTextStyle::footnote, "footnote", 13, 18, 400, 600, false},
      {AppTextStyle::caption1, "caption1", 12, 16, 400, 600, false},
      {AppTextStyle::caption2, "caption2", 11, 13, 400, 600, false},
  };
  // Must stop the test on a mismatch, because the loop indexes the rows by the style count. It
  // also forces a new style to be added here.
  ASSERT_EQ(static_cast<int>(std::size(rows)), kAppTextStyleCount);
  for (int i = 0; i < kAppTextStyleCount; ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    // The enum value doubles as the index into allAppTextStyles(), so reordering the enum breaks
    // lookups by position.
    EXPECT_EQ(static_cast<int>(r.style), i);  // declaration order
    EXPECT_EQ(allAppTextStyles()[static_cast<std::size_t>(i)], r.style);
    EXPECT_EQ(toString(r.style), QStringLiteral("AppTextStyle.") + QLatin1String(r.name));
    const TextStyle plain = appTextStyle(r.style, kDisplayBase, kBodyBase);
    const TextStyle strong = appTextStyle(r.style, kDisplayBase, kBodyBase, true);
    EXPECT_EQ(plain.fontSize, r.size);
    // The stored height is a factor of the font size, not a pixel count: body has 22 / 17, and
    // lineHeight() multiplies it back to 22.
    EXPECT_DOUBLE_EQ(*plain.height, r.lineHeight / r.size);
    EXPECT_DOUBLE_EQ(plain.lineHeight(), r.lineHeight);
    EXPECT_EQ(plain.fontWeight, r.weight);
    EXPECT_EQ(strong.fontWeight, r.emphasized);
    // The bases carry 1.5 and -0.4, so a value that leaked through would show.
    EXPECT_EQ(plain.letterSpacing, 0.0);  // whatever the base says
    // The base decides colour, family and fallback list.
    const TextStyle& base = r.display ? kDisplayBase : kBodyBase;
    EXPECT_EQ(plain.color, base.color);
    EXPECT_EQ(plain.fontFamily, base.fontFamily);
    EXPECT_EQ(plain.fontFamilyFallback, base.fontFamilyFallback);
    // The QFont carries size, weight and the family list.
    const QFont font = plain.toFont();
    // Whole sizes are set in pixels. Qt holds pixel sizes as integers, so a fractional size needs
    // another route, as the custom style test shows.
    EXPECT_EQ(font.pixelSize(), static_cast<int>(r.size));
    EXPECT_EQ(font.weight(), static_cast<QFont::Weight>(r.weight));
    EXPECT_EQ(font.letterSpacing(), 0.0);
    EXPECT_EQ(font.families().value(0), QStringLiteral("Segoe UI"));
  }
}

TEST(TypographyTest, BaseStyleChoiceAndCustom) {
  EXPECT_EQ(appTextStyle(AppTextStyle::title3, kDisplayBase, kBodyBase).color, kDisplayBase.color);
  EXPECT_EQ(appTextStyle(AppTextStyle::headline, kDisplayBase, kBodyBase).color, kBodyBase.color);
  // The size decides the base for custom styles: 20 takes the display base and 19.5 the body base.
  EXPECT_EQ(customTextStyle(20, 24, 400, kDisplayBase, kBodyBase).color, kDisplayBase.color);
  const TextStyle small = customTextStyle(19.5, 24, 500, kDisplayBase, kBodyBase);
  EXPECT_EQ(small.color, kBodyBase.color);
  EXPECT_DOUBLE_EQ(*small.height, 24 / 19.5);
  EXPECT_EQ(small.fontWeight, 500);
  // 19.5 cannot be an integer pixel size, so it is carried as points: 19.5 × 0.75 = 14.625.
  EXPECT_NEAR(small.toFont().pointSizeF(), 19.5 * 0.75, 1e-9);
}

TEST(TypographyTest, TextStyleFunctions) {
  const TextStyle body = appTextStyle(AppTextStyle::body, kDisplayBase, kBodyBase);
  EXPECT_TRUE(body.toTabular().tabularFigures);
  EXPECT_NEAR(body.toLighter().color->alphaF(), 0.6, 1e-2);
  EXPECT_NEAR(body.toLight().color->alphaF(), 0.8, 1e-2);
  TextStyle colourless;
  // Without a colour there is nothing to fade, and the style must not gain one.
  EXPECT_FALSE(colourless.toLighter().color.has_value());
}

TEST(TypographyTest, SystemFonts) {
  EXPECT_EQ(systemFontOf(TargetPlatform::windows).family, QStringLiteral("Segoe UI"));
  // No list at all, which is distinct from an empty one; test the optional before reading it, as
  // the Linux check below does not need to.
  EXPECT_FALSE(systemFontOf(TargetPlatform::windows).fallback);
  // The second argument selects the display variant of the system family.
  EXPECT_EQ(systemFontOf(TargetPlatform::iOS, true).family, QStringLiteral("CupertinoSystemDisplay"));
  EXPECT_EQ(*systemFontOf(TargetPlatform::linux).fallback,
            (QStringList{"Ubuntu", "Cantarell", "DejaVu Sans", "Liberation Sans", "Arial"}));
}

// Keeps the order of the list, which matters because earlier locales take precedence when the Han
// variant is chosen.
QList<LocaleTag> tags(std::initializer_list<const char*> list) {
  QList<LocaleTag> out;
  for (const char* s : list) out << LocaleTag::parse(QString::fromLatin1(s));
  return out;
}

TEST(TypographyTest, FallbackListsForChineseJapaneseKoreanAndUserFamilies) {
  // With a family chosen by the user, the system font comes first in the fallback list, ahead of
  // the Japanese families. Without one, as in the next check, it is left out.
  EXPECT_EQ(appFontFamilyFallback(QStringLiteral("My Font"), tags({"ja-JP"}), TargetPlatform::windows),
            (QStringList{"Segoe UI", "Yu Gothic UI", "Meiryo UI"}));
  EXPECT_EQ(appFontFamilyFallback(std::nullopt, tags({"ja-JP"}), TargetPlatform::windows),
            (QStringList{"Yu Gothic UI", "Meiryo UI"}));
  EXPECT_EQ(appFontFamilyFallback(std::nullopt, tags({"zh-TW"}), TargetPlatform::windows),
            (QStringList{"Microsoft JhengHei UI"}));
  EXPECT_EQ(appFontFamilyFallback(std::nullopt, tags({"ko"}), TargetPlatform::windows),
            (QStringList{"Malgun Gothic"}));
  // No locale at all falls back to simplified Chinese.
  EXPECT_EQ(appFontFamilyFallback(std::nullopt, {}, TargetPlatform::windows), (QStringList{"Microsoft YaHei UI"}));
  // Three groups in a fixed order: the system family, its own fallbacks, then the families for the
  // script. Qt tries families in sequence, so the order decides which font draws a glyph that
  // several of them contain.
  EXPECT_EQ(appFontFamilyFallback(QStringLiteral("X"), tags({"zh-CN"}), TargetPlatform::linux),
            (QStringList{"Roboto", "Ubuntu", "Cantarell", "DejaVu Sans", "Liberation Sans", "Arial",
                         "Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC", "WenQuanYi Micro Hei"}));
  EXPECT_EQ(appFontFamilyFallback(std::nullopt, tags({"ko-KR"}), TargetPlatform::macOS),
            (QStringList{"Apple SD Gothic Neo"}));
  // On Android no families are added for Japanese.
  EXPECT_TRUE(appFontFamilyFallback(std::nullopt, tags({"ja"}), TargetPlatform::android).isEmpty());
}

TEST(TypographyTest, HanVariants) {
  // English says nothing about Han characters and is passed over; zh-TW is the first locale that
  // does, so the later Japanese entry has no effect.
  EXPECT_EQ(hanVariantOf(tags({"en-US", "zh-TW", "ja"})), HanVariant::traditional);
  EXPECT_EQ(hanVariantOf(tags({"zh"})), HanVariant::simplified);
  // An explicit script outranks the region: Hant wins over CN here, and Hans over HK in the next
  // check.
  EXPECT_EQ(hanVariantOf(tags({"zh-Hant-CN"})), HanVariant::traditional);
  EXPECT_EQ(hanVariantOf(tags({"zh-Hans-HK"})), HanVariant::simplified);
  EXPECT_EQ(hanVariantOf(tags({"fr"})), HanVariant::simplified);
  EXPECT_EQ(hanVariantOf(tags({"zh-MO"})), HanVariant::traditional);
  EXPECT_EQ(hanVariantOf(tags({"ko", "ja"})), HanVariant::korean);
  // Also covers a tag with an underscore, and an unrelated language ahead of the one that decides.
  EXPECT_EQ(hanVariantOf(tags({"iw", "ja_JP"})), HanVariant::japanese);
  EXPECT_EQ(toString(HanVariant::korean), QStringLiteral("_HanVariant.korean"));
  // Parsing replaces outdated codes, iw with he and TP with TL, so later comparisons need to know
  // only the current ones.
  EXPECT_EQ(LocaleTag::parse("iw").languageCode(), QStringLiteral("he"));
  EXPECT_EQ(LocaleTag::parse("pt-TP").countryCode(), QStringLiteral("TL"));
}

TEST(TypographyTest, EmojiSpans) {
  // The heart is matched with or without the variation selector FE0F. Including it keeps the
  // selector in the emoji span instead of leaving it at the start of the next one.
  const EmojiFont font{QStringLiteral("Twemoji"),
                       QRegularExpression(QStringLiteral("\\x{1F600}|\\x{2764}\\x{FE0F}?"))};
  const TextStyle style = appTextStyle(AppTextStyle::body, kDisplayBase, kBodyBase);
  // This character lies outside the basic plane and takes two QChars, so a split by single units
  // would tear it apart.
  const QString smile = QString::fromUcs4(U"\U0001F600");
  const TextSpan three = spanOf(QStringLiteral("a") + smile + QStringLiteral("b"), style, &font);
  // Stops the test before the children are indexed.
  ASSERT_EQ(three.children.size(), 3);
  EXPECT_EQ(three.children[0].text, QStringLiteral("a"));
  EXPECT_EQ(three.children[1].text, smile);
  EXPECT_EQ(three.children[1].style->fontFamily, QStringLiteral("Twemoji"));
  // Only the family is replaced; the size stays at the 17 of the body style.
  EXPECT_EQ(three.children[1].style->fontSize, 17.0);
  EXPECT_EQ(three.children[2].style->fontFamily, style.fontFamily);
  // No empty spans are made for the missing text before and after the emoji.
  EXPECT_EQ(spanOf(smile, style, &font).children.size(), 1);
  EXPECT_EQ(spanOf(QString(), style, &font).children.size(), 0);
  // An emoji without a style gets an empty style with only the family.
  EXPECT_EQ(spanOf(smile, std::nullopt, &font).children[0].style->fontFamily, QStringLiteral("Twemoji"));
  // With no emoji font there is no splitting: the text sits on the span itself and the child list
  // is empty. Code that walks the spans has to handle both shapes.
  const TextSpan plain = spanOf(QStringLiteral("abc"), style, nullptr);
  EXPECT_EQ(plain.text, QStringLiteral("abc"));
  EXPECT_TRUE(plain.children.isEmpty());
  EXPECT_EQ(widthOf(QString(), style, &font), 0.0);
  EXPECT_GT(widthOf(QStringLiteral("abc"), style, &font), 0.0);
}

TEST(TypographyTest, TabularFiguresUseFixedAdvances) {
  const QFont font = appTextStyle(AppTextStyle::body, kDisplayBase, kBodyBase).toFont();
  const double cell = tabularDigitAdvance(font);
  EXPECT_GT(cell, 0);
  // Each digit takes one cell of equal width, so 1111 and 8808 measure the same and a changing
  // number does not shift its neighbours.
  EXPECT_DOUBLE_EQ(tabularTextWidth(QStringLiteral("1111"), font), 4 * cell);
  EXPECT_DOUBLE_EQ(tabularTextWidth(QStringLiteral("1111"), font), tabularTextWidth(QStringLiteral("8808"), font));
  QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  drawTabularText(p, QPointF(4, 30), QStringLiteral("12:45"), font);
  p.end();
  // Samples 6 pixels right of and 5 above the drawing point, where the first digit should have
  // left ink on the white background.
  EXPECT_NE(image.pixel(10, 25), QColor(Qt::white).rgb());
}

// Wrapped lines: each fits the width, line breaks are kept, a word wider than the line is broken
// (or stands alone when words are not to be broken), and with a limit the last line holds the
// rest cut with an ellipsis.
TEST(TypographyTest, WrappedLinesFitTheWidthAndTheLimitCutsTheRest) {
  const QFont font = appTextStyle(AppTextStyle::body, kDisplayBase, kBodyBase).toFont();
  const QFontMetricsF fm(font);
  const QString sentence = QStringLiteral("To use this mode, run the installer to install or repair the service. "
                                          "You can still use the other mode meanwhile.");
  // The sentence is 3.4 lines long when measured in one piece, so it cannot fit on three lines and
  // the limit of three really has to cut.
  const double width = fm.horizontalAdvance(sentence) / 3.4;  // four lines' worth
  struct Case {
    const char* name;
    QString text;
    int maxLines;
    QStringList expected;  // empty: only the general checks
  };
  // A limit of 0 means no limit.
  const std::vector<Case> cases = {
      {"short text", QStringLiteral("Saved"), 3, {QStringLiteral("Saved")}},
      {"line breaks kept", QStringLiteral("one\ntwo"), 0, {QStringLiteral("one"), QStringLiteral("two")}},
      {"unlimited", sentence, 0, {}},
      {"three at most", sentence, 3, {}},
      {"one word wider than the line", QString(60, QLatin1Char('w')), 0, {}},
  };
  for (const Case& c : cases) {
    const QStringList lines = wrappedTextLines(c.text, font, width, c.maxLines);
    if (!c.expected.isEmpty()) EXPECT_EQ(lines, c.expected) << c.name;
    if (c.maxLines > 0) EXPECT_LE(lines.size(), c.maxLines) << c.name;
    // The half pixel allows for rounding in the measured advance.
    for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), width + 0.5) << c.name << ": " << line.toStdString();
  }
  const QStringList all = wrappedTextLines(sentence, font, width);
  ASSERT_GE(all.size(), 4);
  // Joining with single spaces restores the sentence, so a wrap drops just the space at the break
  // and loses no word.
  EXPECT_EQ(all.join(QLatin1Char(' ')), sentence.trimmed());
  const QStringList three = wrappedTextLines(sentence, font, width, 3);
  ASSERT_EQ(three.size(), 3);
  EXPECT_EQ(three[0], all[0]);
  // The limit changes the last allowed line only; the lines before it break where they would
  // without a limit.
  EXPECT_EQ(three[1], all[1]);
  EXPECT_TRUE(three[2].endsWith(QChar(0x2026))) << three[2].toStdString();
  // A single word of 60 letters offers no place to wrap, so more than one line proves it was
  // broken inside.
  EXPECT_GT(wrappedTextLines(QString(60, QLatin1Char('w')), font, width).size(), 1);
  // Without breaking words, a word wider than the line stands alone on it.
  EXPECT_EQ(wrappedTextLines(QStringLiteral("a ") + QString(60, QLatin1Char('w')) + QStringLiteral(" b"), font, width, 0, false),
            (QStringList{QStringLiteral("a"), QString(60, QLatin1Char('w')), QStringLiteral("b")}));
}

TEST(TypographyTest, MetricsShrinkWithASmallTextScale) {
  EXPECT_EQ(listHeaderPadding(1.0), QMarginsF(16, 24, 16, 8));
  // Above a scale of 1 the padding stops growing and equals the one at 1.0.
  EXPECT_EQ(listHeaderPadding(2.0), QMarginsF(16, 24, 16, 8));
  const QMarginsF small = listHeaderPadding(0.8);
  // At a scale of 0.8 the padding shrinks by half as much as the text, to 0.9: 16 becomes 14.4, 24
  // becomes 21.6 and 8 becomes 7.2.
  EXPECT_NEAR(small.left(), 14.4, 1e-9);
  EXPECT_NEAR(small.top(), 21.6, 1e-9);
  EXPECT_NEAR(small.right(), 14.4, 1e-9);
  EXPECT_NEAR(small.bottom(), 7.2, 1e-9);
  EXPECT_EQ(baseInfoEdgeInsets(1.0), QMarginsF(16, 16, 16, 16));
  // Both results fit taking off the 24 pixels of the header's top padding: 84 - 24 = 60, while 10
  // - 24 would be negative and is held at 0.
  EXPECT_EQ(sectionsTopPadding(10, 1.0), 0.0);
  EXPECT_EQ(sectionsTopPadding(84, 1.0), 60.0);
}

}  // namespace
}  // namespace orvia
