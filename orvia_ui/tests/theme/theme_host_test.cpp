// The Theme host widget and the widget tree's theme context: lookup, dependencies, the icon
// theme, the animations switch and the localisation scope.
#include <gtest/gtest.h>

#include <QWidget>

#include <stdexcept>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/motion.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {
namespace {

// Null means no icon theme above the widget, hence the asserts before use. The lookup runs afresh
// on each call, so a pointer from before setData is not reused.
const IconThemeData* hostTestIconTheme(const QWidget* w) { return Scope<IconThemeData>::find(w); }

TEST(ThemeHost, DescendantsSeeTheNearestThemeAndItsIconTheme) {
  const ThemeDataPtr dark = ThemeData::create({.brightness = Brightness::dark});
  const ThemeDataPtr light = ThemeData::create({.brightness = Brightness::light});
  // Tree: outer (dark) holds middle with leaf, and inner (light) with innerLeaf. Children are
  // declared after their parents so that they are destroyed first and leave the parent, which
  // would otherwise delete objects living on the stack.
  Theme outer(dark);
  QWidget middle(&outer);
  QWidget leaf(&middle);
  Theme inner(light, &outer);
  QWidget innerLeaf(&inner);

  EXPECT_EQ(Theme::of(WidgetThemeContext(&leaf)).get(), dark.get());
  EXPECT_EQ(Theme::brightnessOf(WidgetThemeContext(&leaf)), Brightness::dark);
  EXPECT_EQ(Theme::of(WidgetThemeContext(&innerLeaf)).get(), light.get());
  // A host publishes to its descendants, not to itself; no Theme above: the fallback theme.
  EXPECT_EQ(Theme::of(WidgetThemeContext(&inner)).get(), dark.get());
  EXPECT_EQ(Theme::of(WidgetThemeContext(&outer)).get(), ThemeData::fallback().get());
  QWidget alone;
  EXPECT_EQ(Theme::of(WidgetThemeContext(&alone)).get(), ThemeData::fallback().get());

  ASSERT_NE(hostTestIconTheme(&leaf), nullptr);
  EXPECT_EQ(hostTestIconTheme(&leaf)->color.toArgb(), 0xFFFFFFFFu);
  ASSERT_NE(hostTestIconTheme(&innerLeaf), nullptr);
  EXPECT_EQ(hostTestIconTheme(&innerLeaf)->color.toArgb(), 0xDD000000u);
  outer.setData(light);  // the icon theme follows the data
  EXPECT_EQ(hostTestIconTheme(&leaf)->color.toArgb(), 0xDD000000u);
}

TEST(ThemeHost, DependantsAreToldOnlyWhenTheThemeBecomesAnotherObject) {
  const ThemeDataPtr first = ThemeData::create();
  Theme host(first);
  QWidget leaf(&host);
  int changes = 0;
  // The callback writes to changes through a reference, so context is declared after it and dies
  // before it.
  WidgetThemeContext context(&leaf, [&] { ++changes; });
  EXPECT_FALSE(context.dependsOnTheme());  // nothing read yet: no dependency
  // This read is what registers the dependency, and the counts below rely on it.
  EXPECT_EQ(Theme::of(context).get(), first.get());
  EXPECT_TRUE(context.dependsOnTheme());

  host.setData(first);
  EXPECT_EQ(changes, 0);
  const ThemeDataPtr sameContent = ThemeData::create();  // equal content, another object
  // Two calls of create() give equal values in two objects, and that is enough to notify: the
  // pointer is compared, not the content.
  host.setData(sameContent);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Theme::of(context).get(), sameContent.get());

  // Moved under another Theme holding the same object: nothing changed for the widget.
  Theme twin(sameContent);
  // Reparenting can bring another theme into reach. twin holds the pointer last seen, so the count
  // stays at 1.
  leaf.setParent(&twin);
  EXPECT_EQ(changes, 1);
  // Under a Theme with other data: told once.
  const ThemeDataPtr dark = ThemeData::create({.brightness = Brightness::dark});
  Theme other(dark);
  leaf.setParent(&other);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Theme::of(context).get(), dark.get());
  // Detaching also matters for teardown: other is destroyed before leaf, and a widget deletes its
  // remaining children, which must not happen to leaf on the stack.
  leaf.setParent(nullptr);  // no Theme above: the fallback theme from now on
  EXPECT_EQ(changes, 3);
}

TEST(ThemeHost, AnimationsAndMotionDurationsFollowTheSwitch) {
  using std::chrono::milliseconds;
  Theme host(ThemeData::create());
  QWidget leaf(&host);
  // One context serves both halves: it is built before either switch, so it has to read the switch
  // at call time.
  const WidgetThemeContext context(&leaf);
  {
    const ScopedAnimationsDisabled disabled(true);
    EXPECT_TRUE(context.disableAnimations());
    EXPECT_EQ(motionDuration(context, milliseconds(300)), milliseconds(0));
    EXPECT_EQ(motionDuration(context, motion::kShort), AnimationSwitch::apply(motion::kShort));
  }
  // Set to false outright, so the result does not hang on whatever state the process had before.
  const ScopedAnimationsDisabled enabled(false);
  EXPECT_FALSE(context.disableAnimations());
  EXPECT_EQ(motionDuration(context, milliseconds(300)), milliseconds(300));
  EXPECT_EQ(motionDuration(context, motion::kShort), motion::kShort);
}

class HostTestTexts : public UiLocalizations {
 public:
  QString back() const override { return "Back"; }
  QString cancel() const override { return "Cancel"; }
  QString clearSearch() const override { return "Clear search"; }
  QString close() const override { return "Close"; }
  QString copy() const override { return "Copy"; }
  QString cut() const override { return "Cut"; }
  QString dialog() const override { return "Dialog"; }
  QString hidePassword() const override { return "Hide password"; }
  QString more() const override { return "More"; }
  QString noSearchResults() const override { return "No results"; }
  QString paste() const override { return "Paste"; }
  QString reset() const override { return "Reset"; }
  QString search() const override { return "Search"; }
  QString select() const override { return "Select"; }
  QString selectAll() const override { return "Select all"; }
  QString showLess() const override { return "Show less"; }
  QString showMore() const override { return "Show more"; }
  QString showPassword() const override { return "Show password"; }
  QString sort() const override { return "Sort"; }
  QString submit() const override { return "Submit"; }
};

TEST(ThemeHost, LocalisationsComeFromTheNearestScope) {
  QWidget root;
  QWidget leaf(&root);
  const WidgetThemeContext context(&leaf);
  // The raw accessor reports missing texts as null, whereas of() turns the same state into an
  // exception.
  EXPECT_EQ(context.uiLocalizations(), nullptr);
  EXPECT_THROW(UiLocalizations::of(context), std::logic_error);
  const HostTestTexts texts;
  setUiLocalizationsOf(&root, &texts);
  EXPECT_EQ(&UiLocalizations::of(context), &texts);
  EXPECT_EQ(UiLocalizations::of(context).close(), "Close");
  // Passing null uninstalls the texts. It also takes them away from root before texts, declared
  // later than root, is destroyed.
  setUiLocalizationsOf(&root, nullptr);
  EXPECT_THROW(UiLocalizations::of(context), std::logic_error);
}

}  // namespace
}  // namespace orvia
