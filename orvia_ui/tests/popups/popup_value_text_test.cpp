// The value text beside menu openers: no motion for the same text, a cross-fade with a width
// that eases to the new text, and nothing at all when animations are off.
#include <gtest/gtest.h>

#include "orvia_ui/popups/popup_value_text.h"
#include "orvia_ui/tests/popups/popups_test_support.h"

namespace orvia {
namespace {

TEST(PopupValueTextTest, ANewTextCrossFadesAndItsWidthEasesOver300Milliseconds) {
  popuptest::PopupHarness h;
  auto* value = new PopupValueText(QStringLiteral("Auto"), h.home);
  value->show();
  const double shortWidth = value->currentWidth();
  value->setText(QStringLiteral("Auto"));
  EXPECT_FALSE(value->isAnimating());
  value->setText(QStringLiteral("Fastest node in group"));
  EXPECT_TRUE(value->isAnimating());
  EXPECT_DOUBLE_EQ(value->currentWidth(), shortWidth);  // the old text takes no extra room
  h.clock.pump();
  h.clock.pump(milliseconds(60));
  EXPECT_GT(value->outgoingOpacity(), 0.0);
  EXPECT_DOUBLE_EQ(value->incomingOpacity(), 0.0);  // the new text arrives after 30 %
  h.clock.pump(milliseconds(90));
  EXPECT_DOUBLE_EQ(value->outgoingOpacity(), 0.0);  // the old one is gone after 40 %
  EXPECT_GT(value->incomingOpacity(), 0.0);
  EXPECT_GT(value->currentWidth(), shortWidth);
  h.settle();
  EXPECT_DOUBLE_EQ(value->progress(), 1.0);
  EXPECT_DOUBLE_EQ(value->incomingOpacity(), 1.0);
  EXPECT_GT(value->currentWidth(), 2 * shortWidth);
}

TEST(PopupValueTextTest, WithoutAnimationsTheTextChangesAtOnce) {
  popuptest::PopupHarness h;
  ScopedAnimationsDisabled off(true);
  auto* value = new PopupValueText(QStringLiteral("On"), h.home);
  value->setText(QStringLiteral("Off"));
  EXPECT_FALSE(value->isAnimating());
  EXPECT_DOUBLE_EQ(value->progress(), 1.0);
}

}  // namespace
}  // namespace orvia
