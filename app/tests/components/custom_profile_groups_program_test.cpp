// The custom profile editor's proxy groups in the program's test window: a saved group closes its
// sheet, a group built in its editor and the section's modes, a provider's health check and
// filter, each read back from the configuration the development core runs.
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

// A saved group closes its sheet without asking to save the changes again, an edited one as
// well as a new one; the compiled configuration has both.
TEST(CustomEditorProgram, ASavedProxyGroupClosesItsSheetWithoutAsking) {
  // Both cases share one imported profile: the first edits a group that came with the import, the
  // second adds one. The running configuration is read once at the end, so the second save also
  // shows that it left the first one alone.
  EditorProgram program;
  ProfilesView* page = program.openProfilesSheet();
  ASSERT_NE(page, nullptr);
  const qint64 id = program.c->notifier(actions::profilesActionProvider).addCustomProfile(QStringLiteral("Groups"));
  // addCustomProfile hands back the id while its write may still be queued. The queue is drained
  // before that id becomes the current profile and a sheet is opened on it.
  test::spinUntil([&] { return program.c->notifier(state::profilesProvider).pendingWrites() == 0; });
  program.c->notifier(state::currentProfileIdProvider).setState(id);
  showCustomProfileSheet(page, *program.c, id);
  // The editor is accepted only once it exists and reports itself loaded. The pointer found inside
  // the poll is local to it, so the view is looked up again afterwards.
  ASSERT_TRUE(test::spinUntil([&] {
    auto* e = newestOf<CustomProfileView>(program.window());
    return e && e->loaded();
  }));
  CustomProfileView* editor = newestOf<CustomProfileView>(program.window());
  const QString url = program.importUrl();
  test::runSync(editor->importBytes([url]() { return downloadCustomImport(url); }));
  // Reads the store anew on each call. A list that is still loading and one without groups both
  // come back empty, so the wait for two groups covers the loading as well as the import.
  auto groups = [&] { return program.c->read(state::proxyGroupsProvider(id)).valueOrNull().value_or(state::ProxyGroupList{}); };
  ASSERT_TRUE(test::spinUntil([&] { return groups().size() == 2; }));
  // Starts as a default group and is filled only on a match by name. The assertion after the loop
  // is what notices a missing Hops, before its id would be used to open an editor.
  ProxyGroup hops;
  for (const ProxyGroup& g : groups())
    if (g.name == QStringLiteral("Hops")) hops = g;
  ASSERT_EQ(hops.name, QStringLiteral("Hops"));

  // Runs one save from open form to closed sheet. The lambda returns nothing because ASSERT macros
  // need a void function; a failed one leaves only this lambda, and the test body goes on. The
  // what text therefore goes into the messages, to tell the edited case from the new one.
  auto saveAndClose = [&](const std::function<ProxyGroup(ProxyGroup)>& change, const char* what) {
    ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditProxyGroupView>(program.window()) != nullptr; })) << what;
    EditProxyGroupView* form = newestOf<EditProxyGroupView>(program.window());
    // The form is left to come to rest before it is changed, so the update does not land in the
    // middle of the opening animation or first layout.
    program.waitStill(form);
    form->update(change);
    program.settle();
    auto saved = Completion<>::from(form->handleSave());
    ASSERT_TRUE(test::spinUntil([&] { return saved.isDone(); }, 10000)) << what;
    // The wait ends on either outcome, the form gone or a question on screen. An unwanted question
    // is thus noticed as soon as it shows instead of after the full five seconds, and the
    // expectation below can tell the two apart and name the dialog's title.
    const bool closed = test::spinUntil([&] {
      auto* alert = newestOf<orvia::AlertDialog>(program.window());
      return newestOf<EditProxyGroupView>(program.window()) == nullptr || (alert && alert->isVisible());
    }, 5000);
    auto* alert = newestOf<orvia::AlertDialog>(program.window());
    EXPECT_TRUE(closed && !(alert && alert->isVisible())) << what << ": asked " << (alert ? alert->title().toStdString() : "");
    // When a question did appear, its last button is pressed so the sheet can still close. The
    // failure is already recorded by then, and the next case does not start with a dialog lying
    // over it.
    if (alert && alert->isVisible()) alert->actions()->buttons().back()->activate();
    ASSERT_TRUE(test::spinUntil([&] { return newestOf<EditProxyGroupView>(program.window()) == nullptr; }, 5000)) << what;
  };

  openProxyGroupEditor(editor, *program.c, id, hops);
  saveAndClose([](ProxyGroup g) {
    g.proxies = QStringList({"us", "jp"});
    return g;
  }, "edited");
  // Without a group the editor starts a new one, which is why this change has to set a name too,
  // while the edit above touches only the members.
  openProxyGroupEditor(editor, *program.c, id, std::nullopt);
  saveAndClose([](ProxyGroup g) {
    g.name = QStringLiteral("Extra");
    g.proxies = QStringList({"jp"});
    return g;
  }, "new");

  // Keyed by name, since this test is about which groups arrive with which members and not about
  // their order in the list.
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
  // Every call reads the store again, so the waits further down see each save, copy, deletion and
  // move as it lands. The result is a copy, and loops over it are not disturbed by writes they
  // cause.
  auto groups = [&] { return program.c->read(state::proxyGroupsProvider(id)).valueOrNull().value_or(state::ProxyGroupList{}); };
  ASSERT_TRUE(test::spinUntil([&] { return groups().size() == 2; }));
  program.c->notifier(state::currentProfileIdProvider).setState(id);
  // Several widgets can carry the same object name, so hidden ones are passed over and the first
  // visible one is taken. Pending layout is settled before the search. Null means nothing visible
  // has that name, and callers have to check for it.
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
  // Returns the groups in the order the configuration lists them, which the sort check at the end
  // relies on. The drain is checked with EXPECT because an ASSERT cannot be used in a lambda that
  // returns a value.
  auto runningGroups = [&] {
    // The set-up compiles what the database holds: the group writes land first.
    EXPECT_TRUE(test::spinUntil([&] { return program.c->notifier(state::proxyGroupsProvider(id)).pendingWrites() == 0; }, 5000));
    std::vector<Json> out;
    for (const auto& g : program.running().value("proxy-groups", Json::array())) out.push_back(g);
    return out;
  };
  // Compiles and reads the configuration again on each call, so a caller that checks several
  // fields keeps the result in a variable. A name that is not there gives a null Json.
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
  // The field is looked up and focused again for every letter. Typing changes the group, and a
  // pointer kept from before the first letter would be stale if the form rebuilt its field in
  // response.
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
  // The search field is asked for only after search mode has been entered, and is asserted before
  // the loop below types into it.
  pickerBar->handleToSearch();
  ASSERT_NE(pickerBar->searchField(), nullptr);
  // One search and what it should find: the text typed, the exact name of the entry, and the title
  // of the category expected on top. Typing "hops" has to find "Hops", so the search must ignore
  // case.
  struct Pick {
    const char* search;
    const char* name;
    QString category;
  };
  for (const Pick& pick : {Pick{"jp", "jp", programEn.localProxies()}, Pick{"hops", "Hops", programEn.proxyGroup()},
                           Pick{"direct", "DIRECT", programEn.basicStrategy()}}) {
    auto* search = pickerBar->searchField()->field()->editor();
    search->setFocus(Qt::OtherFocusReason);
    // Ctrl+A selects what the previous round typed, so the first letter replaces it. Without this
    // the second search would read "jphops" and find nothing.
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : QString::fromUtf8(pick.search)) QTest::keyClicks(pickerBar->searchField()->field()->editor(), QString(ch));
    program.settle();
    const auto categories = picker->shownCategories();
    ASSERT_FALSE(categories.empty()) << pick.search;
    EXPECT_EQ(categories.front().title, pick.category) << pick.search;
    // The row has to be visible on screen under its accessible name, which shows that the search
    // result was drawn and not only computed. The toggle below then goes through the picker's
    // handler with the first entry of the top category.
    QWidget* row = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
      for (QWidget* w : picker->findChildren<QWidget*>(QStringLiteral("memberEntry")))
        if (w->isVisible() && w->accessibleName() == QString::fromUtf8(pick.name)) row = w;
      return row != nullptr;
    })) << pick.name;
    const auto& entries = categories.front().entries;
    ASSERT_FALSE(entries.isEmpty());
    picker->handleToggle(GroupMember{entries.front().kind, entries.front().name});
    program.settle();
  }
  // Members are appended in the order they were picked: jp, then Hops, then DIRECT. The drag below
  // depends on this starting order.
  EXPECT_EQ(form->group().proxies, (QStringList{"jp", "Hops", "DIRECT"}));
  orvia::Navigator::of(picker)->pop();
  // A picker that is gone and one that is merely hidden both count as closed, since a popped page
  // may outlive its pop for a moment.
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<MemberPicker>(program.window()) == nullptr || !newestOf<MemberPicker>(program.window())->isVisible(); }));
  program.waitStill(form);
  form->update([](ProxyGroup g) {
    g.filter = QStringLiteral("jp|us");
    g.excludeFilter = QStringLiteral("expired");
    return g;
  });
  // Interval and tolerance are optional parts of the form, so each is added first and given its
  // value in the update that follows.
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
  // Five rows for three proxies and two filters: jp, Hops, DIRECT, jp|us, expired. DIRECT is
  // therefore row 2 and jp row 0, the indexes used for the drag.
  ASSERT_EQ(members->list()->rowCount(), 5u);
  QWidget* directRow = members->list()->rowAt(2);
  QWidget* jpRow = members->list()->rowAt(0);
  ASSERT_TRUE(directRow && jpRow);
  EXPECT_EQ(directRow->accessibleName(), QStringLiteral("DIRECT"));
  const QPoint from = directRow->rect().center();
  // Mouse events go to the DIRECT row for the whole drag, so the target has to be in that row's
  // own coordinates. A point 4 pixels below the top edge of jp is taken to global coordinates and
  // back, which gives a negative y, above the row being dragged.
  const QPoint to = directRow->mapFromGlobal(jpRow->mapToGlobal(QPoint(jpRow->width() / 2, 4)));
  QTest::mousePress(directRow, Qt::LeftButton, {}, from);
  // The way is covered in six moves with a settle after each, so the list can start the drag and
  // shift its rows as it would under a real hand. Multiplying before dividing makes step 6 land
  // exactly on the target.
  for (int step = 1; step <= 6; ++step) {
    QTest::mouseMove(directRow, from + (to - from) * step / 6);
    program.settle();
  }
  QTest::mouseRelease(directRow, Qt::LeftButton, {}, to);
  program.settle();
  // membersOf lists the proxies first, then the filter, then the exclude filter. Hops is a group
  // and DIRECT a policy, yet both have the kind proxy here, because all three names sit in the
  // group's proxies.
  const MemberList ordered{{MemberKind::proxy, "DIRECT"}, {MemberKind::proxy, "jp"}, {MemberKind::proxy, "Hops"},
                           {MemberKind::filter, "jp|us"}, {MemberKind::excludeFilter, "expired"}};
  ASSERT_TRUE(test::spinUntil([&] { return GroupMembers::membersOf(form->group()) == ordered; }))
      << form->group().proxies.value_or(QStringList{}).join(',').toStdString();
  auto saved = Completion<>::from(form->handleSave());
  ASSERT_TRUE(test::spinUntil([&] { return saved.isDone() && newestOf<EditProxyGroupView>(program.window()) == nullptr; }, 10000));
  // One snapshot serves all the checks below, so they look at the same compiled configuration.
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
  // Given a group, the section opens its editor on that group instead of a new one. The copy comes
  // from the store, so what the form shows next has been through the save.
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
  EXPECT_EQ(goneRow->accessibleName(), QStringLiteral("Gone"));
  EXPECT_TRUE(goneRow->config().error);
  // The counterpart: DIRECT is a valid member and its row must stay plain, so an error flag set on
  // every row would not pass.
  EXPECT_FALSE(dynamic_cast<ListItem*>(members->list()->rowAt(0))->config().error);
  EXPECT_NE(goneRow->findChild<QWidget*>(QStringLiteral("memberInvalidTip")), nullptr);

  // Leaving with the change asks; dismissing the question keeps the sheet and the edit.
  NestedFormSheet* sheet = nullptr;
  // Walks up from the form to the sheet that holds it, because the guard that asks about unsaved
  // changes belongs to the sheet and not to the form.
  for (QWidget* w = form; w && !sheet; w = w->parentWidget()) sheet = dynamic_cast<NestedFormSheet*>(w);
  ASSERT_NE(sheet, nullptr);
  // handleDismiss finishes only after its question has been answered. It is kept as a Completion
  // and polled, since waiting for it here would block before the dialog could be reached.
  auto leaving = Completion<>::from(sheet->guard().handleDismiss(false));
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) != nullptr; }));
  orvia::AlertDialog* question = newestOf<orvia::AlertDialog>(program.window());
  program.waitStill(question);
  // Pops the dialog without pressing either button, the way a back gesture would. That has to
  // count as no answer, which differs from pressing cancel further down.
  orvia::Navigator::of(question)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return leaving.isDone(); }));
  program.settle();
  ASSERT_EQ(newestOf<EditProxyGroupView>(program.window()), form) << "the sheet stays";
  EXPECT_TRUE(form->group().proxies->contains(QStringLiteral("Gone")));
  // Declining drops it.
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) == nullptr; }));
  // The wait above has let the first question disappear completely. Otherwise newestOf could
  // return the old dialog, and the button press would go to a question that is already closing.
  auto declined = Completion<>::from(sheet->guard().handleDismiss(false));
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<orvia::AlertDialog>(program.window()) != nullptr; }));
  question = newestOf<orvia::AlertDialog>(program.window());
  program.waitStill(question);
  // The button is chosen by position, so its label is checked first. Cancel here declines the
  // saving: the sheet closes and the edit is lost, as the running configuration confirms without
  // Gone.
  ASSERT_EQ(question->actions()->buttons().front()->label(), programEn.cancel());
  question->actions()->buttons().front()->activate();
  ASSERT_TRUE(test::spinUntil([&] { return declined.isDone() && newestOf<EditProxyGroupView>(program.window()) == nullptr; }));
  EXPECT_EQ(runningGroup("Best").value("proxies", Json()), Json::array({"DIRECT", "jp", "Hops"}));

  // The icon: picked from an icon set's tab, then an https address and a data URL given in the
  // address dialog; each shows in the icon row through the icon cache, and the saved group's
  // row in the section shows it too.
  QTemporaryDir iconDir;
  setIconCacheForTesting(std::make_unique<IconCache>(IconCache::Options{.directory = iconDir.filePath(QStringLiteral("icons"))}));
  // Takes the test cache out again on every way out of the test, a failed ASSERT included. It is
  // declared after the temporary directory and so is destroyed before it: the cache goes while its
  // folder still exists.
  struct ResetIcons {
    ~ResetIcons() { setIconCacheForTesting(nullptr); }
  } resetIcons;
  IconSet set;
  // The picker names its sources by key, and this id becomes the key "5" that is looked for and
  // selected below.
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
  // Two things must hold together: the group carries the chosen address, and the picture in the
  // form has reached the shown phase. The first alone would pass for an icon that never loads. The
  // picture is looked up again on each poll because the form may replace it.
  auto iconShown = [&](const QString& icon) {
    return test::spinUntil([&] {
      auto* picture = dynamic_cast<CommonTargetIcon*>(shown(form, QStringLiteral("groupIconPicture")));
      return form->group().icon == icon && picture && picture->phase() == TargetIconSource::Phase::shown;
    }, 10000);
  };
  // Opens the picker and waits until it is visible and has its sources loaded. Null comes back
  // when no picker appeared, so each caller asserts on the result.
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
  // The tile is recognised by its tooltip, the label made from the icon's entry, and is then
  // clicked with the mouse like a user would.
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
    // Only the first 40 characters go into the message, as the data URL holds the whole image.
    EXPECT_TRUE(iconShown(address)) << address.left(40).toStdString();
  }
  auto savedIcon = Completion<>::from(form->handleSave());
  ASSERT_TRUE(test::spinUntil([&] { return savedIcon.isDone() && newestOf<EditProxyGroupView>(program.window()) == nullptr; }, 10000));
  EXPECT_TRUE(test::spinUntil([&] {
    for (CommonTargetIcon* icon : allOf<CommonTargetIcon>(section))
      if (icon->isVisible() && icon->phase() == TargetIconSource::Phase::shown) return true;
    return false;
  }, 10000)) << "the section's row shows the saved icon";
  // Three icons were chosen in turn and the data URL came last, so that is the one the save must
  // have written.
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
  // The last button confirms, where the first one declined in the earlier dialog. Deletion starts
  // only after this answer, so the Completion is polled together with the group count.
  question->actions()->buttons().back()->activate();
  ASSERT_TRUE(test::spinUntil([&] { return deleting.isDone() && groups().size() == 3; }));
  EXPECT_TRUE(section->selection().isEmpty());
  section->toggleSorting();
  ASSERT_TRUE(section->sorting());
  // With the copies gone the list is Proxy, Hops, Best. Moving index 2 to index 0 gives Best,
  // Proxy, Hops, first in the store and then in the running configuration.
  section->list()->reorderItem(2, 0);
  ASSERT_TRUE(test::spinUntil([&] { return groups().value(0).name == QStringLiteral("Best"); }));
  std::vector<std::string> order;
  for (const Json& g : runningGroups()) order.push_back(g.value("name", ""));
  EXPECT_EQ(order, (std::vector<std::string>{"Best", "Proxy", "Hops"}));
  // While sort mode is on, the section has to report the back action as handled, so that it does
  // not go on to close the editor.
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
  // The listener does nothing itself; it keeps the provider names observed for as long as keep
  // lives, so the list is kept up to date while the wait below polls it.
  keep += program.c->listen(state::appProviderNamesProvider(ProviderKind::proxy), [](const auto&, const auto&) {}, false);
  ASSERT_TRUE(test::spinUntil([&] { return program.c->read(state::appProviderNamesProvider(ProviderKind::proxy)).size() == 1; }, 20000));
  const QString name = program.c->read(state::appProviderNamesProvider(ProviderKind::proxy)).front();
  auto& store = program.c->notifier(state::proxyGroupsProvider(id));
  for (ProxyGroup g : groups())
    if (g.name == QStringLiteral("Hops")) {
      // The name links group and subscription: it goes into the group's use list here and opens
      // the matching options editor below. The loop runs over a copy of the groups, so the put
      // does not change what is being iterated.
      g.use = QStringList{name};
      store.put(g);
    }
  ASSERT_TRUE(test::spinUntil([&] { return store.pendingWrites() == 0; }));

  openProviderOptionsEditor(editor, *program.c, id, name);
  ASSERT_TRUE(test::spinUntil([&] { return newestOf<ProxyProviderOptionsView>(program.window()) != nullptr; }));
  ProxyProviderOptionsView* options = newestOf<ProxyProviderOptionsView>(program.window());
  program.waitStill(options);
  // Adding the option alone must fill in the default address; the test types none. The same
  // address is expected again in the running configuration at the end.
  options->handleAddedOption(ProviderOption::url);
  EXPECT_EQ(options->options().healthCheck.url, defaultHealthCheckUrl());
  MembersSection* filters = nullptr;
  // The options view can hold several member sections, so the one for filters is picked by its
  // object name and only if it is visible.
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
  // Takes whatever preset comes first instead of a fixed one. An empty category would give a
  // default entry here. The preset's name is itself the filter text, which is why the option and
  // the running configuration are both compared with it.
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
  // The provider is found by having a health check, so the test does not depend on the key it gets
  // in the configuration. Without a match the variable stays null and the assertion below stops
  // the test before its fields are read.
  for (const auto& [key, value] : providers.items())
    if (value.is_object() && value.contains("health-check")) provider = value;
  ASSERT_TRUE(provider.is_object()) << "a provider with its health check";
  EXPECT_EQ(provider["health-check"].value("url", ""), defaultHealthCheckUrl().toStdString());
  EXPECT_EQ(provider.value("filter", ""), preset.name.toStdString());
}

}  // namespace veldra
