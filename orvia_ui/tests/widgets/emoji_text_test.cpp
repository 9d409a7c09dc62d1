// Emoji text: the runs in the emoji family, the line limit with its ellipsis, and the cut
// report that speaks only when the state changes.
#include <gtest/gtest.h>

#include <QImage>

#include <optional>

#include "orvia_ui/runtime/text_scale.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/emoji_text.h"

namespace orvia {
namespace {

const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");

EmojiFont testEmojiFont() { return EmojiFont{QStringLiteral("Twemoji"), QRegularExpression(QStringLiteral("\\x{1F600}"))}; }

TEST(EmojiText, EmojiRunsTakeTheEmojiFamily) {
  Theme host(ThemeData::create({}));
  Scope<EmojiFont>::provide(&host, testEmojiFont());
  EmojiText text(QStringLiteral("a") + kSmile + QStringLiteral("b"), std::nullopt, std::nullopt, std::nullopt, &host);
  const TextSpan span = text.span();
  ASSERT_EQ(span.children.size(), 3);
  EXPECT_EQ(span.children[1].text, kSmile);
  EXPECT_EQ(span.children[1].style->fontFamily, std::optional<QString>(QStringLiteral("Twemoji")));
  EXPECT_NE(span.children[0].style->fontFamily, std::optional<QString>(QStringLiteral("Twemoji")));
  // Without a scope: one run of the whole text.
  Theme bare(ThemeData::create({}));
  EmojiText plain(kSmile, std::nullopt, std::nullopt, std::nullopt, &bare);
  EXPECT_TRUE(plain.span().children.isEmpty());
}

// Laid out once at the text scale: as wide as the font's growth, with or without emoji runs, and
// measured again when the scale changes while a parent has already read it.
TEST(EmojiText, TakesTheTextScaleOnceAndLive) {
  for (const bool emoji : {false, true}) {
    SCOPED_TRACE(emoji ? "emoji font" : "no emoji font");
    Theme host(ThemeData::create({}));
    if (emoji) Scope<EmojiFont>::provide(&host, testEmojiFont());
    Scope<TextScale>::provide(&host, TextScale{1.0});
    auto* row = new QWidget(&host);
    auto* text = new EmojiText(QStringLiteral("203.0.113.7"), std::nullopt, std::nullopt, std::nullopt, row);
    // A parent that hears of a new scale first and measures the text then, as a row does.
    WidgetThemeContext parent(row, [&] { (void)text->heightForWidth(400); });
    (void)parent.textScale();
    const QSize plain = text->sizeHint();
    Theme scaledHost(ThemeData::create({}));
    if (emoji) Scope<EmojiFont>::provide(&scaledHost, testEmojiFont());
    Scope<TextScale>::provide(&scaledHost, TextScale{1.4});
    auto* scaled = new EmojiText(QStringLiteral("203.0.113.7"), std::nullopt, std::nullopt, std::nullopt, &scaledHost);
    EXPECT_NEAR(double(scaled->sizeHint().width()) / plain.width(), 1.4, 0.12) << "scaled once, not twice";
    Scope<TextScale>::provide(&host, TextScale{1.4});
    EXPECT_EQ(text->sizeHint(), scaled->sizeHint()) << "measured again at the new scale";
  }
}

TEST(EmojiText, TheCutReporterSpeaksOnlyOnChanges) {
  Theme host(ThemeData::create({}));
  auto* text = new EmojiText(QStringLiteral("A tooltip text that is long enough to wrap"), std::nullopt, 1,
                             TextOverflow::ellipsis, &host);
  std::vector<bool> reports;
  text->setOnCut([&](bool cut) { reports.push_back(cut); });
  text->resize(2000, 30);
  (void)text->grab();
  EXPECT_TRUE(reports.empty());  // fits: nothing to tell after the first paint
  EXPECT_FALSE(text->isCut());
  text->resize(80, 30);
  (void)text->grab();
  (void)text->grab();
  EXPECT_EQ(reports, std::vector<bool>{true});
  ASSERT_EQ(text->shownLines().size(), 1);
  EXPECT_TRUE(text->shownLines().front().endsWith(QChar(0x2026)));
  EXPECT_EQ(text->heightForWidth(80), text->heightForWidth(2000));  // one line at most
  text->resize(2000, 30);
  (void)text->grab();
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

TEST(EmojiText, AtItsOwnWidthItsTextIsWhole) {
  Theme host(ThemeData::create({}));
  for (const QString& t : {QStringLiteral("sid=SECRET"), QStringLiteral("POST"), QStringLiteral("application/json"),
                           QStringLiteral("Wi-Fi 5 GHz"), QStringLiteral("1,234.56 KB/s")}) {
    auto* text = new EmojiText(t, std::nullopt, 2, std::nullopt, &host);
    text->resize(text->sizeHint());
    EXPECT_EQ(text->shownLines(), QStringList{t}) << t.toStdString();
    EXPECT_EQ(text->heightForWidth(text->sizeHint().width()), text->sizeHint().height());
  }
}

// The columns with ink in rows `top`..`bottom` of a grab: first and last, or none.
std::optional<std::pair<int, int>> inkColumns(const QImage& image, int top, int bottom) {
  std::optional<std::pair<int, int>> ink;
  for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) < 128) continue;
      if (!ink) ink = std::pair{x, x};
      ink->first = std::min(ink->first, x);
      ink->second = std::max(ink->second, x);
    }
  return ink;
}

// Each line sits where the alignment puts it; leading and trailing follow the layout direction.
TEST(EmojiText, LinesFollowTheAlignmentAndTheLayoutDirection) {
  struct Case {
    const char* what;
    Qt::Alignment align;
    Qt::LayoutDirection direction;
    char side;  // 'l' left, 'r' right, 'c' centre
  };
  const Case cases[] = {
      {"leading", Qt::AlignLeading, Qt::LeftToRight, 'l'},
      {"trailing", Qt::AlignTrailing, Qt::LeftToRight, 'r'},
      {"trailing right to left", Qt::AlignTrailing, Qt::RightToLeft, 'l'},
      {"leading right to left", Qt::AlignLeading, Qt::RightToLeft, 'r'},
      {"centre", Qt::AlignHCenter, Qt::LeftToRight, 'c'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Theme host(ThemeData::create({}));
    // A long first line and a short last one.
    auto* text = new EmojiText(QStringLiteral("Unsupported region ok"), std::nullopt, std::nullopt, std::nullopt, &host);
    text->setLayoutDirection(c.direction);
    text->setTextAlign(c.align);
    const int width = text->sizeHint().width() * 7 / 10;
    text->resize(width, text->heightForWidth(width));
    QImage image(text->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    text->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int lines = text->shownLines().size();
    ASSERT_GE(lines, 2);
    const int lineHeight = text->height() / lines;
    const auto last = inkColumns(image, (lines - 1) * lineHeight, lines * lineHeight);
    ASSERT_TRUE(last.has_value());
    const int left = last->first, right = width - 1 - last->second;
    if (c.side == 'l') EXPECT_LE(left, 2) << right;
    if (c.side == 'r') EXPECT_LE(right, 2) << left;
    if (c.side == 'r' || c.side == 'l') EXPECT_GT(std::max(left, right), 10) << "the last line is shorter";
    if (c.side == 'c') EXPECT_NEAR(left, right, 3);
  }
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

// Once the natural width is known, the height at any width it fits in is the text's own lines;
// it is the height a text measured at that width alone gets (line breaks at the end and in a
// row, one long line, one that wraps at narrower widths).
TEST(EmojiText, HeightsAtWideWidthsAgreeBeforeAndAfterTheNaturalWidth) {
  Theme host(ThemeData::create({}));
  const QString texts[] = {
      QStringLiteral("one line"),
      QStringLiteral("first\nsecond\n"),
      QStringLiteral("\n\nafter two breaks"),
      QStringLiteral("a fairly long line of words that wraps when the width is small\nshort"),
      QString(),
  };
  for (const QString& t : texts) {
    EmojiText measured(t, std::nullopt, std::nullopt, std::nullopt, &host);
    const int natural = measured.sizeHint().width();
    for (const int width : {natural / 3 + 1, natural, natural + 2, natural * 2 + 40, 4000}) {
      EmojiText fresh(t, std::nullopt, std::nullopt, std::nullopt, &host);
      EXPECT_EQ(measured.heightForWidth(width), fresh.heightForWidth(width)) << t.toStdString() << " at " << width;
    }
  }
}

}  // namespace
}  // namespace orvia
