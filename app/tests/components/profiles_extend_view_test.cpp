// The profile's extend pages (modes, rules, scripts, global switches; the standard page's
// selection, quick actions and dragging) and its external providers, over a real container and
// database.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QSet>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <atomic>

#include "actions/action_env.h"
#include "actions/actions_test_support.h"
#include "base/clock.h"
#include "base/timing.h"
#include "components/chip_title.h"
#include "components/components_test_support.h"
#include "components/profiles_view_test_support.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/app_localizations.h"
#include "models/number_format.h"
#include "net/net_test_support.h"
#include "net/profile_file.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/progress.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "views/profiles/add_profile_menu.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/extend_standard.h"
#include "views/profiles/extend_view.h"
#include "views/profiles/external_providers.h"
#include "base/exceptions.h"
#include "state/collections/rules.h"
#include "state/collections/resources.h"
#include "views/profiles/preview_profile_view.h"
#include "pages/editor_page.h"
#include "components/form_kit.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/controls/switch.h"
#include <QKeyEvent>
#include "views/profiles/profiles_view.h"
#include "components/subscription_info_view.h"
#include "components/rule_item.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "views/dashboard/cards/profile_cards.h"
#include "components/rule_presets.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "components/list_editor_page.h"
#include "components/text_scale_probe.h"
#include "views/profiles/custom_rules_view.h"

#include <QScrollBar>

namespace veldra {

using namespace profiles_test;

// Both functions are called on a hand-built config, with no page or container. The choices come in
// a fixed order: follow the profile, the basic strategies, the config's groups, then its single
// proxies, and the checks below index the sections by that order.
TEST(ExtendRules, MatchTargetChoicesAndMissingTargets) {
  ClashConfig config;
  ProxyGroup direct;
  direct.name = QStringLiteral("DIRECT");
  ProxyGroup auto_;
  // The trailing underscore is there because `auto` is a keyword.
  auto_.name = QStringLiteral("Auto");
  auto_.type = GroupType::URLTest;
  config.proxyGroups = {direct, auto_};
  config.proxies = {Proxy{.name = QStringLiteral("node-1"), .type = QStringLiteral("Shadowsocks")}};
  const auto sections = matchTargetSections(config, profilesEn);
  ASSERT_EQ(sections.size(), 4U);
  // Following the profile is offered as an empty string, the same value that clears the target
  // when it is passed to `setMatchTarget` in the page test below.
  EXPECT_EQ(sections[0].items, std::vector<QString>{QString()}) << "follow profile";
  EXPECT_EQ(std::count(sections[1].items.begin(), sections[1].items.end(), QStringLiteral("DIRECT")), 0)
      << "a group named DIRECT is offered as a group, not a basic strategy";
  EXPECT_EQ(sections[2].items, (std::vector<QString>{"DIRECT", "Auto"}));
  // A group's subtitle is the wire name of its type, while a proxy shows its type string
  // unchanged.
  EXPECT_EQ(sections[2].subtitleOf(QStringLiteral("Auto")), wireNameQ(GroupType::URLTest));
  EXPECT_EQ(sections[3].items, std::vector<QString>{"node-1"});
  EXPECT_EQ(sections[3].subtitleOf(QStringLiteral("node-1")), QStringLiteral("Shadowsocks"));

  // No target means the profile's own one is followed, so it can't be missing. REJECT is neither a
  // group nor a proxy in this config and still passes, because basic strategies count as present.
  // Auto is found among the groups and node-1 among the proxies, which leaves "Gone" as the one
  // name that is reported.
  EXPECT_FALSE(matchTargetMissing(std::nullopt, config));
  EXPECT_FALSE(matchTargetMissing(QStringLiteral("REJECT"), config));
  EXPECT_FALSE(matchTargetMissing(QStringLiteral("Auto"), config));
  EXPECT_FALSE(matchTargetMissing(QStringLiteral("node-1"), config));
  EXPECT_TRUE(matchTargetMissing(QStringLiteral("Gone"), config));
  EXPECT_FALSE(matchTargetMissing(QStringLiteral("Gone"), std::nullopt)) << "not loaded: never missing";
}

// The page edits `local` while `other` is the current profile, so the first part covers a profile
// the core is not running. Each edit goes through the container and comes back to the page later,
// which is why each step waits on `inputs()`, `rules()` or `scriptRows()` before it checks the
// result. The current profile gets a page of its own at the end.
TEST(ExtendPage, ModesRulesScriptsAndTheGlobalSwitches) {
  Profile local = Profile::normal(QStringLiteral("Ext"));
  Profile other = Profile::normal(QStringLiteral("Other"));
  ProfilesRig rig({local, other}, other.id);
  auto* page = new ExtendView(*rig.c, local.id, rig.theme);
  rig.theme->setChild(page);
  rig.theme->show();
  // `inputs()` is empty until the profile's data has been read, so the rows are looked up only
  // after this wait.
  test::spinUntil([&] { return page->inputs().has_value(); });
  rig.settle();
  ASSERT_NE(page->modeRow(ExtendType::standard), nullptr);
  ASSERT_NE(page->standard(), nullptr);
  ASSERT_NE(page->standard()->matchRow(), nullptr);

  rig.c->notifier(state::profileRulesProvider(local.id)).put(Rule::parse(QStringLiteral("DOMAIN,a.test,DIRECT")));
  rig.c->notifier(state::profileRulesProvider(local.id)).put(Rule::parse(QStringLiteral("DOMAIN,b.test,REJECT")));
  // The result of the wait is dropped; the expectation after it is what fails, and it reports the
  // size that was reached.
  test::spinUntil([&] { return page->standard()->rules().size() == 2; });
  EXPECT_EQ(page->standard()->rules().size(), 2);
  EXPECT_FALSE(page->dirty()) << "a profile that is not current never offers Apply now";

  page->standard()->setMatchTarget(QStringLiteral("REJECT"));
  test::spinUntil([&] { return page->inputs() && page->inputs()->matchTarget == std::optional<QString>("REJECT"); });
  // The target is the row's value, in monospace and the tertiary colour (it is not missing).
  QWidget* value = nullptr;
  ASSERT_TRUE(test::spinUntil([&] {
    // (The row built before it waits for its deferred deletion beside it.)
    for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("extendMatchTargetValue")))
      if (w->accessibleName() == QStringLiteral("REJECT")) value = w;
    // The match is by accessible name because both the old and the new row carry the same object
    // name, and the old one still shows the earlier target.
    return value != nullptr;
  }));
  rig.settle();
  // The picture is walked by its own width and height, so the scan covers it whole even when a
  // widget pixel is several device pixels.
  const QImage valueShot = value->grab().toImage();
  const QColor tertiary = orvia::Theme::of(orvia::WidgetThemeContext(value))->colorScheme().tertiary.toQColor();
  bool inTertiary = false;
  for (int y = 0; y < valueShot.height() && !inTertiary; ++y) {
    for (int x = 0; x < valueShot.width() && !inTertiary; ++x) {
      const QColor c = valueShot.pixelColor(x, y);
      // The differences of the three channels are added up and must stay under 30: 10 + 10 + 9
      // passes, 10 + 10 + 10 does not. Smoothed glyph edges blend into the background, so one
      // close pixel is enough, and both loops stop at it.
      inTertiary = std::abs(c.red() - tertiary.red()) + std::abs(c.green() - tertiary.green()) + std::abs(c.blue() - tertiary.blue()) < 30;
    }
  }
  EXPECT_TRUE(inTertiary) << "the value is drawn in the tertiary colour";
  // An empty string removes the target: the stored value goes back to no value at all, not to an
  // empty name.
  page->standard()->setMatchTarget(QString());
  test::spinUntil([&] { return page->inputs() && !page->inputs()->matchTarget; });

  // Script mode: one script chosen, a second tap clears it.
  Script script = Script::create(QStringLiteral("rename"));
  // The script has to be in the collection first, since the script mode's rows are built from it
  // and `chooseScript` takes the id of one of them.
  rig.c->notifier(state::scriptsProvider).put(script);
  page->setExtendType(ExtendType::script);
  test::spinUntil([&] { return page->scriptRows().size() == 1; });
  page->chooseScript(script.id);
  test::spinUntil([&] { return page->inputs() && page->inputs()->scriptId == script.id; });
  // The same call with the same id is a toggle, so the profile ends with no script while its mode
  // stays on script.
  page->chooseScript(script.id);
  test::spinUntil([&] { return page->inputs() && !page->inputs()->scriptId; });

  // A global rule switched off for this profile only.
  Rule global = Rule::parse(QStringLiteral("DOMAIN-SUFFIX,ads.test,REJECT"));
  rig.c->notifier(state::globalRulesProvider).put(global);
  // This view is built beside the page under the same theme and is deleted by hand below. Its
  // `shown()` pairs each rule with whether it is on for this profile.
  auto* rules = new EditGlobalAddedRulesView(*rig.c, local.id, rig.theme);
  test::spinUntil([&] { return rules->shown().size() == 1; });
  // The rows that lead to another page end in a chevron.
  // (Looked up by C++ type: the kit's widgets have no meta-object of their own, so findChild
  // by type would match any widget.)
  const auto hasChevron = [](const QWidget* row) {
    const QList<QWidget*> inside = row->findChildren<QWidget*>();
    return std::any_of(inside.begin(), inside.end(), [](QWidget* w) { return dynamic_cast<orvia::DisclosureIndicator*>(w); });
  };
  // The first two rows belong to the extend page and the third to the global rules view, so each
  // name is looked up under its own host.
  for (const auto& [host, name] : {std::pair<QWidget*, QString>{page, QStringLiteral("extendGlobalRules")},
                                   std::pair<QWidget*, QString>{page, QStringLiteral("extendMatchTarget")},
                                   std::pair<QWidget*, QString>{rules, QStringLiteral("globalRulesToAddedRules")}}) {
    QWidget* row = host->findChild<QWidget*>(name);
    ASSERT_NE(row, nullptr) << name.toStdString();
    EXPECT_TRUE(hasChevron(row)) << name.toStdString();
  }
  EXPECT_TRUE(rules->shown()[0].second);
  // The switch is stored as a disabled rule id under this profile; the global rule itself is not
  // changed. That is why the other profile's list of disabled ids must stay empty.
  rules->setEnabled(rules->shown()[0].first.id, false);
  test::spinUntil([&] { return !rules->shown()[0].second; });
  EXPECT_TRUE(rig.c->read(state::profileDisabledRuleIdsProvider(other.id)).valueOrNull().value_or(QList<qint64>()).isEmpty())
      << "other profiles keep it on";
  // The query is matched against the rule's text: a DOMAIN-SUFFIX rule does not contain
  // DOMAIN-KEYWORD, but "ads" is part of ads.test. The rule is switched off by now and is still
  // found, so the filter does not hide disabled rules. No wait is needed because `setQuery`
  // filters at once.
  rules->setQuery(QStringLiteral("DOMAIN-KEYWORD"));
  EXPECT_TRUE(rules->shown().empty());
  rules->setQuery(QStringLiteral("ads"));
  EXPECT_EQ(rules->shown().size(), 1U);
  delete rules;
  delete page;

  // The current profile, never set up with these inputs: "Apply now" shows before any edit.
  auto* current = new ExtendView(*rig.c, other.id, rig.theme);
  test::spinUntil([&] { return current->dirty(); }, 5000);
  EXPECT_TRUE(current->dirty());
  // The button goes with `dirty()`, which stayed false for `local` even after two rules were
  // added, because that profile was not the current one.
  EXPECT_NE(current->scaffold()->findChild<QWidget*>(QStringLiteral("applyNow")), nullptr);
  delete current;
}

// These are the rules behind a provider's row, checked without building one: the kind of its file,
// decoding the text, the actions its menu offers and the wording of its count.
TEST(ExternalProviders, FileKindsMenusAndCounts) {
  QTemporaryDir dir;
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    // A fatal assertion can't be used here because it returns without a value and this lambda
    // returns a path. The file is closed when the lambda ends, so its bytes are on disk before the
    // probe opens it.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return dir.filePath(name);
  };
  // No path and an empty path both count as binary, while a path whose file does not exist yet
  // counts as text. The byte arrays are given their lengths because they hold a zero byte, at
  // which a plain C string would end: "abc\0def" would shrink to three bytes.
  struct Row {
    std::optional<QString> path;
    ProviderFileKind kind;
  } rows[] = {
      {std::nullopt, ProviderFileKind::binary},
      {QString(), ProviderFileKind::binary},
      {dir.filePath(QStringLiteral("missing.yaml")), ProviderFileKind::text},
      {write(QStringLiteral("set.mrs"), QByteArray("\x28\xB5\x2F\xFD\x00\x01", 6)), ProviderFileKind::ruleSet},
      {write(QStringLiteral("bin.dat"), QByteArray("abc\0def", 7)), ProviderFileKind::binary},
      {write(QStringLiteral("ok.yaml"), QByteArray("payload:\n  - a.test\n")), ProviderFileKind::text},
  };
  for (const Row& row : rows) EXPECT_EQ(probeProviderFile(row.path), row.kind) << row.path.value_or("<none>").toStdString();

  // The last letter takes two bytes, so five bytes become four characters.
  EXPECT_EQ(decodeProviderFile(QByteArray("caf\xC3\xA9")), QString::fromUtf8("caf\xC3\xA9"));
  // The exception is caught by hand, not with EXPECT_THROW, because its message is checked as
  // well: it must be the translated text for a file that is not text.
  try {
    decodeProviderFile(QByteArray("\xFF\xFE\x00", 3));
    ADD_FAILURE() << "invalid UTF-8 must be refused";
  } catch (const MessageException& e) {
    EXPECT_EQ(e.message(), profilesEn.nonTextProviderFile());
  }

  using A = ProviderMenuAction;
  ExternalProvider http{.name = "p", .type = "Proxy", .count = 3, .vehicleType = "HTTP"};
  ExternalProvider file{.name = "r", .type = "Rule", .count = 1, .vehicleType = "File"};
  // The HTTP provider with a text file gets edit where the File provider with a rule set gets
  // preview, and a binary file gets neither. Upload is in every list here. Sync comes with HTTP,
  // and a File provider gets it when the last argument is true.
  EXPECT_EQ(providerMenuActions(http, ProviderFileKind::text, false), (std::vector<A>{A::edit, A::upload, A::sync}));
  EXPECT_EQ(providerMenuActions(file, ProviderFileKind::ruleSet, false), (std::vector<A>{A::preview, A::upload}));
  EXPECT_EQ(providerMenuActions(file, ProviderFileKind::binary, true), (std::vector<A>{A::upload, A::sync}));
  // An allowance adds one entry at the end of the menu and leaves the others in their order.
  http.subscriptionInfo = SubscriptionInfo{.total = 10};
  EXPECT_EQ(providerMenuActions(http, ProviderFileKind::binary, false), (std::vector<A>{A::upload, A::sync, A::subscriptionInfo}));
  // The provider's type picks the wording: "Proxy" counts proxies and "Rule" counts rules.
  EXPECT_EQ(providerCountText(http, profilesEn), profilesEn.proxiesCount(3, "3"));
  EXPECT_EQ(providerCountText(file, profilesEn), profilesEn.rulesCount(1, "1"));
}

// The list builds only the rows near what the page shows, and a row stays the same widget under
// its provider's name when the providers change.
TEST(ExternalProviders, RowsAreBuiltNearTheViewAndKeptByName) {
  ProfilesRig rig({}, std::nullopt, QSize(400, 600));
  QList<ExternalProvider> many;
  // Counts start at 1, so p0 begins with 1 and the change to 99 below can be told apart from the
  // old value.
  for (int i = 0; i < 300; ++i)
    many << ExternalProvider{.name = QStringLiteral("p%1").arg(i), .type = "Proxy", .count = i + 1, .vehicleType = "File"};
  auto* column = new orvia::ScrollColumn;
  auto* list = new ExternalProvidersList(*rig.c, many);
  column->add(list);
  rig.theme->setChild(column);
  rig.theme->show();
  rig.settle();
  const std::vector<ProviderItem*> built = list->items();
  ASSERT_FALSE(built.empty());
  EXPECT_LT(built.size(), 60u) << "only the rows near the view";
  // A QPointer turns null when its widget is deleted, so a row that was thrown away and rebuilt
  // can't pass for the old one by landing at the same address.
  QPointer<ProviderItem> first = built.front();
  many[0].count = 99;
  // Removing p5 moves every later provider up by one place, so rows have to be matched by name and
  // not by index.
  many.removeAt(5);
  list->setProviders(many);
  rig.settle();
  ASSERT_FALSE(list->items().empty());
  EXPECT_EQ(list->items().front(), first.data()) << "kept by name";
  EXPECT_EQ(first->provider().count, 99) << "showing the provider as it is now";
}

// The list's rows: the name (a chip title) as the title with the count below it, each row in
// its place of the one card.
TEST(ExternalProviders, RowsShowTheNameAboveTheCountInTheirPlaceOfTheCard) {
  ProfilesRig rig({}, std::nullopt);
  const QList<ExternalProvider> providers{{.name = "a", .type = "Proxy", .count = 3, .vehicleType = "HTTP"},
                                          {.name = "b", .type = "Rule", .count = 1, .vehicleType = "File"},
                                          {.name = "c", .type = "Proxy", .count = 1, .vehicleType = "File"}};
  ExternalProvidersList list(*rig.c, providers);
  ASSERT_EQ(list.items().size(), 3U);
  // Deferred deletions normally wait for the event loop. Without this call a replaced row would
  // still be a child of its item, and the lookup by name below could return it with its old
  // position.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // rows built before their place
  const std::vector<orvia::ItemPosition> places{orvia::ItemPosition::start, orvia::ItemPosition::middle, orvia::ItemPosition::end};
  const QStringList counts{profilesEn.proxiesCount(3, "3"), profilesEn.rulesCount(1, "1"), profilesEn.proxiesCount(1, "1")};
  for (std::size_t i = 0; i < 3; ++i) {
    ProviderItem* item = list.items()[i];
    // The position is held twice, by the item and by the decorated row inside it, and the two must
    // agree.
    EXPECT_EQ(item->position(), places[i]);
    auto* row = dynamic_cast<orvia::DecorationListItem*>(item->findChild<QWidget*>(QStringLiteral("providerRow")));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->position(), places[i]);
    EXPECT_NE(dynamic_cast<ChipTitle*>(row->row()->title()), nullptr) << "the name is the title, not a leading part";
    EXPECT_EQ(row->row()->leading(), nullptr);
    auto* count = row->findChild<QLabel*>(QStringLiteral("providerCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), counts[int(i)]);
  }
}

// An upload has to be decoded before anything else happens: bytes that are not UTF-8 must throw
// before the core is called and before the file is replaced. The second half follows one row into
// the updating state and out of it again.
TEST(ExternalProviders, NonTextUploadsChangeNothingAndUpdatingRowsHaveNoMenu) {
  ProfilesRig rig({}, std::nullopt);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("p.yaml"));
  {
    // The inner block closes the file, so its content is written out before the upload is tried.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("proxies: []\n");
  }
  ExternalProvider provider{.name = "subs", .type = "Proxy", .path = path, .count = 0, .vehicleType = "HTTP"};
  EXPECT_THROW(test::runSync(sideLoadProvider(*rig.c, provider, QByteArray("\xFF\xFE", 2))), MessageException);
  // Each call the scripted core recorded is looked at, so a side load sent before the exception
  // would show up here.
  for (const auto& call : rig.actions.scripted.calls) EXPECT_NE(call.method, CoreMethod::providerSideLoad);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "proxies: []\n") << "the file is left as it was";

  auto* item = new ProviderItem(*rig.c, provider, rig.theme);
  // The row finds out its file's kind after it is built, and the menu depends on it: without text
  // there would be no edit entry.
  test::spinUntil([&] { return item->fileKind() == ProviderFileKind::text; });
  EXPECT_EQ(item->menuItems().size(), 3U) << "edit, upload, sync";
  // Updating is tracked by the provider's key, not by the widget. `start` returns a token that has
  // to be given back to `stop` with the same key.
  const qint64 token = rig.c->notifier(state::updatingKeysProvider).start(provider.updatingKey());
  rig.settle();
  EXPECT_TRUE(item->updating());
  EXPECT_TRUE(item->menuItems().empty());
  // Several widgets can share the trailing name, with one shown at a time. `isVisibleTo` asks
  // whether the widget would be visible if the item were, so it works whether or not the item is
  // on screen.
  auto shownTrailing = [&]() -> QWidget* {
    for (QWidget* w : item->findChildren<QWidget*>(QStringLiteral("providerTrailing")))
      if (w->isVisibleTo(item)) return w;
    return nullptr;
  };
  EXPECT_NE(dynamic_cast<orvia::ActivityIndicator*>(shownTrailing()), nullptr) << "a spinner while updating";
  rig.c->notifier(state::updatingKeysProvider).stop(provider.updatingKey(), token);
  rig.settle();
  EXPECT_EQ(dynamic_cast<orvia::ActivityIndicator*>(shownTrailing()), nullptr);
  delete item;

  // A provider with an allowance shows its usage meter in place of the count.
  ExternalProvider metered = provider;
  metered.subscriptionInfo = SubscriptionInfo{.upload = 1, .download = 1, .total = 4};
  auto* withMeter = new ProviderItem(*rig.c, metered, rig.theme);
  rig.settle();
  auto* meter = dynamic_cast<TrafficMeter*>(withMeter->findChild<QWidget*>(QStringLiteral("trafficMeter")));
  ASSERT_NE(meter, nullptr);
  // Used is upload plus download, so (1 + 1) / 4 gives 0.5.
  EXPECT_DOUBLE_EQ(*meter->bar()->value(), 0.5);
  delete withMeter;
}

// A blank page lies under the extend page so that leaving it can be seen as a change of depth. The
// route object is kept, since comparing it with `current()` tells whether a back step stayed on
// the page.
TEST(ExtendStandard, BackClearsTheSelectionFirstAndQuickActionsOpenTheirSheet) {
  Profile local = Profile::normal(QStringLiteral("Ext"));
  ProfilesRig rig({local}, std::nullopt, QSize(400, 800));
  auto* navigator = new orvia::Navigator(rig.theme);
  rig.theme->setChild(navigator);
  rig.theme->show();
  navigator->push(std::make_unique<orvia::CardPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
  rig.settle();
  ExtendView* page = nullptr;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
    page = new ExtendView(*rig.c, local.id, parent);
    return page;
  }));
  // The builder has to run inside `push` itself, because `page` is used straight away.
  ASSERT_NE(page, nullptr);
  test::spinUntil([&] { return page->inputs().has_value(); });
  orvia::Route* route = navigator->current();
  StandardContent* content = page->standard();
  ASSERT_NE(content, nullptr);
  auto& rules = rig.c->notifier(state::profileRulesProvider(local.id));
  for (const char* line : {"DOMAIN,b.test,DIRECT", "DOMAIN,a.test,REJECT"}) rules.put(Rule::parse(QString::fromLatin1(line)));
  test::spinUntil([&] { return content->rules().size() == 2; });

  // The header's "Quick actions" opens the preset sheet over the page.
  auto headerAction = [&](const QString& name) -> QWidget* {
    if (!content->header() || !content->header()->actionsRow()) return nullptr;
    for (QWidget* w : content->header()->actionsRow()->findChildren<QWidget*>()) {
      if (auto* b = dynamic_cast<orvia::AppBarActionButton*>(w); b && b->data().tooltip == name) return w;
    }
    return nullptr;
  };
  QWidget* quick = headerAction(profilesEn.quickActions());
  ASSERT_NE(quick, nullptr);
  // This depth includes the extend page, so one more means a sheet over it and one less means the
  // page has been left.
  const int depth = navigator->depth();
  QTest::mouseClick(quick, Qt::LeftButton, Qt::NoModifier, quick->rect().center());
  test::spinUntil([&] { return !rig.theme->window()->findChildren<RulePresetSheet*>().isEmpty(); }, 3000);
  EXPECT_FALSE(rig.theme->window()->findChildren<RulePresetSheet*>().isEmpty()) << "the preset sheet opened";
  // Closing the sheet comes back to the page, still unselected.
  EXPECT_EQ(navigator->depth(), depth + 1) << "the sheet is a route over the page";
  navigator->pop();
  test::spinUntil([&] { return navigator->current() == route; }, 3000);
  ASSERT_EQ(navigator->current(), route);

  // With two rules selected, back clears the selection and stays; a second back leaves.
  content->handleSelectAll();
  ASSERT_EQ(content->selection().size(), 2);
  // The back step is added to the route some time after the selection changes. A back sent before
  // that would leave the page instead of clearing the selection.
  test::spinUntil([&] { return route->hasLocalHistory(); }, 3000);
  ASSERT_TRUE(route->hasLocalHistory()) << "selecting adds a back step";
  EXPECT_EQ(headerAction(profilesEn.quickActions()), nullptr) << "the header offers delete and select all";
  navigator->maybePop();
  rig.settle();
  EXPECT_TRUE(content->selection().isEmpty());
  EXPECT_EQ(navigator->current(), route) << "the first back stays on the page";
  // The used back step must be gone before the next back, or the route would take that one too and
  // stay.
  test::spinUntil([&] { return !route->hasLocalHistory(); }, 3000);
  navigator->maybePop();
  test::spinUntil([&] { return navigator->depth() == depth - 1; }, 3000);
  EXPECT_EQ(navigator->depth(), depth - 1) << "the second back leaves";
}

// A row is held at the lower edge until the page has scrolled to its end, moved to the middle to
// stop the scrolling, and then dropped. The row is followed by its rule's id, because its index
// changes with the drop.
TEST(ExtendStandard, DraggingARowNearThePageEdgeScrollsThePage) {
  Profile local = Profile::normal(QStringLiteral("Ext"));
  ProfilesRig rig({local}, std::nullopt, QSize(400, 800));
  auto* page = new ExtendView(*rig.c, local.id, rig.theme);
  rig.theme->setChild(page);
  rig.theme->show();
  test::spinUntil([&] { return page->inputs().has_value(); });
  StandardContent* content = page->standard();
  ASSERT_NE(content, nullptr);
  QList<Rule> many;
  // The numbers are padded to two digits, from r00 to r29.
  for (int i = 0; i < 30; ++i) many.push_back(Rule::parse(QStringLiteral("DOMAIN,r%1.test,DIRECT").arg(i, 2, 10, QLatin1Char('0'))));
  rig.c->notifier(state::profileRulesProvider(local.id)).putAll(many);
  test::spinUntil([&] { return content->rules().size() == 30; });
  rig.settle();
  auto* column = qobject_cast<QAbstractScrollArea*>(page->findChild<orvia::ScrollColumn*>());
  ASSERT_NE(column, nullptr);
  QScrollBar* bar = column->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "thirty rules are taller than the page";
  ASSERT_EQ(bar->value(), 0);
  QWidget* view = &content->list()->view();
  const qint64 firstId = content->rules()[0].id;
  // A row has no rectangle until the list has laid it out, and the press below needs its centre.
  test::spinUntil([&] { return content->list()->view().itemRect(0).has_value(); }, 3000);
  const QPoint at = content->list()->view().itemRect(0)->center().toPoint();
  // The last row in view before the drag.
  int lastInView = -1;
  for (int i = 0; i < 30; ++i) {
    const auto rect = content->list()->view().itemRect(std::size_t(i));
    // A row counts as in view when its top lies above the viewport's lower edge. The page is still
    // at scroll position 0, so no row can be hidden above it.
    if (rect && view->mapTo(column->viewport(), rect->topLeft().toPoint()).y() < column->viewport()->height()) lastInView = i;
  }
  ASSERT_GT(lastInView, 0);
  // With at most row 19 in view, at least ten of the thirty rows are out of sight, which leaves
  // the page room to scroll and the row somewhere to land.
  ASSERT_LT(lastInView, 20);
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
  // To the page's lower edge, where it stays while the page scrolls under it.
  const QPoint edge = column->viewport()->mapTo(view->window(), QPoint(200, column->viewport()->height() - 8));
  const QPoint target = view->mapFrom(view->window(), edge);
  for (int i = 1; i <= 8; ++i) {
    // Multiplying before dividing keeps the steps even, and the eighth lands exactly on the
    // target.
    const QPoint p = at + (target - at) * i / 8;
    // A move event names no button as its cause; the held left button goes in the next argument,
    // which is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    rig.settle();
  }
  ASSERT_TRUE(content->list()->view().draggedIndex().has_value());
  // No more moves are sent from here on, so the scrolling has to keep itself going while the
  // pointer rests.
  EXPECT_TRUE(test::spinUntil([&] { return bar->value() == bar->maximum(); }, 8000)) << "the page scrolls while the row is held at its edge";
  EXPECT_GT(rig.shoot(QStringLiteral("profiles_extend_drag_at_edge")), 12);
  // Back in the middle, the scrolling stops.
  const QPoint middle = view->mapFrom(view->window(), column->viewport()->mapTo(view->window(), QPoint(200, column->viewport()->height() / 2)));
  QMouseEvent back(QEvent::MouseMove, middle, view->mapToGlobal(middle), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &back);
  rig.settle();
  const int stopped = bar->value();
  // Ten pauses of 16 ms give scrolling that is still running about 160 ms to show as a changed
  // value.
  for (int i = 0; i < 10; ++i) {
    QTest::qWait(16);
    rig.settle();
  }
  EXPECT_EQ(bar->value(), stopped);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, middle);
  test::spinUntil([&] { return content->rules()[0].id != firstId; }, 3000);
  int movedTo = -1;
  for (int i = 0; i < content->rules().size(); ++i)
    if (content->rules()[i].id == firstId) movedTo = i;
  EXPECT_GT(movedTo, lastInView) << "the row was dropped among rows that were out of view when the drag began";
  delete page;
}

// The steps build on each other: three rules are selected and two of them deleted, then two new
// ones join the survivor for the drag. Rows are addressed by index, while the selection holds rule
// ids.
TEST(ExtendStandard, PaintedRowsSelectDeleteAndReorderByDragging) {
  Profile local = Profile::normal(QStringLiteral("Ext"));
  ProfilesRig rig({local}, std::nullopt, QSize(400, 800));
  auto* page = new ExtendView(*rig.c, local.id, rig.theme);
  rig.theme->setChild(page);
  rig.theme->show();
  test::spinUntil([&] { return page->inputs().has_value(); });
  StandardContent* content = page->standard();
  ASSERT_NE(content, nullptr);
  auto& rules = rig.c->notifier(state::profileRulesProvider(local.id));
  for (const char* line : {"DOMAIN,c.test,DIRECT", "DOMAIN,b.test,REJECT", "DOMAIN,a.test,DIRECT"})
    rules.put(Rule::parse(QString::fromLatin1(line)));
  test::spinUntil([&] { return content->rules().size() == 3; });
  // A rule without a payload shows as an empty string, so the list keeps one entry per rule.
  auto payloads = [&] {
    QStringList out;
    for (const Rule& r : content->rules()) out << r.payload().value_or(QString());
    return out;
  };
  EXPECT_EQ(payloads(), (QStringList{"a.test", "b.test", "c.test"})) << "a new rule comes first";
  rig.settle();
  orvia::WidgetThemeContext themeOfPage(page);
  // The total is rounded up once and not row by row: with rows 52.4 high, three make 157.2 and the
  // list is 158, not 159.
  EXPECT_EQ(content->list()->height(), int(std::ceil(3 * ruleItemHeight(themeOfPage))))
      << "the page scrolls; the list is as tall as its rows";

  // Select all, and again to clear; a tap while selecting selects instead of editing.
  content->handleSelectAll();
  rig.settle();
  EXPECT_EQ(content->selection().size(), 3);
  EXPECT_EQ(rig.shoot(QStringLiteral("profiles_extend_selecting")) > 12, true);
  // With every row already selected, the same call clears the selection.
  content->handleSelectAll();
  EXPECT_TRUE(content->selection().isEmpty());
  content->handleSelected(content->rules()[0].id);
  // One row is already selected, which is what makes this tap add the third row to the selection
  // instead of opening it for editing.
  content->handleRowTap(2, QPointF(-1, -1));
  EXPECT_EQ(content->selection(), (QSet<qint64>{content->rules()[0].id, content->rules()[2].id}));

  // Deleting takes the selected rules and clears the selection.
  const qint64 kept = content->rules()[1].id;
  content->deleteSelected();
  test::spinUntil([&] { return content->rules().size() == 1; });
  EXPECT_EQ(content->rules()[0].id, kept);
  EXPECT_TRUE(content->selection().isEmpty());

  // A drag with the mouse moves the first row below the others; the order is stored.
  rules.put(Rule::parse(QStringLiteral("DOMAIN,y.test,DIRECT")));
  rules.put(Rule::parse(QStringLiteral("DOMAIN,x.test,DIRECT")));
  test::spinUntil([&] { return content->rules().size() == 3; });
  rig.settle();
  EXPECT_EQ(payloads(), (QStringList{"x.test", "y.test", "b.test"}));
  QWidget* view = &content->list()->view();
  test::spinUntil([&] { return content->list()->view().itemRect(0) && content->list()->view().itemRect(2); }, 3000);
  const auto first = content->list()->view().itemRect(0);
  const auto last = content->list()->view().itemRect(2);
  ASSERT_TRUE(first && last);
  QPoint at = first->center().toPoint();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
  // The drag ends a third of a row below the last row's centre: past its middle, yet still inside
  // it.
  const QPoint to = last->center().toPoint() + QPoint(0, int(last->height() / 3));
  for (int i = 1; i <= 12; ++i) {
    const QPoint p = at + (to - at) * i / 12;
    QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    rig.settle();
  }
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
  // x.test goes from index 0 to index 2 and the other two move up one place each. The order is
  // read from the page's rules, which catch up after the release.
  test::spinUntil([&] { return payloads() == QStringList{"y.test", "b.test", "x.test"}; }, 3000);
  EXPECT_EQ(payloads(), (QStringList{"y.test", "b.test", "x.test"}));
  delete page;
}

// The profile cards, the added rules of an extended profile and a profile's rule list are laid
// out at the frame's text scale, and again when it changes while they are shown.
TEST(ProfilesScreens, CardsAndRuleRowsFollowTheTextScale) {
  Profile sub = urlProfile(QStringLiteral("Home"), QStringLiteral("https://a.test/1"));
  Profile local = Profile::normal(QStringLiteral("Ext"));
  ProfilesRig rig({sub, local}, sub.id);
  auto& rules = rig.c->notifier(state::profileRulesProvider(local.id));
  for (const char* line : {"DOMAIN,a.test,DIRECT", "DOMAIN,b.test,REJECT"}) rules.put(Rule::parse(QString::fromLatin1(line)));
  // The lambdas below hold the hosts by reference, so this object has to outlive the probes.
  test::ScaledHosts hosts;
  const auto host = [&](double scale, const std::function<QWidget*(QWidget*)>& make) {
    return hosts.open(scale, QSize(1280, 800), make, rig.theme->data());
  };
  const auto settle = [] { test::settleScreen(150); };
  const std::vector<test::TextScaleProbe> probes{
      {.name = "profile cards",
       .open = [&](double s) { return host(s, [&](QWidget* h) { return new ProfilesView(*rig.c, true, h); }); },
       .measure = [&](QWidget* h) -> std::vector<double> {
         ProfilesGrid* grid = test::childOf<ProfilesView>(h)->grid();
         ProfileItem* item = grid->itemFor(sub.id);
         // The grid's computed height is measured along with the real heights of the card and its
         // title, so a computed value that no longer matches the widgets is noticed too.
         return {grid->itemHeight(), double(item->card()->height()), double(item->title()->height())};
       },
       .settle = settle},
      {.name = "extended profile's rules",
       .open = [&](double s) { return host(s, [&](QWidget* h) { return new ExtendView(*rig.c, local.id, h); }); },
       .measure = [&](QWidget* h) -> std::vector<double> {
         auto* page = test::childOf<ExtendView>(h);
         // The rules arrive after the page is built, and the list is as tall as its rows, so
         // measuring sooner would give the height of an unfinished list.
         test::spinUntil([&] { return page->standard() && page->standard()->rules().size() == 2; });
         return {test::rowHeightOf(page->standard()->list()), double(page->standard()->list()->height())};
       },
       .settle = settle},
      {.name = "profile's rule list",
       .open = [&](double s) { return host(s, [&](QWidget* h) { return new CustomRulesView(*rig.c, local.id, h); }); },
       .measure = [&](QWidget* h) -> std::vector<double> {
         auto* page = test::childOf<CustomRulesView>(h);
         // This page also loads its rules after it is built, and a row's height can be taken only
         // once there are rows.
         test::spinUntil([&] { return page->page()->visible().size() == 2; });
         return {test::rowHeightOf(page->page()->list())};
       },
       .settle = settle},
  };
  // Each screen is opened, settled and measured through its own probe, so a new screen needs just
  // another entry in the list above.
  for (const auto& probe : probes) test::expectFollowsTextScale(probe);
}

}  // namespace veldra
