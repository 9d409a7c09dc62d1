// The settings rows and the appearance settings' rules: switches, options, the swatch list
// edits, the text scale shown and the language choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QVBoxLayout>

#include "components/components_test_support.h"
#include "support/test_support.h"
#include "components/list_item.h"
#include "orvia_ui/textinput/text_field.h"
#include "components/page_activity.h"
#include "components/color_palette.h"
#include "components/selection_sheet.h"
#include "orvia_ui/lists/widget_list_view.h"
#include "components/settings_rows.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/controls/slider.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/navigation/route_animation.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "components/page_scaffold.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/mini_screen.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "views/font_family_view.h"
#include "views/theme_colors.h"
#include "views/theme_view.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/theme.h"

using namespace veldra;

// Drives the settings widgets by taps, keys, drags and provider writes, and checks what reaches
// the callbacks, the stored settings and the painted result. Tests that need stored settings build
// their own `state::Container`, so a write in one does not show in the next. Tests of motion put a
// `FakeFrameClock` in place before the widgets are shown, then step it with `pump` and end with
// `pumpUntilIdle`, which makes durations repeatable. The font tests share one thing across the
// process, the queue behind `FontReveal::instance()`, so they use distinct family names and see
// `waiting()` back at 0 before they end.
TEST(ListItemRows, ToggleAndOptionsRowsReportWithoutHoldingState) {
  std::vector<bool> seen;
  std::unique_ptr<ListItem> on(ListItem::toggle({.title = QStringLiteral("Blur")}, true, [&](bool v) { seen.push_back(v); }));
  on->tap();
  EXPECT_EQ(seen, std::vector<bool>{false}) << "a tap on a true row asks for false, once";

  // Without a callback the row has nowhere to report, so both ways in must be closed: the row
  // carries no tap action and its switch is disabled.
  std::unique_ptr<ListItem> inert(ListItem::toggle({.title = QStringLiteral("Blur")}, true, {}));
  EXPECT_FALSE(inert->tapAction());
  EXPECT_FALSE(inert->switchControl()->isEnabled());

  std::vector<int> picked;
  // The current value 7 is not among the offered 1, 2 and 3. No entry may then claim to be the
  // current one, but picking still has to work: entry 1 reports the value 2.
  std::unique_ptr<ListItem> options(ListItem::options<int>(
      {.title = QStringLiteral("Size")}, {1, 2, 3}, 7, [](const int& v) { return QString::number(v); },
      [&](const int& v) { picked.push_back(v); }));
  for (const auto& item : options->optionItems()) EXPECT_FALSE(item->checked.has_value()) << "a value not offered checks nothing";
  options->optionItems()[1]->onSelected();
  EXPECT_EQ(picked, std::vector<int>{2});

  // The row does not remember the pick above. A fresh row is handed 2 as its current value, and
  // only that argument makes entry 1 checked.
  std::unique_ptr<ListItem> again(ListItem::options<int>(
      {.title = QStringLiteral("Size")}, {1, 2, 3}, 2, [](const int& v) { return QString::number(v); },
      [&](const int& v) { picked.push_back(v); }));
  EXPECT_EQ(again->optionItems()[1]->checked, true);
  again->optionItems()[1]->onSelected();
  EXPECT_EQ(picked.back(), 2) << "choosing the checked entry still reports it";
}

// An options row is one keyboard stop, as an open row is: its value button takes only the
// pointer (a second stop there showed no ring).
TEST(ListItemRows, AnOptionsRowIsOneKeyboardStop) {
  // Counts the enabled widgets that Tab can reach in a row. `findChildren` leaves out the row
  // itself, so it is put in front, or a row that takes the focus itself would count as 0. A
  // click-only focus policy lacks the `Qt::TabFocus` bit and adds nothing.
  const auto stops = [](QWidget* row) {
    int n = 0;
    QList<QWidget*> all = row->findChildren<QWidget*>();
    all.prepend(row);
    for (QWidget* w : all) n += (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() ? 1 : 0;
    return n;
  };
  std::unique_ptr<ListItem> open(ListItem::plain({.title = QStringLiteral("Theme")}, [] {}));
  std::unique_ptr<ListItem> options(ListItem::options<int>(
      {.title = QStringLiteral("Size")}, {1, 2, 3}, 2, [](const int& v) { return QString::number(v); }, {}));
  EXPECT_EQ(stops(open.get()), 1);
  EXPECT_EQ(stops(options.get()), 1);
}

// An open row on a phone opens its page as a card page from the row; on a wide view it pushes
// a full page, or a side sheet when not forced full. The value the page closes with reaches
// `onChanged` every time.
TEST(ListItemRows, AnOpenRowPushesItsPageForTheViewAndHandsBackItsResult) {
  enum class Kind { card, fade, side };
  struct Case {
    bool mobile;
    bool forceFull;
    // On a phone `forceFull` makes no difference, so both mobile cases expect a card. Only a wide
    // view that is not forced full gets the side sheet.
    Kind kind;
  } cases[] = {{true, true, Kind::card}, {true, false, Kind::card}, {false, true, Kind::fade}, {false, false, Kind::side}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mobile " << k.mobile << " forceFull " << k.forceFull);
    // The order of these locals matters. They are destroyed in reverse, so the host with its
    // navigator and pages goes while the clock it draws frames from still exists.
    orvia::FakeFrameClock clock;
    orvia::FrameClockOverride override_{clock};
    // `false` leaves animations running, so the push and the pop below are real motions that the
    // clock has to carry through.
    orvia::ScopedAnimationsDisabled animations{false};
    QWidget host;
    orvia::setFrameClockOf(&host, &clock);
    test::installComponentTexts(&host);
    const QSize size(k.mobile ? 400 : 1280, 800);
    orvia::ViewScope::provide(&host, orvia::ViewFacts{QSizeF(size), k.mobile, QSizeF()});
    host.resize(size);
    // The widgets are shown and laid out as usual, but no window appears on the screen.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* navigator = new orvia::Navigator(&host);
    navigator->setGeometry(host.rect());
    host.show();
    std::vector<QVariant> results;
    ListItem* row = nullptr;
    // The row is itself the page of the bottom route. `row` is filled in when the route runs this
    // builder, hence the null check before it is tapped.
    navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
      row = ListItem::open({.title = QStringLiteral("Theme")},
                           [](QWidget* parent) {
                             auto* page = new QLabel(QStringLiteral("page"), parent);
                             page->setObjectName(QStringLiteral("openedPage"));
                             return page;
                           },
                           [&](const QVariant& v) { results.push_back(v); }, k.forceFull, parent);
      return row;
    }));
    clock.pumpUntilIdle();
    ASSERT_NE(row, nullptr);
    // Kept so that the pop can be checked against it: closing the opened page must lead back to
    // this same route, not to a new one.
    orvia::Route* under = navigator->current();
    row->tap();
    clock.pumpUntilIdle();
    orvia::Route* opened = navigator->current();
    ASSERT_NE(opened, under) << "a page was pushed";
    const bool fade = dynamic_cast<orvia::FadePageRoute*>(opened) != nullptr;
    const bool side = dynamic_cast<orvia::SheetCoverRoute*>(opened) != nullptr;
    // The other two kinds are ruled out first, so a route class that also derives from
    // `CardPageRoute` counts as its own kind and not as a card.
    const bool card = !fade && !side && dynamic_cast<orvia::CardPageRoute*>(opened) != nullptr;
    EXPECT_EQ(card, k.kind == Kind::card);
    EXPECT_EQ(fade, k.kind == Kind::fade);
    EXPECT_EQ(side, k.kind == Kind::side);
    auto* page = host.findChild<QLabel*>(QStringLiteral("openedPage"));
    ASSERT_NE(page, nullptr);
    // The navigator is looked up from the opened page, as code inside that page would do it, and
    // the popped value has to travel from there to the row's `onChanged`.
    orvia::Navigator::of(page)->pop(QStringLiteral("chosen"));
    clock.pumpUntilIdle();
    EXPECT_EQ(navigator->current(), under);
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].toString(), QStringLiteral("chosen"));
  }
}

TEST(ConfigRows, AToggleWritesOnEveryTapAndShowsTheStoredValueAfterTheWrite) {
  state::Container c;
  int writes = 0;
  // The row gets a selector for the value it shows and a separate function for the write. A tap
  // only calls the write; the new value comes back through the provider, which makes the row build
  // again.
  std::unique_ptr<BoundRow> row(ConfigToggleItem(
      c, state::themeSettingProvider, [](const ThemeProps& p) { return p.sidebarBlur; }, [] { return QStringLiteral("Blur"); },
      [&](state::Container& c, bool v) {
        ++writes;
        c.notifier(state::themeSettingProvider).update([v](ThemeProps p) {
          p.sidebarBlur = v;
          return p;
        });
      }));
  auto* item = static_cast<ListItem*>(row->row());
  // The default `sidebarBlur` is false, so the one tap below asks for true.
  EXPECT_FALSE(item->switchControl()->config().value);
  item->tap();
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(c.read(state::themeSettingProvider).sidebarBlur);
  // One build when the row was made and one for the write. A higher count would mean that a single
  // change rebuilds the row more than once.
  EXPECT_EQ(row->builds(), 2);
  // The rebuild replaced the inner row, so it is fetched again from `row`; `item` belongs to the
  // first build and must not be used after the tap.
  EXPECT_TRUE(static_cast<ListItem*>(row->row())->switchControl()->config().value);
}

TEST(ThemeColors, SwatchEditsKeepTheListFreeOfDuplicates) {
  ThemeProps t;
  // Colours are stored as ARGB numbers with the alpha in the top byte. `0xFFCB30E0` is above the
  // largest signed 32-bit value, so they are kept as `qint64`, where they stay positive and
  // compare equal.
  const qint64 blue = kDefaultPrimaryColor, purple = 0xFFCB30E0, custom = 0xFF123456;
  // The edits hand back a changed `ThemeProps`. `t` stays at its defaults throughout and is the
  // baseline for each check.
  const auto added = withColorAdded(t, purple);
  EXPECT_EQ(added.primaryColors, t.primaryColors) << "an existing colour is only selected";
  EXPECT_EQ(added.primaryColor, purple);

  // Blue is already a swatch and also the selected colour. Turning purple into blue would leave
  // two blues, so the purple entry goes and the list is one shorter.
  const auto edited = withColorEdited(t, purple, blue);
  EXPECT_EQ(edited.primaryColors.size(), t.primaryColors.size() - 1) << "editing onto another swatch removes the edited one";
  EXPECT_EQ(edited.primaryColor, blue) << "the selection was another swatch: unchanged";
  // With purple selected, an edit has to move the selection along with the swatch. The new colour
  // also takes the old place, index 1, instead of going to the end.
  ThemeProps selectedPurple = t;
  selectedPurple.primaryColor = purple;
  EXPECT_EQ(withColorEdited(selectedPurple, purple, custom).primaryColor, custom);
  EXPECT_EQ(withColorEdited(selectedPurple, purple, custom).primaryColors[1], custom);

  // Deleting the selected swatch falls back to the default blue, which is still there. When blue
  // itself is deleted there is no such fallback and the selection becomes unset.
  EXPECT_EQ(withColorDeleted(selectedPurple, purple).primaryColor, blue);
  const auto noBlue = withColorDeleted(t, blue);
  EXPECT_EQ(noBlue.primaryColor, std::nullopt) << "deleting the default while selected follows the system";

  ThemeProps empty = t;
  // The loop walks the untouched list in `t` while `empty` shrinks, so no element is skipped. Even
  // the last swatch may be deleted.
  for (qint64 c : t.primaryColors) empty = withColorDeleted(empty, c);
  EXPECT_TRUE(empty.primaryColors.empty());

  // A different style alone is enough to count as changed. The reset has to undo the style, the
  // added swatch and the selection together.
  ThemeProps soft = t;
  soft.colorStyle = ColorStyle::soft;
  EXPECT_FALSE(themeColorsAreDefault(soft));
  EXPECT_TRUE(themeColorsAreDefault(withColorsReset(withColorAdded(soft, custom))));

  EXPECT_EQ(swatchLayout(294), (std::pair<int, int>{6, 6}));
  EXPECT_EQ(swatchLayout(90), (std::pair<int, int>{1, 0}));
}

TEST(ThemeView, TextScaleShownAndLanguageChoices) {
  // With no first argument and the flag false, the last argument is shown but held within limits:
  // 1.5 comes out as 140% and 0.5 as 80%. With the flag true the 1.2 is shown instead. A first
  // argument wins over both, so 1.05 gives 105% although the flag is set.
  EXPECT_EQ(textScalePercent(displayedTextScale(std::nullopt, false, 1.2, 1.5)), QStringLiteral("140%"));
  EXPECT_EQ(textScalePercent(displayedTextScale(std::nullopt, false, 1.2, 0.5)), QStringLiteral("80%"));
  EXPECT_EQ(textScalePercent(displayedTextScale(std::nullopt, true, 1.2, 0.5)), QStringLiteral("120%"));
  EXPECT_EQ(textScalePercent(displayedTextScale(1.05, true, 1.2, 0.5)), QStringLiteral("105%"));

  EXPECT_EQ(shownLanguage(QStringLiteral("zh_CN")), QStringLiteral("zh_CN"));
  EXPECT_EQ(shownLanguage(QStringLiteral("de")), QStringLiteral("de"));
  EXPECT_EQ(shownLanguage(std::nullopt), std::nullopt);
  // A code without a label of its own is shown as it is, so a stored `de` stays readable in the
  // row and does not pass for the default.
  EXPECT_EQ(languageLabel(QStringLiteral("de")), QStringLiteral("de"));
  EXPECT_EQ(languageLabel(std::nullopt), QStringLiteral("Default"));
  EXPECT_EQ(languageLabel(QStringLiteral("zh_CN")), QStringLiteral("Simplified Chinese"));

  state::Container c;
  std::unique_ptr<QWidget> row(SettingsLanguageItem(c));
  auto* item = static_cast<ListItem*>(static_cast<BoundRow*>(row.get())->row());
  // Eight entries are "Default" at index 0 followed by the seven supported languages. Reordering
  // the languages moves the index used for `ru` below.
  ASSERT_EQ(item->optionItems().size(), 8u);
  item->optionItems()[6]->onSelected();
  EXPECT_EQ(c.read(state::appSettingProvider).locale, QStringLiteral("ru"));
  // Choosing a language writes the setting, which rebuilds the row, so the entries are taken from
  // the new row before the second choice.
  item = static_cast<ListItem*>(static_cast<BoundRow*>(row.get())->row());
  item->optionItems()[0]->onSelected();
  EXPECT_EQ(c.read(state::appSettingProvider).locale, std::nullopt) << "Default clears the language";
}

// The colour pickers over one colour: the grid, the spectrum and the sliders each set it; the
// hex field keeps what is typed and marks it invalid, applying nothing, until six hexadecimal
// digits are in it.
TEST(ColorPalette, PickersShareOneColourAndTheHexFieldAppliesOnlyCompleteColours) {
  // The leading `#` is optional and the case of the letters does not matter, but exactly six
  // digits are needed: five, seven, a letter past F and an empty text all give no colour.
  struct Hex {
    QString text;
    std::optional<QColor> color;
  } hexes[] = {{"34C759", QColor(0x34, 0xC7, 0x59)}, {"#34c759", QColor(0x34, 0xC7, 0x59)}, {"34C75", std::nullopt},
               {"34C7590", std::nullopt},           {"GG0000", std::nullopt},                 {"", std::nullopt}};
  for (const Hex& h : hexes) EXPECT_EQ(parseHexColor(h.text), h.color) << h.text.toStdString();

  // The palette works on this object through a pointer, so the colour is declared first and
  // outlives it. White has no hue in Qt, which reports -1 for it, so the hues 120 and 0 below must
  // come from the pickers.
  ColorValue colour{QColor(Qt::white)};
  Palette palette(&colour);
  palette.pickHsv(120, 1.0, 1.0);  // hue in degrees
  EXPECT_EQ(colour.value().hsvHue(), 120) << "the sliders";
  EXPECT_EQ(colour.value().hsvSaturation(), 255);
  colour.set(spectrumColorAt(QPointF(0, 50), QSizeF(360, 100)));
  EXPECT_EQ(colour.value().hslHue(), 0) << "the spectrum's left edge is red";
  colour.set(paletteGridRows()[0][0]);
  EXPECT_EQ(colour.value(), paletteGridRows()[0][0]) << "the grid";

  std::vector<QColor> applied;
  HexColorField field{QColor(Qt::white), [&](QColor c) { applied.push_back(c); }};
  // Replaces the whole text in one key event, as typing over a selection does, so the field never
  // passes through a half-typed text between two cases. An empty text cannot be typed and is sent
  // as Delete. The event goes straight to the active editor, so the field needs neither a shown
  // window nor the focus.
  auto type = [&](const QString& text) {
    orvia::TextField* f = field.field();
    f->setActiveSelection(0, int(f->text().size()));
    QKeyEvent key(QEvent::KeyPress, text.isEmpty() ? Qt::Key_Delete : 0, Qt::NoModifier, text);
    QApplication::sendEvent(f->activeEditor(), &key);
  };
  // The last of these has six characters but ends in Z, so the length alone does not make a text
  // valid.
  for (const QString& partial : {QStringLiteral("12"), QStringLiteral("12AB3"), QStringLiteral("12AB3Z")}) {
    type(partial);
    EXPECT_TRUE(field.invalid()) << partial.toStdString();
    EXPECT_EQ(field.field()->text(), partial) << "the typed text stays";
  }
  EXPECT_TRUE(applied.empty()) << "nothing applied meanwhile";
  type(QStringLiteral("12ab34"));
  EXPECT_EQ(field.field()->text(), QStringLiteral("12AB34")) << "written in capitals";
  EXPECT_FALSE(field.invalid());
  // Rewriting the typed letters as capitals changes the text a second time; the colour must still
  // be reported only once.
  ASSERT_EQ(applied.size(), 1U);
  EXPECT_EQ(applied[0], QColor(0x12, 0xAB, 0x34));
  // A filled pill, 16 across and 12 down inside.
  const orvia::InputDecoration look = field.field()->effectiveDecoration();
  EXPECT_EQ(look.filled, std::optional<bool>(true));
  ASSERT_TRUE(look.border.has_value());
  EXPECT_EQ(look.border->radius, 1000);
  EXPECT_EQ(look.contentPadding, std::optional<QMarginsF>(QMarginsF(16, 12, 16, 12)));
  // The hint stays through an invalid text and back.
  type(QString());
  EXPECT_EQ(field.field()->effectiveDecoration().hintText, std::optional<QString>(AppLocalizations().hex()));
  field.setColor(QColor(Qt::red));
  EXPECT_EQ(field.field()->effectiveDecoration().hintText, std::optional<QString>(AppLocalizations().hex()));
  // The `#` is drawn by the decoration and is not part of the text, which is why the field's text
  // above is compared without it.
  EXPECT_EQ(field.field()->effectiveDecoration().prefixText, std::optional<QString>(QStringLiteral("#")));
}

// Dragging a slider keeps the sliders in place (they would be rebuilt under the pointer on
// every change); once the drag ends the numbers beside them show the colour picked.
TEST(ColorPalette, SliderDragKeepsItsWidgetsAndTheNumbersCatchUpOnRelease) {
  ColorValue colour{QColor::fromHsvF(0, 1, 1)};
  Palette palette(&colour);
  // The mode is chosen before the palette is shown, so the widths and positions measured below
  // belong to the slider page.
  palette.setMode(Palette::Mode::sliders);
  palette.resize(360, 420);
  palette.show();
  // The mouse positions below are computed from the slider's width, which is only settled once the
  // window has been shown and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
  // Searches the current body on each call, because the body may be replaced after the drag and
  // pointers from an earlier search would then be stale.
  const auto sliders = [&] {
    std::vector<orvia::Slider*> found;
    for (QWidget* w : palette.body()->findChildren<QWidget*>()) {
      if (auto* s = dynamic_cast<orvia::Slider*>(w)) found.push_back(s);
    }
    return found;
  };
  // Among the numbers beside the sliders the hue is the one that ends in a degree sign, U+00B0. An
  // empty result means that there is no such label.
  const auto hueText = [&] {
    for (QLabel* label : palette.body()->findChildren<QLabel*>()) {
      if (label->text().endsWith(QChar(0xB0))) return label->text();
    }
    return QString();
  };
  ASSERT_EQ(sliders().size(), 3U);
  EXPECT_EQ(hueText(), QString("0") + QChar(0xB0));
  orvia::Slider* hue = sliders().front();
  // Remembered to be compared during the drag. A new body while the button is down would take away
  // the slider that is receiving the mouse moves.
  QWidget* body = palette.body();
  const int y = hue->height() / 2;
  // Pressed at the middle and dragged to three quarters of the width. The check asks only for a
  // hue above 90, since the exact value depends on how the track lies within the widget.
  QTest::mousePress(hue, Qt::LeftButton, {}, QPoint(hue->width() / 2, y));
  QTest::mouseMove(hue, QPoint(hue->width() * 3 / 4, y));
  EXPECT_GT(colour.value().hsvHue(), 90) << "the drag picks the hue";
  EXPECT_EQ(palette.body(), body) << "the dragged slider stays";
  QTest::mouseRelease(hue, Qt::LeftButton, {}, QPoint(hue->width() * 3 / 4, y));
  // The label shows whole degrees, so the palette's hue is rounded in the same way. The label may
  // be renewed some time after the release, hence the wait of up to three seconds.
  const QString picked = QString::number(std::lround(palette.hue())) + QChar(0xB0);
  EXPECT_TRUE(veldra::test::spinUntil([&] { return hueText() == picked; }, 3000))
      << hueText().toStdString() << " instead of " << picked.toStdString();
  EXPECT_EQ(sliders().size(), 3U);
}

// The profile id scope: the nearest id above a widget, and watchers told only of real changes.
TEST(ProfileIdScope, TheNearestIdAndOnlyRealChanges) {
  QWidget outer;
  auto* inner = new QWidget(&outer);
  auto* leaf = new QWidget(inner);
  EXPECT_EQ(ProfileIdProvider::of(leaf), std::nullopt);
  ProfileIdProvider::provide(&outer, 5);
  EXPECT_EQ(ProfileIdProvider::of(leaf), std::optional<qint64>(5));
  std::vector<std::optional<qint64>> seen;
  // `seen` is still empty after this line and the repeated 5, so subscribing does not report the
  // current id either. The subscription is held in a local for the rest of the test.
  Subscription watching = ProfileIdProvider::watch(leaf, [&](std::optional<qint64> id) { seen.push_back(id); });
  ProfileIdProvider::provide(&outer, 5);
  EXPECT_TRUE(seen.empty()) << "the same id again is no change";
  // This scope appears between the leaf and the outer one after the watch began. The watcher has
  // to notice the new nearest scope, not just changes in the one it found at first.
  ProfileIdProvider::provide(inner, 7);
  EXPECT_EQ(ProfileIdProvider::of(leaf), std::optional<qint64>(7)) << "the nearer scope wins";
  ProfileIdProvider::provide(&outer, 6);
  EXPECT_EQ(ProfileIdProvider::of(leaf), std::optional<qint64>(7));
  EXPECT_EQ(seen, (std::vector<std::optional<qint64>>{7})) << "a farther scope's change does not reach the leaf";
}

// A confirmed custom colour changes the whole window: it is handed over once the sheet has
// finished closing, not while the sheet still moves.
TEST(ThemeColors, AConfirmedColourAppliesAfterTheSheetHasClosed) {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  QWidget host;
  orvia::setFrameClockOf(&host, &clock);
  test::installComponentTexts(&host);
  host.resize(400, 800);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  auto* navigator = new orvia::Navigator(&host);
  navigator->setGeometry(host.rect());
  host.show();
  // A bare page goes underneath, so that the sheet's route has something to close onto.
  navigator->push(std::make_unique<orvia::CardPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
  clock.pumpUntilIdle();
  state::Container c;
  std::optional<qint64> applied;
  // The sheet may be deleted along with its route once it has closed; the pointer then turns null
  // instead of dangling.
  QPointer<CustomColorSheet> sheet;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
    sheet = new CustomColorSheet(c, QColor(0x34, 0xC7, 0x59), [&](qint64 v) { applied = v; }, parent);
    return sheet.data();
  }));
  clock.pumpUntilIdle();
  ASSERT_TRUE(sheet);
  // Taken before the confirmation and read only while the route is still closing. It is not
  // touched after `pumpUntilIdle`, when the route may be gone.
  orvia::Route* route = navigator->current();
  sheet->confirm();
  clock.pump(orvia::milliseconds(16));
  EXPECT_FALSE(applied.has_value()) << "the sheet is still closing";
  // Shows that the check before it was made in the middle of the closing motion and not after its
  // end.
  EXPECT_FALSE(route->animation().isDismissed());
  clock.pumpUntilIdle();
  ASSERT_TRUE(applied.has_value());
  // `rgba()` includes the opaque alpha, so the value handed over is `0xFF34C759`, the form in
  // which the swatches are stored.
  EXPECT_EQ(*applied, qint64(QColor(0x34, 0xC7, 0x59).rgba()));
}

// Choosing another swatch fades its ring in and the old one's out over 200 ms, although the
// section is built anew for the change; the first build shows the selection at rest.
TEST(ThemeColors, ChoosingASwatchFadesItsRingInAndTheOldRingOut) {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  // Declared before the host, so the container outlives the widgets that watch it.
  state::Container c;
  QWidget host;
  orvia::setFrameClockOf(&host, &clock);
  test::installComponentTexts(&host);
  auto* layout = new QVBoxLayout(&host);
  layout->addWidget(PrimaryColorItem(c));
  host.resize(400, 600);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.show();
  QApplication::processEvents();
  // The alpha of the ring's top edge, which nothing else covers.
  const auto ring = [&](const QString& label) {
    // `processEvents` does not carry out `deleteLater` here, so after a rebuild the old swatch
    // could still be found under the same name. Sending these events by hand leaves only the
    // current one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* swatch = host.findChild<QWidget*>(QStringLiteral("swatch:") + label);
    if (!swatch) return -1;
    QImage image(swatch->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only the swatch and its children are drawn, without the window background, onto a
    // transparent image. The alpha that is read back is therefore the ring's own.
    swatch->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return qAlpha(image.pixel(22, 1));
  };
  const QString blue = QStringLiteral("#007AFF"), green = QStringLiteral("#34C759");
  EXPECT_GT(ring(blue), 200);
  EXPECT_EQ(ring(green), 0);
  EXPECT_FALSE(clock.frameRequested()) << "a swatch at rest asks for no frames";
  // The selection is changed through the provider, not by a tap, so the fade has to come from
  // comparing the new selection with the old one.
  c.notifier(state::themeSettingProvider).update([](ThemeProps p) {
    p.primaryColor = 0xFF34C759;
    return p;
  });
  // Lets the section rebuild while the fake clock stands still, so both rings are seen at the very
  // start of the fade.
  QApplication::processEvents();
  EXPECT_LT(ring(green), 30) << "the new ring starts transparent";
  EXPECT_GT(ring(blue), 200) << "the old ring starts opaque";
  // The first frame starts the animation and the next lands about 100 ms into its 200 ms. The
  // limits of 40 and 215 leave room for an easing curve and still exclude both ends.
  clock.pump(orvia::milliseconds(16));
  clock.pump(orvia::milliseconds(100));
  // The picture is written beside the test program for a person to look at; no check reads it.
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  host.grab().save(dir + QStringLiteral("/swatches_changing_400.png"));
  EXPECT_GT(ring(green), 40);
  EXPECT_LT(ring(green), 215);
  EXPECT_GT(ring(blue), 40);
  EXPECT_LT(ring(blue), 215);
  clock.pumpUntilIdle();
  EXPECT_GT(ring(green), 200);
  EXPECT_EQ(ring(blue), 0);
}

// Font labels wait out the push of their page and then take their own fonts one family a frame.
// The installed families are listed below "Default"; choosing one writes it and checks its
// row, "Default" clears it again.
TEST(FontFamilyView, ChoosingAFamilyWritesItAndDefaultReturns) {
  state::Container c;
  // Held by a `unique_ptr` because the page has to be destroyed before the end of the test, while
  // the reveal queue can still be checked.
  auto page = std::make_unique<FontFamilyView>(c);
  FontFamilyView& view = *page;
  test::installComponentTexts(&view);
  // Tall enough that "Default" and the first family both have rows without scrolling.
  view.resize(400, 2000);
  // Rows are built as they come into view.
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.show();
  // The families arrive some time after the view is made, so the test waits in real time, up to
  // ten seconds.
  ASSERT_TRUE(test::spinUntil([&] { return view.families().has_value(); }, 10000));
  ASSERT_FALSE(view.families()->isEmpty()) << "the test machine has fonts";
  const QString family = view.families()->front();
  // Looks the row up again for each check, because a choice may replace it. Rows waiting for
  // deletion are removed first and hidden ones are passed over, so a stale row with the same title
  // is not returned.
  auto row = [&](const QString& title) -> ListItem* {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (ListItem* item : view.findChildren<ListItem*>())
      if (item->objectName() == title && !item->isHidden()) return item;
    return nullptr;
  };
  const AppLocalizations t;
  ASSERT_NE(row(t.defaultText()), nullptr);
  EXPECT_TRUE(row(t.defaultText())->config().selected);
  ASSERT_NE(row(family), nullptr);
  row(family)->tap();
  EXPECT_EQ(c.read(state::themeSettingProvider).fontFamily, std::optional<QString>(family));
  EXPECT_TRUE(row(family)->config().selected);
  EXPECT_FALSE(row(t.defaultText())->config().selected);
  row(t.defaultText())->tap();
  EXPECT_EQ(c.read(state::themeSettingProvider).fontFamily, std::nullopt);
  EXPECT_TRUE(row(t.defaultText())->config().selected);
  // The page's labels leave the process-wide reveal queue with it (the next test has its own clock).
  page.reset();
  EXPECT_TRUE(test::spinUntil([] { return FontReveal::instance().waiting() == 0; }, 10000));
  // Keeps the event loop running for another 100 ms, so that work still pending from this page is
  // done before the next test puts its fake clock in place.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The labels are requested right after the push, before a frame has run, so the requests fall
// within the route's motion. The queue must hold both until the page rests, then release `a` first
// and `b` in a later frame.
TEST(FontFamilyView, LabelsRevealAfterTheRouteMotionOneFamilyAFrame) {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  QWidget host;
  orvia::setFrameClockOf(&host, &clock);
  host.resize(400, 800);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  auto* navigator = new orvia::Navigator(&host);
  navigator->setGeometry(host.rect());
  host.show();
  navigator->push(std::make_unique<orvia::CardPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
  clock.pumpUntilIdle();
  QPointer<QLabel> first, second;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
    auto* page = new QWidget(parent);
    first = new QLabel(QStringLiteral("a"), page);
    second = new QLabel(QStringLiteral("b"), page);
    return page;
  }));
  // No frame has been pumped yet, so this also requires that the push builds its page at once.
  ASSERT_TRUE(first && second);
  // `shown` is asked by family name on an object that outlives the test, so a name revealed by
  // another test would count as shown from the start.
  const QString a = QStringLiteral("Reveal Test Family A"), b = QStringLiteral("Reveal Test Family B");
  FontReveal& reveal = FontReveal::instance();
  reveal.request(first, a);
  reveal.request(second, b);
  ASSERT_TRUE(orvia::isRouteMoving(first));
  int frames = 0;
  // The limit of 1000 frames turns a route that never settles into a failed check instead of an
  // endless loop.
  while (orvia::isRouteMoving(first) && frames < 1000) {
    clock.pump(orvia::milliseconds(16));
    ++frames;
    // Asked again after the frame, because the motion may have ended in that very frame and a
    // reveal is then allowed.
    if (orvia::isRouteMoving(first)) EXPECT_FALSE(reveal.shown(a)) << "revealed during the push, frame " << frames;
  }
  ASSERT_FALSE(orvia::isRouteMoving(first));
  // Settled: one family on the next frames each.
  for (int i = 0; i < 3 && !reveal.shown(a); ++i) clock.pump(orvia::milliseconds(16));
  EXPECT_TRUE(reveal.shown(a));
  // The loop above stops in the frame that reveals `a`, so this looks at the same frame and
  // catches a second family released together with it.
  EXPECT_FALSE(reveal.shown(b)) << "two families in one frame";
  EXPECT_EQ(first->font().families().value(0), a);
  clock.pumpUntilIdle();
  EXPECT_TRUE(reveal.shown(b));
  EXPECT_EQ(second->font().families().value(0), b);
  EXPECT_EQ(reveal.waiting(), 0);
}

// The picker is the selection sheet: the fonts status until the families arrive, a search over
// them, and a pick that checks its row where the list stands.
TEST(FontFamilyView, LoadsIntoASearchableSheetAndAPickKeepsTheScrollPosition) {
  state::Container c;
  QWidget host;
  test::installComponentTexts(&host);
  // Only 320 high, so that even a short list of fonts is long enough to scroll.
  host.resize(400, 320);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  auto* view = new FontFamilyView(c, &host);
  view->setGeometry(host.rect());
  host.show();
  SelectionSheet* sheet = view->sheet();
  // The families may already be there when the view is made, and then no status is expected.
  if (!view->families()) EXPECT_NE(sheet->status(), nullptr) << "the status shows while the families load";
  ASSERT_TRUE(test::spinUntil([&] { return view->families().has_value(); }, 10000));
  EXPECT_EQ(sheet->status(), nullptr);
  const QStringList families = *view->families();
  ASSERT_GE(families.size(), 6) << "the test machine has fonts";
  // "Default" is an option too, so nine families are enough for the ten options at which the
  // search is offered.
  if (families.size() >= 9) EXPECT_TRUE(sheet->offersSearch()) << "ten options or more";
  orvia::WidgetListView* list = sheet->list();
  ASSERT_NE(list, nullptr);
  // Waits until the list can scroll further than 100; a jump before that would not end at the
  // wanted position.
  ASSERT_TRUE(test::spinUntil([&] { return list->position().metrics().maxScrollExtent > 100; }, 5000));
  list->position().jumpTo(100);
  QApplication::processEvents();
  const double offset = list->position().pixels();
  ListItem* picked = nullptr;
  // Takes the last row that lies wholly inside the list, measured in the list's own coordinates. A
  // row cut off at an edge would give the list a reason to scroll on a pick, which would hide what
  // is being tested.
  for (QWidget* w : sheet->rows()) {
    const int top = w->mapTo(list, QPoint(0, 0)).y();
    if (w->isVisible() && top > 0 && top + w->height() < list->height()) picked = static_cast<ListItem*>(w);
  }
  ASSERT_NE(picked, nullptr);
  const QString family = picked->accessibleName();
  picked->tap();
  QApplication::processEvents();
  EXPECT_EQ(c.read(state::themeSettingProvider).fontFamily, std::optional<QString>(family));
  EXPECT_TRUE(picked->config().selected) << "the row checked in place";
  // The same list object with exactly the same offset: a list built anew and scrolled back would
  // fail here.
  EXPECT_EQ(sheet->list(), list);
  EXPECT_EQ(list->position().pixels(), offset) << "a pick keeps the scroll position";
  sheet->handleSearch(family);
  QApplication::processEvents();
  bool found = false;
  for (QWidget* w : sheet->rows()) found = found || w->accessibleName() == family;
  EXPECT_TRUE(found) << "the search finds the family";
  // The host would delete the view only at the end of the test. Deleting it now takes its labels
  // out of the shared reveal queue, which the next line waits to see empty.
  delete view;
  EXPECT_TRUE(test::spinUntil([] { return FontReveal::instance().waiting() == 0; }, 10000));
}

namespace {
// A hidden 400 × 300 host on a fake frame clock, for the reveal's waits on a moving list.
struct RevealHost {
  RevealHost() {
    orvia::setFrameClockOf(&host, &clock);
    host.resize(400, 300);
    host.setAttribute(Qt::WA_DontShowOnScreen);
  }
  // Members are destroyed in reverse order, so the host and its labels go first, then the override
  // and the clock last.
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  QWidget host;
};
}  // namespace

// A wheel turn or a fling holds the reveal like a dragged scroll bar; once the list rests for a
// moment the family is revealed.
TEST(FontFamilyView, TheRevealWaitsOutWheelTurnsAndKineticScrolling) {
  RevealHost rig;
  orvia::FakeFrameClock& clock = rig.clock;
  QWidget& host = rig.host;
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = 0.0, .bottom = 0}, &host);
  column->setGeometry(host.rect());
  QLabel* label = nullptr;
  // Forty rows of 40 make 1600 in a host 300 high, so there is plenty to scroll. Row 3 starts 120
  // down, and the eight wheel steps move only 80 in all, so its label is still in view when the
  // list rests.
  for (int i = 0; i < 40; ++i) {
    auto* l = new QLabel(QStringLiteral("row %1").arg(i));
    l->setFixedHeight(40);
    column->add(l);
    if (i == 3) label = l;
  }
  host.show();
  QApplication::processEvents();
  FontReveal& reveal = FontReveal::instance();
  const QString wheel = QStringLiteral("Wheel Test Family"), fling = QStringLiteral("Fling Test Family");
  reveal.request(label, wheel);
  for (int i = 0; i < 8; ++i) {
    column->verticalScrollBar()->setValue(column->verticalScrollBar()->value() + 10);  // a wheel step a frame
    clock.pump(orvia::milliseconds(16));
    EXPECT_FALSE(reveal.shown(wheel)) << "revealed while the wheel turns, frame " << i;
  }
  // Allows up to 20 frames, 320 ms, for the list to count as resting, and stops as soon as the
  // family is shown.
  for (int i = 0; i < 20 && !reveal.shown(wheel); ++i) clock.pump(orvia::milliseconds(16));
  EXPECT_TRUE(reveal.shown(wheel)) << "revealed once the list rests";

  // `QScroller` runs on Qt's own time and not on the fake clock. The ten frames pumped below pass
  // almost at once, so the fling of 2000 ms is still moving then, and `stop()` has to end it.
  QScroller* scroller = QScroller::scroller(column->viewport());
  scroller->scrollTo(QPointF(0, 600), 2000);
  ASSERT_NE(scroller->state(), QScroller::Inactive);
  // The same label is used again with another family name, because the first name already counts
  // as shown.
  reveal.request(label, fling);
  for (int i = 0; i < 10; ++i) clock.pump(orvia::milliseconds(16));
  EXPECT_FALSE(reveal.shown(fling)) << "revealed during a fling";
  scroller->stop();
  for (int i = 0; i < 20 && !reveal.shown(fling); ++i) clock.pump(orvia::milliseconds(16));
  EXPECT_TRUE(reveal.shown(fling));
  EXPECT_EQ(reveal.waiting(), 0);
}

// The picker's list is the kit's list view, no scroll area: its moves hold the font reveal too,
// a step a frame (the wheel) or a motion of the position (a fling, an animated scroll).
TEST(FontFamilyView, TheRevealWaitsWhileThePickersListMoves) {
  RevealHost rig;
  orvia::FakeFrameClock& clock = rig.clock;
  QWidget& host = rig.host;
  auto* list = new orvia::WidgetListView(&host);
  list->setGeometry(host.rect());
  // The list decides when its rows are built and dropped, so the label is watched through a
  // `QPointer` and checked before each request.
  QPointer<QLabel> label;
  list->setRows(
      40,
      [&](std::size_t i) {
        auto* l = new QLabel(QStringLiteral("row %1").arg(i));
        l->setFixedHeight(40);
        if (i == 3) label = l;
        return l;
      },
      40);
  host.show();
  QApplication::processEvents();
  // Places the rows at once, so that row 3 and its label exist before the first request.
  list->placeNow();
  ASSERT_TRUE(label);
  FontReveal& reveal = FontReveal::instance();
  const QString wheel = QStringLiteral("List Wheel Test Family"), motion = QStringLiteral("List Motion Test Family");
  reveal.request(label, wheel);
  for (int i = 0; i < 8; ++i) {
    list->position().jumpTo(list->position().pixels() + 10);
    clock.pump(orvia::milliseconds(16));
    EXPECT_FALSE(reveal.shown(wheel)) << "revealed while the list moves, frame " << i;
  }
  for (int i = 0; i < 20 && !reveal.shown(wheel); ++i) clock.pump(orvia::milliseconds(16));
  EXPECT_TRUE(reveal.shown(wheel)) << "revealed once the list rests";

  // The ten frames below cover about 160 of the 400 ms. The following loop allows up to 960 ms
  // more, enough for the remaining motion and the rest after it.
  list->position().animateTo(list->position().pixels() + 40, orvia::milliseconds(400));
  ASSERT_TRUE(list->position().isScrolling());
  ASSERT_TRUE(label);
  reveal.request(label, motion);
  for (int i = 0; i < 10; ++i) clock.pump(orvia::milliseconds(16));
  EXPECT_FALSE(reveal.shown(motion)) << "revealed during the motion";
  for (int i = 0; i < 60 && !reveal.shown(motion); ++i) clock.pump(orvia::milliseconds(16));
  EXPECT_TRUE(reveal.shown(motion));
  EXPECT_EQ(reveal.waiting(), 0);
}

// A label that goes while it waits (its row scrolled away) is skipped: the ones behind it still
// come, one family a frame, and none is left waiting.
TEST(FontFamilyView, AGoneLabelStrandsNoneBehindIt) {
  RevealHost rig;
  std::vector<QPointer<QLabel>> labels;
  QStringList families;
  for (int i = 0; i < 4; ++i) {
    labels.push_back(new QLabel(QStringLiteral("row %1").arg(i), &rig.host));
    families << QStringLiteral("Gone Label Test Family %1").arg(i);
  }
  rig.host.show();
  FontReveal& reveal = FontReveal::instance();
  // All four are queued before a frame runs. Deleting the second then leaves a gap in the middle
  // of the queue, with two labels behind it.
  for (int i = 0; i < 4; ++i) reveal.request(labels[std::size_t(i)], families[i]);
  delete labels[1].data();
  const auto shownCount = [&] {
    int n = 0;
    for (const QString& f : families) n += reveal.shown(f) ? 1 : 0;
    return n;
  };
  int before = 0;
  for (int frame = 0; frame < 10; ++frame) {
    rig.clock.pump(orvia::milliseconds(16));
    const int now = shownCount();
    // Compares the count before and after each frame, so two families released together are caught
    // in whichever frame it happens.
    EXPECT_LE(now - before, 1) << "two families in frame " << frame;
    before = now;
  }
  EXPECT_TRUE(reveal.shown(families[0]));
  // A family counts as shown only when a label has taken it, so the one whose label is gone stays
  // unshown although its turn has passed.
  EXPECT_FALSE(reveal.shown(families[1]));
  EXPECT_TRUE(reveal.shown(families[2]));
  EXPECT_TRUE(reveal.shown(families[3])) << "stranded behind the gone label";
  EXPECT_EQ(labels[3]->font().families().value(0), families[3]);
  EXPECT_EQ(reveal.waiting(), 0);
}

// The text scale preview draws the theme's title3 and subheadline sizes times its own scale,
// and a new scale resizes it over 200 ms instead of at once.
TEST(ThemeView, TheTextScalePreviewScalesItsTextAndResizesOverTime) {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  orvia::Theme host(orvia::ThemeData::create({}));
  orvia::setFrameClockOf(&host, &clock);
  auto* preview = new TextScalePreview(QStringLiteral("Text in the app will look like this"), 1.0, &host);
  host.setChild(preview);
  host.resize(360, 200);
  host.show();
  const orvia::ThemeData& theme = *host.data();
  const double title3 = *orvia::themeTextStyle(theme, orvia::AppTextStyle::title3).fontSize;
  const double subheadline = *orvia::themeTextStyle(theme, orvia::AppTextStyle::subheadline).fontSize;
  // The style may sit on the first child span or on the span itself. `value(0, span)` takes the
  // child if there is one and otherwise falls back to the span.
  EXPECT_DOUBLE_EQ(*preview->title()->span().children.value(0, preview->title()->span()).style->fontSize, title3);
  const int small = preview->heightForWidth(360);
  // `heightForWidth` gives the height the layout sees now and `naturalHeight` the height the text
  // needs. At rest the two agree; during a resize the first trails the second.
  EXPECT_EQ(small, preview->naturalHeight(360));
  preview->setScale(1.4);
  // The text takes its new size at once; only the height around it moves over time.
  EXPECT_DOUBLE_EQ(*preview->sample()->span().children.value(0, preview->sample()->span()).style->fontSize, subheadline * 1.4);
  const int large = preview->naturalHeight(360);
  ASSERT_GT(large, small);
  EXPECT_EQ(preview->heightForWidth(360), small) << "the size jumped";
  clock.pump(orvia::milliseconds(16));
  // About 60 of the 200 ms have passed, so the height has to lie strictly between its two ends.
  clock.pump(orvia::milliseconds(60));
  const int midway = preview->heightForWidth(360);
  EXPECT_GT(midway, small);
  EXPECT_LT(midway, large);
  clock.pumpUntilIdle();
  EXPECT_EQ(preview->heightForWidth(360), large);
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  host.grab().save(dir + QStringLiteral("/text_scale_preview_140.png"));
}

// On a phone the font family card opens the picker as a page pushed from the card; on a wide
// view it opens it in a sheet. The card is pressed where the laid-out page shows it: a row the
// page's layout gives no height is neither drawn nor reachable.
TEST(ThemeView, TheFontFamilyCardOpensAPageOnAPhoneAndASheetElsewhere) {
  for (const bool mobile : {true, false}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(testing::Message() << "mobile " << mobile << " dark " << dark);
      state::Container c;
      const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                   orvia::Color::fromArgb(0xFF007AFF));
      const QSize size(mobile ? 400 : 1280, 800);
      test::NavigatorRig rig(size, orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
      orvia::Theme& host = rig.host;
      orvia::FakeFrameClock& clock = rig.clock;
      orvia::Navigator* navigator = rig.navigator;
      // The host paints the page colour of the scheme behind everything, so the saved pictures
      // show the page as it looks in light and dark.
      host.setAutoFillBackground(true);
      QPalette pal = host.palette();
      pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
      host.setPalette(pal);
      orvia::ViewScope::provide(&host, orvia::ViewFacts{QSizeF(size), mobile, QSizeF()});
      navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) { return new ThemeView(c, parent); }));
      clock.pumpUntilIdle();
      orvia::PressRegion* card = nullptr;
      for (auto* region : host.findChildren<orvia::PressRegion*>()) {
        // Matched by its beginning only, so anything that follows the title in the accessible name
        // does not matter.
        if (region->accessibleName().startsWith(QStringLiteral("Font family"))) card = region;
      }
      ASSERT_NE(card, nullptr);
      QScrollArea* page = nullptr;
      // Walks up from the card to the nearest scroll area, which is the one that has to move for
      // the card to be seen.
      for (QWidget* w = card; w && !page; w = w->parentWidget()) page = qobject_cast<QScrollArea*>(w);
      ASSERT_NE(page, nullptr);
      // The margin of 120 keeps the card away from the top and bottom edges, where something lying
      // over the page could cover it.
      page->ensureWidgetVisible(card, 0, 120);
      clock.pumpUntilIdle();
      EXPECT_GE(card->height(), 56) << "the font family row has the height of its card";
      EXPECT_TRUE(card->isVisible());
      {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
        QDir().mkpath(dir);
        host.grab().save(dir + QStringLiteral("/theme_font_row_%1_%2.png").arg(size.width()).arg(dark ? "dark" : "light"));
      }
      const QPoint centre = card->mapTo(&host, card->rect().center());
      // Asks which widget lies at the centre of the card and clicks that one, as a real pointer
      // would. Clicking `card` directly would succeed even with another widget on top.
      QWidget* hit = host.childAt(centre);
      ASSERT_TRUE(hit == card || (hit && card->isAncestorOf(hit))) << "something else lies where the card is drawn";
      QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&host, centre));
      clock.pumpUntilIdle();
      orvia::Route* route = navigator->current();
      ASSERT_NE(route, nullptr);
      EXPECT_EQ(dynamic_cast<orvia::SheetCoverRoute*>(route) != nullptr, !mobile);
      if (mobile) EXPECT_NE(dynamic_cast<orvia::CardPageRoute*>(route), nullptr);
      EXPECT_NE(host.findChild<QWidget*>(QStringLiteral("fontFamilyView")), nullptr);
    }
  }
}

// A destination tapped in the live preview plays the chosen tab animation: a slide over 300 ms
// or a fade over 220 ms, the previous page shown until it ends.
TEST(ThemeLivePreview, ADestinationTapPlaysTheChosenTabAnimation) {
  for (const TabAnimation animation : {TabAnimation::slide, TabAnimation::fade}) {
    orvia::FakeFrameClock clock;
    orvia::FrameClockOverride override_{clock};
    orvia::ScopedAnimationsDisabled animations{false};
    state::Container c;
    c.notifier(state::appSettingProvider).update([animation](AppSettingProps p) {
      p.tabAnimation = animation;
      return p;
    });
    QWidget host;
    orvia::setFrameClockOf(&host, &clock);
    test::installComponentTexts(&host);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* preview = new ThemeLivePreview(c, &host);
    preview->resize(preview->sizeHint());
    host.show();
    clock.pumpUntilIdle();
    preview->select(2);
    // 16 ms frames: the animation starts at the first of them.
    int elapsed = 0;
    // Pumps whole frames until at least `ms` have passed and adds them to `elapsed`: 112 gives
    // seven frames, and 76 gives five, which is 80 ms.
    auto frames = [&](int ms) {
      for (; ms > 0; ms -= 16, elapsed += 16) clock.pump(orvia::milliseconds(16));
    };
    frames(112);
    const MiniScreenScene mid = preview->miniature()->scene();
    EXPECT_EQ(mid.tabAnimation, animation);
    EXPECT_EQ(mid.page, 2);
    EXPECT_EQ(mid.previousPage, std::optional<int>(0)) << "the old page still shows";
    EXPECT_GT(mid.progress, 0.0);
    EXPECT_LT(mid.progress, 1.0);
    const int total = animation == TabAnimation::slide ? 300 : 220;
    // Stops shortly before the end. For the slide 300 - 32 - 112 leaves 156, rounded up to ten
    // frames, so 272 ms are pumped in all. For the fade 76 becomes 80 and the total is 192. Both
    // stay below the duration, even before allowing for the first frame, which only starts the
    // animation.
    frames(total - 32 - elapsed);
    EXPECT_LT(preview->miniature()->scene().progress, 1.0) << "not over before its duration";
    clock.pumpUntilIdle();
    EXPECT_EQ(preview->miniature()->scene().progress, 1.0);
  }
}

// Turning the floating bar or the glass on or off cross-fades the old miniature into the new
// one over 300 ms; a page change or a motionless setting does not.
TEST(ThemeLivePreview, ABarChangeCrossFadesTheMiniature) {
  for (const bool still : {false, true}) {
    orvia::FakeFrameClock clock;
    orvia::FrameClockOverride override_{clock};
    orvia::ScopedAnimationsDisabled animations{still};
    state::Container c;
    QWidget host;
    orvia::setFrameClockOf(&host, &clock);
    test::installComponentTexts(&host);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* preview = new ThemeLivePreview(c, &host);
    preview->resize(preview->sizeHint());
    host.show();
    clock.pumpUntilIdle();
    // This tests whether there is a value at all: no opacity means that no fade is running, which
    // is different from an opacity of 0.
    EXPECT_FALSE(preview->oldBarOpacity());
    // The setting is read and then inverted, so the test does not depend on which bar is the
    // default.
    const bool floating = c.read(state::appSettingProvider).floatingNavigationBar;
    c.notifier(state::appSettingProvider).update([floating](AppSettingProps p) {
      p.floatingNavigationBar = !floating;
      return p;
    });
    EXPECT_EQ(preview->miniature()->scene().floating, !floating) << "the new miniature underneath at once";
    if (still) {
      EXPECT_FALSE(preview->oldBarOpacity()) << "no motion: no fade";
      continue;
    }
    ASSERT_TRUE(preview->oldBarOpacity());
    // Nine frames are 144 ms, not quite half of the 300 ms, so the old miniature is partly faded.
    // The limits of 0.2 and 0.8 leave room for an easing curve.
    for (int ms = 0; ms < 144; ms += 16) clock.pump(orvia::milliseconds(16));
    ASSERT_TRUE(preview->oldBarOpacity());
    EXPECT_GT(*preview->oldBarOpacity(), 0.2);
    EXPECT_LT(*preview->oldBarOpacity(), 0.8);
    clock.pumpUntilIdle();
    EXPECT_FALSE(preview->oldBarOpacity()) << "over after 300 ms";
    // Goes from no glass to standard glass, or from any kind of glass to none, so whether there is
    // glass changes whatever the default is.
    c.notifier(state::themeSettingProvider).update([](ThemeProps p) {
      p.liquidGlass = p.liquidGlass == LiquidGlassMode::none ? LiquidGlassMode::standard : LiquidGlassMode::none;
      return p;
    });
    EXPECT_TRUE(preview->oldBarOpacity()) << "glass too";
    clock.pumpUntilIdle();
    preview->select(1);
    EXPECT_FALSE(preview->oldBarOpacity()) << "a page change slides, it does not cross-fade";
  }
}

// Each language relabels the open theme page as soon as its messages are in use.
TEST(ThemeView, EveryLanguageRelabelsTheOpenPageWithoutARestart) {
  state::Container c;
  QWidget host;
  test::installComponentTexts(&host);
  auto* theme = new ThemeView(c, &host);
  // The messages are loaded before the provider changes. The provider is what makes the page read
  // its texts again, so in the other order it would pick up the previous language.
  const auto use = [&](const Locale& locale) {
    AppLocalizations::load(locale);
    c.notifier(state::loadedLocaleProvider).setState(locale.toString());
  };
  use(Locale{QStringLiteral("en")});
  const QString themeEn = theme->scaffold()->config().title.value_or(QString());
  ASSERT_FALSE(themeEn.isEmpty());
  ASSERT_EQ(supportedLocales().size(), 7);
  for (const Locale& locale : supportedLocales()) {
    use(locale);
    EXPECT_EQ(theme->scaffold()->config().title.value_or(QString()), AppLocalizations().theme()) << locale.toString().toStdString();
  }
  // Going back to a language already used must relabel the page again.
  use(Locale{QStringLiteral("en")});
  EXPECT_EQ(theme->scaffold()->config().title.value_or(QString()), themeEn);
}

TEST(ThemeView, TheAutoThumbnailShowsTheLightLookLeftAndTheDarkLookRightOfTheSlant) {
  MiniScreenScene light, dark;
  light.scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromRgb(0x21, 0x96, 0xf3));
  dark.scheme = orvia::seededColorScheme(orvia::Brightness::dark, orvia::Color::fromRgb(0x21, 0x96, 0xf3));
  const auto shot = [](MiniScreenScene scene, std::optional<MiniScreenScene> darkHalf) {
    MiniScreenThumb thumb(std::move(scene), std::move(darkHalf));
    thumb.resize(thumb.sizeHint());
    return thumb.grab().toImage();
  };
  // The split picture is compared with a wholly light and a wholly dark one at the same points, so
  // no colour has to be written into the test.
  const QImage split = shot(light, dark), lightOnly = shot(light, std::nullopt), darkOnly = shot(dark, std::nullopt);
  const QPoint left(6, 4), right(38, 4);  // either side of the slanted edge, above the bar
  EXPECT_EQ(split.pixelColor(left), lightOnly.pixelColor(left));
  EXPECT_EQ(split.pixelColor(right), darkOnly.pixelColor(right));
  // If both looks had the same colour here, the two checks above would pass without proving
  // anything.
  EXPECT_NE(lightOnly.pixelColor(left), darkOnly.pixelColor(left));
}

// A choice made by keys rebuilds its row; the focus stays on the same control of the new row.
TEST(BoundRows, ARebuildKeepsTheFocusOnTheSameControl) {
  QWidget window;
  window.resize(300, 200);
  std::function<void()> changed;
  // Collects the second control of each build, so `back()` belongs to the current row and the size
  // tells how many rows were built.
  std::vector<QWidget*> seconds;
  // The first function builds the row and the second subscribes it to changes. Here the change
  // callback is simply kept, so the test can trigger a rebuild by hand without a provider.
  auto* bound = new BoundRow(
      [&] {
        auto* row = new QWidget;
        auto* column = new QVBoxLayout(row);
        for (int i = 0; i < 2; ++i) {
          auto* control = new QWidget(row);
          control->setFocusPolicy(Qt::StrongFocus);
          control->setMinimumHeight(30);
          column->addWidget(control);
          if (i == 1) seconds.push_back(control);
        }
        return row;
      },
      [&](std::function<void()> onChange) {
        changed = std::move(onChange);
        return Subscription();
      },
      &window);
  bound->setGeometry(window.rect());
  window.show();
  // Qt reports a focus widget only for the active window, so the window is made active before the
  // focus is set.
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  seconds.back()->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), seconds.back());
  // The rebuild happens within this call, so the build count and the focus are checked at once,
  // with no events processed in between.
  changed();
  ASSERT_EQ(bound->builds(), 2);
  EXPECT_EQ(QApplication::focusWidget(), seconds.back()) << "the second control of the new row";
  EXPECT_EQ(seconds.size(), 2u);
}
