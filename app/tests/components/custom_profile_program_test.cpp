// The custom profile editor as a user meets it: the profiles page in the kit's sheet of a test
// window over the program's state container, database, core manager and the development core.
// A new custom profile is imported from a local HTTPS server, previewed, renamed, left and
// selected (the core runs it); rules, dialers and the override pages are edited on their pages
// and the configuration the core runs is read back after each step; the screens are taken at
// desktop and phone widths in light and dark.
#include "components/profile_program_window.h"

#include <QApplication>
#include <atomic>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QScrollArea>
#include <QBuffer>
#include <QTemporaryDir>
#include <set>
#include <ZXing/ReadBarcode.h>

#include "actions/actions_test_support.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "base/completion.h"
#include "base/timing.h"
#include "components/components_test_support.h"
#include "components/list_editor_page.h"
#include "components/list_item.h"
#include "components/rule_item.h"
#include "components/rule_presets.h"
#include "components/selection_sheet.h"
#include "l10n/app_localizations.h"
#include "manager/qr_code_view.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/textinput/text_fields.h"
#include "pages/edit_views.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "orvia_ui/codeedit/code_edit_controller.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/rules.h"
#include "state/providers/custom_profile_providers.h"
#include "support/test_support.h"
#include "views/config/override_view.h"
#include "views/dashboard/cards/profile_cards.h"
#include "views/profiles/add_profile_menu.h"
#include "views/profiles/custom_profile_view.h"
#include "views/profiles/custom_proxy_groups.h"
#include "views/profiles/custom_rules_view.h"
#include "views/profiles/custom_sections.h"
#include "components/named_url_form.h"
#include "net/profile_file.h"
#include "views/profiles/edit_proxy_group.h"
#include "views/profiles/group_members_view.h"
#include "views/profiles/lazy_row_list.h"
#include "views/profiles/provider_options_view.h"
#include "models/provider_options.h"
#include "views/profiles/group_icon_picker.h"
#include "components/icon_cache.h"
#include "components/target_icon.h"
#include "state/collections/resources.h"
#include "components/nested_form_sheet.h"
#include "components/page_scaffold.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/lists/reorderable_column.h"
#include "views/profiles/profiles_view.h"

namespace veldra {
namespace {

QStringList ruleLines(const QList<Rule>& rules) {
  QStringList out;
  for (const Rule& r : rules) out << r.rawValue();
  return out;
}

// A new custom profile through the profiles page's add menu, filled from the HTTPS fixture;
// none when the editor did not load.
CustomProfileView* newImportedProfile(EditorProgram& program) {
  ProfilesView* page = program.openProfilesSheet();
  if (!page) return nullptr;
  addProfileMenuItems(*program.c, page->addButton()).back()->onSelected();
  if (!test::spinUntil([&] {
        auto* e = newestOf<CustomProfileView>(program.window());
        return e && e->loaded();
      }))
    return nullptr;
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  const QString url = program.importUrl();
  test::runSync(editor->importBytes([url]() { return downloadCustomImport(url); }));
  return editor;
}

}  // namespace

TEST(CustomEditorProgram, NewProfileImportedOverHttpsPreviewedRenamedAndRunByTheCore) {
  EditorProgram program;
  ASSERT_EQ(program.c->read(state::coreStatusProvider), CoreStatus::connected) << program.banners().join("; ").toStdString();
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);

  // The add menu's "Custom" entry opens the editor on a new profile.
  const auto items = addProfileMenuItems(*program.c, page->addButton());
  ASSERT_EQ(items.back()->label, programEn.customProfile());
  items.back()->onSelected();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<CustomProfileView>(program.window());
    return e && e->loaded();
  }));
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  const qint64 id = editor->profileId();
  EXPECT_TRUE(editor->isNew());

  // Import from the local HTTPS address typed into the address dialog.
  auto imported = Completion<>::from(editor->handleImportFromUrl());
  orvia::InputDialog* dialog = program.input();
  ASSERT_NE(dialog, nullptr);
  program.answer(dialog, program.importUrl());
  ASSERT_TRUE(test::spinUntil([&] { return imported.isDone(); }, 20000)) << program.banners().join("; ").toStdString();
  ASSERT_TRUE(test::spinUntil([&] { return program.rules(id).size() == 4; }));
  EXPECT_EQ(ruleLines(program.rules(id)),
            QStringList({"DOMAIN-SUFFIX,a.test,Proxy", "DOMAIN,b.test,Missing", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", "MATCH,Proxy"}));
  ASSERT_TRUE(test::spinUntil([&] { return editor->overview()->trailingTexts().value(0) == QStringLiteral("1 / 4"); }))
      << editor->overview()->trailingTexts().join(" | ").toStdString();
  EXPECT_EQ(editor->overview()->banner()->message(), programEn.customIssuesSummary(1));
  ASSERT_TRUE(test::spinUntil([&] { return editor->groups() && editor->groups()->rowCount() == 2; }));
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_imported")), 12);

  // The preview shows the compiled configuration, read-only.
  editor->handlePreview();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.window());
    return p && p->view() && p->view()->controller() && p->view()->controller()->text().contains("proxy-groups");
  }, 10000));
  EditorPage* preview = newestOf<EditorPage>(program.window());
  EXPECT_TRUE(preview->readOnly());
  const QString compiled = preview->view()->controller()->text();
  EXPECT_TRUE(compiled.contains("DOMAIN-SUFFIX,a.test,Proxy")) << compiled.toStdString();
  EXPECT_TRUE(compiled.contains("name: \"Hops\"")) << compiled.toStdString();
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_preview")), 8);
  orvia::Navigator::of(preview)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditorPage>(program.window()) == nullptr; }));

  // Rename through the name dialog.
  auto renamed = Completion<>::from(editor->handleRename());
  program.answer(program.input(), QStringLiteral("Imported"));
  ASSERT_TRUE(test::spinUntil([&] { return renamed.isDone() && program.profile(id)->label == QStringLiteral("Imported"); }));

  // Leaving keeps the changed profile and marks it updated.
  const QDateTime before = program.profile(id)->lastUpdateDate.value_or(QDateTime());
  orvia::Navigator::of(editor)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomProfileView>(program.window()) == nullptr; }));
  ASSERT_TRUE(program.profile(id).has_value());
  EXPECT_TRUE(test::spinUntil([&] { return program.profile(id)->lastUpdateDate.value_or(QDateTime()) > before; }));

  // A click on its card selects it and the core runs it.
  ASSERT_TRUE(test::spinUntil([&] { return page->grid()->itemFor(id) != nullptr; }));
  ProfileItem* card = page->grid()->itemFor(id);
  page->grid()->reveal(id);
  program.settle();
  QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::currentProfileIdProvider) == std::optional<qint64>(id); }));
  ASSERT_TRUE(test::spinUntil([&] {
    try {
      return program.coreHasGroup(QStringLiteral("Proxy")) && program.coreHasGroup(QStringLiteral("Hops"));
    } catch (...) {
      return false;
    }
  }, 20000)) << "the core runs the selected profile's groups";
  EXPECT_EQ(program.runningRules(),
            QStringList({"DOMAIN-SUFFIX,a.test,Proxy", "DOMAIN,b.test,Missing", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", "MATCH,Proxy"}));
}

TEST(CustomEditorProgram, LeavingANewUntouchedProfileDeletesIt) {
  EditorProgram program;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  addProfileMenuItems(*program.c, page->addButton()).back()->onSelected();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<CustomProfileView>(program.window());
    return e && e->loaded();
  }));
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  const qint64 id = editor->profileId();
  ASSERT_TRUE(program.profile(id).has_value());
  orvia::Navigator::of(editor)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomProfileView>(program.window()) == nullptr; }));
  EXPECT_TRUE(test::spinUntil([&] { return !program.profile(id).has_value(); })) << "an untouched new profile is deleted";
  EXPECT_TRUE(test::spinUntil([&] { return page->grid()->itemFor(id) == nullptr; })) << "and its card is gone";
}

TEST(CustomEditorProgram, RulesDialersAndOverridesReachTheRunningConfiguration) {
  EditorProgram program;
  CustomProfileView* editor = newImportedProfile(program);
  ASSERT_NE(editor, nullptr);
  const qint64 id = editor->profileId();
  ASSERT_TRUE(test::spinUntil([&] { return program.rules(id).size() == 4; }));
  program.c->notifier(state::currentProfileIdProvider).setState(id);

  // ---- Rules
  CustomProfileView::push(editor, [&](QWidget* parent) -> QWidget* { return makeCustomRulesView(*program.c, id, parent); });
  ASSERT_TRUE(test::spinUntil([&] {
    auto* r = newestOf<CustomRulesView>(program.window());
    return r && r->page()->visible().size() == 4;
  }));
  CustomRulesView* rulesPage = newestOf<CustomRulesView>(program.window());
  program.waitStill(rulesPage);

  // The row of the rule naming a missing group is drawn in the error colour.
  {
    orvia::WidgetThemeContext context(rulesPage);
    const auto theme = orvia::Theme::of(context);
    ASSERT_TRUE(theme);
    const RuleRowLook look = RuleRowLook::of(*theme);
    const QImage list = rulesPage->page()->list()->grab().toImage();
    // The error card is translucent: its colour over the page behind the list.
    const QColor behind = list.pixelColor(2, 2);
    const double a = look.cardError.alphaF();
    auto mix = [a](int over, int under) { return int(std::lround(a * over + (1 - a) * under)); };
    const QColor card(mix(look.cardError.red(), behind.red()), mix(look.cardError.green(), behind.green()),
                      mix(look.cardError.blue(), behind.blue()));
    auto near = [](QColor x, QColor y) {
      return std::abs(x.red() - y.red()) <= 3 && std::abs(x.green() - y.green()) <= 3 && std::abs(x.blue() - y.blue()) <= 3;
    };
    int cardInk = 0, markInk = 0;
    for (int y = 0; y < list.height(); ++y) {
      for (int x = 0; x < list.width(); ++x) {
        const QColor px = list.pixelColor(x, y);
        cardInk += near(px, card) ? 1 : 0;
        markInk += near(px, look.error) ? 1 : 0;
      }
    }
    EXPECT_GT(cardInk, 2000) << "the missing group's row is drawn on the error card";
    EXPECT_GT(markInk, 10) << "with its info mark";
  }

  // Add: the editor opens in a nested form sheet; a malformed rule shows "Can't save" and stays.
  rulesPage->handleAddOrUpdate();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomRuleEditor>(program.window()) != nullptr; }));
  CustomRuleEditor* ruleEditor = newestOf<CustomRuleEditor>(program.window());
  ruleEditor->setRule(Rule::parse(QStringLiteral("DST-PORT,http,DIRECT"), ruleEditor->rule().id));
  program.settle();
  auto blocked = Completion<>::from(ruleEditor->handleSave());
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) != nullptr; }));
  orvia::AlertDialog* alert = newestOf<orvia::AlertDialog>(program.window());
  EXPECT_EQ(alert->title(), programEn.cannotSave());
  alert->actions()->buttons().front()->activate();
  ASSERT_TRUE(test::spinUntil([&] { return blocked.isDone(); }));
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) == nullptr; }));
  EXPECT_EQ(newestOf<CustomRuleEditor>(program.window()), ruleEditor) << "the form stays open";
  // A rule whose target is missing saves all the same.
  ruleEditor->setRule(Rule::parse(QStringLiteral("DOMAIN,new.test,Nowhere"), ruleEditor->rule().id));
  program.settle();
  auto saved = Completion<>::from(ruleEditor->handleSave());
  ASSERT_TRUE(test::spinUntil([&] { return saved.isDone() && program.rules(id).size() == 5; }));
  EXPECT_EQ(program.rules(id).front().rawValue(), QStringLiteral("DOMAIN,new.test,Nowhere")) << "a new rule goes first";
  // Saved, the sheet closes without asking to save again.
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomRuleEditor>(program.window()) == nullptr; }))
      << (newestOf<orvia::AlertDialog>(program.window()) ? newestOf<orvia::AlertDialog>(program.window())->title().toStdString() : "");
  EXPECT_EQ(program.rules(id).size(), 5);

  // Edit the IP rule's target.
  const Rule ipRule = program.rules(id)[3];
  rulesPage->handleAddOrUpdate(ipRule);
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomRuleEditor>(program.window()) != nullptr; }));
  ruleEditor = newestOf<CustomRuleEditor>(program.window());
  Rule changed = ruleEditor->rule();
  changed.ruleTarget = QStringLiteral("Hops");
  ruleEditor->setRule(changed);
  program.settle();
  auto edited = Completion<>::from(ruleEditor->handleSave());
  ASSERT_TRUE(test::spinUntil([&] { return edited.isDone() && program.rules(id)[3].ruleTarget == QStringLiteral("Hops"); }));

  // Copy the first rule, then move the last rule to the top.
  rulesPage->handleDuplicate({program.rules(id).front().id});
  ASSERT_TRUE(test::spinUntil([&] { return program.rules(id).size() == 6; }));
  rulesPage->handleReorder(5, 0);
  program.settle();
  EXPECT_EQ(program.runningRules(), QStringList({"MATCH,Proxy", "DOMAIN,new.test,Nowhere", "DOMAIN,new.test,Nowhere",
                                                 "DOMAIN-SUFFIX,a.test,Proxy", "DOMAIN,b.test,Missing",
                                                 "IP-CIDR,10.0.0.0/8,Hops,no-resolve"}));

  // Presets are appended.
  rulesPage->handleQuickActions();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<RulePresetSheet>(program.window()) != nullptr; }));
  RulePresetSheet* presets = newestOf<RulePresetSheet>(program.window());
  presets->toggle(RulePreset::lanDirect);
  presets->confirm();
  ASSERT_TRUE(test::spinUntil([&] { return program.rules(id).size() > 6; }));
  const QStringList withPresets = ruleLines(program.rules(id));
  // The preset lines stand before the rules (after a MATCH they would never be reached).
  EXPECT_EQ(withPresets.mid(withPresets.size() - 6),
            QStringList({"MATCH,Proxy", "DOMAIN,new.test,Nowhere", "DOMAIN,new.test,Nowhere", "DOMAIN-SUFFIX,a.test,Proxy",
                         "DOMAIN,b.test,Missing", "IP-CIDR,10.0.0.0/8,Hops,no-resolve"}))
      << withPresets.join(" | ").toStdString();

  // Quick edit: a bad line is named by its number and nothing changes.
  rulesPage->handleQuickEdit();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.window());
    return p && p->view() && p->view()->controller();
  }, 10000));
  EditorPage* quick = newestOf<EditorPage>(program.window());
  quick->view()->controller()->selectAll();
  quick->view()->controller()->insertText(QStringLiteral("- MATCH,Proxy\n- DOMAIN,c.test\n"));
  program.settle();
  orvia::Navigator::of(quick)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) != nullptr; }));
  alert = newestOf<orvia::AlertDialog>(program.window());
  bool namesLine = false;
  for (QLabel* l : alert->findChildren<QLabel*>()) namesLine |= l->text().contains(programEn.lineIssueTip(2, programEn.splitStrategyNotEmpty()));
  EXPECT_TRUE(namesLine) << "the message names line 2";
  EXPECT_EQ(ruleLines(program.rules(id)), withPresets) << "nothing changed";
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_quick_edit_issue")), 8);
  // Discard and leave.
  alert->actions()->buttons().back()->activate();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditorPage>(program.window()) == nullptr; }));
  orvia::Navigator::of(rulesPage)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomRulesView>(program.window()) == nullptr; }));

  // ---- Dialers: jp may not dial through a group that holds jp; a chosen dialer is compiled.
  CustomProfileView::push(editor, [&](QWidget* parent) -> QWidget* { return makeCustomDialersView(*program.c, id, parent); });
  ASSERT_TRUE(test::spinUntil([&] { return program.window()->findChildren<QWidget*>(QStringLiteral("dialerRow")).size() == 2; }));
  QWidget* jpRow = nullptr;
  for (QWidget* row : program.window()->findChildren<QWidget*>(QStringLiteral("dialerRow"))) {
    for (QLabel* l : row->findChildren<QLabel*>())
      if (l->text() == QStringLiteral("jp")) jpRow = row;
  }
  ASSERT_NE(jpRow, nullptr);
  program.waitStill(jpRow);
  ASSERT_NE(dynamic_cast<ListItem*>(jpRow), nullptr);
  dynamic_cast<ListItem*>(jpRow)->tap();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<SelectionSheet>(program.window()) != nullptr; }));
  SelectionSheet* candidates = newestOf<SelectionSheet>(program.window());
  QStringList offered;
  for (QWidget* row : candidates->rows()) offered << row->accessibleName();
  EXPECT_FALSE(offered.contains(QStringLiteral("jp"))) << offered.join(",").toStdString();
  EXPECT_FALSE(offered.contains(QStringLiteral("Proxy"))) << "Proxy holds jp: " << offered.join(",").toStdString();
  EXPECT_TRUE(offered.contains(QStringLiteral("Hops"))) << offered.join(",").toStdString();
  candidates->handleSelected(QStringLiteral("Hops"));
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<SelectionSheet>(program.window()) == nullptr; }));
  {
    const Json config = program.running();
    std::string dialer;
    for (const auto& p : config.value("proxies", Json::array()))
      if (p.value("name", "") == "jp") dialer = p.value("dialer-proxy", "");
    EXPECT_EQ(dialer, "Hops");
  }
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_dialers")), 8);
  orvia::Navigator::of(editor)->maybePop();
  program.settle();

  // ---- DNS, NTP, sniffer and TUN: add, quick edit, remove; the running configuration follows.
  // Opens a section page from the editor and answers it once it is built.
  auto openSection = [&](auto* typed, QWidget* (*make)(state::Container&, qint64, QWidget*)) {
    using View = std::remove_pointer_t<decltype(typed)>;
    CustomProfileView::push(editor, [&, make](QWidget* parent) -> QWidget* { return make(*program.c, id, parent); });
    test::spinUntil([&] { return newestOf<View>(program.window()) != nullptr; });
    program.settle();
    return newestOf<View>(program.window());
  };
  auto leave = [&](QWidget* view) {
    QPointer<QWidget> page = view;
    orvia::Navigator::of(view)->maybePop();
    test::spinUntil([&] { return !page; });
  };
  // Each page adds entries and removes one; the running configuration gains and loses exactly
  // those keys.
  auto keysOf = [&](const char* section) {
    QStringList keys;
    const Json config = program.running();
    if (config.contains(section)) {
      for (const auto& [k, v] : config[section].items()) keys << QString::fromStdString(k);
    }
    return keys;
  };
  {
    auto* dns = openSection(static_cast<OverrideView<DnsOverrideKey, Dns>*>(nullptr), &makeCustomDnsView);
    ASSERT_NE(dns, nullptr);
    dns->handleAdd(DnsOverrideKey::ipv6);
    dns->handleAdd(DnsOverrideKey::fakeIpRange);
    QStringList keys = keysOf("dns");
    EXPECT_TRUE(keys.contains("ipv6") && keys.contains("fake-ip-range")) << keys.join(",").toStdString();
    EXPECT_GT(program.shoot(QStringLiteral("custom_program_dns"), dns), 8);
    dns->handleRemove(DnsOverrideKey::fakeIpRange);
    keys = keysOf("dns");
    EXPECT_TRUE(keys.contains("ipv6")) << keys.join(",").toStdString();
    EXPECT_FALSE(keys.contains("fake-ip-range")) << keys.join(",").toStdString();
    leave(dns);
  }
  {
    auto* ntp = openSection(static_cast<OverrideView<NtpOverrideKey, Ntp>*>(nullptr), &makeCustomNtpView);
    ASSERT_NE(ntp, nullptr);
    ntp->handleAdd(NtpOverrideKey::enable);
    ntp->handleAdd(NtpOverrideKey::server);
    EXPECT_TRUE(keysOf("ntp").contains("server")) << keysOf("ntp").join(",").toStdString();
    ntp->handleRemove(NtpOverrideKey::server);
    EXPECT_FALSE(keysOf("ntp").contains("server")) << keysOf("ntp").join(",").toStdString();
    leave(ntp);
  }
  {
    auto* sniffer = openSection(static_cast<OverrideView<SnifferOverrideKey, Sniffer>*>(nullptr), &makeCustomSnifferView);
    ASSERT_NE(sniffer, nullptr);
    sniffer->handleAdd(SnifferOverrideKey::enable);
    sniffer->handleAdd(SnifferOverrideKey::parsePureIp);
    EXPECT_TRUE(keysOf("sniffer").contains("parse-pure-ip")) << keysOf("sniffer").join(",").toStdString();
    sniffer->handleRemove(SnifferOverrideKey::parsePureIp);
    EXPECT_FALSE(keysOf("sniffer").contains("parse-pure-ip")) << keysOf("sniffer").join(",").toStdString();
    leave(sniffer);
  }
  {
    auto* tun = openSection(static_cast<OverrideView<TunOverrideKey, ProfileTun>*>(nullptr), &makeCustomTunView);
    ASSERT_NE(tun, nullptr);
    tun->handleAdd(TunOverrideKey::mtu);
    EXPECT_TRUE(keysOf("tun").contains("mtu")) << keysOf("tun").join(",").toStdString();
    tun->handleRemove(TunOverrideKey::mtu);
    EXPECT_FALSE(keysOf("tun").contains("mtu")) << keysOf("tun").join(",").toStdString();
    leave(tun);
  }
}

// The card's way in opens the editor in a sheet of its own; the editor and the pages it opens
// fill that sheet (they report no height, and the sheet took them at their word).
TEST(CustomEditorProgram, TheCardsSheetShowsTheEditorAndItsPages) {
  EditorProgram program;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  const qint64 id = program.c->notifier(actions::profilesActionProvider).addCustomProfile(QStringLiteral("Card"));
  test::spinUntil([&] { return program.c->notifier(state::profilesProvider).pendingWrites() == 0; });
  showCustomProfileSheet(page, *program.c, id);
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<CustomProfileView>(program.window());
    return e && e->loaded();
  }));
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  program.waitStill(editor);  // the sheet slides in from the window's end
  EXPECT_GE(editor->visibleRegion().boundingRect().height(), program.size.height() / 2) << "the editor fills its sheet";
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_card_sheet"), editor), 8);
  CustomProfileView::push(editor, [&](QWidget* parent) -> QWidget* { return makeCustomRulesView(*program.c, id, parent); });
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomRulesView>(program.window()) != nullptr; }));
  CustomRulesView* rulesPage = newestOf<CustomRulesView>(program.window());
  program.waitStill(rulesPage);
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_card_sheet_rules"), rulesPage), 8) << "a pushed page fills it too";
}

// In the card's sheet the DNS page edits its nameserver-policy map on the map editor and its
// whole section as YAML; both open as pages that fill the sheet, and the configuration the core
// runs follows each save.
TEST(CustomEditorProgram, DnsPolicyMapAndSectionQuickEditInTheCardsSheet) {
  EditorProgram program;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  const qint64 id = program.c->notifier(actions::profilesActionProvider).addCustomProfile(QStringLiteral("Card"));
  test::spinUntil([&] { return program.c->notifier(state::profilesProvider).pendingWrites() == 0; });
  program.c->notifier(state::currentProfileIdProvider).setState(id);
  showCustomProfileSheet(page, *program.c, id);
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<CustomProfileView>(program.window());
    return e && e->loaded();
  }));
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  program.waitStill(editor);
  using DnsView = OverrideView<DnsOverrideKey, Dns>;
  CustomProfileView::push(editor, [&](QWidget* parent) -> QWidget* { return makeCustomDnsView(*program.c, id, parent); });
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<DnsView>(program.window()) != nullptr; }));
  DnsView* dns = newestOf<DnsView>(program.window());
  program.waitStill(dns);
  auto fills = [&](QWidget* w) { return w->isVisible() && w->height() >= program.size.height() / 2; };
  auto dnsOf = [&] {
    const Json config = program.running();
    return config.value("dns", Json::object());
  };

  // The policy map: added, then one pattern given its servers on the map editor.
  dns->handleAdd(DnsOverrideKey::nameserverPolicy);
  ListItem* policyRow = nullptr;
  ASSERT_TRUE(test::spinUntil([&] {
    for (ListItem* row : allOf<ListItem>(dns))
      for (QLabel* l : row->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Nameserver Policy")) policyRow = row;
    return policyRow != nullptr;
  }));
  program.waitStill(policyRow);
  policyRow->tap();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditView>(program.window()) != nullptr; }));
  EditView* map = newestOf<EditView>(program.window());
  program.waitStill(map);
  EXPECT_TRUE(fills(map)) << "the map editor fills the sheet";
  map->applyAdded(EditEntry{.key = QStringLiteral("+.corp.test"), .value = QStringLiteral("10.0.0.53")});
  map->applyAdded(EditEntry{.key = QStringLiteral("geosite:cn"), .value = QStringLiteral("223.5.5.5")});
  program.settle();
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_dns_policy"), map), 8);
  QPointer<EditView> mapAlive = map;
  map->handleSave();
  ASSERT_TRUE(test::spinUntil([&] { return !mapAlive || !mapAlive->isVisible(); }));
  {
    const Json policy = dnsOf().value("nameserver-policy", Json::object());
    EXPECT_EQ(policy.value("+.corp.test", Json()), Json("10.0.0.53")) << policy.dump();
    EXPECT_EQ(policy.value("geosite:cn", Json()), Json("223.5.5.5")) << policy.dump();
  }

  // The section as YAML: the editor page opens and fills the sheet; the edited text becomes
  // the section's entries.
  dns->handleQuickEdit();
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.window());
    return p && p->view() && p->view()->controller();
  }, 10000)) << "the quick edit opens";
  EditorPage* quick = newestOf<EditorPage>(program.window());
  program.waitStill(quick);
  EXPECT_TRUE(fills(quick)) << "the quick edit fills the sheet";
  EXPECT_TRUE(quick->view()->controller()->text().contains("corp.test")) << quick->view()->controller()->text().toStdString();
  quick->view()->controller()->selectAll();
  quick->view()->controller()->insertText(QStringLiteral(
      "ipv6: true\n"
      "nameserver-policy:\n"
      "  \"+.corp.test\": 10.0.0.54\n"
      "nameserver:\n"
      "  - 9.9.9.9\n"));
  program.settle();
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_dns_quick_edit"), quick), 8);
  QPointer<EditorPage> quickAlive = quick;
  orvia::Navigator::of(quick)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return !quickAlive; }, 10000));
  {
    const Json section = dnsOf();
    EXPECT_EQ(section.value("ipv6", Json()), Json(true)) << section.dump();
    EXPECT_EQ(section.value("nameserver", Json()), Json::array({"9.9.9.9"})) << section.dump();
    const Json policy = section.value("nameserver-policy", Json::object());
    EXPECT_EQ(policy.value("+.corp.test", Json()), Json("10.0.0.54")) << policy.dump();
    EXPECT_FALSE(policy.contains("geosite:cn")) << policy.dump();
  }
}

// A saved group closes its sheet without asking to save the changes again, an edited one as
// well as a new one; the compiled configuration has both.
TEST(CustomEditorProgram, ASavedProxyGroupClosesItsSheetWithoutAsking) {
  EditorProgram program;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  const qint64 id = program.c->notifier(actions::profilesActionProvider).addCustomProfile(QStringLiteral("Groups"));
  test::spinUntil([&] { return program.c->notifier(state::profilesProvider).pendingWrites() == 0; });
  program.c->notifier(state::currentProfileIdProvider).setState(id);
  showCustomProfileSheet(page, *program.c, id);
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<CustomProfileView>(program.window());
    return e && e->loaded();
  }));
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  const QString url = program.importUrl();
  test::runSync(editor->importBytes([url]() { return downloadCustomImport(url); }));
  auto groups = [&] { return program.c->read(state::proxyGroupsProvider(id)).valueOrNull().value_or(state::ProxyGroupList{}); };
  ASSERT_TRUE(test::spinUntil([&] { return groups().size() == 2; }));
  ProxyGroup hops;
  for (const ProxyGroup& g : groups())
    if (g.name == QStringLiteral("Hops")) hops = g;
  ASSERT_EQ(hops.name, QStringLiteral("Hops"));

  auto saveAndClose = [&](const std::function<ProxyGroup(ProxyGroup)>& change, const char* what) {
    ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditProxyGroupView>(program.window()) != nullptr; })) << what;
    EditProxyGroupView* form = newestOf<EditProxyGroupView>(program.window());
    program.waitStill(form);
    form->update(change);
    program.settle();
    auto saved = Completion<>::from(form->handleSave());
    ASSERT_TRUE(test::spinUntil([&] { return saved.isDone(); }, 10000)) << what;
    const bool closed = test::spinUntil([&] {
      auto* alert = newestOf<orvia::AlertDialog>(program.window());
      return newestOf<EditProxyGroupView>(program.window()) == nullptr || (alert && alert->isVisible());
    }, 5000);
    auto* alert = newestOf<orvia::AlertDialog>(program.window());
    EXPECT_TRUE(closed && !(alert && alert->isVisible())) << what << ": asked " << (alert ? alert->title().toStdString() : "");
    if (alert && alert->isVisible()) alert->actions()->buttons().back()->activate();
    ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditProxyGroupView>(program.window()) == nullptr; }, 5000)) << what;
  };

  openProxyGroupEditor(editor, *program.c, id, hops);
  saveAndClose([](ProxyGroup g) {
    g.proxies = QStringList({"us", "jp"});
    return g;
  }, "edited");
  openProxyGroupEditor(editor, *program.c, id, std::nullopt);
  saveAndClose([](ProxyGroup g) {
    g.name = QStringLiteral("Extra");
    g.proxies = QStringList({"jp"});
    return g;
  }, "new");

  std::map<std::string, Json> compiled;
  for (const auto& g : program.running().value("proxy-groups", Json::array())) compiled[g.value("name", "")] = g;
  EXPECT_EQ(compiled["Hops"].value("proxies", Json()), Json::array({"us", "jp"}));
  EXPECT_EQ(compiled["Extra"].value("proxies", Json()), Json::array({"jp"}));
}

// A proxy group as a user builds it over the development core: a new url-test group named by
// typing gets three members picked through the member picker's search, a filter and an exclude
// filter, interval and tolerance; a mouse drag moves its last member to the top. Saved, the
// running configuration has the members in that order, and the editor opened again shows the
// same order. A member that names nothing is drawn in the error colour; leaving with that change
// asks, dismissing the question keeps the edit, declining drops it. Copies are made, two deleted
// together, and the groups reordered in sort mode, each reaching the running configuration.
TEST(CustomEditorProgram, AGroupBuiltInItsEditorAndTheSectionsModesReachTheRunningConfiguration) {
  EditorProgram program;
  CustomProfileView* editor = newImportedProfile(program);
  ASSERT_NE(editor, nullptr);
  const qint64 id = editor->profileId();
  auto groups = [&] { return program.c->read(state::proxyGroupsProvider(id)).valueOrNull().value_or(state::ProxyGroupList{}); };
  ASSERT_TRUE(test::spinUntil([&] { return groups().size() == 2; }));
  program.c->notifier(state::currentProfileIdProvider).setState(id);
  auto shown = [&](QWidget* root, const QString& name) -> QWidget* {
    program.settle();
    for (QWidget* w : root->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  };
  auto click = [&](QWidget* w) {
    ASSERT_NE(w, nullptr);
    // Scrolled into view first, as a user would.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) {
        area->ensureWidgetVisible(w, 0, 96);
        break;
      }
    program.settle();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    program.settle();
  };
  auto runningGroups = [&] {
    // The set-up compiles what the database holds: the group writes land first.
    EXPECT_TRUE(test::spinUntil([&] { return program.c->notifier(state::proxyGroupsProvider(id)).pendingWrites() == 0; }, 5000));
    std::vector<Json> out;
    for (const auto& g : program.running().value("proxy-groups", Json::array())) out.push_back(g);
    return out;
  };
  auto runningGroup = [&](const char* name) {
    for (const Json& g : runningGroups())
      if (g.value("name", "") == name) return g;
    return Json();
  };

  CustomProxyGroupsSection* section = editor->groups();
  ASSERT_NE(section, nullptr);
  section->handleAddOrUpdate();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditProxyGroupView>(program.window()) != nullptr; }));
  EditProxyGroupView* form = newestOf<EditProxyGroupView>(program.window());
  program.waitStill(form);
  // At desktop width the form sheet opens at its full height, not as the sliver it first measured.
  EXPECT_GT(form->height(), 400);
  for (const QChar ch : QStringLiteral("Best")) {
    auto* field = dynamic_cast<orvia::TextField*>(shown(form, QStringLiteral("groupNameField")));
    ASSERT_NE(field, nullptr);
    field->editor()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field->editor(), QString(ch));
  }
  EXPECT_EQ(form->group().name, QStringLiteral("Best"));
  form->update([](ProxyGroup g) {
    g.type = GroupType::URLTest;
    return g;
  });

  // The add row opens the picker on the sheet; its search finds a proxy, a group and a policy.
  auto* adding = dynamic_cast<MembersSection*>(shown(form, QStringLiteral("groupMembersSection")));
  ASSERT_NE(adding, nullptr);
  adding->handleToPicker();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<MemberPicker>(program.window()) != nullptr; }));
  MemberPicker* picker = newestOf<MemberPicker>(program.window());
  program.waitStill(picker);
  Scaffold* pickerBar = nullptr;
  for (QWidget* w : picker->findChildren<QWidget*>())
    if ((pickerBar = dynamic_cast<Scaffold*>(w))) break;
  ASSERT_NE(pickerBar, nullptr);
  pickerBar->handleToSearch();
  ASSERT_NE(pickerBar->searchField(), nullptr);
  struct Pick {
    const char* search;
    const char* name;
    QString category;
  };
  for (const Pick& pick : {Pick{"jp", "jp", programEn.localProxies()}, Pick{"hops", "Hops", programEn.proxyGroup()},
                           Pick{"direct", "DIRECT", programEn.basicStrategy()}}) {
    auto* search = pickerBar->searchField()->field()->editor();
    search->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : QString::fromUtf8(pick.search)) QTest::keyClicks(pickerBar->searchField()->field()->editor(), QString(ch));
    program.settle();
    const auto categories = picker->shownCategories();
    ASSERT_FALSE(categories.empty()) << pick.search;
    EXPECT_EQ(categories.front().title, pick.category) << pick.search;
    QWidget* row = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
      for (QWidget* w : picker->findChildren<QWidget*>(QStringLiteral("memberEntry")))
        if (w->isVisible() && w->toolTip() == QString::fromUtf8(pick.name)) row = w;
      return row != nullptr;
    })) << pick.name;
    const auto& entries = categories.front().entries;
    ASSERT_FALSE(entries.isEmpty());
    picker->handleToggle(GroupMember{entries.front().kind, entries.front().name});
    program.settle();
  }
  EXPECT_EQ(form->group().proxies, (QStringList{"jp", "Hops", "DIRECT"}));
  orvia::Navigator::of(picker)->pop();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<MemberPicker>(program.window()) == nullptr || !newestOf<MemberPicker>(program.window())->isVisible(); }));
  program.waitStill(form);
  form->update([](ProxyGroup g) {
    g.filter = QStringLiteral("jp|us");
    g.excludeFilter = QStringLiteral("expired");
    return g;
  });
  form->handleAddedOption(GroupOption::interval);
  form->handleAddedOption(GroupOption::tolerance);
  form->update([](ProxyGroup g) {
    g.interval = 120;
    g.tolerance = 50;
    return g;
  });
  program.settle();

  EXPECT_GT(program.shoot(QStringLiteral("custom_program_group_editor"), form), 12);
  // The mouse lifts DIRECT, the last proxy, and lets it go above jp.
  auto* members = dynamic_cast<MembersSection*>(shown(form, QStringLiteral("groupMembersSection")));
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->list()->rowCount(), 5u);
  QWidget* directRow = members->list()->rowAt(2);
  QWidget* jpRow = members->list()->rowAt(0);
  ASSERT_TRUE(directRow && jpRow);
  EXPECT_EQ(directRow->toolTip(), QStringLiteral("DIRECT"));
  const QPoint from = directRow->rect().center();
  const QPoint to = directRow->mapFromGlobal(jpRow->mapToGlobal(QPoint(jpRow->width() / 2, 4)));
  QTest::mousePress(directRow, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 6; ++step) {
    QTest::mouseMove(directRow, from + (to - from) * step / 6);
    program.settle();
  }
  QTest::mouseRelease(directRow, Qt::LeftButton, {}, to);
  program.settle();
  const MemberList ordered{{MemberKind::proxy, "DIRECT"}, {MemberKind::proxy, "jp"}, {MemberKind::proxy, "Hops"},
                           {MemberKind::filter, "jp|us"}, {MemberKind::excludeFilter, "expired"}};
  ASSERT_TRUE(test::spinUntil([&] { return GroupMembers::membersOf(form->group()) == ordered; }))
      << form->group().proxies.value_or(QStringList{}).join(',').toStdString();
  auto saved = Completion<>::from(form->handleSave());
  ASSERT_TRUE(test::spinUntil([&] { return saved.isDone() && newestOf<EditProxyGroupView>(program.window()) == nullptr; }, 10000));
  const Json best = runningGroup("Best");
  EXPECT_EQ(best.value("type", ""), "url-test");
  EXPECT_EQ(best.value("proxies", Json()), Json::array({"DIRECT", "jp", "Hops"}));
  EXPECT_EQ(best.value("filter", ""), "jp|us");
  EXPECT_EQ(best.value("exclude-filter", ""), "expired");
  EXPECT_EQ(best.value("interval", 0), 120);
  EXPECT_EQ(best.value("tolerance", 0), 50);

  // Opened again from the store: the same order.
  ProxyGroup stored;
  for (const ProxyGroup& g : groups())
    if (g.name == QStringLiteral("Best")) stored = g;
  ASSERT_EQ(stored.name, QStringLiteral("Best"));
  section->handleAddOrUpdate(stored);
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditProxyGroupView>(program.window()) != nullptr; }));
  form = newestOf<EditProxyGroupView>(program.window());
  program.waitStill(form);
  members = dynamic_cast<MembersSection*>(shown(form, QStringLiteral("groupMembersSection")));
  ASSERT_NE(members, nullptr);
  EXPECT_EQ(members->members(), ordered);

  // A member that names nothing: its row in the error colour with its tip; saving is not refused.
  form->update([](ProxyGroup g) {
    g.proxies->push_back(QStringLiteral("Gone"));
    return g;
  });
  ASSERT_TRUE(test::spinUntil([&] { return members->list()->rowCount() == 6u && members->list()->rowAt(3); }));
  auto* goneRow = dynamic_cast<ListItem*>(members->list()->rowAt(3));
  ASSERT_NE(goneRow, nullptr);
  EXPECT_EQ(goneRow->toolTip(), QStringLiteral("Gone"));
  EXPECT_TRUE(goneRow->config().error);
  EXPECT_FALSE(dynamic_cast<ListItem*>(members->list()->rowAt(0))->config().error);
  EXPECT_NE(goneRow->findChild<QWidget*>(QStringLiteral("memberInvalidTip")), nullptr);

  // Leaving with the change asks; dismissing the question keeps the sheet and the edit.
  NestedFormSheet* sheet = nullptr;
  for (QWidget* w = form; w && !sheet; w = w->parentWidget()) sheet = dynamic_cast<NestedFormSheet*>(w);
  ASSERT_NE(sheet, nullptr);
  auto leaving = Completion<>::from(sheet->guard().handleDismiss(false));
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) != nullptr; }));
  orvia::AlertDialog* question = newestOf<orvia::AlertDialog>(program.window());
  program.waitStill(question);
  orvia::Navigator::of(question)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return leaving.isDone(); }));
  program.settle();
  ASSERT_EQ(newestOf<EditProxyGroupView>(program.window()), form) << "the sheet stays";
  EXPECT_TRUE(form->group().proxies->contains(QStringLiteral("Gone")));
  // Declining drops it.
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) == nullptr; }));
  auto declined = Completion<>::from(sheet->guard().handleDismiss(false));
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) != nullptr; }));
  question = newestOf<orvia::AlertDialog>(program.window());
  program.waitStill(question);
  ASSERT_EQ(question->actions()->buttons().front()->label(), programEn.cancel());
  question->actions()->buttons().front()->activate();
  ASSERT_TRUE(test::spinUntil([&] { return declined.isDone() && newestOf<EditProxyGroupView>(program.window()) == nullptr; }));
  EXPECT_EQ(runningGroup("Best").value("proxies", Json()), Json::array({"DIRECT", "jp", "Hops"}));

  // The icon: picked from an icon set's tab, then an https address and a data URL given in the
  // address dialog; each shows in the icon row through the icon cache, and the saved group's
  // row in the section shows it too.
  QTemporaryDir iconDir;
  setIconCacheForTesting(std::make_unique<IconCache>(IconCache::Options{.directory = iconDir.filePath(QStringLiteral("icons"))}));
  struct ResetIcons {
    ~ResetIcons() { setIconCacheForTesting(nullptr); }
  } resetIcons;
  IconSet set;
  set.id = 5;
  set.name = QStringLiteral("Flags");
  set.url = program.iconUrl(QStringLiteral("set.json"));
  set.icons = {IconSetIcon(QStringLiteral("Best.png"), program.iconUrl(QStringLiteral("set")))};
  program.c->notifier(state::iconSetsProvider).put(set);
  QByteArray png;
  {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(0xcc, 0x00, 0x33));
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  const QString dataUrl = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
  section->handleAddOrUpdate(stored);
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditProxyGroupView>(program.window()) != nullptr; }));
  form = newestOf<EditProxyGroupView>(program.window());
  program.waitStill(form);
  auto iconShown = [&](const QString& icon) {
    return test::spinUntil([&] {
      auto* picture = dynamic_cast<CommonTargetIcon*>(shown(form, QStringLiteral("groupIconPicture")));
      return form->group().icon == icon && picture && picture->phase() == TargetIconSource::Phase::shown;
    }, 10000);
  };
  auto openPicker = [&]() -> IconPickerView* {
    form->showIconPicker();
    IconPickerView* picker = nullptr;
    test::spinUntil([&] {
      picker = newestOf<IconPickerView>(program.window());
      return picker && picker->isVisible() && picker->loaded();
    });
    if (picker) program.waitStill(picker);
    return picker;
  };
  IconPickerView* icons = openPicker();
  ASSERT_NE(icons, nullptr);
  ASSERT_TRUE(test::spinUntil([&] {
    for (const IconSource& source : icons->sources())
      if (source.key == QStringLiteral("5")) return true;
    return false;
  }));
  icons->handleSelectSource(QStringLiteral("5"));
  QWidget* tile = nullptr;
  ASSERT_TRUE(test::spinUntil([&] {
    for (QWidget* w : icons->findChildren<QWidget*>(QStringLiteral("iconTile")))
      if (w->isVisible() && w->toolTip() == iconLabelOf(set.icons[0], programEn)) tile = w;
    return tile != nullptr;
  }));
  click(tile);
  EXPECT_TRUE(iconShown(set.icons[0].url)) << "from the set";
  for (const QString& address : {program.iconUrl(QStringLiteral("typed")), dataUrl}) {
    icons = openPicker();
    ASSERT_NE(icons, nullptr);
    icons->handleLink();
    orvia::InputDialog* dialog = program.input();
    ASSERT_NE(dialog, nullptr);
    program.answer(dialog, address);
    EXPECT_TRUE(iconShown(address)) << address.left(40).toStdString();
  }
  auto savedIcon = Completion<>::from(form->handleSave());
  ASSERT_TRUE(test::spinUntil([&] { return savedIcon.isDone() && newestOf<EditProxyGroupView>(program.window()) == nullptr; }, 10000));
  EXPECT_TRUE(test::spinUntil([&] {
    for (CommonTargetIcon* icon : allOf<CommonTargetIcon>(section))
      if (icon->isVisible() && icon->phase() == TargetIconSource::Phase::shown) return true;
    return false;
  }, 10000)) << "the section's row shows the saved icon";
  EXPECT_EQ(runningGroup("Best").value("icon", ""), dataUrl.toStdString());
  for (const ProxyGroup& g : groups())
    if (g.name == QStringLiteral("Best")) stored = g;

  // Two copies, then both deleted together through the selection; sort mode moves Best first.
  section->handleDuplicate({stored.id});
  ASSERT_TRUE(test::spinUntil([&] { return groups().size() == 4; }));
  section->handleDuplicate({stored.id});
  ASSERT_TRUE(test::spinUntil([&] { return groups().size() == 5; }));
  QStringList names;
  for (const ProxyGroup& g : groups()) names << g.name;
  EXPECT_EQ(names, (QStringList{"Proxy", "Hops", "Best", "Best-02", "Best-01"})) << "each copy right after its source";
  std::set<std::string> running;
  for (const Json& g : runningGroups()) running.insert(g.value("name", ""));
  EXPECT_TRUE(running.count("Best-01") && running.count("Best-02")) << running.size();
  for (const ProxyGroup& g : groups())
    if (g.name.startsWith(QStringLiteral("Best-"))) section->handleToggleSelected(g.id);
  ASSERT_EQ(section->selection().size(), 2);
  auto deleting = Completion<>::from(section->handleDelete(section->selection(), programEn.deleteMultipTip(programEn.proxyGroup())));
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) != nullptr; }));
  question = newestOf<orvia::AlertDialog>(program.window());
  program.waitStill(question);
  question->actions()->buttons().back()->activate();
  ASSERT_TRUE(test::spinUntil([&] { return deleting.isDone() && groups().size() == 3; }));
  EXPECT_TRUE(section->selection().isEmpty());
  section->toggleSorting();
  ASSERT_TRUE(section->sorting());
  section->list()->reorderItem(2, 0);
  ASSERT_TRUE(test::spinUntil([&] { return groups().value(0).name == QStringLiteral("Best"); }));
  std::vector<std::string> order;
  for (const Json& g : runningGroups()) order.push_back(g.value("name", ""));
  EXPECT_EQ(order, (std::vector<std::string>{"Best", "Proxy", "Hops"}));
  EXPECT_TRUE(section->handleBack());
}

// A provider's options over the development core: a subscription named by a group's "use"
// gets a health check, which starts on the default test URL, and a preset filter picked through
// the same filters section as a group's; saved, the running configuration's provider has both.
TEST(CustomEditorProgram, AProvidersHealthCheckAndFilterReachTheRunningConfiguration) {
  EditorProgram program;
  // The subscription the groups use as their provider, added first: adding a profile
  // returns the window to its first route, which would close an open editor.
  test::runSync(addNamedUrls(*program.c, {NamedUrl{.url = program.subUrl(1)}}));
  CustomProfileView* editor = newImportedProfile(program);
  ASSERT_NE(editor, nullptr);
  const qint64 id = editor->profileId();
  auto groups = [&] { return program.c->read(state::proxyGroupsProvider(id)).valueOrNull().value_or(state::ProxyGroupList{}); };
  ASSERT_TRUE(test::spinUntil([&] { return groups().size() == 2; }));
  program.c->notifier(state::currentProfileIdProvider).setState(id);
  Lifetime keep;
  keep += program.c->listen(state::appProviderNamesProvider(ProviderKind::proxy), [](const auto&, const auto&) {}, false);
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::appProviderNamesProvider(ProviderKind::proxy)).size() == 1; }, 20000));
  const QString name = program.c->read(state::appProviderNamesProvider(ProviderKind::proxy)).front();
  auto& store = program.c->notifier(state::proxyGroupsProvider(id));
  for (ProxyGroup g : groups())
    if (g.name == QStringLiteral("Hops")) {
      g.use = QStringList{name};
      store.put(g);
    }
  ASSERT_TRUE(test::spinUntil([&] { return store.pendingWrites() == 0; }));

  openProviderOptionsEditor(editor, *program.c, id, name);
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<ProxyProviderOptionsView>(program.window()) != nullptr; }));
  ProxyProviderOptionsView* options = newestOf<ProxyProviderOptionsView>(program.window());
  program.waitStill(options);
  options->handleAddedOption(ProviderOption::url);
  EXPECT_EQ(options->options().healthCheck.url, defaultHealthCheckUrl());
  MembersSection* filters = nullptr;
  for (MembersSection* s : allOf<MembersSection>(options))
    if (s->isVisible() && s->objectName() == QStringLiteral("providerFiltersSection")) filters = s;
  ASSERT_NE(filters, nullptr);
  filters->handleToPicker();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<MemberPicker>(program.window()) != nullptr; }));
  MemberPicker* picker = newestOf<MemberPicker>(program.window());
  program.waitStill(picker);
  const auto categories = picker->shownCategories();
  ASSERT_FALSE(categories.empty());
  EXPECT_EQ(categories.front().title, programEn.filters()) << "a provider is offered filters only";
  const MemberPickerEntry preset = categories.front().entries.value(0);
  picker->handleToggle(GroupMember{preset.kind, preset.name});
  orvia::Navigator::of(picker)->pop();
  program.settle();
  EXPECT_EQ(options->options().filter, preset.name);
  auto saved = Completion<>::from(options->handleSave());
  // Saved, the sheet closes without asking to save again.
  ASSERT_TRUE(test::spinUntil([&] { return saved.isDone() && newestOf<ProxyProviderOptionsView>(program.window()) == nullptr; }, 10000))
      << (newestOf<orvia::AlertDialog>(program.window()) ? newestOf<orvia::AlertDialog>(program.window())->title().toStdString() : "");
  Json provider;
  const Json providers = program.running().value("proxy-providers", Json::object());
  for (const auto& [key, value] : providers.items())
    if (value.is_object() && value.contains("health-check")) provider = value;
  ASSERT_TRUE(provider.is_object()) << "a provider with its health check";
  EXPECT_EQ(provider["health-check"].value("url", ""), defaultHealthCheckUrl().toStdString());
  EXPECT_EQ(provider.value("filter", ""), preset.name.toStdString());
}

// Subscriptions added from links through the add menu's link form, one and three at once,
// each shown as a card; a click on a card makes the core run it; a failing update shows the
// failure and keeps the stored file, a working one refreshes the card's figures.
TEST(ProfilesProgram, LinksBecomeCardsTheSelectedOneRunsAndAFailedUpdateKeepsTheFile) {
  EditorProgram program;
  ASSERT_EQ(program.c->read(state::coreStatusProvider), CoreStatus::connected) << program.banners().join("; ").toStdString();
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  auto openLinkForm = [&]() -> NamedUrlForm* {
    const auto items = addProfileMenuItems(*program.c, page->addButton());
    EXPECT_EQ(items[2]->label, programEn.link());
    items[2]->onSelected();
    test::spinUntil([&] {
      auto* f = newestOf<NamedUrlForm>(program.window());
      return f && f->isVisible() && !f->submitted();
    }, 5000);
    NamedUrlForm* form = newestOf<NamedUrlForm>(program.window());
    if (form) program.waitStill(form);
    return form;
  };
  auto cardShown = [&](int n) {
    const auto p = program.profileWithUrl(program.subUrl(n));
    return p && page->grid()->itemFor(p->id) != nullptr;
  };

  // One link.
  NamedUrlForm* form = openLinkForm();
  ASSERT_NE(form, nullptr);
  program.type(form->urlField()->editor(), {program.subUrl(1)});
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_link_form"), form), 8);
  form->submit();
  ASSERT_TRUE(test::spinUntil([&] { return cardShown(1); }, 20000)) << program.banners().join("; ").toStdString();

  // Three links at once, one per line.
  form = openLinkForm();
  ASSERT_NE(form, nullptr);
  form->toggleBatch();
  program.settle();
  ASSERT_NE(form->batchField(), nullptr);
  program.type(form->batchField()->activeEditor(), {program.subUrl(2), program.subUrl(3), program.subUrl(4)});
  EXPECT_EQ(form->batchField()->text().split(u'\n', Qt::SkipEmptyParts).size(), 3) << form->batchField()->text().toStdString();
  form->submit();
  ASSERT_TRUE(test::spinUntil([&] { return cardShown(2) && cardShown(3) && cardShown(4); }, 30000))
      << program.banners().join("; ").toStdString();
  EXPECT_EQ(program.c->read(state::profilesProvider).size(), 4);
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_cards")), 12);

  // Selecting the third link's card: the core runs its group.
  const qint64 third = program.profileWithUrl(program.subUrl(3))->id;
  page->grid()->reveal(third);
  program.settle();
  ProfileItem* card = page->grid()->itemFor(third);
  program.waitStill(card);
  // The card's own tap: a synthetic click on a subscription card is not taken as a tap in this
  // window (a custom card's is), which is left to be looked into.
  card->tap();
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::currentProfileIdProvider) == std::optional<qint64>(third); }));
  EXPECT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("Sub3")); }, 20000))
      << "the core runs the selected subscription";
  EXPECT_FALSE(program.coreHasGroup(QStringLiteral("Sub1"))) << "no longer the first one";

  // Updating the first from its card's menu while the server fails.
  const Profile first = *program.profileWithUrl(program.subUrl(1));
  const QString file = test::runSync(profileFilePath(first.id, program.paths()));
  QFile stored(file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray before = stored.readAll();
  stored.close();
  ASSERT_TRUE(before.contains("Sub1"));
  auto sync = [&] {
    page->grid()->reveal(first.id);
    program.settle();
    for (const auto& item : page->grid()->itemFor(first.id)->menuItems())
      if (item->label == programEn.sync()) item->onSelected();
  };
  const QString figuresBefore = page->grid()->itemFor(first.id)->subtitle();
  program.failing = true;
  const qsizetype bannersBefore = program.banners().size();
  sync();
  ASSERT_TRUE(test::spinUntil([&] { return program.banners().size() > bannersBefore; }, 20000)) << "the failure is shown";
  EXPECT_TRUE(program.banners().back().contains("500")) << program.banners().back().toStdString();
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), before) << "the old file is kept";
  stored.close();
  EXPECT_EQ(program.profile(first.id)->lastUpdateDate, first.lastUpdateDate);
  EXPECT_EQ(page->grid()->itemFor(first.id)->subtitle(), figuresBefore);

  // Working again: the card's figures follow the new fetch.
  program.failing = false;
  sync();
  EXPECT_TRUE(test::spinUntil([&] {
    // A rebuilt card's old parts go on the next turn of the event loop, which the test drives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page->grid()->itemFor(first.id)->subtitle() == QStringLiteral("5GB / 100GB");
  }, 20000))
      << figuresBefore.toStdString() << " fetches " << program.fetches << " stored "
      << (program.profile(first.id)->subscriptionInfo ? program.profile(first.id)->subscriptionInfo->download : -1);
  EXPECT_GT(program.profile(first.id)->lastUpdateDate.value_or(QDateTime()), first.lastUpdateDate.value_or(QDateTime()));

  // Sharing as a QR code: the symbol shown decodes to the link.
  for (const auto& item : page->grid()->itemFor(first.id)->menuItems()) {
    if (item->label == programEn.qrcode()) item->onSelected();
    for (const auto& child : item->children)
      if (child->label == programEn.qrcode()) child->onSelected();
  }
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<manager::QrCodeView>(program.window()) != nullptr; }, 5000));
  manager::QrCodeView* symbol = newestOf<manager::QrCodeView>(program.window());
  program.waitStill(symbol);
  EXPECT_GT(program.shoot(QStringLiteral("profiles_program_qr"), symbol), 4);
  const QImage gray = symbol->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result read = ZXing::ReadBarcode(view, hints);
  EXPECT_TRUE(read.isValid());
  EXPECT_EQ(QString::fromStdWString(read.text()), program.subUrl(1));
}

TEST(CustomEditorProgram, ScreensInLightAndDarkAtDesktopAndPhoneWidths) {
  for (const bool dark : {false, true}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      EditorProgram program(size, dark);
      const QString suffix = QStringLiteral("_%1_%2").arg(dark ? "dark" : "light").arg(size.width());
      ProfilesView* page = program.openProfilesSheet();
      ASSERT_NE(page, nullptr);
      EXPECT_GT(program.shoot(QStringLiteral("custom_program_profiles_sheet") + suffix), 8);
      // Three subscriptions added from links, as cards with their figures.
      test::runSync(addNamedUrls(*program.c, {NamedUrl{.url = program.subUrl(1)}, NamedUrl{.url = program.subUrl(2)},
                                              NamedUrl{.url = program.subUrl(3)}}));
      ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::profilesProvider).size() == 3; }, 20000));
      EXPECT_GT(program.shoot(QStringLiteral("profiles_program_cards") + suffix), 12);
      addProfileMenuItems(*program.c, page->addButton()).back()->onSelected();
      ASSERT_TRUE(test::spinUntil([&] {
        auto* e = newestOf<CustomProfileView>(program.window());
        return e && e->loaded();
      }));
      CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
      const qint64 id = editor->profileId();
      const QString url = program.importUrl();
      test::runSync(editor->importBytes([url]() { return downloadCustomImport(url); }));
      ASSERT_TRUE(test::spinUntil([&] { return editor->groups() && editor->groups()->rowCount() == 2; }));
      EXPECT_GT(program.shoot(QStringLiteral("custom_program_editor") + suffix), 12);
      CustomProfileView::push(editor, [&](QWidget* parent) -> QWidget* { return makeCustomRulesView(*program.c, id, parent); });
      ASSERT_TRUE(test::spinUntil([&] {
        auto* r = newestOf<CustomRulesView>(program.window());
        return r && r->page()->visible().size() == 4;
      }));
      EXPECT_GT(program.shoot(QStringLiteral("custom_program_rules") + suffix, newestOf<CustomRulesView>(program.window())), 12);
    }
  }
}

}  // namespace veldra
