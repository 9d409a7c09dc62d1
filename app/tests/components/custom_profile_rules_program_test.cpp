// The custom profile editor's rules, dialers and override pages edited like a user in the program's
// test window, with the configuration the development core runs read back after each step.
#include "components/custom_profile_program_support.h"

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
#include "orvia_ui/lists/inline_widget_list.h"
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

// The sections run on one profile and build on each other: rule counts and indexes in a later step
// assume the edits before it, and the dialer and section pages are pushed from the editor opened
// at the start. Moving or dropping a step shifts the numbers further down.
TEST(CustomEditorProgram, RulesDialersAndOverridesReachTheRunningConfiguration) {
  EditorProgram program;
  CustomProfileView* editor = newImportedProfile(program);
  ASSERT_NE(editor, nullptr);
  const qint64 id = editor->profileId();
  // Later steps address rules by index, so all four imported ones have to be stored before
  // anything is edited.
  ASSERT_TRUE(test::spinUntil([&] { return program.rules(id).size() == 4; }));
  // The comparisons with the running configuration below read what the core runs, so this profile
  // has to be the current one first.
  program.c->notifier(state::currentProfileIdProvider).setState(id);

  // ---- Rules
  CustomProfileView::push(editor, [&](QWidget* parent) -> QWidget* { return makeCustomRulesView(*program.c, id, parent); });
  // The page is looked up again on every turn because it may not exist yet on the first ones; the
  // null check has to come before its rows are counted.
  ASSERT_TRUE(test::spinUntil([&] {
    auto* r = newestOf<CustomRulesView>(program.window());
    return r && r->page()->visible().size() == 4;
  }));
  CustomRulesView* rulesPage = newestOf<CustomRulesView>(program.window());
  program.waitStill(rulesPage);

  // The row of the rule naming a missing group is drawn in the error colour.
  {
    orvia::WidgetThemeContext context(rulesPage);
    const RuleRowLook look = RuleRowLook::of(context);
    const QImage list = rulesPage->page()->list()->grab().toImage();
    // The error card is translucent: its colour over the page behind the list.
    const QColor behind = list.pixelColor(2, 2);
    // Blends the way a translucent colour is painted over an opaque one, channel by channel. With
    // an alpha of 0.5, 200 over 100 gives 0.5 * 200 + 0.5 * 100 = 150. The colour underneath was
    // sampled near the list's corner, which is taken to be free of cards.
    const double a = look.cardError.alphaF();
    auto mix = [a](int over, int under) { return int(std::lround(a * over + (1 - a) * under)); };
    const QColor card(mix(look.cardError.red(), behind.red()), mix(look.cardError.green(), behind.green()),
                      mix(look.cardError.blue(), behind.blue()));
    // Allows three steps per channel, since the painter may round its blend differently: 150
    // matches 153 but not 154.
    auto near = [](QColor x, QColor y) {
      return std::abs(x.red() - y.red()) <= 3 && std::abs(x.green() - y.green()) <= 3 && std::abs(x.blue() - y.blue()) <= 3;
    };
    // Pixels are counted over the whole list instead of at a fixed spot, so the check does not
    // depend on where the row or its mark is laid out.
    int cardInk = 0, markInk = 0;
    for (int y = 0; y < list.height(); ++y) {
      for (int x = 0; x < list.width(); ++x) {
        const QColor px = list.pixelColor(x, y);
        cardInk += near(px, card) ? 1 : 0;
        markInk += near(px, look.error) ? 1 : 0;
      }
    }
    // A filled card covers a large area, while the mark is a few thin strokes whose smoothed edges
    // miss the exact colour; hence the far lower bound for the mark.
    EXPECT_GT(cardInk, 2000) << "the missing group's row is drawn on the error card";
    EXPECT_GT(markInk, 10) << "with its info mark";
  }

  // Add: the editor opens in a nested form sheet; a malformed rule shows "Can't save" and stays.
  rulesPage->handleAddOrUpdate();
  // Called without a rule, the handler opens the editor for a new one; further down it is given a
  // rule to edit.
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomRuleEditor>(program.window()) != nullptr; }));
  CustomRuleEditor* ruleEditor = newestOf<CustomRuleEditor>(program.window());
  // The parsed rule takes over the id the editor already holds, so it replaces the content and not
  // the identity of the rule being edited. The port "http" is what makes this line malformed.
  ruleEditor->setRule(Rule::parse(QStringLiteral("DST-PORT,http,DIRECT"), ruleEditor->rule().id));
  program.settle();
  // The save is kept as a pending completion instead of being run to its end here, because the
  // test itself has to press the dialog's button while the save is under way.
  auto blocked = Completion<>::from(ruleEditor->handleSave());
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) != nullptr; }));
  orvia::AlertDialog* alert = newestOf<orvia::AlertDialog>(program.window());
  EXPECT_EQ(alert->title(), programEn.cannotSave());
  alert->actions()->buttons().front()->activate();
  ASSERT_TRUE(test::spinUntil([&] { return blocked.isDone(); }));
  // The dialog has to be gone before going on: a later wait for an alert would otherwise find this
  // one at once and pass too early.
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) == nullptr; }));
  // Compares pointers, so a form that was closed and opened again would not pass.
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
  // The IP rule was third in the import, at index 2; the new rule put in front moved it to index
  // 3.
  rulesPage->handleAddOrUpdate(ipRule);
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<CustomRuleEditor>(program.window()) != nullptr; }));
  ruleEditor = newestOf<CustomRuleEditor>(program.window());
  // Works on a copy of the editor's rule and changes the target alone, so the id, the address and
  // the no-resolve option carry over, as the running rules show further down.
  Rule changed = ruleEditor->rule();
  changed.ruleTarget = QStringLiteral("Hops");
  ruleEditor->setRule(changed);
  program.settle();
  auto edited = Completion<>::from(ruleEditor->handleSave());
  ASSERT_TRUE(test::spinUntil([&] { return edited.isDone() && program.rules(id)[3].ruleTarget == QStringLiteral("Hops"); }));

  // Copy the first rule, then move the last rule to the top.
  rulesPage->handleDuplicate({program.rules(id).front().id});
  // The copy makes six rules, at indexes 0 to 5, with MATCH last; that is why the move below goes
  // from 5 to 0.
  ASSERT_TRUE(test::spinUntil([&] { return program.rules(id).size() == 6; }));
  rulesPage->handleReorder(5, 0);
  program.settle();
  // This is the list as configured, not the rules traffic can reach: MATCH at the top catches
  // everything, yet the lines after it are still expected in order. The two equal lines are the
  // new rule and its copy, which the text cannot tell apart.
  EXPECT_EQ(program.runningRules(), QStringList({"MATCH,Proxy", "DOMAIN,new.test,Nowhere", "DOMAIN,new.test,Nowhere",
                                                 "DOMAIN-SUFFIX,a.test,Proxy", "DOMAIN,b.test,Missing",
                                                 "IP-CIDR,10.0.0.0/8,Hops,no-resolve"}));

  // Presets are appended.
  rulesPage->handleQuickActions();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<RulePresetSheet>(program.window()) != nullptr; }));
  RulePresetSheet* presets = newestOf<RulePresetSheet>(program.window());
  presets->toggle(RulePreset::lanDirect);
  presets->confirm();
  // Waits for more than six instead of an exact count, so the test does not depend on how many
  // lines the preset holds.
  ASSERT_TRUE(test::spinUntil([&] { return program.rules(id).size() > 6; }));
  // Kept as a snapshot too: the rejected quick edit below is compared with it.
  const QStringList withPresets = ruleLines(program.rules(id));
  // The preset lines stand before the rules (after a MATCH they would never be reached).
  EXPECT_EQ(withPresets.mid(withPresets.size() - 6),
            QStringList({"MATCH,Proxy", "DOMAIN,new.test,Nowhere", "DOMAIN,new.test,Nowhere", "DOMAIN-SUFFIX,a.test,Proxy",
                         "DOMAIN,b.test,Missing", "IP-CIDR,10.0.0.0/8,Hops,no-resolve"}))
      << withPresets.join(" | ").toStdString();

  // Quick edit: a bad line is named by its number and nothing changes.
  rulesPage->handleQuickEdit();
  // Page, view and controller are checked in turn, as the page can be found before its text editor
  // is ready to be written to.
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.window());
    return p && p->view() && p->view()->controller();
  }, 10000));
  EditorPage* quick = newestOf<EditorPage>(program.window());
  quick->view()->controller()->selectAll();
  quick->view()->controller()->insertText(QStringLiteral("- MATCH,Proxy\n- DOMAIN,c.test\n"));
  program.settle();
  // Leaving the page is what has the text checked; with a bad line the page asks first, so an
  // alert is awaited here and not the page's end.
  orvia::Navigator::of(quick)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) != nullptr; }));
  alert = newestOf<orvia::AlertDialog>(program.window());
  bool namesLine = false;
  // Any label in the dialog may carry the message, possibly among other text, so the results are
  // joined with "or" and matched by containment.
  for (QLabel* l : alert->findChildren<QLabel*>()) namesLine |= l->text().contains(programEn.lineIssueTip(2, programEn.splitStrategyNotEmpty()));
  EXPECT_TRUE(namesLine) << "the message names line 2";
  // The valid first line must not be taken over on its own either: one bad line rejects the whole
  // text.
  EXPECT_EQ(ruleLines(program.rules(id)), withPresets) << "nothing changed";
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_quick_edit_issue")), 8);
  // Discard and leave.
  alert->actions()->buttons().back()->activate();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditorPage>(program.window()) == nullptr; }));
  // The rules page has to go as well, so that the editor is on top again before the dialers page
  // is pushed.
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
  // The row was found by object name as a plain widget, while tap() belongs to ListItem; the cast
  // is checked here because the next line uses its result directly.
  ASSERT_NE(dynamic_cast<ListItem*>(jpRow), nullptr);
  dynamic_cast<ListItem*>(jpRow)->tap();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<SelectionSheet>(program.window()) != nullptr; }));
  SelectionSheet* candidates = newestOf<SelectionSheet>(program.window());
  QStringList offered;
  for (QWidget* row : candidates->rows()) offered << row->accessibleName();
  EXPECT_FALSE(offered.contains(QStringLiteral("jp"))) << offered.join(",").toStdString();
  // If jp dialled through Proxy, Proxy could choose jp again and the connection would loop back to
  // itself. Hops is offered, so groups are not ruled out as such.
  EXPECT_FALSE(offered.contains(QStringLiteral("Proxy"))) << "Proxy holds jp: " << offered.join(",").toStdString();
  EXPECT_TRUE(offered.contains(QStringLiteral("Hops"))) << offered.join(",").toStdString();
  candidates->handleSelected(QStringLiteral("Hops"));
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<SelectionSheet>(program.window()) == nullptr; }));
  {
    const Json config = program.running();
    std::string dialer;
    // A missing key reads as an empty string, so a dialer that was not compiled fails the
    // comparison with "" instead of throwing.
    for (const auto& p : config.value("proxies", Json::array()))
      if (p.value("name", "") == "jp") dialer = p.value("dialer-proxy", "");
    EXPECT_EQ(dialer, "Hops");
  }
  EXPECT_GT(program.shoot(QStringLiteral("custom_program_dialers")), 8);
  // The navigator pops its topmost page, here the dialers page, although it is reached through the
  // editor; the editor stays and the section pages are pushed from it.
  orvia::Navigator::of(editor)->maybePop();
  program.settle();

  // ---- DNS, NTP, sniffer and TUN: add, quick edit, remove; the running configuration follows.
  // Opens a section page from the editor and answers it once it is built.
  auto openSection = [&](auto* typed, QWidget* (*make)(state::Container&, qint64, QWidget*)) {
    using View = std::remove_pointer_t<decltype(typed)>;
    // The null pointer passed as the first argument is never read; its type alone tells which page
    // to look for. The factory is captured by value, being a parameter of this call, while the
    // rest outlives it.
    CustomProfileView::push(editor, [&, make](QWidget* parent) -> QWidget* { return make(*program.c, id, parent); });
    // The outcome of the wait is not checked here: a gtest ASSERT returns without a value, which a
    // lambda returning a page cannot do. After a timeout the lookup gives null and the caller's
    // ASSERT_NE stops the test.
    test::spinUntil([&] { return newestOf<View>(program.window()) != nullptr; });
    program.settle();
    return newestOf<View>(program.window());
  };
  auto leave = [&](QWidget* view) {
    // QPointer turns null when the widget is destroyed, so the wait below ends with the page's
    // deletion and not merely with its being hidden.
    QPointer<QWidget> page = view;
    orvia::Navigator::of(view)->maybePop();
    test::spinUntil([&] { return !page; });
  };
  // Each page adds entries and removes one; the running configuration gains and loses exactly
  // those keys.
  auto keysOf = [&](const char* section) {
    QStringList keys;
    // Read anew on every call, so each check sees the configuration after the latest edit. A
    // section that is absent gives an empty list.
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
    // One of the two added keys is removed; ipv6 still being there shows that a removal takes out
    // its own entry and not the section.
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
    // The text after << is evaluated only on failure, so the second keysOf() call then reads the
    // configuration again.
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
    // The configuration uses hyphenated key names: parsePureIp is looked up as "parse-pure-ip",
    // just as fakeIpRange was as "fake-ip-range".
    EXPECT_TRUE(keysOf("sniffer").contains("parse-pure-ip")) << keysOf("sniffer").join(",").toStdString();
    sniffer->handleRemove(SnifferOverrideKey::parsePureIp);
    EXPECT_FALSE(keysOf("sniffer").contains("parse-pure-ip")) << keysOf("sniffer").join(",").toStdString();
    leave(sniffer);
  }
  {
    // The type has to match the page exactly, ProfileTun included, because the lookup goes by
    // type; another one would end in a timeout and null.
    auto* tun = openSection(static_cast<OverrideView<TunOverrideKey, ProfileTun>*>(nullptr), &makeCustomTunView);
    ASSERT_NE(tun, nullptr);
    tun->handleAdd(TunOverrideKey::mtu);
    EXPECT_TRUE(keysOf("tun").contains("mtu")) << keysOf("tun").join(",").toStdString();
    tun->handleRemove(TunOverrideKey::mtu);
    // No other entry was added here, so the section may be empty or gone after the removal;
    // keysOf() copes with both.
    EXPECT_FALSE(keysOf("tun").contains("mtu")) << keysOf("tun").join(",").toStdString();
    leave(tun);
  }
}

}  // namespace veldra
