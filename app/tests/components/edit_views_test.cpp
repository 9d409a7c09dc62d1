// The list and map editors (entry checks, the working copy, the page's actions), the list
// editor page over state items, and the nested form sheet's leave guard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "components/components_test_support.h"
#include "pages/edit_views.h"
#include "components/form_kit.h"
#include "components/list_editor_page.h"
#include "components/nested_form_sheet.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/theme.h"
#include "support/test_support.h"

using namespace veldra;

namespace {

// Expected texts come from the same text class the checks are handed, so the tests pin which
// message is chosen and not its wording.
const AppLocalizations editEn;

// Owns the theme that serves as window and parent in these tests. Pages and forms made on the
// stack must be declared after it: they are then destroyed first and leave the theme's children
// before the theme deletes what it still holds.
struct EditHost {
  orvia::Theme* theme;
  EditHost() {
    const auto scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    theme->resize(400, 700);
  }
  ~EditHost() { delete theme; }
};

// A missing tooltip becomes an empty string, so the result has one entry per action and a single
// comparison checks both number and order.
QStringList tips(const std::vector<orvia::IconButtonData>& actions) {
  QStringList out;
  for (const auto& a : actions) out << a.tooltip.value_or(QString());
  return out;
}

}  // namespace

TEST(ListEntryDialog, ChecksInOrder) {
  const QString label = editEn.value();
  const QStringList entries{"a.com", "b.com"};
  // Despite its name, this rejects text without a dot and accepts text with one.
  const ItemValidator noDots = [](const QString& v) -> std::optional<QString> {
    if (!v.contains('.')) return QStringLiteral("needs a dot");
    return std::nullopt;
  };
  // `editing` is the present value of the entry being changed, or nullopt when one is added. An
  // `issue` of nullopt means the text is accepted. An empty text also lacks a dot, so the first
  // two rows show that the empty check comes before the validator.
  struct Case {
    QString text;
    std::optional<QString> editing;
    std::optional<QString> issue;
  };
  const std::vector<Case> cases{
      {"", std::nullopt, editEn.emptyTip(label)},
      {"   ", std::nullopt, editEn.emptyTip(label)},
      {"x.com,y.com", std::nullopt, editEn.singleValueTip(label)},
      {QString::fromUtf8("x.com，y.com"), std::nullopt, editEn.singleValueTip(label)},  // the full-width comma
      {"a.com", std::nullopt, editEn.existsTip(label)},
      {"a.com", QStringLiteral("a.com"), std::nullopt},  // editing to its own value
      {"  c.com  ", std::nullopt, std::nullopt},
      {"nodot", std::nullopt, QStringLiteral("needs a dot")},
      {QString(20, 'x') + ".com", std::nullopt, editEn.maxLengthTip(label, 10)},
  };
  for (const auto& c : cases) {
    // Only the last row gets a limit: 20 letters plus ".com" make 24 characters, more than 20. The
    // comma rows have 11 characters, so a limit of 10 for the whole table would put them over it
    // as well.
    const std::optional<int> limit = c.text.size() > 20 ? std::optional<int>(10) : std::nullopt;
    EXPECT_EQ(listEntryIssue(c.text, entries, c.editing, limit, noDots, label, editEn), c.issue)
        << c.text.toStdString();
  }
  EXPECT_EQ(listEntryValue("  c.com  ", std::nullopt), "c.com") << "stored trimmed";
}

TEST(MapEntryForm, KeyAndValueChecks) {
  const QSet<QString> keys{"host", "a"};
  // An issue names the field along with the text, so the form can mark the row at fault. These
  // checks spoil one field at a time and give the other a good value.
  EXPECT_EQ(mapEntryIssue("  ", "v", keys, std::nullopt, false, editEn), (MapEntryIssue{MapEntryField::key, editEn.emptyTip(editEn.key())}));
  EXPECT_EQ(mapEntryIssue("a", "v", keys, QStringLiteral("a"), false, editEn), std::nullopt) << "its own key is not taken";
  EXPECT_EQ(mapEntryIssue("a", "v", keys, std::nullopt, false, editEn), (MapEntryIssue{MapEntryField::key, editEn.existsTip(editEn.key())}));
  // The flag makes the key comparison ignore case: "Host" collides with "host" when it is true,
  // and is a new key when it is false, as the next check shows.
  EXPECT_EQ(mapEntryIssue("Host", "v", keys, std::nullopt, true, editEn), (MapEntryIssue{MapEntryField::key, editEn.existsTip(editEn.key())}));
  EXPECT_EQ(mapEntryIssue("Host", "v", keys, std::nullopt, false, editEn), std::nullopt);
  EXPECT_EQ(mapEntryIssue("k", " ", keys, std::nullopt, false, editEn), (MapEntryIssue{MapEntryField::value, editEn.emptyTip(editEn.value())}));

  EditHost host;
  std::optional<QPair<QString, QString>> saved;
  MapEntryForm form(std::nullopt, keys, 512, 2048, false, [&](QPair<QString, QString> p) { saved = p; }, host.theme);
  form.submit();
  EXPECT_FALSE(saved.has_value());
  EXPECT_TRUE(form.keyRow()->invalid());
  // With the key filled in, the check moves on to the value, which is still empty. The row turns
  // invalid without a second submit.
  form.setKey(QStringLiteral(" k "));
  EXPECT_TRUE(form.valueRow()->invalid()) << "each edit after the first save revalidates";
  form.setValue(QStringLiteral(" v "));
  form.submit();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, (QPair<QString, QString>{"k", "v"})) << "key and value come back trimmed";
}

// The key field's submit key goes on to the value field; the value field's submits the form.
TEST(MapEntryForm, TheKeysSubmitKeyMovesTheFocusToTheValue) {
  EditHost host;
  std::optional<QPair<QString, QString>> saved;
  // Made with new because the theme takes it as its child, unlike the stack form in the test
  // above, which is never shown.
  auto* form = new MapEntryForm(std::nullopt, {}, 512, 2048, false, [&](QPair<QString, QString> p) { saved = p; }, host.theme);
  host.theme->setChild(form);
  host.theme->show();
  // Qt gives keyboard focus only inside the active window, so without this the hasFocus() checks
  // below could fail however the form behaves.
  QApplication::setActiveWindow(host.theme);
  auto* key = dynamic_cast<orvia::TextField*>(form->keyRow()->trailingControl());
  auto* value = dynamic_cast<orvia::TextField*>(form->valueRow()->trailingControl());
  ASSERT_TRUE(key && value);
  key->editor()->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(key->editor()->hasFocus());
  QTest::keyClicks(key->editor(), QStringLiteral("k"));
  QTest::keyClick(key->editor(), Qt::Key_Return);
  QApplication::processEvents();
  // Either the field or its inner editor may report the focus. The keys typed next are sent
  // straight to the editor, so they arrive in both cases.
  EXPECT_TRUE(value->editor()->hasFocus() || value->hasFocus()) << "the focus moved on to the value";
  EXPECT_FALSE(saved.has_value()) << "the key's submit key does not submit";
  QTest::keyClicks(value->editor(), QStringLiteral("v"));
  QTest::keyClick(value->editor(), Qt::Key_Return);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, (QPair<QString, QString>{"k", "v"}));
}

// One running story on one page: each step starts from the entries the step before left, so a step
// put in or taken out shifts the expected lists after it.
TEST(EditViewPage, AddEditRemoveReorderSelectResetSave) {
  EditHost host;
  state::Container c;
  QStringList result;
  EditView* view = ListEditView(c, QStringLiteral("Hosts"), std::nullopt, {"a", "b", "c"}, std::nullopt, {},
                                [&](const QStringList& r) { result = r; }, host.theme);
  host.theme->setChild(view);
  host.theme->show();
  EXPECT_TRUE(view->scaffold()->config().actions.empty()) << "clean: no reset, no save";
  EXPECT_EQ(view->scaffold()->config().extraActions.size(), 1u) << "the add action, with quick edit in its menu";
  EXPECT_FALSE(view->scaffold()->config().confirmAction.has_value());

  view->applyAdded(EditEntry{"d"});
  EXPECT_EQ(view->entries().keys(), (QStringList{"a", "b", "c", "d"}));
  // A change brings up both ways to finish, but in different places: reset is in the action list,
  // save is the confirm action.
  EXPECT_EQ(tips(view->scaffold()->config().actions), (QStringList{editEn.reset()}));
  EXPECT_TRUE(view->scaffold()->config().confirmAction.has_value());
  // The first argument is the key the entry had before the edit. The new entry takes over its
  // position, so "B" stands second and is not appended.
  view->applyEdited("b", EditEntry{"B"});
  EXPECT_EQ(view->entries().keys(), (QStringList{"a", "B", "c", "d"}));

  view->handleSelected("c");
  EXPECT_EQ(tips(view->scaffold()->config().selectionActions), (QStringList{editEn.delete_(), editEn.selectAll()}));
  view->handleSelectAll();
  EXPECT_EQ(view->selection().size(), 4);
  view->handleSelectAll();
  EXPECT_TRUE(view->selection().isEmpty()) << "select all twice: everything, then nothing";
  view->handleSelected("d");
  view->deleteSelected();
  EXPECT_EQ(view->entries().keys(), (QStringList{"a", "B", "c"}));
  EXPECT_FALSE(view->selecting());

  // Back to the starting a, b, c: the added "d", the rename to "B" and the deletion are all
  // dropped, and the reorder checks below start from that order.
  view->applyReset();
  EXPECT_FALSE(view->entries().changed());
  // The second number is the index the row ends at: (0, 2) turns a, b, c into b, c, a, and (2, 0)
  // moves "a" back to the front. The page is then clean because the order is compared with the one
  // it opened with.
  view->handleReorder(0, 2);
  EXPECT_TRUE(view->entries().changed());
  view->handleReorder(2, 0);
  EXPECT_FALSE(view->entries().changed()) << "reordering back is clean again";

  // From a, b, c this gives b, a, c. Saving hands that order to the callback given when the page
  // was made.
  view->handleReorder(0, 1);
  view->handleSave();
  EXPECT_EQ(result, (QStringList{"b", "a", "c"}));

  // Maps: pairs through the form count as changed even with the same texts; save keeps order.
  QList<QPair<QString, QString>> saved;
  EditView* map = MapEditView(c, QStringLiteral("Hosts"), std::nullopt, {{"x", "1"}, {"y", "2"}},
                              [&](const QList<QPair<QString, QString>>& r) { saved = r; }, {}, host.theme);
  // Both pages have the same title and use the same container, so the title alone cannot tell
  // their state apart.
  EXPECT_NE(map->pageKey(), view->pageKey()) << "two pages keep separate selections";
  map->applyEdited("x", EditEntry{"x", "1"});
  EXPECT_TRUE(map->entries().changed());
  // Moves "y" from index 1 to index 0, so x, y is saved as y, x with the values still attached to
  // their keys.
  map->handleReorder(1, 0);
  map->handleSave();
  EXPECT_EQ(saved, (QList<QPair<QString, QString>>{{"y", "2"}, {"x", "1"}}));
}

TEST(EditViewPage, QuickEditResultKeepsUnchangedEntries) {
  EditHost host;
  state::Container c;
  EditView* list = ListEditView(c, QStringLiteral("Hosts"), std::nullopt, {"a", "b"}, std::nullopt, {}, {}, host.theme);
  list->handleSelected("a");
  // A quick edit replaces the whole list, so the new order counts as well: b, a is a change
  // although no entry was added or lost.
  list->applyQuickEdit({{"b", ""}, {"a", ""}});
  EXPECT_EQ(list->entries().keys(), (QStringList{"b", "a"}));
  EXPECT_FALSE(list->selecting()) << "the text replaced the rows the selection named";
  // Clean is judged against the list the page opened with, not against the previous quick edit,
  // which had left b, a.
  list->applyQuickEdit({{"a", ""}, {"b", ""}});
  EXPECT_FALSE(list->entries().changed()) << "the same list again is clean";
  list->applyQuickEdit({{"a", ""}, {"b", ""}, {"c", ""}});
  EXPECT_TRUE(list->entries().changed());

  EditView* map = MapEditView(c, QStringLiteral("Hosts"), std::nullopt, {{"x", "1"}, {"y", "2"}}, {}, {}, host.theme);
  // Unlike applyEdited above, where the same texts still count as a change, quick edit matches
  // equal pairs to the entries already there.
  map->applyQuickEdit({{"x", "1"}, {"y", "2"}});
  EXPECT_FALSE(map->entries().changed()) << "equal pairs keep their entries";
  // Both keys stay and only the value of "y" differs, so comparing keys alone would miss this
  // change.
  map->applyQuickEdit({{"x", "1"}, {"y", "3"}});
  EXPECT_TRUE(map->entries().changed());
  EXPECT_EQ(map->entries().entries().back().value, "3");
}

namespace {

// Equality covers both fields, while the pages identify a fruit by its id alone. A renamed fruit
// is thus the same item with different content.
struct Fruit {
  int id;
  QString name;
  bool operator==(const Fruit&) const = default;
};

// The least a row needs: it ignores the width and draws nothing. Its height must stay equal to the
// itemExtent given in the page configs, or the list would place rows by one height and lay them
// out by another.
class PlainRow : public orvia::ListItem {
 public:
  double layout(double) override { return 56; }
  void paint(QPainter&, const QRectF&) const override {}
};

// A page of fruit rows, each a plain 56-high row.
ListEditorConfig<Fruit, int> fruitPage(std::function<std::optional<QList<Fruit>>()> items) {
  // Delete, search and row menu are left unset, so a test adds just what it needs before it builds
  // the page.
  return ListEditorConfig<Fruit, int>{
      .title = QStringLiteral("Fruit"),
      .items = std::move(items),
      .itemBuilder = [](const Fruit&, std::size_t, bool, bool, orvia::ItemPosition, std::unique_ptr<orvia::ListItem>) {
        // The recycled item is ignored and a new row is built for each call. The test about rows
        // that keep their items has its own builder for that reason.
        return std::unique_ptr<orvia::ListItem>(new PlainRow);
      },
      .onAdd = [] {},
      .emptyText = QStringLiteral("No fruit"),
      .itemExtent = 56,
      .idOf = [](const Fruit& f) { return f.id; }};
}

}  // namespace

TEST(ListEditorPages, SearchSelectionAndDelete) {
  EditHost host;
  QList<Fruit> items{{1, "apple"}, {2, "apricot"}, {3, "banana"}};
  QSet<int> deleted;
  ListEditorConfig<Fruit, int> config = fruitPage([&]() -> std::optional<QList<Fruit>> { return items; });
  config.onDelete = [&](const QSet<int>& ids) { deleted = ids; };
  config.searchTexts = [](const Fruit& f) { return QStringList{f.name}; };
  ListEditorPage<Fruit, int> page(config, host.theme);
  // Ids 1 and 3 are selected before the search. "ap" then matches apple and apricot but not
  // banana, which leaves id 1 selected and visible and id 3 selected but hidden.
  page.handleToggleSelected(items[0]);
  page.handleToggleSelected(items[2]);
  EXPECT_TRUE(page.scaffold()->config().extraActions.empty()) << "with a selection the add action is hidden";
  page.handleSearch(QStringLiteral("ap"));
  EXPECT_EQ(page.visible().size(), 2);
  EXPECT_EQ(page.list()->options().sorting, std::optional<bool>(false)) << "no dragging while searching";
  page.handleDelete();
  // The callback may come after handleDelete() has returned, so the event loop runs until the ids
  // arrive.
  ASSERT_TRUE(test::spinUntil([&] { return !deleted.isEmpty(); }));
  EXPECT_EQ(deleted, QSet<int>{1}) << "only the visible selected item";
  EXPECT_EQ(page.selection(), QSet<int>{3}) << "the hidden selected one stays selected";

  // onDelete only records the ids here, so apple is still in the list. Select all replaces the
  // selection and does not add to it: the hidden id 3 drops out.
  page.handleSelectAll();
  EXPECT_EQ(page.selection(), (QSet<int>{1, 2})) << "select all takes exactly the visible items";
  page.handleSelectAll();
  EXPECT_TRUE(page.selection().isEmpty());
  page.handleSearch(QString());
  EXPECT_EQ(page.list()->options().sorting, std::optional<bool>(true));

  // The add callback alone makes a plain button. An extra item or a quick edit callback turns it
  // into a menu, with add at the front and quick edit at the back.
  ListEditorAddAction plain{[] {}, {}, {}};
  EXPECT_FALSE(plain.isMenu());
  ListEditorAddAction withExtra{[] {}, {}, {orvia::PopupMenuItem::make({.label = QStringLiteral("Import")})}};
  ASSERT_TRUE(withExtra.isMenu());
  EXPECT_EQ(withExtra.menuItems().front()->label, editEn.add());
  ListEditorAddAction withQuick{[] {}, [] {}, {}};
  EXPECT_EQ(withQuick.menuItems().back()->label, editEn.quickEdit());

  // The add glyph reads as a plus in a circle outlined and filled (a filled one was a plain dot).
  for (double fill : {0.0, 1.0}) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels. The alpha checks below need it to start fully
    // transparent.
    image.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixels are read.
      QPainter p(&image);
      orvia::paintGlyph(p, QSizeF(24, 24), *plain.button().glyph, fill, Qt::black);
    }
    // pixel() counts device pixels, two for each unit of the 24 by 24 glyph. (24, 20) lies 4
    // pixels above the centre, on the upright bar of the plus. (16, 16) lies between the bars but
    // inside the circle. The limits 200 and 30 out of 255 leave room for smoothed edges.
    const int plus = qAlpha(image.pixel(24, 20)), inside = qAlpha(image.pixel(16, 16));
    if (fill == 0.0) {
      EXPECT_GT(plus, 200) << "outlined: the plus is drawn";
      EXPECT_LT(inside, 30) << "and the circle is open";
    } else {
      EXPECT_LT(plus, 30) << "filled: the plus is cut out";
      EXPECT_GT(inside, 200) << "of the filled circle";
    }
  }
}

// Sort mode is offered for rows with a menu (their plain press opens no drag), only with two or
// more items and nothing selected; rows without a menu drag on a plain press and get no toggle.
TEST(ListEditorPages, SortModeOfferedForMenuRowsWithMoreThanOneItem) {
  EditHost host;
  struct Case {
    const char* what;
    int count;
    bool menu;
    bool select;
    bool sortable;
  };
  for (const Case& k : {Case{"menu rows, two items", 2, true, false, true}, Case{"menu rows, one item", 1, true, false, false},
                        Case{"menu rows while selecting", 3, true, true, false},
                        Case{"rows without a menu", 3, false, false, false}}) {
    QList<Fruit> items;
    for (int i = 1; i <= k.count; ++i) items.push_back(Fruit{i, QStringLiteral("fruit %1").arg(i)});
    ListEditorConfig<Fruit, int> config = fruitPage([&]() -> std::optional<QList<Fruit>> { return items; });
    // The menu is empty on purpose: having a row menu at all decides the mode, not what the menu
    // contains.
    if (k.menu) config.rowMenu = [](const Fruit&) { return std::vector<orvia::PopupMenuItemPtr>{}; };
    ListEditorPage<Fruit, int> page(config, host.theme);
    if (k.select) page.handleToggleSelected(items[0]);
    EXPECT_EQ(page.scaffold()->config().sortable, k.sortable) << k.what;
    // The option has three states. Unset leaves dragging to the sort mode toggle, true lets rows
    // drag from the start, and false, as in the search test, turns it off. The next check reads
    // the state that results.
    EXPECT_EQ(page.list()->options().sorting, k.menu ? std::nullopt : std::optional<bool>(true)) << k.what;
    EXPECT_EQ(page.list()->sorting(), !k.menu) << k.what << ": a plain press drags";
    if (k.sortable) {
      page.scaffold()->toggleSorting();
      EXPECT_TRUE(page.list()->sorting()) << k.what << ": rows drag in sort mode";
    }
  }
}

// An empty list shows the data picture; an empty search result the kit's own.
TEST(ListEditorPages, AnEmptyListShowsTheDataIllustration) {
  EditHost host;
  // The optional holds a list that is empty, which is not the same as returning nullopt.
  ListEditorConfig<Fruit, int> config = fruitPage([]() -> std::optional<QList<Fruit>> { return QList<Fruit>{}; });
  ListEditorPage<Fruit, int> page(config, host.theme);
  auto* empty = static_cast<orvia::NullStatus*>(page.switcher()->viewOf(orvia::NullStatusSlot::empty));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->illustration()->subject(), illustrationOf(NullStatusIllustration::data));
}

// An edit keeps the item's id: the search must read the new text, not the one it prepared.
TEST(ListEditorPages, SearchReadsAnEditedItemsNewText) {
  const std::function<QStringList(const Fruit&)> texts = [](const Fruit& f) { return QStringList{f.name}; };
  const std::function<int(const Fruit&)> idOf = [](const Fruit& f) { return f.id; };
  // The cache is keyed by id and lives across the calls below, as it must for a stale text to show
  // up.
  QHash<int, ListEditorSearchText<Fruit>> cache;
  auto names = [&](const QList<Fruit>& all, const QString& query) {
    QStringList out;
    for (const Fruit& f : listEditorVisible<Fruit, int>(all, SearchQuery(query), texts, idOf, cache)) out << f.name;
    return out;
  };
  QList<Fruit> items{{1, "apple"}, {2, "apricot"}, {3, "banana"}};
  EXPECT_EQ(names(items, "ap"), (QStringList{"apple", "apricot"}));
  // Id 1 still finds the text prepared for "apple" in the first search, so the id alone cannot
  // tell that the entry is out of date.
  items[0].name = QStringLiteral("cherry");
  EXPECT_EQ(names(items, "ap"), QStringList{"apricot"}) << "the old text still matched";
  EXPECT_EQ(names(items, "cher"), QStringList{"cherry"}) << "the new text did not match";
  items.removeAt(2);
  // Called only for its effect on the cache: a search over the remaining two fruits has to drop
  // the entry of id 3.
  names(items, "a");
  EXPECT_FALSE(cache.contains(3)) << "a removed item's text was kept";
}

// A changed list hands each row that stays its own built item back (found by its key in the
// new rows), so a row keeps its picture.
TEST(ListEditorPages, RowsThatStayKeepTheirItemsThroughAChange) {
  EditHost host;
  QList<Fruit> items;
  for (int i = 1; i <= 6; ++i) items.push_back(Fruit{i, QStringLiteral("fruit %1").arg(i)});
  std::function<void()> changed;
  std::map<int, orvia::ListItem*> shown;  // the item each id was last built into
  ListEditorConfig<Fruit, int> config{
      .title = QStringLiteral("Fruit"),
      .items = [&]() -> std::optional<QList<Fruit>> { return items; },
      .watch = [&](std::function<void()> onChange) {
        // The test keeps the page's callback and calls it to announce a change. The subscription
        // clears it, so it is not left pointing at a page that has gone.
        changed = std::move(onChange);
        return Subscription([&] { changed = nullptr; });
      },
      .itemBuilder = [&](const Fruit& f, std::size_t, bool, bool, orvia::ItemPosition, std::unique_ptr<orvia::ListItem> recycled) {
        // An item handed back is passed on unchanged, so an equal address later means the page
        // found the right item for that id.
        std::unique_ptr<orvia::ListItem> row = recycled ? std::move(recycled) : std::make_unique<PlainRow>();
        shown[f.id] = row.get();
        return row;
      },
      .onAdd = [] {},
      .emptyText = QStringLiteral("No fruit"),
      .itemExtent = 56,
      .idOf = [](const Fruit& f) { return f.id; }};
  auto* page = new ListEditorPage<Fruit, int>(config, host.theme);
  host.theme->setChild(page);
  host.theme->show();
  // Builds the rows now and not at the next paint. Six rows of 56 take 336 of the window's 700, so
  // all of them are built and recorded.
  page->list()->view().layoutIfNeeded();
  ASSERT_EQ(shown.size(), 6u);
  // A copy, because the builder overwrites `shown` when the changed list is built.
  const std::map<int, orvia::ListItem*> before = shown;
  const QWidget* bar = page->scaffold()->appBar();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(changed);
  // After this the ids read 7, 1, 2, 3, 4, 5, 6, so index 3 is id 3, and removing it leaves 7, 1,
  // 2, 4, 5, 6. Ids 1 and 2 have moved down a row, so handing items back by index would give them
  // the wrong ones.
  items.prepend(Fruit{7, QStringLiteral("fig")});
  items.removeAt(3);  // id 3
  changed();
  page->list()->view().layoutIfNeeded();
  for (int id : {1, 2, 4, 5, 6}) EXPECT_EQ(shown.at(id), before.at(id)) << id;
  EXPECT_TRUE(shown.count(7));
  // A change of the items alone keeps the page's frame; a selection builds the bar it needs.
  EXPECT_EQ(page->scaffold()->appBar(), bar) << "the frame was built again for a change of the items";
  page->handleToggleSelected(items[0]);
  EXPECT_NE(page->scaffold()->appBar(), bar);
  EXPECT_EQ(page->scaffold()->config().selectionActions.size(), 2u);
  EXPECT_TRUE(page->scaffold()->config().extraActions.empty());
  page->handleToggleSelected(items[0]);
  EXPECT_TRUE(page->scaffold()->config().selectionActions.empty());
  EXPECT_EQ(page->scaffold()->config().extraActions.size(), 1u) << "the add action is back";
  // The page is taken out and deleted by hand because its callbacks refer to `items`, `changed`
  // and `shown`. Those are declared after the host, so they would be gone by the time the host's
  // destructor reached the page.
  host.theme->setChild(nullptr);
  delete page;
}

namespace {

// Answers a dialog after a short wait, counting how often it was asked.
template <typename T>
std::function<QCoro::Task<T>()> answering(T answer, int* asked) {
  return [answer, asked]() -> QCoro::Task<T> {
    // Counted before the wait. The task runs at once up to its first co_await, so the count is
    // right as soon as the question is asked.
    ++*asked;
    QTimer timer;
    timer.setSingleShot(true);
    // A real wait suspends the task, which lets a test act while the question is open.
    timer.start(20);
    co_await qCoro(&timer, &QTimer::timeout);
    co_return answer;
  };
}

}  // namespace

// The sheet, and its guard with it, may go while the guard's question is open (the window's
// routes torn down): the answer then closes and saves nothing and reads nothing of the gone
// guard (the sanitizer build and valgrind see such reads).
TEST(NestedFormSheets, AGuardGoneWhileItsQuestionIsOpenTouchesNothingOfIt) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "save question" : "exit question");
    // Shared, so the flag can still be read once the guard is gone.
    auto alive = std::make_shared<bool>(true);
    int confirms = 0, saves = 0, closes = 0, saved = 0;
    auto guard = std::make_unique<NestedFormGuard>(
        [changed] { return changed; },
        NestedFormGuard::Env{.confirmExit = answering<bool>(true, &confirms),
                             .saveChanges = answering<std::optional<bool>>(true, &saves),
                             .close = [&] { ++closes; },
                             .alive = [alive] { return *alive; }});
    guard->bindSave([&]() -> QCoro::Task<void> {
      ++saved;
      co_return;
    });
    // With pushed pages the unchanged form asks to exit and the changed one asks to save. Both
    // answers are yes, so the zero counts below cannot come from a declined question.
    auto pending = guard->handleDismiss(true);
    EXPECT_EQ(confirms + saves, 1) << "the question is open";
    *alive = false;  // as the sheet's destructor marks it
    guard.reset();
    // Runs the suspended task to its end, past the point where the answer arrives and the guard no
    // longer exists.
    test::runSync(std::move(pending));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(saved, 0);
  }
}

TEST(NestedFormSheets, LeaveGuard) {
  // `save` is the answer to the save question: nullopt for dismissed, false for leaving without
  // saving, true for saving. The fourth row has both changes and pushed pages, and only the save
  // question is expected, so changes take precedence.
  struct Case {
    bool changed;
    bool pushed;
    bool confirmExit;
    std::optional<bool> save;
    bool bound;
    int expectConfirm, expectSave, expectClose, expectSaved;
  };
  const std::vector<Case> cases{
      {false, false, true, std::nullopt, false, 0, 0, 1, 0},  // unchanged, first page: closes at once
      {false, true, false, std::nullopt, false, 1, 0, 0, 0},  // pushed pages: asks, declined stays
      {false, true, true, std::nullopt, false, 1, 0, 1, 0},
      {true, true, true, std::nullopt, false, 0, 1, 0, 0},    // changed: asks to save; dismissed stays
      {true, false, true, false, false, 0, 1, 1, 0},          // cancel closes
      {true, false, true, true, false, 0, 1, 0, 0},           // save without a bound save stays open
      {true, false, true, true, true, 0, 1, 0, 1},            // save runs the page's save
  };
  for (const auto& c : cases) {
    int confirms = 0, saves = 0, closes = 0, saved = 0;
    NestedFormGuard guard([&] { return c.changed; },
                          NestedFormGuard::Env{.confirmExit = answering<bool>(c.confirmExit, &confirms),
                                               .saveChanges = answering<std::optional<bool>>(c.save, &saves),
                                               .close = [&] { ++closes; },
                                               .alive = [] { return true; }});
    // When the bound save runs, the guard does not close anything itself: the last row expects one
    // save and no close.
    if (c.bound) guard.bindSave([&]() -> QCoro::Task<void> { ++saved; co_return; });
    test::runSync(guard.handleDismiss(c.pushed));
    EXPECT_EQ(confirms, c.expectConfirm);
    EXPECT_EQ(saves, c.expectSave);
    EXPECT_EQ(closes, c.expectClose);
    EXPECT_EQ(saved, c.expectSaved);
    EXPECT_FALSE(guard.busy());
  }

  // Two quick dismissals ask once.
  int saves = 0, closes = 0;
  NestedFormGuard guard([] { return true; }, NestedFormGuard::Env{.saveChanges = answering<std::optional<bool>>(false, &saves),
                                                                  .close = [&] { ++closes; }});
  auto first = guard.handleDismiss(false);
  // The first call is still in its 20 ms wait, so this one finds the guard busy and ends without
  // asking or closing.
  auto second = guard.handleDismiss(false);
  test::runSync(std::move(second));
  test::runSync(std::move(first));
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(closes, 1);

  QWidget outside;
  EXPECT_FALSE(NestedFormSheet::bindSave(&outside, []() -> QCoro::Task<void> { co_return; })) << "no sheet: no effect";
  // The value is read once as the baseline, and the returned function compares a later read with
  // it. Nothing writes to the shared number here, so it stays 1.
  auto changed = changedSince<int>([v = std::make_shared<int>(1)] { return *v; });
  EXPECT_FALSE(changed());
}

namespace {

// A window whose navigator shows a plain page, with the width class of `size` published.
struct SheetHost {
  EditHost host;
  orvia::Navigator* navigator = nullptr;
  // Null until the navigator builds the page, so tests wait for it before they use it.
  QWidget* base = nullptr;
  explicit SheetHost(QSize size) {
    // Published before the navigator and its page exist. The width decides which sheet opens: the
    // tests get a FormSheetRoute at 1280 and a SnapSheetRoute at 400.
    orvia::ViewScope::provide(host.theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    host.theme->resize(size);
    navigator = new orvia::Navigator(host.theme);
    host.theme->setChild(navigator);
    host.theme->show();
    navigator->push(std::make_unique<orvia::CardPageRoute>([this](QWidget* parent) { return base = new QWidget(parent); }));
  }
};

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white.
// Alpha is not compared.
int colourDistance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

}  // namespace

// The nested form sheet leaves its card clear (its pages paint their own surfaces) on a wide
// window, and on a narrow one rests at 0.5625 and 0.9 of the height.
TEST(NestedFormSheets, ClearCardAndDefaultSnapHeights) {
  {
    SheetHost wide(QSize(1280, 800));
    ASSERT_TRUE(test::spinUntil([&] { return wide.base && wide.base->isVisible(); }));
    orvia::Route* first = wide.navigator->current();
    (void)showNestedFormSheet(wide.base, [] { return false; }, [](QWidget* parent) -> QWidget* { return new QWidget(parent); });
    orvia::FormSheetRoute* route = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
      route = dynamic_cast<orvia::FormSheetRoute*>(wide.navigator->current());
      return route && route != first && route->viewport() && route->viewport()->card() && route->viewport()->card()->isVisible();
    }, 5000));
    // The condition is never true, so this waits out its full time, and its result is not checked.
    test::spinUntil([] { return false; }, 700);  // the alert motion settles
    QWidget* card = route->viewport()->card();
    // The paged sheet paints the page surface itself; hidden, what is left is the card's fill.
    NestedFormSheet* sheet = nullptr;
    for (QWidget* w : card->findChildren<QWidget*>())
      if (!sheet) sheet = dynamic_cast<NestedFormSheet*>(w);
    ASSERT_NE(sheet, nullptr);
    sheet->hide();
    const QImage image = wide.host.theme->grab().toImage();
    const QPoint inside = card->mapTo(wide.host.theme, card->rect().center());
    const QPoint outside(20, 20);
    // Makes sure the reference point near the window's corner shows the scrim alone. The card's
    // geometry is relative to the viewport, so the point is mapped there first.
    ASSERT_FALSE(card->geometry().contains(route->viewport()->mapFrom(wide.host.theme, outside)));
    // A limit of 12 lets each channel differ by almost 4, enough for rounding when the layers are
    // blended. An opaque fill close to the scrim's colour would pass too.
    EXPECT_LT(colourDistance(image.pixelColor(inside), image.pixelColor(outside)), 12)
        << "the card shows the scrim behind it, not a fill of its own";
  }
  {
    SheetHost narrow(QSize(400, 800));
    ASSERT_TRUE(test::spinUntil([&] { return narrow.base && narrow.base->isVisible(); }));
    (void)showNestedFormSheet(narrow.base, [] { return false; }, [](QWidget* parent) -> QWidget* { return new QWidget(parent); });
    orvia::SnapSheetRoute* snap = nullptr;
    // The cast gives null while the plain page is still the current route, and `snap` keeps the
    // sheet's route for the check below. Only its options are read, so there is no need to wait
    // for the motion to settle.
    ASSERT_TRUE(test::spinUntil([&] { return (snap = dynamic_cast<orvia::SnapSheetRoute*>(narrow.navigator->current())) != nullptr; }, 5000));
    EXPECT_EQ(snap->options().detents, (std::vector<double>{0.5625, 0.9}));
  }
}
