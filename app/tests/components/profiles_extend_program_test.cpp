// The profile screens' extension and external resources as a user meets them in the program's
// window over the development core: the extend page's standard mode compiled into the
// configuration the core is given and its script mode run by the core, the preview; and the
// external resources list with update, upload and preview of a provider.
#include "components/profile_program_window.h"

#include <QApplication>
#include <QFile>

#include "actions/setup_action.h"
#include "base/completion.h"
#include "components/named_url_form.h"
#include "components/rule_form.h"
#include "orvia_ui/codeedit/code_edit_controller.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"
#include "views/profiles/add_profile_menu.h"
#include "views/profiles/extend_standard.h"
#include "views/profiles/extend_view.h"
#include "views/profiles/external_providers.h"
#include "views/profiles/profiles_view.h"
#include "views/scripts_view.h"

namespace veldra {

// Standard mode with two added rules (one aimed at the MATCH target), a MATCH target and one of
// two global added rules switched off: the running configuration holds the profile's rules,
// then the global rule left on, then the file's rules, in that order, with the MATCH target put
// in. Script mode with a script that renames a group: the core runs the renamed group, and the
// preview shows the compiled result read-only.
TEST(ProfilesProgram, ExtendStandardCompilesInOrderAndAScriptRenamesAGroup) {
  EditorProgram program;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  test::runSync(addNamedUrls(*program.c, {NamedUrl{.url = program.subUrl(6)}}));
  ASSERT_TRUE(test::spinUntil([&] { return program.profileWithUrl(program.subUrl(6)).has_value(); }, 20000));
  const qint64 id = program.profileWithUrl(program.subUrl(6))->id;
  ASSERT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("Sub6")); }, 20000));
  // Two global added rules.
  Rule kept = Rule::parse(QStringLiteral("DOMAIN-SUFFIX,global-kept.test,DIRECT"));
  Rule off = Rule::parse(QStringLiteral("DOMAIN-SUFFIX,global-off.test,REJECT"));
  program.c->notifier(state::globalRulesProvider).put(kept);
  program.c->notifier(state::globalRulesProvider).put(off);

  page->runMenu(*program.profile(id), ProfileMenuAction::extend);
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<ExtendView>(program.window());
    return e && e->standard() && e->inputs();
  }, 10000));
  ExtendView* extend = newestOf<ExtendView>(program.window());
  program.waitStill(extend);

  // Two rules through the rule form.
  auto addRule = [&](RuleAction action, const QString& content, const QString& target) {
    auto adding = Completion<>::from(extend->standard()->handleAddOrUpdate(std::nullopt));
    ASSERT_TRUE(test::spinUntil([&] { return newestOf<RuleForm>(program.window()) != nullptr; }, 5000));
    RuleForm* form = newestOf<RuleForm>(program.window());
    program.waitStill(form);
    form->setRuleAction(action);
    form->setContent(content);
    form->setTarget(target);
    program.settle();
    form->submit();
    ASSERT_TRUE(test::spinUntil([&] { return adding.isDone(); }, 5000)) << (form->issue() ? form->issue()->message.toStdString() : "");
  };
  addRule(RuleAction::DOMAIN_SUFFIX, QStringLiteral("first.test"), QStringLiteral("MATCH"));
  addRule(RuleAction::DOMAIN, QStringLiteral("second.test"), QStringLiteral("REJECT"));
  ASSERT_TRUE(test::spinUntil([&] { return extend->standard()->rules().size() == 2; }, 5000));
  extend->standard()->setMatchTarget(QStringLiteral("DIRECT"));
  ASSERT_TRUE(test::spinUntil([&] { return program.profile(id)->matchTarget == std::optional<QString>("DIRECT"); }));

  // The second global rule switched off for this profile.
  extend->standard()->openGlobalRules();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* g = newestOf<EditGlobalAddedRulesView>(program.window());
    return g && g->shown().size() == 2;
  }, 5000));
  EditGlobalAddedRulesView* globals = newestOf<EditGlobalAddedRulesView>(program.window());
  globals->setEnabled(off.id, false);
  ASSERT_TRUE(test::spinUntil([&] {
    for (const auto& [rule, on] : globals->shown())
      if (rule.id == off.id) return !on;
    return false;
  }));
  EXPECT_GT(program.shootEveryLook(QStringLiteral("profiles_program_global_rules"), globals), 8);

  QStringList expected;
  for (const Rule& r : extend->standard()->rules()) {
    Rule compiled = r;
    if (compiled.ruleTarget == std::optional<QString>("MATCH")) compiled.ruleTarget = QStringLiteral("DIRECT");
    expected << compiled.rawValue();
  }
  ASSERT_EQ(expected.size(), 2);
  EXPECT_TRUE(expected.contains(QStringLiteral("DOMAIN-SUFFIX,first.test,DIRECT")));
  expected << kept.rawValue() << QStringLiteral("MATCH,Sub6");
  EXPECT_EQ(program.builtRules(id), expected);

  // Script mode: a script that renames the group.
  const QString script =
      "const main = (config) => {\n"
      "  for (const g of config['proxy-groups']) if (g.name === 'Sub6') g.name = 'Renamed';\n"
      "  config.rules = config.rules.map((r) => r.replace(',Sub6', ',Renamed'));\n"
      "  return config;\n"
      "}\n";
  extend->openScripts();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<ScriptsView>(program.window()) != nullptr; }, 5000));
  ScriptsView* scripts = newestOf<ScriptsView>(program.window());
  const std::optional<Script> stored = test::runSync(scripts->importText(script, QStringLiteral("rename.js"), std::nullopt));
  ASSERT_TRUE(stored.has_value());
  extend->setExtendType(ExtendType::script);
  ASSERT_TRUE(test::spinUntil([&] { return extend->scriptRows().size() == 1; }, 5000));
  extend->chooseScript(stored->id);
  ASSERT_TRUE(test::spinUntil([&] { return program.profile(id)->scriptId == std::optional<qint64>(stored->id); }));
  EXPECT_EQ(program.profile(id)->extendType, ExtendType::script);
  // "Apply now" sets the running profile up again while the page is open.
  test::runSync(extend->applyNow());
  const QStringList scripted = program.builtRules(id);
  EXPECT_TRUE(scripted.contains(QStringLiteral("MATCH,Renamed"))) << scripted.join(" | ").toStdString();
  EXPECT_FALSE(scripted.contains(QStringLiteral("DOMAIN-SUFFIX,first.test,DIRECT"))) << "the added rules are standard mode's";
  EXPECT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("Renamed")); }, 20000));
  EXPECT_FALSE(program.coreHasGroup(QStringLiteral("Sub6")));

  // The preview: the same compiled result, read-only.
  page->runMenu(*program.profile(id), ProfileMenuAction::runtimeConfig);
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.window());
    return p && p->view() && p->view()->controller() && p->view()->controller()->text().contains("Renamed");
  }, 10000));
  EditorPage* preview = newestOf<EditorPage>(program.window());
  EXPECT_TRUE(preview->readOnly());
  EXPECT_FALSE(preview->view()->controller()->text().contains("name: Sub6"));
  EXPECT_GT(program.shootEveryLook(QStringLiteral("profiles_program_preview"), preview), 8);
}

// The external resources list of the running profile on a test host: a remote proxy provider is
// updated from its server (the core counts the new proxies), a file provider takes an uploaded
// file (the core reads it and the file on disk is replaced), and the preview shows its text.
TEST(ProfilesProgram, ExternalResourcesUpdateUploadAndPreviewAProvider) {
  EditorProgram program;
  PickerOverride picker;
  // The file provider's path is confined to the profile's providers folder; it starts missing.
  const QByteArray profileYaml = QStringLiteral(
      "proxy-providers:\n"
      "  remote: {type: http, url: '%1', path: ./providers/remote.yaml, interval: 3600}\n"
      "  local: {type: file, path: ./providers/local.yaml}\n"
      "proxy-groups:\n"
      "  - {name: Pool, type: select, proxies: [DIRECT], use: [remote, local]}\n"
      "rules:\n"
      "  - MATCH,Pool\n")
                                     .arg(program.nodesUrl())
                                     .toUtf8();
  picker.dialogs->opens.push_back(picker.write(QStringLiteral("providers.yaml"), profileYaml));
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  addProfileMenuItems(*program.c, page->addButton())[1]->onSelected();
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::profilesProvider).size() == 1; }, 20000))
      << program.banners().join("; ").toStdString();
  EXPECT_TRUE(test::runSync(program.c->notifier(actions::setupActionProvider).applyProfile(true)))
      << program.banners().join("; ").toStdString();
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::providersProvider).size() == 2; }, 20000))
      << program.banners().join("; ").toStdString();
  // As the running core reports them.
  auto providerNamed = [&](const QString& name) -> std::optional<ExternalProvider> {
    for (const ExternalProvider& p : program.externalProviders())
      if (p.name == name) return p;
    return std::nullopt;
  };

  ExternalProvidersList* list = nullptr;
  state::Container* c = program.c.get();
  // Hosted as the profile detail sheet hosts it: an entry of a scrolling column.
  (void)orvia::showSheet([&](QWidget* parent) -> QWidget* {
    auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = 16, .bottom = 16, .sides = 16}, parent);
    list = new ExternalProvidersList(*c, c->read(state::providersProvider));
    column->add(list);
    return column;
  }, program.home);
  ASSERT_TRUE(test::spinUntil([&] { return list && list->isVisible() && list->items().size() == 2; }, 5000));
  program.waitStill(list);
  auto itemNamed = [&](const QString& name) -> ProviderItem* {
    for (ProviderItem* item : list->items())
      if (item->provider().name == name) return item;
    return nullptr;
  };
  EXPECT_GT(program.shootEveryLook(QStringLiteral("profiles_program_providers"), list), 8);

  // Update: the core fetches the remote provider again and counts what the server now serves
  // (one proxy more with every fetch).
  const int servedBefore = program.nodesServed;
  test::runSync(itemNamed("remote")->sync());
  EXPECT_EQ(program.nodesServed.load(), servedBefore + 1);
  ASSERT_TRUE(test::spinUntil([&] {
    return providerNamed("remote")->count == program.nodesServed.load() + 1;
  }, 10000)) << program.nodesServed.load() << " " << providerNamed("remote")->toString().toStdString() << " "
             << program.banners().join("; ").toStdString();

  // Upload: a new file for the local provider; the core reads it, the file on disk is it.
  const QByteArray replacement =
      "proxies:\n"
      "  - {name: u0, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n"
      "  - {name: u1, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n"
      "  - {name: u2, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n";
  picker.dialogs->opens.push_back(picker.write(QStringLiteral("upload.yaml"), replacement));
  ASSERT_TRUE(providerNamed("local")->path.has_value());
  test::runSync(itemNamed("local")->upload());
  EXPECT_EQ(readFile(*providerNamed("local")->path), replacement);
  ASSERT_TRUE(test::spinUntil([&] {
    return providerNamed("local")->count == 3;
  }, 10000));

  // Preview: the provider's text, read-only.
  ProviderItem* local = itemNamed("local");
  ASSERT_NE(local, nullptr);
  test::spinUntil([&] { return local->fileKind() == ProviderFileKind::text; }, 5000);
  local->preview();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.window());
    return p && p->view() && p->view()->controller() && p->view()->controller()->text().contains("u2");
  }, 10000));
  EditorPage* preview = newestOf<EditorPage>(program.window());
  EXPECT_TRUE(preview->readOnly());
  EXPECT_EQ(preview->titleText(), QStringLiteral("local"));
  EXPECT_GT(program.shootEveryLook(QStringLiteral("profiles_program_provider_preview"), preview), 4);
}

}  // namespace veldra
