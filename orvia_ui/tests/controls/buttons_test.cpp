// Button styles and the styled buttons: three-layer resolution, theme merging, the states a
// press surface reports, activation by pointer and keys, and the disabled forms.
#include <gtest/gtest.h>

#include <vector>

#include <QCoreApplication>

#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/glass/goo_surface.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/tests/controls/controls_test_support.h"

namespace orvia {
namespace {

using controls_test::ControlsRig;
using S = InteractionState;

// Builds buttons under a themed rig, drives them by pointer, keys or accessibility action, and
// mostly reads back the resolved surface configuration and the state set; the focus ring test also
// looks at pixels. Styles meet in layers: a field set in the button's own style wins over the
// themes provided by widgets above it, and those win over the built-in defaults. Themes can change
// while buttons exist, so such tests let the event loop run before reading again. The rig comes
// first in each test, so that it outlives the probes using its host.
const Color kRed = Color::fromArgb(0xFFFF0000);
const Color kBlue = Color::fromArgb(0xFF0000FF);

TEST(ButtonStyleValues, FromBuildsTwoEntryColoursAndMergeKeepsPresentFields) {
  const ButtonStyle onlyEnabled = ButtonStyle::from({.foregroundColor = kRed, .padding = QMarginsF(1, 1, 1, 1)});
  EXPECT_EQ(onlyEnabled.foregroundColor({}), kRed);
  EXPECT_EQ(onlyEnabled.foregroundColor({S::disabled}), std::nullopt);  // lets a lower layer show
  EXPECT_FALSE(onlyEnabled.backgroundColor);  // both colours absent: no property
  const ButtonStyle both = ButtonStyle::from({.backgroundColor = kRed, .disabledBackgroundColor = kBlue});
  // Disabled wins over hovered when both are in the set, so a disabled button cannot show its
  // enabled colour under the pointer.
  EXPECT_EQ(both.backgroundColor({S::hovered, S::disabled}), kBlue);

  const ButtonStyle other = ButtonStyle::from({.foregroundColor = kBlue, .padding = QMarginsF(9, 9, 9, 9), .iconSize = 30});
  // The receiver has priority: its own fields stay, and the argument only fills those left unset.
  const ButtonStyle merged = onlyEnabled.merge(&other);
  EXPECT_EQ(merged.padding, QMarginsF(1, 1, 1, 1));  // never overridden
  EXPECT_EQ(merged.iconSize, 30.0);                  // filled in
  EXPECT_EQ(merged.foregroundColor({}), kRed);
  // Merging with null is allowed and gives the style back as it was.
  EXPECT_EQ(onlyEnabled.merge(nullptr).padding, QMarginsF(1, 1, 1, 1));
}

TEST(ButtonStyleValues, NestedThemeMergesCompose) {
  ControlsRig rig;
  auto* outer = new QWidget(&rig.host);
  auto* inner = new QWidget(outer);
  auto* leaf = new QWidget(inner);
  ButtonThemeData a;
  a.filled = ButtonStyle::from({.padding = QMarginsF(1, 1, 1, 1), .iconSize = 10});
  ButtonThemeData b;
  b.filled = ButtonStyle::from({.padding = QMarginsF(2, 2, 2, 2)});
  ButtonTheme::merge(outer, a);
  ButtonTheme::merge(inner, b);
  // The lookup from the leaf meets both themes, and they combine field by field: the inner one
  // sets the padding to 2, while the icon size of 10, which it leaves unset, comes through from
  // the outer one.
  const ButtonThemeData seen = ButtonTheme::of(leaf);
  ASSERT_TRUE(seen.filled);
  EXPECT_EQ(seen.filled->padding, QMarginsF(2, 2, 2, 2));
  EXPECT_EQ(seen.filled->iconSize, 10.0);
  EXPECT_FALSE(seen.text);
  // The host lies above both providers, so neither theme reaches it; a theme works downwards only.
  EXPECT_FALSE(ButtonTheme::of(&rig.host).filled);
}

TEST(ButtonStyleValues, GroupedTonalThemeIsTransparentAndNeverGlass) {
  const ColorScheme s = ThemeData::create({})->colorScheme();
  // Both grouped and glass are asked for, and a raised fill is given too. Grouped overrules the
  // other two: no glass, and a transparent background instead of the red.
  const TonalButtonThemeInputs in{.grouped = true, .glass = true, .size = TonalButtonSize::bar, .raisedFill = kRed};
  EXPECT_FALSE(TonalButtonTheme::effectiveGlass(in));
  const ButtonThemeData d = TonalButtonTheme::dataFor(in, s, ButtonThemeData{});
  ASSERT_TRUE(d.icon && d.filled);
  // A default Color is an explicit transparent value, not an absent one, so no lower layer's fill
  // can show through.
  EXPECT_EQ(d.icon->backgroundColor({}), Color());
  EXPECT_EQ(d.icon->foregroundColor({}), s.onSurface);
  EXPECT_EQ(d.icon->foregroundColor({S::disabled}), s.onSurface.withAlpha(0.38));
  EXPECT_EQ(d.icon->fixedSize, QSizeF(44, 44));
  EXPECT_EQ(d.icon->iconSize, 24.0);
  EXPECT_EQ(d.filled->ringStandsOff, false);
  EXPECT_EQ(d.filled->pressLook, PressLook::none);
  // Without grouping the raised fill reaches the icon buttons. The fixed side follows the size: 44
  // for bar above, 32 for compact here.
  const ButtonThemeData plain = TonalButtonTheme::dataFor({.size = TonalButtonSize::compact, .raisedFill = kRed}, s, {});
  EXPECT_EQ(plain.icon->backgroundColor({}), kRed);
  EXPECT_FALSE(plain.filled->backgroundColor);  // a filled button keeps its own primary fill
  EXPECT_EQ(plain.icon->fixedSize, QSizeF(32, 32));
}

TEST(ButtonStyleValues, InsideGooGlassButtonsBecomeGooPanes) {
  controls_test::ControlsRig rig;
  auto* goo = new GooSurface(&rig.host);
  struct Row {
    QWidget* parent;
    bool grouped;
    bool glass;
  };
  auto* outside = new QWidget(&rig.host);
  auto* inside = new QWidget(goo);
  auto* groupedInside = new QWidget(goo);
  // Each row asks for glass, but only the one outside the goo surface gets it. Inside, an
  // ungrouped button becomes a goo pane, and a grouped one is neither.
  const Row rows[] = {{outside, false, true}, {inside, false, false}, {groupedInside, true, false}};
  for (const Row& row : rows) {
    auto* host = new QWidget(row.parent);
    TonalButtonTheme::provide(host, row.grouped, true, TonalButtonSize::bar);
    auto* button = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::search()}, host);
    EXPECT_EQ(TonalButtonTheme::glassOf(button), row.glass) << row.grouped;
    // The pane takes the place of the fill, so a tonal colour here would be painted as a second
    // background.
    if (!row.glass) EXPECT_EQ(button->resolveBackground({}), Color());  // no tonal fill of its own
    // What the background builder wrapped the content in.
    QWidget* background = button->holder()->background();
    EXPECT_EQ(dynamic_cast<LiquidGlass*>(background) != nullptr, row.glass) << row.grouped;
    // A grouped button gets no pane of its own, so it is left out of this expectation although it
    // sits in the goo.
    EXPECT_EQ(dynamic_cast<GooPane*>(background) != nullptr, !row.glass && !row.grouped) << row.grouped;
    EXPECT_TRUE(background->isAncestorOf(button->content()));
  }
}

TEST(ButtonStyleValues, LabelPaddingFollowsTheTextScale) {
  const QMarginsF p1(12, 8, 12, 8), p2(8, 0, 8, 0), p3(4, 0, 4, 0);
  EXPECT_EQ(scaledPadding(p1, p2, p3, 1.0), p1);
  EXPECT_EQ(scaledPadding(p1, p2, p3, 1.5), QMarginsF(10, 4, 10, 4));
  EXPECT_EQ(scaledPadding(p1, p2, p3, 2.5), QMarginsF(6, 0, 6, 0));
  EXPECT_EQ(scaledPadding(p1, p2, p3, 3.0), p3);
  // NaN compares false with any number, yet the result must still be a usable padding: the one for
  // the largest text.
  EXPECT_EQ(scaledPadding(p1, p2, p3, std::nan("")), p3);
}

// A label button at the text scale it stands at: its built-in padding by the scaled label size
// (x = scale × 15 / 14) and the gap before its icon, lerp(8, 4, s − 1); followed live.
TEST(ButtonStyleValues, LabelButtonsTakeTheTextScaleTheyStandAt) {
  ControlsRig rig;
  auto* scaled = new QWidget(&rig.host);
  scaled->show();
  auto* text = new LabelButton(LabelButtonKind::text, {.label = QStringLiteral("Save"), .onPressed = [] {}}, scaled);
  auto* withIcon = makeFilledButton({.label = QStringLiteral("Add"), .icon = Glyphs::search(), .onPressed = [] {}}, scaled);
  // A text button's rows: (12, 8) → (8, 0) → (4, 0).
  struct Case {
    // At scale 1.5 the scaled label size is 22.5 / 14, about 1.607, so the left padding is 12 − 4
    // × 0.607 ≈ 9.57 and the top 8 − 8 × 0.607 ≈ 3.14. The gap depends on the scale alone: 8 − 4 ×
    // 0.5 = 6. At scale 3 both are held at their smallest values; the gap stays 4 instead of
    // falling to 0.
    double scale, left, top, gap;
  } cases[] = {
      {1.0, 12 - 4 * (15.0 / 14 - 1), 8 - 8 * (15.0 / 14 - 1), 8},
      {1.5, 12 - 4 * (22.5 / 14 - 1), 8 - 8 * (22.5 / 14 - 1), 6},
      {2.0, 8 - 4 * (30.0 / 14 - 2), 0, 4},
      {3.0, 4, 0, 4},
  };
  for (const Case& c : cases) {
    // Both buttons already exist, so each round tests that they take up a new scale, not that they
    // were built with it.
    Scope<TextScale>::provide(scaled, TextScale{c.scale});
    QCoreApplication::processEvents();
    const QMarginsF p = *text->buttonConfig().defaultStyle.padding;
    EXPECT_NEAR(p.left(), c.left, 1e-9) << c.scale;
    EXPECT_NEAR(p.top(), c.top, 1e-9) << c.scale;
    EXPECT_DOUBLE_EQ(dynamic_cast<ButtonLabel*>(withIcon->content())->gap(), c.gap) << c.scale;
  }
}

// A named function, so that two separately stored actions hold the same function pointer and
// compare equal; a lambda would not.
void plainAction() {}

// Equal: the same glyph object, equal actions (absent, the same function, or the same action
// object; two closures never count as equal), tooltips and flags; equal values hash alike.
TEST(ButtonStyleValues, IconButtonDataEqualityHashAndText) {
  // The glyph is fetched once and shared, since equality goes by the glyph object and not by its
  // drawing.
  const GlyphPtr glyph = Glyphs::search();
  const IconButtonData a{glyph, plainAction, QStringLiteral("Find")};
  const IconButtonData same = a;
  EXPECT_EQ(a, same);
  EXPECT_EQ(qHash(a), qHash(same));
  EXPECT_EQ((IconButtonData{glyph}), (IconButtonData{glyph}));
  EXPECT_EQ(qHash(IconButtonData{glyph}), qHash(IconButtonData{glyph}));
  const IconButtonData closure{glyph, [] {}, QStringLiteral("Find")};
  // Comparing the value with itself sees one and the same action object. The copy below holds its
  // own std::function, and two closures cannot be compared by content.
  EXPECT_EQ(closure, closure);
  EXPECT_FALSE(closure == IconButtonData(closure));  // a copy holds another action object
  struct Case {
    const char* name;
    IconButtonData other;
  } differing[] = {
      {"another glyph object", {std::make_shared<Glyph>(*glyph), plainAction, QStringLiteral("Find")}},
      {"no action", {glyph, nullptr, QStringLiteral("Find")}},
      {"another tooltip", {glyph, plainAction, QStringLiteral("Search")}},
      {"loading", {glyph, plainAction, QStringLiteral("Find"), true}},
      {"selected", {glyph, plainAction, QStringLiteral("Find"), false, true}},
  };
  // Each entry differs from `a` in a single field, so a field left out of the comparison shows up
  // under its name. The first one copies the glyph: same content, but another object.
  for (const Case& c : differing) EXPECT_FALSE(a == c.other) << c.name;
  // Absent glyph, action and tooltip print as null. A present action prints as "Closure", since a
  // callable has no readable text.
  EXPECT_EQ(IconButtonData{}.toString(),
            QStringLiteral("IconButtonData(glyph: null, onPressed: null, tooltip: null, isLoading: false, isSelected: false)"));
  EXPECT_TRUE(a.toString().startsWith(QStringLiteral("IconButtonData(glyph: Glyph(")));
  EXPECT_TRUE(a.toString().endsWith(QStringLiteral(", onPressed: Closure, tooltip: Find, isLoading: false, isSelected: false)")));
}

// A button's glyph is drawn as a glyph icon would be: its own fill, else the icon theme's (solid
// below a tonal theme), else outlined; compact icon buttons take 20 × the adaptive scale.
TEST(StyledButtons, GlyphFillComesFromTheIconThemeAndCompactIconsScale) {
  ControlsRig rig;
  auto* tonal = new QWidget(&rig.host);
  TonalButtonTheme::provide(tonal, false, false, TonalButtonSize::section);
  auto* plain = new QWidget(&rig.host);
  // The tonal theme sets the fill for what lies below it, while the sibling without one leaves it
  // unset. A button there falls back to the outlined form.
  EXPECT_EQ(Scope<IconThemeData>::of(new QWidget(tonal)).fill, 1.0);
  EXPECT_EQ(Scope<IconThemeData>::of(new QWidget(plain)).fill, std::nullopt);
  // Icons follow half of the change in text scale: 0.8 is 0.2 below 1 and gives a factor of 0.9,
  // and 1.4 is 0.4 above and gives 1.2.
  struct Case {
    double scale, size;
  } cases[] = {{1.0, 20}, {0.8, 20 * 0.9}, {1.4, 20 * 1.2}};
  for (const Case& c : cases) {
    auto* compact = new QWidget(&rig.host);
    Scope<TextScale>::provide(&rig.host, TextScale{c.scale});
    MinIconButtonTheme::provide(compact);
    EXPECT_DOUBLE_EQ(*ButtonTheme::of(new QWidget(compact)).icon->iconSize, c.size) << c.scale;
  }
  // A compact theme made at one scale follows a later change of it, and of the theme it merges over.
  auto* above = new QWidget(&rig.host);
  auto* compact = new QWidget(above);
  Scope<TextScale>::provide(&rig.host, TextScale{1.0});
  // Provided while the scale is 1.0. The two changes below come afterwards, so a theme that kept
  // its first result would still say 20 and have no text style.
  MinIconButtonTheme::provide(compact);
  Scope<TextScale>::provide(&rig.host, TextScale{1.4});
  ButtonThemeData text;
  text.text = ButtonStyle::from({.padding = QMarginsF(2, 2, 2, 2)});
  ButtonTheme::provide(above, std::make_shared<const ButtonThemeData>(text));
  QCoreApplication::processEvents();
  // The leaf is made after the changes, so what is tested is the theme the compact provider holds,
  // not a button's own update.
  const ButtonThemeData merged = ButtonTheme::of(new QWidget(compact));
  EXPECT_DOUBLE_EQ(*merged.icon->iconSize, 20 * 1.2);
  ASSERT_TRUE(merged.text && merged.text->padding);
  EXPECT_EQ(*merged.text->padding, QMarginsF(2, 2, 2, 2));
}

// A tonal theme is made of what lies above it: a new icon theme or button theme there is taken
// up below it too (the glyphs stay solid, the text style passes through).
TEST(StyledButtons, TonalThemeFollowsTheThemesAboveIt) {
  ControlsRig rig;
  auto* above = new QWidget(&rig.host);
  Scope<IconThemeData>::provide(above, IconThemeData{.color = Color::fromQColor(Qt::red)});
  ButtonThemeData text;
  text.text = ButtonStyle::from({.padding = QMarginsF(1, 1, 1, 1)});
  ButtonTheme::provide(above, std::make_shared<const ButtonThemeData>(text));
  auto* tonal = new QWidget(above);
  TonalButtonTheme::provide(tonal, false, false, TonalButtonSize::section);
  // Made before the themes above it change, so the reads below go through an existing chain of
  // providers.
  auto* below = new QWidget(tonal);

  Scope<IconThemeData>::provide(above, IconThemeData{.color = Color::fromQColor(Qt::blue)});
  text.text = ButtonStyle::from({.padding = QMarginsF(2, 2, 2, 2)});
  ButtonTheme::provide(above, std::make_shared<const ButtonThemeData>(text));
  QCoreApplication::processEvents();
  const IconThemeData icons = Scope<IconThemeData>::of(below);
  EXPECT_EQ(icons.color.toQColor(), QColor(Qt::blue));
  // The new icon theme sets a colour and no fill. The colour passes through, and the solid fill is
  // put back by the tonal theme.
  EXPECT_EQ(icons.fill, 1.0);
  const ButtonThemeData data = ButtonTheme::of(below);
  ASSERT_TRUE(data.text && data.text->padding);
  EXPECT_EQ(*data.text->padding, QMarginsF(2, 2, 2, 2));
  // The tonal theme still adds its own icon style next to the text style that comes from above.
  EXPECT_TRUE(data.icon.has_value());
}

// A button, its presses and the state sets its controller saw.
struct ButtonProbe {
  // The action captures `this` to count presses, so a probe must not be copied or moved, and must
  // live as long as its button can be pressed. An empty function stands for no action and makes
  // the button disabled.
  ButtonProbe(QWidget* parent, LabelButtonKind kind, bool enabled) {
    button = new LabelButton(kind,
                             LabelButtonConfig{.label = QStringLiteral("Save"),
                                               .onPressed = enabled ? std::function<void()>([this] { ++presses; })
                                                                    : std::function<void()>()},
                             parent);
    // No layout places the button, so it takes its hinted size here; the pointer tests aim at its
    // middle.
    button->resize(button->sizeHint());
    button->show();
  }
  LabelButton* button;
  int presses = 0;
};

TEST(StyledButtons, PointerKeysAndCancelOverTheStateSet) {
  struct Row {
    bool enabled;
    const char* input;
    int presses;
  };
  // Cancel is the enabled row that expects no press: the pointer goes down and is then taken away
  // without a release. The disabled rows send the same input as the enabled ones and must count
  // nothing.
  for (const Row& row : {Row{true, "click", 1}, Row{true, "space", 1}, Row{true, "enter", 1}, Row{true, "cancel", 0},
                         Row{true, "a11y", 1}, Row{false, "click", 0}, Row{false, "space", 0}, Row{false, "a11y", 0}}) {
    // A new rig for each row keeps focus, hover and running animations from reaching the next one.
    ControlsRig rig;
    ButtonProbe probe(&rig.host, LabelButtonKind::filled, row.enabled);
    LabelButton* b = probe.button;
    const std::string input = row.input;
    const QPoint mid(b->width() / 2, b->height() / 2);
    if (input == "click") {
      QTest::mousePress(b, Qt::LeftButton, {}, mid);
      // A press is read as a state only after some time has passed, so time moves on before the
      // check. A disabled button must not show it at all.
      if (row.enabled) rig.step(200);
      EXPECT_EQ(b->states().count(S::pressed) != 0, row.enabled);
      QTest::mouseRelease(b, Qt::LeftButton, {}, mid);
    }
    if (input == "cancel") {
      // Sent straight to the surface as pointer events, since a mouse click from the test library
      // has no cancel.
      b->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::touch, QPointF(mid)});
      b->handlePointerEvent({PointerEvent::Type::cancel, 1, PointerKind::touch, QPointF(mid)});
    }
    if (input == "space") QTest::keyClick(b, Qt::Key_Space);
    if (input == "enter") QTest::keyClick(b, Qt::Key_Return);
    if (input == "a11y") {
      // Asks for the press as a screen reader does, without pointer or key. The disabled button
      // has to refuse this as well.
      controls_test::accessibleOf(b)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    rig.settle();
    EXPECT_EQ(probe.presses, row.presses) << input << row.enabled;
    // Whatever the input was, the pressed state must be gone once things settle, after a cancel
    // too.
    EXPECT_FALSE(b->states().count(S::pressed)) << input;
    EXPECT_EQ(b->states().count(S::disabled) != 0, !row.enabled);
  }
}

TEST(StyledButtons, HoverAndFocusRingStates) {
  ControlsRig rig;
  ButtonProbe probe(&rig.host, LabelButtonKind::text, true), off(&rig.host, LabelButtonKind::text, false);
  controls_test::hoverInto(probe.button);
  EXPECT_TRUE(probe.button->states().count(S::hovered));
  controls_test::hoverOut(probe.button);
  EXPECT_FALSE(probe.button->states().count(S::hovered));
  controls_test::focusByTab(probe.button);
  EXPECT_TRUE(probe.button->states().count(S::focused));
  EXPECT_TRUE(probe.button->focusRingShown());
  controls_test::hoverInto(off.button);
  EXPECT_FALSE(off.button->states().count(S::hovered));  // a disabled button takes no hover
}

TEST(StyledButtons, DefaultColoursAndDisabledAlphas) {
  ControlsRig rig;
  const ColorScheme c = rig.scheme();
  struct Row {
    LabelButtonKind kind;
    Color foreground;
    Color background;
  };
  for (const Row& row : {Row{LabelButtonKind::filled, c.onPrimary, c.primary}, Row{LabelButtonKind::text, c.primary, Color()},
                         Row{LabelButtonKind::outlined, c.primary, Color()}}) {
    // Both forms hang on the same host, so their colours come from one scheme. With no hover,
    // focus or press, the configuration shows the resting look.
    ButtonProbe on(&rig.host, row.kind, true), off(&rig.host, row.kind, false);
    EXPECT_EQ(on.button->resolvedConfig().foregroundColor, row.foreground);
    EXPECT_EQ(on.button->resolvedConfig().color, row.background);
    EXPECT_EQ(off.button->resolvedConfig().foregroundColor, c.onSurface.withAlpha(0.38));
    // Only the filled kind has a surface to dim. The others stay transparent when disabled, or a
    // grey box would appear behind them.
    EXPECT_EQ(off.button->resolvedConfig().color,
              row.kind == LabelButtonKind::filled ? c.onSurface.withAlpha(0.12) : Color());
    if (row.kind == LabelButtonKind::outlined) {
      EXPECT_EQ(on.button->resolvedConfig().side.color, c.outline);
      EXPECT_EQ(off.button->resolvedConfig().side.color, c.onSurface.withAlpha(0.12));
    }
    // A ring in primary would vanish on a primary fill, so the filled button draws it outside its
    // edge; the other kinds keep it inside.
    EXPECT_EQ(on.button->resolvedConfig().ringStandsOff, row.kind == LabelButtonKind::filled);
  }
}

// Buttons are often made before they join their window: their built-in colours are those of
// the theme they are shown under, and follow a theme set live.
TEST(StyledButtons, BuiltInColoursFollowTheThemeTheButtonJoins) {
  ControlsRig rig(Brightness::dark);
  const ColorScheme dark = rig.scheme();
  // Created without a parent, so no theme from the rig can be found yet. The colours have to be
  // worked out again when the button joins the host.
  auto* icon = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::check()});
  auto* label = new LabelButton(LabelButtonKind::text, LabelButtonConfig{.label = QStringLiteral("Go"), .onPressed = [] {}});
  icon->setParent(&rig.host);
  label->setParent(&rig.host);
  EXPECT_EQ(icon->resolvedConfig().foregroundColor, dark.onSurfaceVariant);
  EXPECT_EQ(label->resolvedConfig().foregroundColor, dark.primary);
  // Replaces the theme on the host while the buttons stay where they are; this time no change of
  // parent prompts them to look again.
  rig.host.setData(ThemeData::create({.brightness = Brightness::light}));
  const ColorScheme light = rig.scheme();
  // If both schemes had the same ink, the checks below would pass even for a button that never
  // updated.
  ASSERT_NE(light.onSurfaceVariant, dark.onSurfaceVariant);
  QCoreApplication::processEvents();
  EXPECT_EQ(icon->resolvedConfig().foregroundColor, light.onSurfaceVariant);
  EXPECT_EQ(label->resolvedConfig().foregroundColor, light.primary);
}

// A tonal pill publishes the theme its button reads: made in a page that joins a dark window
// later, the button takes the dark ink, and the light one on a live change.
TEST(StyledButtons, TonalPillFollowsTheThemeItJoins) {
  ControlsRig rig(Brightness::dark);
  auto* page = new QWidget;
  auto* tonal = new TonalButton(TonalButtonConfig{.glyph = Glyphs::check(), .label = QStringLiteral("Go"), .onPressed = [] {}}, page);
  // The page is moved, not the button, so the change of theme has to reach a widget whose own
  // parent stays the same.
  page->setParent(&rig.host);
  page->show();
  QCoreApplication::processEvents();
  const ColorScheme dark = rig.scheme();
  EXPECT_EQ(tonal->button()->resolvedConfig().foregroundColor, dark.onSurface);
  rig.host.setData(ThemeData::create({.brightness = Brightness::light}));
  const ColorScheme light = rig.scheme();
  ASSERT_NE(light.onSurface, dark.onSurface);
  QCoreApplication::processEvents();
  EXPECT_EQ(tonal->button()->resolvedConfig().foregroundColor, light.onSurface);
}

TEST(StyledButtons, OverlayColourTurnsOffTheSurfaceHover) {
  ControlsRig rig;
  ButtonStyle own;
  // An overlay only while hovered: an empty result for the other states means that the base colour
  // is left as it is.
  own.overlayColor = [](const InteractionStates& s) -> std::optional<Color> {
    if (s.count(S::hovered)) return Color::fromArgb(0x80FFFFFF);
    return std::nullopt;
  };
  auto* b = new LabelButton(LabelButtonKind::filled,
                            LabelButtonConfig{.label = QStringLiteral("x"), .onPressed = [] {}, .style = own}, &rig.host);
  b->show();
  // The surface's own hover tint must be off, or hovering would colour the button twice.
  EXPECT_FALSE(b->resolvedConfig().showsHover);
  const Color rest = b->resolvedConfig().color;
  controls_test::hoverInto(b);
  EXPECT_NE(b->resolvedConfig().color, rest);  // blended only while hovered
  // Half-opaque white blended over the fill raises its red channel, which shows that the overlay
  // was mixed in and did not replace the fill.
  EXPECT_GT(b->resolvedConfig().color.r, rest.r);
}

TEST(StyledButtons, SizesDensityAndTapTargets) {
  ControlsRig rig(Brightness::light, TapTargetSize::padded);
  ButtonStyle pinned;
  // An infinite width means that side is not fixed. It must not end up in the constraints, where
  // the minimum width would become infinite.
  pinned.fixedSize = QSizeF(BoxConstraints::kInfinity, 50);
  pinned.visualDensity = VisualDensity{-2, -2};
  auto* b = new LabelButton(LabelButtonKind::text,
                            LabelButtonConfig{.label = QStringLiteral("x"), .onPressed = [] {}, .style = pinned}, &rig.host);
  const PressSurfaceConfig c = b->resolvedConfig();
  EXPECT_EQ(c.minimum.minHeight, 50.0);  // only the height is pinned
  EXPECT_EQ(c.minimum.maxHeight, 50.0);
  // One step of density is worth 4, so −2 takes off 8: 64 − 8 = 56. The pinned height of 50 is not
  // reduced by it.
  EXPECT_EQ(c.minimum.minWidth, 56.0);   // 64 less the density's 8
  EXPECT_EQ(c.tapTarget, QSizeF(40, 40));  // padded at density (−2, −2)
}

TEST(StyledButtons, IconButtonPaddingAndIconTheme) {
  ControlsRig rig;
  const ColorScheme c = rig.scheme();
  ButtonStyle withPadding;
  withPadding.padding = QMarginsF(2, 2, 2, 2);
  auto* a = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::search(), .padding = QMarginsF(9, 9, 9, 9),
                                            .style = withPadding},
                           &rig.host);
  // Padding can come from the configuration or from the style; with 9 in the one and 2 in the
  // other, 2 must be used.
  EXPECT_EQ(a->resolvedConfig().padding, QMarginsF(2, 2, 2, 2));  // the style's padding wins
  auto* plain = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::search()}, &rig.host);
  EXPECT_EQ(plain->resolvedConfig().foregroundColor, c.onSurfaceVariant);
  auto* selected = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::search(), .isSelected = true}, &rig.host);
  EXPECT_EQ(selected->resolvedConfig().foregroundColor, c.primary);
  EXPECT_TRUE(selected->states().count(S::selected));
  // No action is given, so this button is disabled, and the filled form shows the same faded
  // colours as a disabled label button.
  auto* filled = new IconButton(IconButtonConfig{.icon = Glyphs::search(), .filled = true}, &rig.host);
  EXPECT_EQ(filled->resolvedConfig().color, c.onSurface.withAlpha(0.12));
  EXPECT_EQ(filled->resolvedConfig().foregroundColor, c.onSurface.withAlpha(0.38));
}

TEST(StyledButtons, TooltipReachesAccessibility) {
  ControlsRig rig;
  auto* b = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::search(), .tooltip = QStringLiteral("Search")},
                           &rig.host);
  b->show();
  QAccessibleInterface* a = controls_test::accessibleOf(b);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  // An icon button has no label to read, so its tooltip serves as its name.
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Search"));
  ASSERT_NE(b->tooltip(), nullptr);
  controls_test::hoverInto(b);
  // The bubble may be null before the first hover, so it is tested before its visibility is read.
  EXPECT_TRUE(b->tooltip()->bubble() && b->tooltip()->bubble()->isVisible());
}

TEST(StyledButtons, StandingOffFocusRingIsDrawnPastTheButtonEdge) {
  ControlsRig rig;
  const ColorScheme c = rig.scheme();
  rig.host.setAutoFillBackground(true);
  QPalette pal = rig.host.palette();
  // A plain white ground, so that a pixel beside the button shows either the ring or nothing.
  pal.setColor(QPalette::Window, Qt::white);
  rig.host.setPalette(pal);
  auto make = [&](LabelButtonKind kind, int y) {
    auto* b = new LabelButton(kind, LabelButtonConfig{.label = QStringLiteral("Connect"), .onPressed = [] {}}, &rig.host);
    // The widget is exactly as large as its surface, with no spare room for a tap target. The ring
    // pixel can then be found from the widget's own geometry.
    b->setGeometry(40, y, b->sizeHint().width(), b->sizeHint().height());  // exactly its surface
    b->show();
    return b;
  };
  LabelButton* filled = make(LabelButtonKind::filled, 40);
  LabelButton* text = make(LabelButtonKind::text, 120);
  controls_test::focusByTab(filled);
  controls_test::focusByTab(text);
  rig.settle();  // the ring fades in with the surface's colours
  ASSERT_TRUE(filled->focusRingShown());
  // The filled button's ring stands off: outside its widget, on a frame over its parent.
  ASSERT_NE(filled->ringFrame(), nullptr);
  EXPECT_EQ(filled->ringFrame()->parentWidget(), &rig.host);
  // The frame reaches 4 past the button on each side. It has to be a child of the host, as a child
  // of the button would be clipped at the button's edge.
  EXPECT_EQ(filled->ringFrame()->geometry(), filled->geometry().adjusted(-4, -4, 4, 4));
  EXPECT_EQ(text->ringFrame(), nullptr);  // an inside ring needs none
  const QImage shot = rig.host.grab().toImage();
  // Two pixels left of the edge is the middle of that band of 4, level with the button's centre
  // and away from the rounded corners.
  const QColor ring = shot.pixelColor(filled->geometry().left() - 2, filled->geometry().center().y());
  const QColor primary = c.primary.toQColor();
  // The channel differences are added up and may reach nearly 60, which leaves room for smoothed
  // edges without taking white for the ring colour.
  EXPECT_LT(std::abs(ring.red() - primary.red()) + std::abs(ring.green() - primary.green()) +
                std::abs(ring.blue() - primary.blue()),
            60)
      << ring.name().toStdString();
  // The button starts at y = 40 and its frame at 36, so y = 20 in the same column lies clear of
  // both.
  EXPECT_EQ(shot.pixelColor(filled->geometry().left() - 2, 20), QColor(Qt::white));  // nothing else drawn there
  // The frame follows the button and goes with the ring.
  filled->move(60, 44);
  // Read straight after the move, with no event pass between, so the frame must keep up at once.
  EXPECT_EQ(filled->ringFrame()->geometry(), filled->geometry().adjusted(-4, -4, 4, 4));
  QTest::mousePress(filled, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  // A press with the mouse ends the keyboard's focus ring, and the frame must go with it rather
  // than stay behind on the host.
  EXPECT_FALSE(filled->focusRingShown());
  EXPECT_EQ(filled->ringFrame(), nullptr);
  QTest::mouseRelease(filled, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
}

// The tonal button's pill sits in an elastic press beside it, so the swell is not clipped: the
// press follows the button's place and visibility, goes with it, and swells only with an action.
TEST(Buttons, TonalButtonSwellsInAnElasticPressBesideIt) {
  for (const bool withAction : {true, false}) {
    SCOPED_TRACE(withAction);
    ControlsRig rig;
    auto* tonal = new TonalButton(TonalButtonConfig{.label = QStringLiteral("Route"),
                                                    .onPressed = withAction ? std::function<void()>([] {}) : nullptr},
                                  &rig.host);
    // The press is a child of the host and not of the tonal button, so Qt does not delete it along
    // with the button. The guarded pointer shows whether the button does so itself.
    QPointer<ElasticPress> press = tonal->press();
    ASSERT_TRUE(press);
    EXPECT_EQ(tonal->button()->resolvedConfig().foregroundColor,
              withAction ? rig.scheme().onSurface : rig.scheme().onSurface.withAlpha(0.38));
    EXPECT_EQ(press->parentWidget(), &rig.host);
    EXPECT_EQ(press->config().enabled, withAction);
    EXPECT_EQ(press->config().growDistance, 16.0);
    EXPECT_TRUE(press->isAncestorOf(tonal->button()));
    tonal->setGeometry(40, 30, 120, 36);
    tonal->show();
    // The layout geometry is the place the press stands for; it must equal the button's own, so
    // that the pill appears where the layout put the button.
    EXPECT_EQ(press->layoutGeometry(), QRect(40, 30, 120, 36));
    EXPECT_TRUE(press->isVisible());
    // Takes global coordinates, so the point inside the pill is mapped first.
    press->press(tonal->button()->mapToGlobal(QPointF(10, 10)));
    rig.step(100);
    // The same press is made in both rounds, and without an action the value has to stay near 0.
    EXPECT_EQ(press->pressValue() > 0.1, withAction);
    press->release();
    rig.settle();
    tonal->hide();
    EXPECT_FALSE(press->isVisible());
    // Deleted while hidden and released; a press left behind would stay on the host as an orphan.
    delete tonal;
    EXPECT_TRUE(press.isNull());
  }
}

// Built without a parent, the press waits hidden and moves along when the button is placed;
// the button then takes its colours from the theme it was placed under.
TEST(Buttons, TonalButtonPressFollowsItsParent) {
  ControlsRig rig(Brightness::dark);
  TonalButton* tonal = new TonalButton(TonalButtonConfig{.label = QStringLiteral("Go"), .onPressed = [] {}});
  EXPECT_FALSE(tonal->press()->isVisible());
  // Moves the pair: the press has to follow to the new parent, since it is a sibling and does not
  // come along as a child would.
  tonal->setParent(&rig.host);
  // Read before the button is shown and without an event pass, so joining the dark host is enough
  // to set the ink.
  EXPECT_EQ(tonal->button()->resolvedConfig().foregroundColor, rig.scheme().onSurface);
  tonal->setGeometry(10, 10, 80, 36);
  tonal->show();
  EXPECT_EQ(tonal->press()->parentWidget(), &rig.host);
  EXPECT_TRUE(tonal->press()->isVisible());
  // The geometry was set before the button was shown, and the press, hidden until then, must still
  // have taken it up.
  EXPECT_EQ(tonal->press()->layoutGeometry(), QRect(10, 10, 80, 36));
  delete tonal;
}

}  // namespace
}  // namespace orvia
