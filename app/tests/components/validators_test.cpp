// The settings input validators, the emptiness and normalising rule of text rows, and the
// small shared pieces of the page layer.
#include <gtest/gtest.h>

#include "components/app_glyphs.h"
#include "components/input_validators.h"
#include "components/emoji_pattern.h"
#include "components/page_bits.h"
#include "components/settings_rows.h"
#include "orvia_ui/theme/seeded_color_scheme.h"

using namespace veldra;

namespace {

struct ValidatorCase {
  InputValidator validate;
  const char* text;
  bool valid;
};

}  // namespace

TEST(InputValidators, AcceptAndRejectTheDocumentedForms) {
  const AppLocalizations l10n;
  const ValidatorCase cases[] = {
      {validatePortRange, "443", true},
      {validatePortRange, "8000-9000", true},
      {validatePortRange, "65536", false},
      {validatePortRange, "1-70000", false},
      {validatePortRange, "80-", false},
      {validatePortRange, "-80", false},
      {validatePortRange, "123456", false},
      {validatePortRange, "", false},
      {validateListenAddress, "0.0.0.0:1053", true},
      {validateListenAddress, ":53", true},
      {validateListenAddress, "[::1]:53", true},
      {validateListenAddress, "localhost:7890", true},
      {validateListenAddress, "::1:53", false},
      {validateListenAddress, "127.0.0.1:0", false},
      {validateListenAddress, "127.0.0.1:65536", false},
      {validateListenAddress, "1053", false},
      {validateListenAddress, "a..b:53", false},
      {validateCidr, "192.168.0.0/16", true},
      {validateCidr, "0.0.0.0/0", true},
      {validateCidr, "fd00::/8", true},
      {validateCidr, "192.168.0.0", false},
      {validateCidr, "192.168.0.0/33", false},
      {validateCidr, "192.168.01.0/16", false},
      {validateCidr, "10.0.0.0/016", false},
      {validateCidr, "fe80::1%eth0/64", false},
      {validateCidr, "fd00::/129", false},
      {validateHost, "example.com", true},
      {validateHost, "10.0.0.1", true},
      {validateHost, "::1", true},
      {validateHost, "example.com.", false},
      {validateHost, "-bad.example", false},
      {validateIpMatcher, "GEOIP:CN", true},
      {validateIpMatcher, "rule-set:private", true},
      {validateIpMatcher, "10.0.0.0/8", true},
      {validateIpMatcher, "10.0.0.0", false},
  };
  for (const auto& c : cases) {
    const auto error = c.validate(QString::fromUtf8(c.text), l10n);
    EXPECT_EQ(!error.has_value(), c.valid) << c.text;
  }
  EXPECT_EQ(validatePortRange(std::nullopt, l10n), l10n.invalidPortRangeContent());
  EXPECT_EQ(validateIpMatcher(QStringLiteral("10.0.0.0"), l10n), l10n.invalidCidrContent());
  EXPECT_FALSE(isHostName(QString(254, QLatin1Char('a'))));
}

TEST(ConfigTextRows, NormaliseBeforeCheckingAndWriteOnlyChangedTexts) {
  const AppLocalizations l10n;
  const ConfigTextRule account{.title = QStringLiteral("Account"),
                               .normalize = [](const QString& t) -> std::optional<QString> {
                                 return t.trimmed().remove(QLatin1Char(':'));
                               }};
  EXPECT_EQ(configTextToWrite(account, QStringLiteral("bob"), QStringLiteral("  alice:x ")), QStringLiteral("alicex"));
  EXPECT_EQ(checkConfigText(account, QStringLiteral("   "), l10n), QStringLiteral("Account cannot be empty"));
  EXPECT_EQ(configTextToWrite(account, QStringLiteral("alicex"), QStringLiteral(" alicex ")), std::nullopt)
      << "the current value again writes nothing";
  EXPECT_EQ(configTextToWrite(account, QStringLiteral("bob"), std::nullopt), std::nullopt) << "a cancel writes nothing";

  const ConfigTextRule port{.title = QStringLiteral("Port"), .validator = [](const QString& t, const AppLocalizations& l) {
                              return validatePortRange(t, l);
                            }};
  EXPECT_EQ(checkConfigText(port, QStringLiteral("99999"), l10n), l10n.invalidPortRangeContent());
  EXPECT_EQ(checkConfigText(port, QStringLiteral("8080"), l10n), std::nullopt);
  const ConfigTextRule optional{.title = QStringLiteral("Note"), .allowEmpty = true};
  EXPECT_EQ(checkConfigText(optional, QString(), l10n), std::nullopt);

  EXPECT_TRUE(maskedSecret(QString()).isEmpty());
  EXPECT_FALSE(maskedSecret(QStringLiteral("hunter2")).contains(QStringLiteral("hunter2")));
}

TEST(PageBits, DelayColoursMonospaceFilterPartsAndIllustrations) {
  const auto scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF), orvia::ColorStyle::vivid);
  EXPECT_EQ(delayColor(scheme, -1), scheme.error);
  EXPECT_EQ(delayColor(scheme, -20), scheme.error);
  EXPECT_EQ(delayColor(scheme, 0), scheme.success());
  EXPECT_EQ(delayColor(scheme, 599), scheme.success());
  EXPECT_EQ(delayColor(scheme, 600), scheme.warning());

  orvia::TextStyle style{.fontSize = 13, .fontWeight = 600, .color = QColor(Qt::red)};
  const orvia::TextStyle mono = toJetBrainsMono(style);
  EXPECT_EQ(mono.fontFamily, QStringLiteral("JetBrainsMono"));
  EXPECT_EQ(mono.fontSize, style.fontSize);
  EXPECT_EQ(mono.fontWeight, style.fontWeight);
  EXPECT_EQ(mono.color, style.color);

  EXPECT_EQ(filterParts(QStringLiteral("a``b`")), (QStringList{"a", "b"}));
  EXPECT_TRUE(filterParts(std::nullopt).isEmpty());

  for (int k = 0; k <= int(NullStatusIllustration::error); ++k) {
    const auto kind = NullStatusIllustration(k);
    const orvia::Illustration picture = illustrationOf(kind);
    EXPECT_EQ(picture.isError, kind == NullStatusIllustration::error);
    EXPECT_FALSE(picture.glyph->shapes.empty());
  }
  EXPECT_TRUE(illustrationOf(NullStatusIllustration::rules).glyph->matchTextDirection);
  EXPECT_EQ(illustrationOf(NullStatusIllustration::ntp).glyph, illustrationOf(NullStatusIllustration::requests).glyph);
}

// Each row: a text and the one emoji sequence it holds (empty: none).
TEST(PageBits, EmojiPatternMatchesWholeSequencesAndNotBareDigits) {
  struct Case {
    QString text;
    QString match;
  };
  const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  const QString england = QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F");
  const std::vector<Case> cases = {
      {QStringLiteral("\U0001F1EF\U0001F1F5"), QStringLiteral("\U0001F1EF\U0001F1F5")},  // a flag
      {QStringLiteral("#\uFE0F\u20E3"), QStringLiteral("#\uFE0F\u20E3")},                  // keycaps
      {QStringLiteral("1\u20E3"), QStringLiteral("1\u20E3")},
      {family, family},                                                                  // joined by ZWJ
      {QStringLiteral("\U0001F44D\U0001F3FD"), QStringLiteral("\U0001F44D\U0001F3FD")},  // skin tone
      {QStringLiteral("\u2764\uFE0F"), QStringLiteral("\u2764\uFE0F")},                  // presentation
      {england, england},                                                                // tag sequence
      {QStringLiteral("go \U0001F1EF\U0001F1F5 at 5"), QStringLiteral("\U0001F1EF\U0001F1F5")},
      {QStringLiteral("7"), QString()},
      {QStringLiteral("#"), QString()},
      {QStringLiteral("port 7890, rule *"), QString()},
  };
  for (const Case& c : cases) {
    QStringList found;
    for (auto it = emojiPattern().globalMatch(c.text); it.hasNext();) found << it.next().captured();
    EXPECT_EQ(found, c.match.isEmpty() ? QStringList() : QStringList{c.match}) << c.text.toStdString();
  }
  // The frame's font splits a label into plain runs and the emoji run.
  const orvia::EmojiFont font = appEmojiFont();
  const orvia::TextSpan span = orvia::spanOf(QStringLiteral("Hi \U0001F44D\U0001F3FD!"), orvia::TextStyle{}, &font);
  ASSERT_EQ(span.children.size(), 3);
  EXPECT_EQ(span.children[1].text, QStringLiteral("\U0001F44D\U0001F3FD"));
  EXPECT_EQ(span.children[1].style->fontFamily, QStringLiteral("Twemoji"));
  EXPECT_NE(span.children[0].style->fontFamily, QStringLiteral("Twemoji"));
}

TEST(PageBits, PlayPauseMorphsFromTriangleToUprightPause) {
  const auto play = AppGlyphs::playPause(0);
  ASSERT_EQ(play->shapes.size(), 1u);
  const auto pause = AppGlyphs::playPause(1);
  ASSERT_EQ(pause->shapes.size(), 2u);
  // The first bar (5.9..18.1 × 6.9..9.1) turned a quarter turn stands upright: taller than wide.
  const QRectF bar = pause->shapes[0]->path().boundingRect();
  EXPECT_GT(bar.height(), bar.width() * 3);
  const orvia::GlyphVertex v = AppGlyphs::turnedVertex(12, 6, M_PI / 2);
  EXPECT_NEAR(v.x, 18, 1e-9);
  EXPECT_NEAR(v.y, 12, 1e-9);
}
