// The limits of what fields let through, applied by a real kit field as the user types and
// pastes, and the shared layout measures.
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include "manager/text_input_limits.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/textinput/field_line_edit.h"

namespace veldra {
namespace {

// Puts text into a shown field by key events and Ctrl+V, so the formatters under test act on user
// edits, and then reads layout measures from a plain widget tree. LimitedField owns the field, and
// its paste first overwrites the system clipboard, then focuses the editor. The cases build on the
// text already in the field, so the order of typing and pasting within a block matters.
struct LimitedField {
  explicit LimitedField(std::vector<orvia::TextInputFormatter> formatters) {
    orvia::TextFieldConfig config;
    config.inputFormatters = std::move(formatters);
    field = std::make_unique<orvia::TextField>(config);
    field->show();
  }
  void paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    field->editor()->setFocus();
    QTest::keyClick(field->editor(), Qt::Key_V, Qt::ControlModifier);
  }
  std::unique_ptr<orvia::TextField> field;
};

TEST(TextInputLimits, PastedAndTypedTextIsFilteredThenCut) {
  {
    LimitedField f(TextInputLimits::policyName(64));
    f.paste(QStringLiteral("a,b,") + QString(100, QLatin1Char('x')));
    // The commas go before the cut: 104 pasted characters become 102, then 64, which is "ab" and
    // 62 x. Cutting first would leave only 62 characters.
    EXPECT_EQ(f.field->text(), QStringLiteral("ab") + QString(62, QLatin1Char('x')));
    // At the limit, typing changes nothing.
    QTest::keyClicks(f.field->editor(), QStringLiteral("yz"));
    EXPECT_EQ(f.field->text().size(), 64);
  }
  {
    LimitedField f(TextInputLimits::digitsOnly(10));
    QTest::keyClicks(f.field->editor(), QStringLiteral("1a2-3 4"));
    EXPECT_EQ(f.field->text(), QStringLiteral("1234"));
    f.paste(QStringLiteral("56789012345"));
    // The paste adds to the four typed digits: 4 + 11 = 15 digits, of which the first 10 stay.
    EXPECT_EQ(f.field->text(), QStringLiteral("1234567890"));
  }
  {
    LimitedField f(TextInputLimits::limit(5));
    f.paste(QStringLiteral("a,b,c,d"));
    EXPECT_EQ(f.field->text(), QStringLiteral("a,b,c"));
    // Text set from code is never cut.
    f.field->setText(QStringLiteral("a much longer text"));
    EXPECT_EQ(f.field->text(), QStringLiteral("a much longer text"));
  }
}

TEST(TextInputLimits, CardSpacingShrinksWithSmallTextOnly) {
  QWidget host;
  auto* child = new QWidget(&host);
  EXPECT_EQ(cardSpacingOf(child, ViewMode::mobile), 8);
  EXPECT_EQ(cardSpacingOf(child, ViewMode::laptop), 12);
  EXPECT_EQ(cardSpacingOf(child, ViewMode::desktop), 16);
  orvia::Scope<orvia::TextScale>::provide(&host, orvia::TextScale{0.8});
  // A text scale of 0.8 takes 16 to 14.4, not 12.8: spacing shrinks less than the text does.
  EXPECT_DOUBLE_EQ(cardSpacingOf(child, ViewMode::desktop), 16 * 0.9);
  orvia::Scope<orvia::TextScale>::provide(&host, orvia::TextScale{1.4});
  EXPECT_DOUBLE_EQ(cardSpacingOf(child, ViewMode::desktop), 16);
  EXPECT_EQ(getCaptionButtonSize(), QSizeF(46, 32));
}

}  // namespace
}  // namespace veldra
