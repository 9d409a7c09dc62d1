// The added rules screen as a user meets it in the program's window over the development core:
// rules added and edited in the rule form with the target picked in the selection sheet's
// search, reordered by a mouse drag, two selected and deleted after the question, the list
// edited as text with a bad line (named by its number, the editor stays) and then fixed; the
// list read again after a restart, and the running configuration of a standard-mode profile
// starting with the added rules.
#include "components/profile_program_window.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "actions/setup_action.h"
#include "database/database.h"
#include "database/rules_dao.h"
#include "components/form_kit.h"
#include "components/rule_form.h"
#include "components/rule_presets.h"
#include "components/selection_sheet.h"
#include "orvia_ui/codeedit/code_edit_controller.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "state/collections/rules.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"
#include "views/added_rules_view.h"
#include "views/profiles/add_profile_menu.h"

namespace veldra {
namespace {


}  // namespace

// One long scenario: each stage starts from the list the stage before it left, so the order of the
// stages matters. The Sub8 group must be running before a rule can target it, and the positions
// read later depend on earlier adds and moves.
TEST(AddedRulesProgram, RulesMadeInTheScreenSurviveARestartAndLeadTheRunningRules) {
  EditorProgram program;
  ASSERT_EQ(program.c->read(state::coreStatusProvider), CoreStatus::connected) << program.banners().join("; ").toStdString();
  // A standard-mode subscription runs in the core.
  test::runSync(addNamedUrls(*program.c, {NamedUrl{.url = program.subUrl(8)}}));
  // Sub8 is both the target picked in the edit stage and the group in the MATCH line checked near
  // the end, so nothing goes on until the core reports it.
  ASSERT_TRUE(test::spinUntil([&] { return program.coreHasGroup(QStringLiteral("Sub8")); }, 20000))
      << program.banners().join("; ").toStdString();
  const qint64 profileId = program.profileWithUrl(program.subUrl(8))->id;
  // The provider is waited for separately: the core knowing the group does not mean the screen's
  // state has it yet.
  ASSERT_TRUE(test::spinUntil([&] { return !program.c->read(state::groupsProvider).isEmpty(); }, 10000));

  // Filled in by the builder passed to showExtend, which is why the wait below tests the pointer
  // before asking whether the view is visible.
  AddedRulesView* view = nullptr;
  state::Container* c = program.c.get();
  (void)orvia::showExtend(program.home, [&](QWidget* parent) -> QWidget* {
    view = new AddedRulesView(*c, parent);
    return view;
  }, orvia::ExtendProps{true});
  ASSERT_TRUE(test::spinUntil([&] { return view && view->isVisible(); }, 5000));
  program.waitStill(view);
  auto& rules = program.c->notifier(state::globalRulesProvider);
  // Reads the collection afresh on each call, so it can be polled inside spinUntil. Rules are
  // compared in their raw text form, which leaves ids out.
  auto lines = [&] {
    QStringList out;
    for (const Rule& r : rules.value()) out << r.rawValue();
    return out;
  };
  // The value of the collection and its writes are waited for separately; a stage that ended on
  // the value alone could leave a write running into the next one.
  auto settled = [&] { return test::spinUntil([&] { return rules.pendingWrites() == 0; }, 5000); };

  // The rule form: type, content, target from the selection sheet's search, options.
  auto fill = [&](std::optional<Rule> editing, RuleAction action, const QString& content, const QString& search,
                  const QString& target, bool noResolve) {
    // An empty optional opens the form for a new rule, a filled one opens it on that rule. The
    // ASSERT macros need a function returning void, and a failure leaves only this lambda, so the
    // checks after the calls also guard the stages that follow.
    view->handleAddOrUpdate(editing);
    ASSERT_TRUE(test::spinUntil([&] { return newestOf<RuleForm>(program.window()) != nullptr; }, 5000));
    RuleForm* form = newestOf<RuleForm>(program.window());
    program.waitStill(form);
    // When editing, the type stays as the form loaded it and the action argument is not used.
    if (!editing) form->setRuleAction(action);
    form->setContent(content);
    form->pickTarget();
    ASSERT_TRUE(test::spinUntil([&] { return newestOf<SelectionSheet>(program.window()) != nullptr; }, 5000));
    SelectionSheet* sheet = newestOf<SelectionSheet>(program.window());
    program.waitStill(sheet);
    sheet->handleSearch(search);
    program.settle();
    QStringList shown;
    // Rows are told apart by their accessible names, and the later pick uses the same text:
    // searching "rej" must leave a row called REJECT.
    for (QWidget* row : sheet->rows()) shown << row->accessibleName();
    ASSERT_TRUE(shown.contains(target)) << shown.join(", ").toStdString();
    EXPECT_LT(shown.size(), 5) << "the search narrows the targets: " << shown.join(", ").toStdString();
    sheet->handleSelected(target);
    ASSERT_TRUE(test::spinUntil([&] { return newestOf<SelectionSheet>(program.window()) == nullptr; }, 5000));
    EXPECT_EQ(form->target(), target);
    if (noResolve) {
      // Found by object name and then cast with dynamic_cast, because the kit's widgets have no
      // meta-object of their own for findChild to match by type.
      auto* row = dynamic_cast<FormRow*>(form->findChild<QWidget*>(QStringLiteral("ruleNoResolveRow")));
      ASSERT_NE(row, nullptr);
      auto* control = dynamic_cast<orvia::Switch*>(row->trailingControl());
      ASSERT_NE(control, nullptr);
      // A real click rather than a setter, so the switch's own mouse handling is covered. One
      // click must turn it on, which means a new rule starts with it off.
      QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
      EXPECT_TRUE(control->config().value);
    }
    form->submit();
    // An accepted form closes, so one still open was refused. The message is evaluated only on
    // failure, when the form is still there to be asked for its issue; reading it after a
    // successful close would use a widget that has gone.
    ASSERT_TRUE(test::spinUntil([&] { return newestOf<RuleForm>(program.window()) == nullptr; }, 5000))
        << (form->issue() ? form->issue()->message.toStdString() : "");
    ASSERT_TRUE(settled());
  };
  fill(std::nullopt, RuleAction::DOMAIN_SUFFIX, QStringLiteral("suffix.test"), QStringLiteral("rej"), QStringLiteral("REJECT"), false);
  fill(std::nullopt, RuleAction::IP_CIDR, QStringLiteral("10.9.0.0/16"), QStringLiteral("dir"), QStringLiteral("DIRECT"), true);
  fill(std::nullopt, RuleAction::DOMAIN, QStringLiteral("third.test"), QStringLiteral("dir"), QStringLiteral("DIRECT"), false);
  // Also catches a fill that gave up early, since the stages below index up to position 2.
  ASSERT_TRUE(test::spinUntil([&] { return rules.value().size() == 3; }, 5000));
  // Added as suffix, address range, third, they stand in reverse: third.test at 0 and suffix.test
  // at 2. The switch shows up as the trailing no-resolve field of the middle line.
  EXPECT_EQ(lines(), (QStringList{"DOMAIN,third.test,DIRECT", "IP-CIDR,10.9.0.0/16,DIRECT,no-resolve", "DOMAIN-SUFFIX,suffix.test,REJECT"}))
      << "a new rule goes first";
  EXPECT_GT(program.shoot(QStringLiteral("added_rules_program_three"), view), 8);

  // Edited: the suffix rule's target becomes the running profile's group.
  const Rule suffix = rules.value()[2];
  fill(suffix, suffix.ruleAction, QStringLiteral("suffix.test"), QStringLiteral("sub"), QStringLiteral("Sub8"), false);
  ASSERT_TRUE(test::spinUntil([&] { return lines().value(2) == QStringLiteral("DOMAIN-SUFFIX,suffix.test,Sub8"); }, 5000)) << lines().join(" | ").toStdString();
  // The rule in suffix is a copy taken before the edit, so an equal id tells an edit from a delete
  // followed by an add.
  EXPECT_EQ(rules.value()[2].id, suffix.id) << "edited in place";

  // A mouse drag moves the first row below the last.
  program.settle();
  QWidget* listView = &view->list()->view();
  // itemRect is empty for a row that is not laid out, and both results are dereferenced just
  // below.
  ASSERT_TRUE(test::spinUntil([&] { return view->list()->view().itemRect(0) && view->list()->view().itemRect(2); }, 3000));
  const QRectF first = *view->list()->view().itemRect(0);
  const QRectF last = *view->list()->view().itemRect(2);
  const QPoint at = first.center().toPoint();
  // A third of a row below the last row's centre: past its middle but still inside it. With a row
  // 60 high that is 20 below the centre and 10 above the lower edge.
  const QPoint to = last.center().toPoint() + QPoint(0, int(last.height() / 3));
  QTest::mousePress(listView, Qt::LeftButton, Qt::NoModifier, at);
  // Twelve small steps instead of one jump, so the list sees a drag in progress; the last step,
  // 12/12, lands exactly on the release point.
  for (int i = 1; i <= 12; ++i) {
    const QPoint p = at + (to - at) * i / 12;
    // Built by hand to carry the held button: a move is caused by no button, hence NoButton, while
    // LeftButton in the pressed set makes it a drag.
    QMouseEvent move(QEvent::MouseMove, p, listView->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(listView, &move);
    program.settle();
  }
  QTest::mouseRelease(listView, Qt::LeftButton, Qt::NoModifier, to);
  ASSERT_TRUE(test::spinUntil([&] { return lines().value(2) == QStringLiteral("DOMAIN,third.test,DIRECT"); }, 5000))
      << lines().join(" | ").toStdString();
  ASSERT_TRUE(settled());
  EXPECT_EQ(lines(), (QStringList{"IP-CIDR,10.9.0.0/16,DIRECT,no-resolve", "DOMAIN-SUFFIX,suffix.test,Sub8", "DOMAIN,third.test,DIRECT"}));

  // Two selected and deleted after the question.
  view->handleAddOrUpdate();  // a fourth rule to leave two behind
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<RuleForm>(program.window()) != nullptr; }, 5000));
  {
    // Here the target is set directly on the form, without the selection sheet that fill goes
    // through.
    RuleForm* form = newestOf<RuleForm>(program.window());
    program.waitStill(form);
    form->setRuleAction(RuleAction::DOMAIN_KEYWORD);
    form->setContent(QStringLiteral("tracker"));
    form->setTarget(QStringLiteral("REJECT"));
    form->submit();
  }
  ASSERT_TRUE(test::spinUntil([&] { return rules.value().size() == 4; }, 5000));
  ASSERT_TRUE(settled());
  // The new rule went to the front and pushed third.test from 2 to 3. Ids are taken now because
  // positions shift once rules are deleted.
  const qint64 dropA = rules.value()[0].id;  // the keyword rule
  const qint64 dropB = rules.value()[3].id;  // third.test
  view->handleSelected(dropA);
  view->handleSelected(dropB);
  EXPECT_EQ(view->selection(), (QSet<qint64>{dropA, dropB}));
  EXPECT_GT(program.shoot(QStringLiteral("added_rules_program_selected"), view), 8);
  // Only raises the question; the two rules go once the alert's delete button is pressed.
  view->handleDelete();
  ASSERT_TRUE(test::spinUntil([&] { return shownAlert(program.window()) != nullptr; }, 5000));
  ASSERT_TRUE(pressAlert(shownAlert(program.window()), programEn.delete_())) << alertText(shownAlert(program.window())).toStdString();
  ASSERT_TRUE(test::spinUntil([&] { return rules.value().size() == 2; }, 5000));
  ASSERT_TRUE(settled());
  EXPECT_EQ(lines(), (QStringList{"IP-CIDR,10.9.0.0/16,DIRECT,no-resolve", "DOMAIN-SUFFIX,suffix.test,Sub8"}));

  // The list as text: a bad second line is named and the editor stays; fixed, it is the list.
  view->handleQuickEdit();
  // The page, its view and the controller can each still be missing while the editor opens, so
  // they are tested in turn. Waiting for rule text makes sure the list has been loaded before it
  // is compared and replaced.
  ASSERT_TRUE(test::spinUntil([&] {
    auto* p = newestOf<EditorPage>(program.window());
    return p && p->view() && p->view()->controller() && p->view()->controller()->text().contains("suffix.test");
  }, 10000));
  EditorPage* editor = newestOf<EditorPage>(program.window());
  program.waitStill(editor);
  EXPECT_EQ(editor->view()->controller()->text(), lines().join(u'\n'));
  editor->view()->controller()->selectAll();
  editor->view()->controller()->insertText(QStringLiteral("DOMAIN,text.test,DIRECT\nIP-CIDR,300.1.0.0/16,DIRECT\n%1\n%2")
                                               .arg(lines()[0], lines()[1]));
  program.settle();
  // Leaving as the back button leaves: the navigator asks the page first.
  auto leaving = orvia::Navigator::of(editor)->maybePop();
  // The pop does not finish while the question is open, so the alert is awaited first and the
  // result only after a button is pressed.
  ASSERT_TRUE(test::spinUntil([&] { return shownAlert(program.window()) != nullptr; }, 5000))
      << leaving.isDone() << " " << lines().join(" | ").toStdString();
  const QString asked = alertText(shownAlert(program.window()));
  EXPECT_TRUE(asked.contains(programEn.lineIssueTip(2, programEn.invalidCidrContent()))) << asked.toStdString();
  EXPECT_FALSE(asked.contains(programEn.lineIssueTip(1, QString()))) << "only the bad line: " << asked.toStdString();
  EXPECT_GT(program.shoot(QStringLiteral("added_rules_program_bad_line")), 8);
  ASSERT_TRUE(pressAlert(shownAlert(program.window()), programEn.cancel()));
  ASSERT_TRUE(test::spinUntil([&] { return leaving.isDone(); }, 5000));
  EXPECT_FALSE(leaving.value()) << "the user stays";
  // Three of the four lines were valid, yet none was taken: a text with a bad line is refused as a
  // whole.
  EXPECT_EQ(rules.value().size(), 2) << "nothing stored";
  EXPECT_TRUE(editor->view()->controller()->text().contains(QStringLiteral("300.1.0.0"))) << "the text is kept";
  editor->view()->controller()->selectAll();
  editor->view()->controller()->insertText(QStringLiteral("DOMAIN,text.test,DIRECT\nIP-CIDR,10.1.0.0/16,DIRECT\n%1\n%2")
                                               .arg(lines()[0], lines()[1]));
  program.settle();
  leaving = orvia::Navigator::of(editor)->maybePop();
  // No alert is expected this time; with every line valid the pop finishes without an answer from
  // the user.
  ASSERT_TRUE(test::spinUntil([&] { return leaving.isDone(); }, 5000));
  EXPECT_TRUE(test::spinUntil([&] { return newestOf<EditorPage>(program.window()) == nullptr; }, 5000)) << "the editor has closed";
  ASSERT_TRUE(settled());
  const QStringList final{"DOMAIN,text.test,DIRECT", "IP-CIDR,10.1.0.0/16,DIRECT", "IP-CIDR,10.9.0.0/16,DIRECT,no-resolve",
                          "DOMAIN-SUFFIX,suffix.test,Sub8"};
  ASSERT_TRUE(test::spinUntil([&] { return lines() == final; }, 5000)) << lines().join(" | ").toStdString();

  // A restart: a new connection reads the list as it was left.
  {
    // Reads the same file through its own connection, with the program's encryption, so the
    // comparison covers what was written and not what the collection holds in memory. It relies on
    // the pending writes having been waited for above.
    Database reopened(program.rootFilePath("database.sqlite"), program.encryption());
    const std::vector<RawRule> stored = test::runSync(reopened.rulesDao().queryGlobalRules().get());
    QStringList storedLines;
    for (const RawRule& row : stored) storedLines << toRule(row).rawValue();
    EXPECT_EQ(storedLines, final);
  }

  // The running configuration of the standard-mode profile starts with them.
  const QStringList running = program.builtRules(profileId);
  // Makes sure there is a line after the added ones: with four added rules, at least five lines,
  // the fifth being the profile's own MATCH rule.
  ASSERT_GE(running.size(), final.size() + 1);
  EXPECT_EQ(running.mid(0, final.size()), final);
  EXPECT_EQ(running.value(final.size()), QStringLiteral("MATCH,Sub8"));

  // Quick actions: two presets ticked add their rules in the presets' order, ahead of the
  // list; opened again, both are marked as present.
  view->handleQuickActions();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<RulePresetSheet>(program.window()) != nullptr; }, 5000));
  RulePresetSheet* presets = newestOf<RulePresetSheet>(program.window());
  program.waitStill(presets);
  // Ticked in the opposite order to the expected list below, so a result in tick order would fail.
  presets->toggle(RulePreset::lanDirect);
  presets->toggle(RulePreset::blockQuic);
  presets->confirm();
  QStringList presetLines;
  // The expected lines come from the presets themselves, so the check follows a change in the
  // rules a preset holds.
  for (const Rule& r : rulePresetRules({RulePreset::blockQuic, RulePreset::lanDirect})) presetLines << r.rawValue();
  ASSERT_TRUE(test::spinUntil([&] { return lines().size() == final.size() + presetLines.size(); }, 5000)) << lines().join(" | ").toStdString();
  ASSERT_TRUE(settled());
  EXPECT_EQ(lines(), presetLines + final);
  // The first sheet must be gone before the second is opened, or newestOf could return the old
  // one.
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<RulePresetSheet>(program.window()) == nullptr; }, 5000));
  view->handleQuickActions();
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<RulePresetSheet>(program.window()) != nullptr; }, 5000));
  // Taken again because the earlier pointer belongs to the closed sheet; markOf captures the
  // variable by reference and so looks in the new one.
  presets = newestOf<RulePresetSheet>(program.window());
  program.waitStill(presets);
  auto markOf = [&](RulePreset preset) {
    QWidget* row = presets->findChild<QWidget*>(QStringLiteral("preset_%1").arg(int(preset)));
    // A missing row gives its own text, because an empty description is the expected answer for a
    // preset that is not marked.
    return row ? row->accessibleDescription() : QStringLiteral("<no row>");
  };
  for (RulePreset preset : {RulePreset::blockQuic, RulePreset::lanDirect})
    EXPECT_EQ(markOf(preset), programEn.existsTip(rulePresetLabel(preset))) << rulePresetLabel(preset).toStdString();
  EXPECT_EQ(markOf(RulePreset::blockStun), QString()) << "not added: not marked";
  EXPECT_GT(program.shoot(QStringLiteral("added_rules_program_presets"), presets), 8);
}

}  // namespace veldra
