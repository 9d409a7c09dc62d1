// The small frame parts: the keyboard inset hold of covered and hidden pages, and the
// fade-and-scale switch.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "orvia_ui/frame/fade_scale_box.h"
#include "orvia_ui/frame/keyboard_inset_hold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

void setInsets(QWidget* host, double padding, double inset) {
  Scope<ViewPadding>::provide(host, ViewPadding{QMarginsF(0, 0, 0, padding), inset});
}

TEST(KeyboardInsetHoldTest, AHiddenPageKeepsItsInsetsUntilShownAndSmaller) {
  QWidget root;
  setInsets(&root, 20, 0);
  Scope<PageActivity>::provide(&root, PageActivity{true});
  auto* child = new QWidget;
  auto* hold = new KeyboardInsetHold(child, &root);
  EXPECT_FALSE(hold->held());
  EXPECT_DOUBLE_EQ(viewPaddingOf(child).padding.bottom(), 20.0);

  // Hidden: a keyboard opened elsewhere does not reach it; smaller values do.
  Scope<PageActivity>::provide(&root, PageActivity{false});
  setInsets(&root, 0, 300);
  EXPECT_DOUBLE_EQ(viewPaddingOf(child).bottomInset, 0.0);
  EXPECT_DOUBLE_EQ(viewPaddingOf(child).padding.bottom(), 20.0);
  setInsets(&root, 10, 0);
  EXPECT_DOUBLE_EQ(viewPaddingOf(child).padding.bottom(), 10.0);
  setInsets(&root, 10, 300);
  EXPECT_DOUBLE_EQ(viewPaddingOf(child).bottomInset, 0.0);

  // Shown again: the hold lasts while the live inset is larger than the held one.
  Scope<PageActivity>::provide(&root, PageActivity{true});
  EXPECT_TRUE(hold->held());
  EXPECT_DOUBLE_EQ(viewPaddingOf(child).bottomInset, 0.0);
  setInsets(&root, 10, 0);
  EXPECT_FALSE(hold->held());
  setInsets(&root, 10, 280);  // its own keyboard, shown and active: live values pass
  EXPECT_DOUBLE_EQ(viewPaddingOf(child).bottomInset, 280.0);
}

TEST(KeyboardInsetHoldTest, ACoveredRouteHoldsAndFocusInsideEndsTheHold) {
  navtest::NavHarness h;
  h.host->hide();  // a window the offscreen platform can activate
  h.host->setAttribute(Qt::WA_DontShowOnScreen, false);
  KeyboardInsetHold* hold = nullptr;
  QLineEdit* field = nullptr;
  h.navigator->push(std::make_unique<CardPageRoute>([&](QWidget* parent) {
    auto* page = new QWidget;
    field = new QLineEdit(page);
    hold = new KeyboardInsetHold(page, parent);
    return hold;
  }));
  h.settle();
  h.host->show();
  h.host->activateWindow();
  (void)QTest::qWaitForWindowActive(h.host.get(), 1000);
  ASSERT_NE(hold, nullptr);
  // Focus outside the page when the page above opens: popping that page gives it back there.
  h.host->setFocus();
  h.navigator->push(h.card(QStringLiteral("above")));
  h.settle();
  setInsets(h.host.get(), 0, 300);  // the page above opened a keyboard
  EXPECT_TRUE(hold->held());
  EXPECT_DOUBLE_EQ(hold->applied().inset, 0.0);
  // Current again: the larger live inset is still held back until focus moves in.
  h.navigator->pop();
  h.settle();
  EXPECT_TRUE(hold->held());
  EXPECT_DOUBLE_EQ(hold->applied().inset, 0.0);
  field->setFocus();
  if (QApplication::focusWidget() != field) GTEST_SKIP() << "no focus on this platform";
  EXPECT_FALSE(hold->held());
  EXPECT_DOUBLE_EQ(hold->applied().inset, 300.0);
}

TEST(FadeScaleBoxTest, ArrivalDipsAndDepartureOvershoots) {
  navtest::NavHarness h;
  auto* box = new FadeScaleBox(h.host.get());
  box->setGeometry(0, 0, 200, 40);
  box->show();
  auto* first = new QLabel(QStringLiteral("first"));
  first->setFixedSize(60, 30);
  box->setChild(first);
  EXPECT_FALSE(box->isSwitching());  // the first child shows at once
  EXPECT_DOUBLE_EQ(box->presenceOf(first), 1.0);
  EXPECT_EQ(first->geometry().right(), 199);  // at the right edge
  EXPECT_EQ(first->geometry().top(), 5);
  QPointer<QWidget> old = first;
  auto* second = new QLabel(QStringLiteral("second"));
  second->setFixedSize(60, 30);
  box->setChild(second);
  h.clock.pump();
  h.clock.pump(milliseconds(60));
  EXPECT_LT(box->presenceOf(second), 0.0);  // ease-in-back dips first
  EXPECT_LT(box->scaleOf(second), 0.4);
  EXPECT_GT(box->presenceOf(old), 1.0);  // ease-out-back swells first
  h.clock.pumpUntilIdle();
  EXPECT_FALSE(box->isSwitching());
  EXPECT_DOUBLE_EQ(box->presenceOf(second), 1.0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
}

}  // namespace
}  // namespace orvia
