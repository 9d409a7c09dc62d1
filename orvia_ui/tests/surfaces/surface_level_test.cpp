// Surface levels and their scopes, the elevated scheme and theme, the focus-ring side, cards
// (fills by level, content colours, density rules, tap target bands), info headers, action
// rows, surfaces and dividers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace orvia {
namespace {

// Gives a test a themed, shown host on a fake clock with animations on. Widgets are created as
// children of the host and go with it.
struct LevelRig {
  explicit LevelRig(ThemeDataParams params = {.brightness = Brightness::light}) : host(ThemeData::create(params)) {
    host.resize(400, 300);
    host.show();
  }
  // Refers into the theme data that the host holds, so ask again after giving the host another
  // theme.
  const ColorScheme& scheme() const { return host.data()->colorScheme(); }
  // Clock and override are declared before the host, so the host's child widgets are destroyed
  // while the clock still exists.
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  ScopedAnimationsDisabled animations{false};
  Theme host;
};

TEST(SurfaceLevels, ScopesAndRaisedLevels) {
  LevelRig rig;
  auto* plain = new QWidget(&rig.host);
  // With no scope above it a widget stands on the page, and what is raised from a page is a card.
  EXPECT_EQ(SurfaceScope::of(plain), SurfaceLevel::page);
  EXPECT_EQ(raisedSurfaceLevelOf(plain), SurfaceLevel::card);
  auto* insetHost = new QWidget(&rig.host);
  SurfaceScope::provide(insetHost, SurfaceLevel::inset);
  auto* inInset = new QWidget(insetHost);
  // An inset does not raise: something placed on it stays at the inset level.
  EXPECT_EQ(raisedSurfaceLevelOf(inInset), SurfaceLevel::inset);
  EXPECT_EQ(SurfaceScope::of(insetHost), SurfaceLevel::page);  // a host reads the level below it
  int changes = 0;
  // The subscription is kept in a variable so that the watch lasts to the end of the test. The
  // count of 0 below also shows that the callback does not run on subscribing.
  const Subscription watch = SurfaceScope::watch(inInset, [&](SurfaceLevel) { ++changes; });
  // Providing the same level again is no change and notifies nobody; the switch to block below
  // notifies once.
  SurfaceScope::provide(insetHost, SurfaceLevel::inset);
  EXPECT_EQ(changes, 0);
  SurfaceScope::provide(insetHost, SurfaceLevel::block);
  EXPECT_EQ(changes, 1);
  EXPECT_STREQ(toString(SurfaceLevel::block), "SurfaceLevel.block");
}

TEST(SurfaceLevels, ColoursByBrightness) {
  const ColorScheme light = ThemeData::create({.brightness = Brightness::light})->colorScheme();
  const ColorScheme dark = ThemeData::create({.brightness = Brightness::dark})->colorScheme();
  EXPECT_EQ(colorOf(SurfaceLevel::inset, light), light.surfaceContainerHighest);
  EXPECT_EQ(colorOf(SurfaceLevel::inset, dark), dark.surfaceContainerHighest);
  // In a light scheme page and block share one colour, while in a dark scheme each has its own.
  EXPECT_EQ(colorOf(SurfaceLevel::page, light), colorOf(SurfaceLevel::block, light));
  EXPECT_EQ(colorOf(SurfaceLevel::card, light), light.surfaceBright);
  EXPECT_EQ(colorOf(SurfaceLevel::page, dark), dark.surface);
  EXPECT_EQ(colorOf(SurfaceLevel::block, dark), dark.surfaceContainerHigh);
  // Dark levels get lighter step by step.
  EXPECT_LT(colorOf(SurfaceLevel::page, dark).tone(), colorOf(SurfaceLevel::card, dark).tone());
  EXPECT_LT(colorOf(SurfaceLevel::card, dark).tone(), colorOf(SurfaceLevel::block, dark).tone());
  EXPECT_EQ(chromeSurface(dark), dark.surfaceContainerLow);
  EXPECT_EQ(chromeSurface(light), light.surfaceContainerHighest);
}

TEST(SurfaceLevels, ElevatedSchemesAndThemes) {
  const ColorScheme light = ThemeData::create({.brightness = Brightness::light})->colorScheme();
  const ColorScheme dark = ThemeData::create({.brightness = Brightness::dark})->colorScheme();
  // A light scheme comes back unchanged. A dark one moves its surface roles one step up, each
  // taking the colour of the next lighter role.
  EXPECT_EQ(elevatedScheme(light), light);
  const ColorScheme up = elevatedScheme(dark);
  EXPECT_EQ(up.surface, dark.surfaceContainer);
  EXPECT_EQ(up.surfaceContainer, dark.surfaceContainerHigh);
  EXPECT_EQ(up.surfaceContainerHigh, dark.surfaceContainerHighest);
  // The topmost role has no lighter one to take, so it goes on by the last step: tones of 17 and
  // 22 would give 2 × 22 − 17 = 27.
  EXPECT_NEAR(up.surfaceContainerHighest.tone(),
              2 * dark.surfaceContainerHighest.tone() - dark.surfaceContainerHigh.tone(), 0.6);
  EXPECT_EQ(up.primary, dark.primary);
  const ThemeDataPtr plain = ThemeData::create({.brightness = Brightness::dark});
  // Without an elevated scheme the very same theme object is returned, not an equal copy, hence
  // the pointer comparison.
  EXPECT_EQ(elevatedTheme(plain).get(), plain.get());
  const ThemeDataPtr withElevated = ThemeData::create({.brightness = Brightness::dark, .elevatedColorScheme = up});
  EXPECT_EQ(elevatedTheme(withElevated)->colorScheme().surface, dark.surfaceContainer);
  EXPECT_EQ(elevatedTheme(withElevated)->scaffoldBackgroundColor(), up.surface);

  Theme host(withElevated);
  auto* popup = new ElevatedSurfaceTheme(&host);
  auto* inside = new QWidget(popup);
  // The question is asked of the ancestors, so a widget inside the popup is in it but the popup
  // itself is not.
  EXPECT_TRUE(ElevatedSurfaceTheme::isIn(inside));
  EXPECT_FALSE(ElevatedSurfaceTheme::isIn(popup));
  EXPECT_EQ(popup->data()->colorScheme().surface, dark.surfaceContainer);
  // Kept for comparing identity and not dereferenced. A new object for an unchanged theme would
  // make everything below the popup look changed.
  const ThemeData* first = popup->data().get();
  host.setData(withElevated);  // same theme above: the same elevated object stays
  EXPECT_EQ(popup->data().get(), first);
}

TEST(SurfaceLevels, FocusRingSide) {
  const ColorScheme s = ThemeData::create({})->colorScheme();
  // With true the ring stands off the edge, with a stroke alignment of 2; the default of −1 draws
  // it inside.
  EXPECT_EQ(focusRingSide(s, true), (BorderSide{s.primary, 2.0, BorderSide::Style::solid, 2.0}));
  EXPECT_EQ(focusRingSide(s).strokeAlign, -1.0);
  EXPECT_FALSE(BorderSide::none().isVisible());
  // A side of zero width does not count as visible, even with a solid style and a colour.
  EXPECT_FALSE((BorderSide{s.primary, 0.0, BorderSide::Style::solid, -1.0}).isVisible());
}

TEST(Cards, FillFollowsTheLevelItStandsOn) {
  for (Brightness b : {Brightness::light, Brightness::dark}) {
    LevelRig rig({.brightness = b});
    const ColorScheme& s = rig.scheme();
    auto* outer = new Card(CardConfig{.onPressed = [] {}}, nullptr, &rig.host);
    // Created without a parent, so it cannot know its level yet. setChild puts it below the outer
    // card, and its fill has to be worked out again then.
    auto* inner = new Card(CardConfig{.onPressed = [] {}});
    outer->setChild(inner);
    EXPECT_EQ(outer->config().color, b == Brightness::light ? s.surfaceBright : s.surfaceContainer);
    EXPECT_EQ(inner->config().color, b == Brightness::light ? s.surfaceContainer : s.surfaceContainerHigh);
    // The level read here is the one the inner card stands on, provided by the outer card, not the
    // one it provides to its own content.
    EXPECT_EQ(SurfaceScope::of(inner), SurfaceLevel::card);
  }
}

TEST(Cards, ContentColoursAndLooks) {
  LevelRig rig;
  const ColorScheme& s = rig.scheme();
  auto* card = new Card(CardConfig{}, nullptr, &rig.host);
  // A card with neither an action nor the suspended flag counts as disabled, and its icon and text
  // fade to 38 % of the surface's content colour.
  EXPECT_EQ(card->contentColors(), (Card::ContentColors{s.onSurface.withAlpha(0.38), s.onSurface.withAlpha(0.38)}));
  EXPECT_FALSE(card->interactive());
  EXPECT_EQ(card->cursor().shape(), Qt::ArrowCursor);
  auto* content = new GlyphIcon(nullptr);
  card->setChild(content);
  // The icon sets no colour or size of its own, so these values show what the card hands down to
  // its content.
  EXPECT_EQ(content->effectiveColor(), s.onSurface.withAlpha(0.38).toQColor());
  EXPECT_EQ(content->effectiveSize(), 20.0);

  // Each call replaces the whole config, so flags that should stay have to be given again. A
  // suspended card keeps its full colours although it has no action.
  card->setCardConfig({.suspended = true});
  EXPECT_EQ(card->contentColors(), (Card::ContentColors{s.primary, s.onSurfaceVariant}));
  // Selection by itself leaves the colours alone; highlightsSelection, added in the next call, is
  // what fills the card with the primary colour.
  card->setCardConfig({.selected = true, .onPressed = [] {}});
  EXPECT_EQ(card->contentColors(), (Card::ContentColors{s.primary, s.onSurfaceVariant}));
  EXPECT_TRUE(card->selected());
  card->setCardConfig({.selected = true, .highlightsSelection = true, .onPressed = [] {}});
  EXPECT_EQ(card->config().color, s.primary);
  EXPECT_EQ(card->config().inkColor, s.onPrimary);
  card->setCardConfig({.selected = true, .highlightsSelection = true, .hasError = true, .onPressed = [] {}});
  // The error wins over the highlighted selection for fill, text and focus ring, though both flags
  // are still set.
  EXPECT_EQ(card->config().color, s.errorContainer);
  EXPECT_EQ(card->contentColors().text, s.onErrorContainer);
  EXPECT_EQ(card->config().focusColor, s.error);
  EXPECT_EQ(DefaultTextStyle::of(content)->color, s.onErrorContainer.toQColor());
}

TEST(Cards, DensityRules) {
  const ThemeDataPtr desktop = ThemeData::create({});  // windows: density (−2, −2), shrink-wrapped
  // Density −2 at 4 px a step takes 8 from the vertical padding, 12 − 8 = 4, while the horizontal
  // padding stays at 12. The minimum size shrinks in both directions, from 64 by 40 to 56 by 32.
  EXPECT_EQ(Card::paddingOf(*desktop, QMarginsF(12, 12, 12, 12)), QMarginsF(12, 4, 12, 4));
  EXPECT_EQ(Card::minimumOf(*desktop).minWidth, 56.0);
  EXPECT_EQ(Card::minimumOf(*desktop).minHeight, 32.0);
  EXPECT_EQ(Card::tapTargetOf(*desktop), QSizeF(0, 0));
  const ThemeDataPtr touch = ThemeData::create({.tapTargetSize = TapTargetSize::padded, .visualDensity = VisualDensity{}});
  EXPECT_EQ(Card::minimumOf(*touch).minWidth, 64.0);
  EXPECT_EQ(Card::tapTargetOf(*touch), QSizeF(48, 48));
  const ThemeDataPtr roomy = ThemeData::create({.visualDensity = VisualDensity{1, 1}});
  // A positive density widens both directions: 2 + 1 × 4 = 6 on each side.
  EXPECT_EQ(Card::paddingOf(*roomy, QMarginsF(2, 2, 2, 2)), QMarginsF(6, 6, 6, 6));
}

TEST(Cards, TapsInTheTargetBandsHitTheCardNotItsContent) {
  LevelRig rig({.brightness = Brightness::light, .tapTargetSize = TapTargetSize::padded, .visualDensity = VisualDensity{}});
  int taps = 0;
  auto* content = new QWidget;
  content->setFixedSize(10, 10);
  auto* card = new Card(CardConfig{.onPressed = [&] { ++taps; }}, content, &rig.host);
  card->resize(card->sizeHint());
  card->show();
  // The visible surface has its minimum of 64 by 40, but the padded tap target asks for 48 in
  // height. The 8 px left over are split into bands of 4 above and below, so the surface starts at
  // y = 4.
  EXPECT_EQ(card->size(), QSize(64, 48));
  EXPECT_EQ(card->surfaceRect(), QRectF(0, 4, 64, 40));
  EXPECT_TRUE(card->surfaceRect().contains(QRectF(content->geometry())));
  // One point in each band: y = 1 lies above the surface, which starts at 4, and y = 46 below it,
  // which ends at 44.
  for (const QPointF at : {QPointF(30, 1), QPointF(30, 46)}) {
    QMouseEvent down(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &up);
  }
  EXPECT_EQ(taps, 2);
  // The events above were sent to the card directly. This checks that Qt's own hit test finds no
  // child in the band either, so a real click there also goes to the card.
  EXPECT_EQ(card->childAt(QPoint(30, 1)), nullptr);
}

TEST(Cards, RightArrowEntersTheContent) {
  LevelRig rig;
  // Focus needs an active window; without one QApplication::focusWidget would not report the card.
  QApplication::setActiveWindow(&rig.host);
  auto* content = new QWidget;
  auto* field = new QWidget(content);
  field->setFocusPolicy(Qt::StrongFocus);
  field->resize(10, 10);
  auto* card = new Card(CardConfig{.entersOnArrowRight = true, .onPressed = [] {}}, content, &rig.host);
  card->resize(200, 60);
  card->show();
  card->setFocus(Qt::TabFocusReason);
  // Stops the test if the card did not get the focus, as the arrow key could not show a move from
  // card to field then.
  ASSERT_EQ(QApplication::focusWidget(), card);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QCoreApplication::sendEvent(card, &right);
  // The content widget takes no focus itself, so the card has to look further down to the first
  // descendant that does.
  EXPECT_EQ(QApplication::focusWidget(), field);
  // Other keys are left alone.
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  EXPECT_FALSE(Card::enterActionOnRight(&left));
}

TEST(InfoHeaders, PaddingRowHeightAndEllipsis) {
  LevelRig rig;
  auto* bare = new InfoHeader(Info{QStringLiteral("Traffic"), nullptr}, {}, &rig.host);
  EXPECT_EQ(bare->paddingUsed(), QMarginsF(16, 16, 16, 16));
  auto* action = new QWidget;
  action->setFixedSize(24, 24);
  auto* withActions = new InfoHeader(Info{QStringLiteral("Traffic"), Glyphs::globe()}, {action}, &rig.host);
  // Actions halve the vertical padding from 16 to 8, and the row grows to at least the height of
  // the tallest one, here 24.
  EXPECT_EQ(withActions->paddingUsed(), QMarginsF(16, 8, 16, 8));
  EXPECT_GE(withActions->rowHeight(), 24.0);
  // The hint adds 32 to the row, not the 16 that the two paddings of 8 come to: a 24 px row asks
  // for 56.
  EXPECT_EQ(withActions->sizeHint().height(), static_cast<int>(std::ceil(16 + withActions->rowHeight() + 16)));
  auto* longOne = new InfoHeader(Info{QString(80, QChar('W')), Glyphs::globe()}, {}, &rig.host);
  // Whether the label is cut off depends on the width, so the tooltip is looked at after the
  // resize. The full text goes there when it does not fit, and a label that fits leaves it empty.
  longOne->resize(200, 60);
  EXPECT_FALSE(longOne->toolTip().isEmpty());
  // The label starts after the padding of 16, the icon of 24 and a gap of 12, so at 52; the 0.01
  // allows for rounding.
  EXPECT_GE(longOne->labelRect().left(), 16 + 24 + 12 - 0.01);
  bare->resize(400, 60);
  EXPECT_TRUE(bare->toolTip().isEmpty());
}

TEST(MoreActionButtons, ACardRowWithChevronOrTrailing) {
  LevelRig rig;
  int taps = 0;
  auto* button = new MoreActionButton([&] { ++taps; }, QStringLiteral("All connections"), std::nullopt, &rig.host);
  button->resize(360, button->sizeHint().height());
  button->show();
  // The card is inset by 16 at the sides and 4 above and below: 360 − 2 × 16 = 328 wide and 8 less
  // than the button in height.
  EXPECT_EQ(button->card()->geometry(), QRect(16, 4, 328, button->height() - 8));
  EXPECT_EQ(button->card()->shape(), AppShape::all(24));
  EXPECT_GE(button->card()->height(), 56);
  // The callback is reached through the card, which is the part that takes presses.
  button->card()->activate();
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(chevronGlyph()->matchTextDirection);
}

TEST(Surfaces, LayersOnlyWhatTheyNeed) {
  LevelRig rig;
  auto* child = new QWidget;
  auto* plain = new Surface(SurfaceConfig{}, child, &rig.host);
  // With no fill colour the surface leaves hits alone, but it still provides a text style to its
  // child.
  EXPECT_FALSE(plain->absorbsHits());
  EXPECT_FALSE(plain->paintsSide());
  EXPECT_TRUE(DefaultTextStyle::of(child).has_value());
  auto* outlined = new Surface(SurfaceConfig{.shape = AppShape::all(8), .side = Divider::createBorderSide(rig.scheme())},
                               new QWidget, &rig.host);
  outlined->show();
  EXPECT_TRUE(outlined->paintsSide());
  EXPECT_TRUE(outlined->child()->mask().isEmpty());  // no clip without a clip mode
  auto* filled = new Surface(SurfaceConfig{.color = rig.scheme().surface}, nullptr, &rig.host);
  EXPECT_TRUE(filled->absorbsHits());
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(filled, &down);
  // QWidget's own press handler ignores the event, so an accepted one shows that the filled
  // surface took it instead of letting it pass to the parent.
  EXPECT_TRUE(down.isAccepted());
}

TEST(Surfaces, DividerAndEnteringMotion) {
  LevelRig rig;
  auto* divider = new Divider(16, 0, &rig.host);
  EXPECT_EQ(divider->sizeHint().height(), 16);
  EXPECT_EQ(Divider::colorOf(rig.scheme()), rig.scheme().onSurface.withAlpha(0.14));
  // The fade is over by a quarter of the way while the slide still has more than 1 px to go, so
  // the last part of the entrance is movement at full opacity.
  EXPECT_DOUBLE_EQ(FadeSlideEnterTransition::opacityAt(0.25), 1.0);
  EXPECT_GT(FadeSlideEnterTransition::offsetAt(0.25), 1.0);
  EXPECT_DOUBLE_EQ(FadeSlideEnterTransition::offsetAt(0.0), 12.0);
  EXPECT_DOUBLE_EQ(FadeSlideEnterTransition::offsetAt(1.0), 0.0);
  auto* proxy = new QWidget(&rig.host);
  auto* row = new QWidget(proxy);
  // Outside a provider there is no value at all rather than a progress of 0, so a row can tell
  // that it is not in a drag proxy.
  EXPECT_FALSE(ProxyDecoratorProvider::of(row).has_value());
  ProxyDecoratorProvider::provide(proxy, ProxyDecoratorProvider::progressAt(1.0));
  EXPECT_DOUBLE_EQ(*ProxyDecoratorProvider::of(row), 1.0);
  EXPECT_DOUBLE_EQ(ProxyDecoratorProvider::scaleAt(1.0), 1.02);
}

}  // namespace
}  // namespace orvia
