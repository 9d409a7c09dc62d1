// The override framework over a small test section (a few DNS keys of the application-wide
// patch): entries added and removed, the empty state, the rows' checks and the YAML quick edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include "components/components_test_support.h"
#include "base/common_print.h"
#include "components/input_validators.h"
#include "kelvo_api/kelvo_editor.h"
#include "l10n/locale.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "orvia_ui/codeedit/code_edit_controller.h"
#include "l10n/app_localizations.h"
#include "models/section_yaml.h"
#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "views/config/override_view.h"
#include "views/profiles/custom_override_fields.h"

using namespace veldra;

namespace {

using DnsDefinition = OverrideSpec<DnsOverrideKey, Dns>;
using DnsPair = OverridePair<DnsOverrideKey, Dns>;

// Describes a section whose data has two halves, the set of overridden keys and a full Dns model.
// Reader, writer and YAML functions must carry both halves, because the model has a value for a
// key even when that key is not overridden. Each call builds a new definition, so tests can use
// several side by side.
DnsDefinition dnsTestSection() {
  DnsDefinition def;
  def.target.kind = OverrideTarget<DnsOverrideKey, Dns>::Kind::patch;
  def.target.patchReader = [](const PatchClashConfig& p) { return DnsPair{p.dnsOverrideKeys, p.dns}; };
  // Takes the config by value and changes only the two DNS parts, so the rest of the patch passes
  // through a write unchanged.
  def.target.patchWriter = [](PatchClashConfig p, const DnsPair& pair) {
    p.dnsOverrideKeys = pair.keys;
    p.dns = pair.model;
    return p;
  };
  def.target.description = [](const AppLocalizations&) { return QStringLiteral("Laid over every profile."); };
  def.title = [](const AppLocalizations&) { return QStringLiteral("DNS"); };
  def.label = [](DnsOverrideKey k, const AppLocalizations&) { return wireNameQ(k); };
  // Only listen has a text. The footer test relies on this: a group with listen gets a footer, a
  // group with enable alone gets none.
  def.description = [](DnsOverrideKey k, const AppLocalizations&) -> std::optional<QString> {
    if (k == DnsOverrideKey::listen) return QStringLiteral("Where the DNS server listens.");
    return std::nullopt;
  };
  def.illustration = NullStatusIllustration::dns;
  // The order here is the order in which entries are shown and quick-edit issues are reported,
  // whatever order the keys were added or typed in.
  def.values = {DnsOverrideKey::enable, DnsOverrideKey::listen, DnsOverrideKey::cacheAlgorithm, DnsOverrideKey::cacheMaxSize,
                 DnsOverrideKey::nameserver};
  // Added and removed entries both take their value from this model, for example 4096 for
  // cacheMaxSize.
  def.defaults = Dns{};
  // Gives each key its editor as a getter and setter pair. A setter gets its own copy of the
  // model, changes one member and returns the copy, so writing one entry can't disturb the others.
  def.fieldOf = [](DnsOverrideKey k) -> OverrideFieldPtr<Dns> {
    switch (k) {
      case DnsOverrideKey::enable:
        return std::make_shared<ToggleOverrideField<Dns>>([](const Dns& d) { return d.enable; }, [](Dns d, const bool& v) {
          d.enable = v;
          return d;
        });
      case DnsOverrideKey::listen:
        // The check passed as the last argument matters outside the row too: the quick edit is
        // expected to refuse a bad address with this same message.
        return std::make_shared<TextOverrideField<Dns>>(
            [](const Dns& d) { return d.listen; },
            [](Dns d, const QString& v) {
              d.listen = v;
              return d;
            },
            64, [](const QString& text, const AppLocalizations& l) { return validateListenAddress(text, l); });
      case DnsOverrideKey::cacheAlgorithm:
        return std::make_shared<OptionsOverrideField<Dns, DnsCacheAlgorithm>>(
            [](const Dns& d) { return d.cacheAlgorithm; },
            [](Dns d, const DnsCacheAlgorithm& v) {
              d.cacheAlgorithm = v;
              return d;
            },
            std::vector<DnsCacheAlgorithm>{DnsCacheAlgorithm::lru, DnsCacheAlgorithm::arc},
            [](const DnsCacheAlgorithm& v) { return wireNameQ(v); });
      case DnsOverrideKey::cacheMaxSize:
        return std::make_shared<NumberOverrideField<Dns>>([](const Dns& d) { return d.cacheMaxSize; }, [](Dns d, const qint64& v) {
          d.cacheMaxSize = v;
          return d;
        });
      // Stands for nameserver, the one key in the values list without a case of its own. A key
      // added to that list needs its own case, or it would edit the nameserver list.
      default:
        return std::make_shared<ListOverrideField<Dns>>([](const Dns& d) { return d.nameserver; }, [](Dns d, const QStringList& v) {
          d.nameserver = v;
          return d;
        });
    }
  };
  def.schema = EditorSchema::dns;
  def.overrideYaml = [](const Dns& d, const KeySet<DnsOverrideKey>& keys) { return overrideYaml(d, keys); };
  // The call inside is the free function for Dns, not the member being assigned. Its result is
  // repacked as keys first, then model, the order DnsPair takes.
  def.applyOverrideYaml = [](const Dns& d, const QString& text) {
    const DnsYamlEdit edit = applyOverrideYaml(d, text);
    return DnsPair{edit.keys, edit.dns};
  };
  return def;
}

// Reads the provider again on each call, so a check sees what reached the shared state and not
// what the view holds.
DnsPair stored(state::Container& c) {
  const PatchClashConfig p = c.read(state::patchClashConfigProvider);
  return DnsPair{p.dnsOverrideKeys, p.dns};
}

}  // namespace

// Takes one view from empty to two entries, back to empty and then to all five, checking stored
// values along with what is shown. The container is declared first so that it outlives the view
// working on it.
TEST(OverrideFramework, EmptyStateAddRemoveAndReAddFromTheDefault) {
  state::Container c;
  OverrideView<DnsOverrideKey, Dns> view(c, dnsTestSection());
  test::installComponentTexts(&view);
  EXPECT_TRUE(view.isEmpty());
  EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("overrideEmpty")), nullptr);
  // The size is asserted because the next line indexes the list. Index 0 is quick edit only while
  // there are no entries; once there is one, add takes that place and the list has two actions.
  ASSERT_EQ(view.scaffold()->config().actions.size(), 1u) << "no add action while empty; quick edit stays";
  EXPECT_EQ(view.scaffold()->config().actions[0].tooltip, AppLocalizations().quickEdit());

  // The model holds a value that the entry must not inherit.
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    // Sets the value but not the key, which leaves a leftover under an entry that doesn't exist
    // yet. Adding the entry must replace the 7 with 4096.
    p.dns.cacheMaxSize = 7;
    return p;
  });
  // Added in the reverse of the section's order, so that the order check below can tell sorting
  // from plain appending.
  view.handleAdd(DnsOverrideKey::cacheMaxSize);
  view.handleAdd(DnsOverrideKey::enable);
  EXPECT_FALSE(view.isEmpty());
  EXPECT_EQ(stored(c).model.cacheMaxSize, 4096) << "a new entry starts at the section default";
  EXPECT_EQ(view.shownKeys(), (std::vector<DnsOverrideKey>{DnsOverrideKey::enable, DnsOverrideKey::cacheMaxSize}))
      << "entries in the section's order, not the order added";
  EXPECT_EQ(view.entryRows().size(), 2u);
  EXPECT_EQ(view.scaffold()->config().actions.size(), 2u);
  EXPECT_TRUE(view.scaffold()->config().actions[0].onPressed) << "add is enabled while keys are left";

  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    // This time the entry exists. Removing it has to do two things, drop the key and turn 99 back
    // into 4096; dropping the key alone would leave the 99 in the stored model.
    p.dns.cacheMaxSize = 99;
    return p;
  });
  view.handleRemove(DnsOverrideKey::cacheMaxSize);
  EXPECT_EQ(stored(c).model.cacheMaxSize, 4096) << "a removed entry goes back to the default";
  view.handleRemove(DnsOverrideKey::enable);
  EXPECT_TRUE(view.isEmpty()) << "removing the last entry shows the empty state";

  // With the entries removed above, this adds each of the section's five keys, which leaves add
  // nothing to offer.
  for (DnsOverrideKey k : dnsTestSection().values) view.handleAdd(k);
  EXPECT_FALSE(view.canAdd());
  ASSERT_EQ(view.scaffold()->config().actions.size(), 2u);
  EXPECT_FALSE(view.scaffold()->config().actions[0].onPressed) << "all keys added: add is shown but disabled";
}

// Adding and removing keys keeps the page: the rows of the other keys stay, a new entry folds
// in, a removed one folds away where it stood, and the empty state fades in over the list.
TEST(OverrideFramework, EntriesFoldInAndOutAndTheEmptyStateSwitches) {
  state::Container c;
  OverrideView<DnsOverrideKey, Dns> view(c, dnsTestSection());
  test::installComponentTexts(&view);
  // The view is sized and shown because this test follows transitions as they play. Changes that
  // may take time are awaited with spinUntil; those due at once are checked directly.
  view.resize(600, 800);
  view.show();
  ASSERT_NE(view.switcher(), nullptr);
  EXPECT_EQ(view.switcher()->slot(), orvia::NullStatusSlot::empty);
  // Kept to compare by address after two entries were added; a page built anew would have a
  // different body.
  QWidget* body = view.scaffold()->config().body;

  view.handleAdd(DnsOverrideKey::enable);
  EXPECT_TRUE(test::spinUntil([&] { return view.switcher()->slot() == orvia::NullStatusSlot::content; }));
  ASSERT_EQ(view.entryRows().size(), 1u);
  // Also compared by address, which shows that the same widget stays and not merely an equal one.
  QWidget* enableRow = view.entryRows()[0];
  view.handleAdd(DnsOverrideKey::listen);
  ASSERT_EQ(view.entryRows().size(), 2u);
  EXPECT_EQ(view.entryRows()[0], enableRow) << "the row of a kept key is not built again";
  // One build for enable and one for listen. A third would mean that adding listen had built the
  // enable row again.
  EXPECT_EQ(view.rowBuilds(), 2);
  EXPECT_EQ(view.scaffold()->config().body, body) << "the page keeps its body";

  const QString options = AppLocalizations().options();
  ASSERT_EQ(view.groups()->shownKeys(), std::vector<QString>{options});
  // The group sits inside a transition widget, so the box is reached through child(). The lookup
  // uses the group's title, since groups are keyed by the text they show.
  auto* group = dynamic_cast<OverrideGroupBox*>(view.groups()->transitionOf(options)->child());
  ASSERT_NE(group, nullptr);
  const QString listen = wireNameQ(DnsOverrideKey::listen);
  EXPECT_EQ(group->entries()->shownKeys(), (std::vector<QString>{wireNameQ(DnsOverrideKey::enable), listen}));
  view.handleRemove(DnsOverrideKey::listen);
  // The view stops counting the removed row at once, while the group may hold it until it has
  // folded away. Hence a direct check here and a wait on the next line.
  EXPECT_EQ(view.entryRows().size(), 1u);
  EXPECT_TRUE(test::spinUntil([&] { return group->entries()->shownKeys() == std::vector<QString>{wireNameQ(DnsOverrideKey::enable)}; }));

  view.handleRemove(DnsOverrideKey::enable);
  EXPECT_TRUE(view.isEmpty());
  EXPECT_TRUE(test::spinUntil([&] { return view.switcher()->slot() == orvia::NullStatusSlot::empty; }));
  // Adding once more after the empty state came back proves that the switch works repeatedly, in
  // both directions.
  view.handleAdd(DnsOverrideKey::enable);
  EXPECT_TRUE(test::spinUntil([&] { return view.switcher()->slot() == orvia::NullStatusSlot::content; }));
  EXPECT_NE(view.entryRows().at(0), nullptr);
}

// Exercises the definition's own helpers without a view or stored state. Neither key names a
// section of its own, so both land in the single group titled with the general options text.
TEST(OverrideFramework, SectionsFootersAndWithoutKeys) {
  const DnsDefinition def = dnsTestSection();
  const AppLocalizations t;
  const auto groups = def.sectionsOf(t, {DnsOverrideKey::enable, DnsOverrideKey::listen});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].first, t.options());
  EXPECT_EQ(def.footerOf({DnsOverrideKey::enable, DnsOverrideKey::listen}, t), QStringLiteral("Where the DNS server listens."));
  EXPECT_EQ(def.footerOf({DnsOverrideKey::enable}, t), std::nullopt);
  Dns changed;
  changed.enable = true;
  changed.listen = QStringLiteral("0.0.0.0:53");
  const DnsPair pair{{DnsOverrideKey::enable, DnsOverrideKey::listen}, changed};
  // Removing a key also resets its value: listen loses the address set above, while enable keeps
  // both its key and its value of true.
  const DnsPair out = def.withoutKeys(pair, {DnsOverrideKey::listen});
  EXPECT_EQ(out.keys, KeySet<DnsOverrideKey>{DnsOverrideKey::enable});
  EXPECT_EQ(out.model.listen, QString());
  EXPECT_TRUE(out.model.enable);
}

// The bounds are inclusive, so 0 and 2147483647 both pass. A result without a value means that the
// text is accepted.
TEST(OverrideRows, NumberTextAndListChecks) {
  const AppLocalizations t;
  const QString label = QStringLiteral("Cache size");
  EXPECT_EQ(validateOverrideNumber(QStringLiteral("0"), label, 0, 2147483647, t), std::nullopt);
  EXPECT_EQ(validateOverrideNumber(QStringLiteral("2147483647"), label, 0, 2147483647, t), std::nullopt);
  // One above the upper bound, and one more than a 32-bit signed integer holds. It must still be
  // read as a number, so that the message names the range and doesn't say that the text is no
  // number.
  EXPECT_EQ(validateOverrideNumber(QStringLiteral("2147483648"), label, 0, 2147483647, t),
            t.numberRangeTip(label, QStringLiteral("0"), QStringLiteral("2147483647")));
  EXPECT_EQ(validateOverrideNumber(QStringLiteral("4x"), label, 0, 2147483647, t), t.numberTip(label));
  // Spaces around the digits are tolerated, whereas the letter in "4x" makes the whole text
  // invalid.
  EXPECT_EQ(validateOverrideNumber(QStringLiteral(" 42 "), label, 0, 2147483647, t), std::nullopt);
  EXPECT_EQ(listItemsSubtitle({}, t), t.none());
  EXPECT_EQ(listItemsSubtitle({QStringLiteral("a")}, t), t.itemsCount(1));
  EXPECT_EQ(listItemsSubtitle({QStringLiteral("a"), QStringLiteral("b")}, t), t.itemsCount(2));
  const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
  // No value means that there is nothing to write, which is different from an empty list. The
  // order counts as content: swapping a and b on the next line returns the new list.
  EXPECT_EQ(listEditResult(ab, ab), std::nullopt) << "the same items in the same order write nothing";
  EXPECT_EQ(listEditResult(ab, {QStringLiteral("b"), QStringLiteral("a")}), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

// Follows a tap from the row through the field's setter and the patch writer into the state, and
// back to the row through its rebuild.
TEST(OverrideRows, ARowWritesItsValueThroughThePatchTarget) {
  state::Container c;
  OverrideView<DnsOverrideKey, Dns> view(c, dnsTestSection());
  view.handleAdd(DnsOverrideKey::enable);
  ASSERT_EQ(view.entryRows().size(), 1u);
  auto* bound = dynamic_cast<BoundRow*>(view.entryRows()[0]);
  ASSERT_NE(bound, nullptr);
  // The cast relies on the enable entry having a toggle field with this kind of row. The tap turns
  // the default false into true.
  static_cast<ListItem*>(bound->row())->tap();
  EXPECT_TRUE(stored(c).model.enable);
  EXPECT_EQ(stored(c).keys, KeySet<DnsOverrideKey>{DnsOverrideKey::enable}) << "a value write keeps the keys";
  // The first build came with the row, the second with the new value. A higher count would mean
  // that one change rebuilt the row more than once.
  EXPECT_EQ(bound->builds(), 2) << "the row follows its own value";
}

// The quick edit takes the current pair, the text the editor opened with and the edited text, and
// returns the new pair or throws.
TEST(OverrideQuickEdit, RoundTripsRemovesDeletedLinesAndRefusesBadText) {
  const DnsDefinition def = dnsTestSection();
  Dns model;
  // Both values differ from the defaults, so a lost or reset value shows up in the comparisons
  // below.
  model.enable = true;
  model.cacheMaxSize = 100;
  const DnsPair current{{DnsOverrideKey::enable, DnsOverrideKey::cacheMaxSize}, model};
  const QString initial = def.overrideYaml(current.model, current.keys);
  EXPECT_EQ(def.quickEditPair(current, initial, initial), current) << "the unchanged text round-trips";

  // The cache-max-size line is gone from this text, so its key must go and its value must fall
  // from 100 to 4096.
  const DnsPair fewer = def.quickEditPair(current, initial, QStringLiteral("enable: true\n"));
  EXPECT_EQ(fewer.keys, KeySet<DnsOverrideKey>{DnsOverrideKey::enable}) << "a deleted line removes its entry";
  EXPECT_EQ(fewer.model.cacheMaxSize, 4096) << "and resets its value";

  const DnsPair more = def.quickEditPair(current, initial, initial + QStringLiteral("listen: 0.0.0.0:1053\n"));
  EXPECT_TRUE(more.keys.contains(DnsOverrideKey::listen));
  EXPECT_EQ(more.model.listen, QStringLiteral("0.0.0.0:1053"));

  // ADD_FAILURE is reached only if nothing was thrown, so a silently accepted text fails the test.
  try {
    (void)def.quickEditPair(current, initial, QStringLiteral("no-such-key: 1\n"));
    ADD_FAILURE() << "an unknown key is refused";
  } catch (const std::exception& e) {
    EXPECT_TRUE(compactError(e).contains(QStringLiteral("Unknown DNS key: no-such-key"))) << compactError(e).toStdString();
  }
  // The bracket is never closed. The message must mention a line, so that the user can find the
  // place in the text.
  try {
    (void)def.quickEditPair(current, initial, QStringLiteral("enable: true\nnameserver: [a, b\n"));
    ADD_FAILURE() << "malformed YAML is refused";
  } catch (const std::exception& e) {
    EXPECT_TRUE(compactError(e).contains(QStringLiteral("line"))) << compactError(e).toStdString();
  }
}

// The text must pass the checks its rows make: a value a row refuses never reaches the core.
TEST(OverrideQuickEdit, ValuesTheRowsRefuseAreRefused) {
  const AppLocalizations t;
  const DnsDefinition def = dnsTestSection();
  const DnsPair current{{DnsOverrideKey::enable}, Dns{}};
  const QString initial = def.overrideYaml(current.model, current.keys);
  // Turns the outcome into one string: the failure's message, or an empty one if the text was
  // accepted. Each case starts from the same pair and opening text, so no case depends on an
  // earlier one.
  auto failure = [&](const DnsDefinition& section, const QString& text) -> QString {
    try {
      (void)section.quickEditPair(current, initial, text);
    } catch (const std::exception& e) {
      return compactError(e);
    }
    return QString();
  };
  // A second definition over the same key and model types. It brings fake-ip-range, which the
  // small test section doesn't have.
  const DnsDefinition profile = customDnsSpec(1);
  struct Case {
    const DnsDefinition* section;
    QString text;
    QString message;  // empty: accepted
  };
  const std::vector<Case> cases{
      {&def, "listen: nowhere\n", *validateListenAddress(QStringLiteral("nowhere"), t)},
      {&def, "cache-max-size: -1\n", t.numberRangeTip(QStringLiteral("cache-max-size"), "0", "2147483647")},
      {&def, "listen: 0.0.0.0:1053\ncache-max-size: 10\n", QString()},
      // Both issues, in the rows' order.
      {&def, "cache-max-size: -1\nlisten: nowhere\n",
       *validateListenAddress(QStringLiteral("nowhere"), t) + "\n" +
           t.numberRangeTip(QStringLiteral("cache-max-size"), "0", "2147483647")},
      {&profile, "fake-ip-range: 300.0.0.0/8\n", *validateCidr(QStringLiteral("300.0.0.0/8"), t)},
      {&profile, "fake-ip-range: 198.18.0.1/16\n", QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(*c.section, c.text), c.message) << c.text.toStdString();
}

// The quick edit as a user meets it: the override's YAML opens in the editor page; leaving with
// a key the section lacks asks whether to discard with the failure's text, declining keeps
// the page and the edit; a sound text then closes the page and writes the entries.
TEST(OverrideQuickEdit, TheEditorPageAsksOnABadTextAndWritesASoundOne) {
  AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  // The native buffer counts as ready; the text then lives in a plain line store.
  const std::function<bool()> native = kelvo::editorNativeReady;
  kelvo::editorNativeReady = [] { return true; };
  // The hook is global, so it must be put back however the test ends. A failed ASSERT returns
  // early, and only a destructor still runs then.
  struct Restore {
    std::function<bool()> native;
    ~Restore() { kelvo::editorNativeReady = native; }
  } restore{native};
  state::Container c;
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  config.followPlatformBrightness = false;
  config.themeMode = orvia::ThemeMode::light;
  // Null until the app calls the home function below, and null again if the view is destroyed. The
  // view, the container and this pointer are captured by reference or used by the app's page, so
  // they are declared before the app and outlive it.
  QPointer<OverrideView<DnsOverrideKey, Dns>> view;
  config.home = [&](QWidget* parent) {
    view = new OverrideView<DnsOverrideKey, Dns>(c, dnsTestSection(), parent);
    return view.data();
  };
  auto app = std::make_unique<orvia::OrviaApp>(config);
  test::installComponentTexts(app.get());
  app->resize(1280, 800);
  // The window gets shown and laid out as usual, but doesn't appear on the screen.
  app->setAttribute(Qt::WA_DontShowOnScreen);
  app->show();
  ASSERT_TRUE(test::spinUntil([&] { return view != nullptr; }));
  // Gives the quick edit one entry at its default, which is why the editor opens with "enable:
  // false".
  view->handleAdd(DnsOverrideKey::enable);
  view->handleQuickEdit();
  QPointer<EditorPage> page;
  // Waits for the whole chain: page, controller, store and loaded text. The order of the
  // conditions matters, as each one guards the pointer that the next one uses.
  ASSERT_TRUE(test::spinUntil([&] {
    // No meta-object of its own: matched by its C++ type.
    for (QWidget* w : app->findChildren<QWidget*>())
      if (auto* p = dynamic_cast<EditorPage*>(w)) page = p;
    return page && page->view()->controller() && page->view()->controller()->storePtr() && !page->view()->controller()->text().isEmpty();
  }));
  EXPECT_EQ(page->view()->controller()->text(), QStringLiteral("enable: false\n"));

  // One good line next to one unknown key. The refusal covers the whole text, so even the good
  // line must not reach the state.
  page->view()->controller()->replaceDocument(QStringLiteral("enable: true\nno-such-key: 1\n"));
  // An optional keeps "not answered yet" apart from the answer false, which the waits below depend
  // on.
  std::optional<bool> leave;
  page->handlePop().then([&](const bool& v) { leave = v; });
  orvia::AlertDialog* ask = nullptr;
  ASSERT_TRUE(test::spinUntil([&] {
    for (QWidget* w : app->findChildren<QWidget*>())
      if (auto* d = dynamic_cast<orvia::AlertDialog*>(w)) ask = d;
    return ask != nullptr;
  }));
  auto* text = ask->findChild<QLabel*>(QStringLiteral("dialog-message"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().contains(QStringLiteral("Unknown DNS key: no-such-key"))) << text->text().toStdString();
  // The failure's text comes first, then a blank line, then the question whether to discard.
  EXPECT_TRUE(text->text().endsWith(QStringLiteral("\n\n") + AppLocalizations().discardChanges())) << text->text().toStdString();
  ASSERT_NE(ask->actions(), nullptr);
  ask->actions()->buttons().front()->activate();  // Cancel: stay
  ASSERT_TRUE(test::spinUntil([&] { return leave.has_value(); }));
  EXPECT_EQ(*leave, false) << "declining keeps the page";
  EXPECT_EQ(page->view()->controller()->text(), QStringLiteral("enable: true\nno-such-key: 1\n")) << "and the edited text";
  EXPECT_FALSE(stored(c).model.enable) << "a refused text writes nothing";

  // Both keys are known and both values pass their checks, so leaving succeeds without a question
  // being answered.
  page->view()->controller()->replaceDocument(QStringLiteral("enable: true\nlisten: 0.0.0.0:1053\n"));
  // Without the reset, the false from the first attempt would end the next wait at once.
  leave.reset();
  page->handlePop().then([&](const bool& v) { leave = v; });
  ASSERT_TRUE(test::spinUntil([&] { return leave.has_value(); }));
  EXPECT_EQ(*leave, true);
  EXPECT_TRUE(stored(c).model.enable);
  EXPECT_EQ(stored(c).model.listen, QStringLiteral("0.0.0.0:1053"));
  EXPECT_EQ(stored(c).keys, (KeySet<DnsOverrideKey>{DnsOverrideKey::enable, DnsOverrideKey::listen}));
}

