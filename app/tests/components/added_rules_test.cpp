// The added rules page over a real database: the list follows the global rule collection,
// selection swaps the bar's buttons and back clears it, search narrows and stops dragging,
// deleting during a search keeps hidden selections, reordering writes the collection; and the
// forms screens rendered to PNG at phone and desktop widths in light and dark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "components/components_test_support.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "components/rule_form.h"
#include "components/rule_presets.h"
#include "components/selection_sheet.h"
#include "database/database.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/profiles.h"
#include "state/collections/rules.h"
#include "support/test_support.h"
#include "views/added_rules_view.h"
#include "components/text_scale_probe.h"

using namespace veldra;
using namespace veldra::state;

namespace {

// Members are destroyed in reverse order: the container first, then the database it points to,
// then the folder holding the file. Keep the declarations in this order.
struct RulesRig {
  QTemporaryDir dir;
  Database db{dir.filePath("database.sqlite")};
  // The container gets only a pointer to the rig's database, so every provider that reads
  // databaseProvider works on this temporary file.
  Container c{{databaseProvider.overrideWithValue(&db)}};
  orvia::Theme* theme;
  explicit RulesRig(bool dark = false, QSize size = QSize(1280, 800)) {
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    // The size is given twice, as a fact for the layout here and as the widget's real size below;
    // both must agree or a phone layout would be drawn at desktop width.
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    // The window is filled with the scheme's page colour, so grabbed pictures have the right
    // background in light and dark.
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
  }
  // Runs before the members are destroyed, so the page, a child of the theme, goes while the
  // container it uses still exists.
  ~RulesRig() { delete theme; }
  GlobalRules& rules() { return c.notifier(globalRulesProvider); }
  void settle() {
    // Both conditions are needed: writes may be finished while the collection is still loading.
    // The event loop then runs on, giving the widgets time to follow.
    EXPECT_TRUE(test::spinUntil([&] { return rules().pendingWrites() == 0 && !c.read(globalRulesProvider).isLoading(); }));
    settleEvents();
  }
  // For pictures of pieces that do not read the rules: no collection to wait for.
  static void settleEvents() {
    // Keeps processing events for at least 120 ms even when the queue is empty, so short timers
    // get their turn.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // The theme is the view's parent and deletes it; callers must not. Returns once the collection
  // has loaded, so the list can be checked at once.
  AddedRulesView* open() {
    auto* view = new AddedRulesView(c, theme);
    theme->setChild(view);
    theme->show();
    settle();
    return view;
  }
  QList<qint64> ids() {
    QList<qint64> out;
    for (const auto& r : rules().value()) out << r.id;
    return out;
  }
};

QStringList ruleBarTips(const std::vector<orvia::IconButtonData>& actions) {
  QStringList out;
  // An action without a tooltip gives an empty entry instead of being skipped, so it shows up as a
  // difference in the comparison.
  for (const auto& a : actions) out << a.tooltip.value_or(QString());
  return out;
}

QString ruleScreensFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

// The stages share one list and one selection. The ids go from 1, 2, 3 to 1, 3 after the delete
// and to 3, 1 after the drop.
TEST(AddedRulesPage, ListsSelectsSearchesDeletesAndReorders) {
  RulesRig rig;
  AddedRulesView* view = rig.open();
  EXPECT_EQ(view->switcher()->slot(), orvia::NullStatusSlot::empty) << "no rules: the empty state";

  rig.rules().putAll({Rule::parse("DOMAIN-SUFFIX,google.com,DIRECT", 1), Rule::parse("IP-CIDR,10.0.0.0/8,REJECT,no-resolve", 2),
                      Rule::parse("DOMAIN,ads.example,REJECT", 3)});
  rig.settle();
  ASSERT_EQ(view->visibleRules().size(), 3);
  EXPECT_EQ(view->list()->options().itemCount, 3u);
  const AppLocalizations t;
  EXPECT_EQ(ruleBarTips(view->scaffold()->config().actions), (QStringList{t.addedRulesHelpTitle(), t.quickActions(), t.quickEdit()}));
  ASSERT_TRUE(view->scaffold()->config().primaryAction.has_value());
  EXPECT_EQ(view->scaffold()->config().primaryAction->tooltip, t.add());

  // Selecting one swaps help, quick actions and add for delete and select all.
  view->handleSelected(1);
  // The ordinary actions and the add button must both give way; selectionActions is a separate
  // list in the same configuration.
  EXPECT_TRUE(view->scaffold()->config().actions.empty());
  EXPECT_FALSE(view->scaffold()->config().primaryAction.has_value());
  EXPECT_EQ(ruleBarTips(view->scaffold()->config().selectionActions), (QStringList{t.delete_(), t.selectAll()}));
  view->handleSelectAll();
  EXPECT_EQ(view->selection(), (QSet<qint64>{1, 2, 3}));
  // The same call does both jobs: with all three selected it clears, otherwise it fills the
  // selection.
  view->handleSelectAll();
  EXPECT_TRUE(view->selection().isEmpty()) << "select all on a full selection clears it";

  // Searching narrows the list and stops dragging; deleting then keeps hidden selections.
  view->handleSelected(1);
  view->handleSelected(2);
  // Lower case and an underscore still find the rule written as IP-CIDR, so the search does not
  // depend on the exact spelling of the type.
  view->handleSearch(QStringLiteral("ip_cidr"));
  ASSERT_EQ(view->visibleRules().size(), 1);
  // With one row shown, row numbers no longer match positions in the collection: rule 2 is row 0
  // here but position 1 in the full list.
  EXPECT_EQ(view->list()->options().sorting, std::optional<bool>(false));
  // Takes what is both selected and shown: 1 and 2 are selected, only 2 is shown, so only 2 goes.
  // This call deletes without the question.
  view->deleteSelectedVisible();
  rig.settle();
  EXPECT_EQ(rig.ids(), (QList<qint64>{1, 3}));
  EXPECT_EQ(view->selection(), QSet<qint64>{1}) << "the selected rule the search hid stays selected";
  view->handleSearch(QString());
  EXPECT_EQ(view->list()->options().sorting, std::optional<bool>(true));
  // Toggles rule 1 off again, so the reorder below starts with nothing selected.
  view->handleSelected(1);

  // A drop reorders the collection; the page reads it back.
  view->list()->options().onReorderItem(0, 1);
  rig.settle();
  // The second index is the row's place after the move: 0 to 1 turns 1, 3 into 3, 1. Read as
  // "insert before row 1" it would have changed nothing.
  EXPECT_EQ(rig.ids(), (QList<qint64>{3, 1}));
  EXPECT_EQ(view->visibleRules().front().id, 3);

  // A search without matches shows the no-results state, not the empty one.
  view->handleSearch(QStringLiteral("nothing-like-this"));
  rig.settle();
  EXPECT_EQ(view->switcher()->slot(), orvia::NullStatusSlot::noResults);
}

// The painted rows take the frame's text scale: taller at 140 %, live, as a page opened there.
TEST(AddedRulesPage, RowsFollowTheTextScale) {
  RulesRig rig;
  rig.open();
  rig.rules().putAll({Rule::parse("DOMAIN-SUFFIX,google.com,DIRECT", 1), Rule::parse("DOMAIN,ads.example,REJECT", 2)});
  rig.settle();
  // Declared after the rig and therefore destroyed before it, while the container read by its
  // views is still alive.
  test::ScaledHosts hosts;
  test::expectFollowsTextScale({
      .name = "added rules",
      .open = [&](double scale) -> QWidget* {
        if (scale == 1.0) return rig.theme;  // the rig's page, opened at 100 %
        // Views at other scales share the rig's container, size and theme data, so they show the
        // same rules and only the text scale differs.
        return hosts.open(scale, rig.theme->size(), [&](QWidget* h) { return new AddedRulesView(rig.c, h); }, rig.theme->data());
      },
      .measure = [](QWidget* host) -> std::vector<double> { return {test::rowHeightOf(test::childOf<AddedRulesView>(host)->list())}; },
  });
}

TEST(AddedRulesText, LinesBecomeRulesAndBadLinesAreNamed) {
  const AppLocalizations t;
  // These ids are what readAddedRulesText should hand back for lines that match an existing rule.
  const QList<Rule> existing{Rule::parse("DOMAIN-SUFFIX,google.com,DIRECT", 1), Rule::parse("IP-CIDR,10.0.0.0/8,REJECT,no-resolve", 2)};
  EXPECT_EQ(addedRulesText(existing), "DOMAIN-SUFFIX,google.com,DIRECT\nIP-CIDR,10.0.0.0/8,REJECT,no-resolve");
  struct Case {
    QString text;
    QStringList lines;                          // the rules read, as lines
    QList<qint64> keptIds;                      // ids kept from `existing`, in order
    std::vector<AddedRulesTextIssue> issues;
  };
  // The first case mixes Windows line ends, a blank line, a list dash and stray spaces, and its
  // ids come back as 2, 1 because they follow the text's order. In the third, DOMAIN,b.com has no
  // target, and MATCH gets the same message as the unknown type FOO. In the last, 80,443 puts a
  // comma in the content and is refused, while 80/443 is read.
  const std::vector<Case> cases{
      {"IP-CIDR,10.0.0.0/8,REJECT,no-resolve\r\n\n  - DOMAIN-SUFFIX,google.com,DIRECT  \n",
       {"IP-CIDR,10.0.0.0/8,REJECT,no-resolve", "DOMAIN-SUFFIX,google.com,DIRECT"}, {2, 1}, {}},
      {"'domain,a.com,REJECT'", {"DOMAIN,a.com,REJECT"}, {}, {}},
      {"DOMAIN,a.com,DIRECT\nFOO,bar,DIRECT\nDST-PORT,99999x,REJECT\nDOMAIN,,DIRECT\nDOMAIN,b.com\nMATCH,DIRECT",
       {"DOMAIN,a.com,DIRECT"},
       {},
       {{2, t.emptyTip(t.proxyType())},
        {3, t.invalidRangeContent()},
        {4, t.emptyTip(t.content())},
        {5, t.splitStrategyNotEmpty()},
        {6, t.emptyTip(t.proxyType())}}},
      // A field the rule would drop changes the rule: named, not rewritten.
      {"DOMAIN-SUFFIX,example.com,REJECT,DIRECT\nDST-PORT,80,443,DIRECT\nDST-PORT,80/443,DIRECT",
       {"DST-PORT,80/443,DIRECT"},
       {},
       {{1, "Content cannot contain a comma"}, {2, "Content cannot contain a comma"}}},
  };
  for (const auto& c : cases) {
    // The existing rules are passed in so that an unchanged line keeps its id; the good lines are
    // returned even when others have issues.
    const auto read = readAddedRulesText(c.text, existing);
    QStringList lines;
    QList<qint64> kept;
    for (const auto& r : read.rules) {
      lines << r.rawValue();
      // Ids 1 and 2 belong to the existing rules; any other must be above 2, so a new line can
      // never be taken for one of them.
      if (r.id == 1 || r.id == 2) kept << r.id;
      else EXPECT_GT(r.id, 2) << "a new line gets a fresh id";
    }
    EXPECT_EQ(lines, c.lines) << c.text.toStdString();
    EXPECT_EQ(kept, c.keptIds) << c.text.toStdString();
    EXPECT_EQ(read.issues, c.issues) << c.text.toStdString();
  }
}

TEST(AddedRulesPage, RowTapsSelectWhileSelectingAndTheCheckBoxAlwaysToggles) {
  RulesRig rig;
  AddedRulesView* view = rig.open();
  rig.rules().putAll({Rule::parse("DOMAIN,a.com,DIRECT", 1), Rule::parse("DOMAIN,b.com,DIRECT", 2)});
  rig.settle();
  auto& list = view->list()->view();
  // Row rectangles come from the layout, which has to be up to date before they are read.
  list.layoutIfNeeded();
  const auto first = list.itemRect(0);
  ASSERT_TRUE(first.has_value());
  // The check box sits at the row's end.
  view->handleRowTap(0, QPointF(first->right() - 8 - 24, first->center().y()));
  // The tap was 32 units in from the right edge at mid-height, and nothing was selected before it:
  // the check box alone can start a selection.
  EXPECT_EQ(view->selection(), QSet<qint64>{1});
  // While selecting, a tap anywhere toggles.
  view->handleRowTap(1, list.itemRect(1)->center());
  // This tap hit the middle of the row, away from the check box, and counted because rule 1 was
  // already selected.
  EXPECT_EQ(view->selection(), (QSet<qint64>{1, 2}));
  view->handleRowTap(0, first->center());
  // Tapping a selected row takes it out again, leaving only rule 2.
  EXPECT_EQ(view->selection(), QSet<qint64>{2});
}

// Two brightnesses by two widths by four screens gives sixteen PNG files. Each screen gets a rig
// of its own, so no state carries over between pictures.
TEST(ScreenShots, AddedRulesAndFormsAtPhoneAndDesktopLightAndDark) {
  for (bool dark : {false, true}) {
    for (int width : {400, 1280}) {
      // Goes into each file name, for example 400_dark, so the variants do not overwrite one
      // another.
      const QString tag = QStringLiteral("%1_%2").arg(width).arg(dark ? "dark" : "light");
      {
        RulesRig rig(dark, QSize(width, 800));
        rig.rules().putAll({Rule::parse("DOMAIN-SUFFIX,google.com,DIRECT", 1), Rule::parse("IP-CIDR,10.0.0.0/8,REJECT,no-resolve", 2),
                            Rule::parse("DOMAIN-KEYWORD,tracker,REJECT-DROP", 3), Rule::parse("GEOIP,CN,Streaming", 4),
                            Rule::parse("DOMAIN,chat.example,MATCH", 5), Rule::parse("PROCESS-NAME,chrome.exe,GLOBAL", 6)});
        AddedRulesView* view = rig.open();
        // The narrow picture shows the bar while selecting, the wide one the ordinary bar.
        if (width == 400) view->handleSelected(2);
        rig.settle();
        const QImage image = rig.theme->grab().toImage();
        image.save(ruleScreensFolder() + QStringLiteral("/added_rules_") + tag + QStringLiteral(".png"));
        // The picture is not compared with a stored one; the test only makes sure that something
        // was drawn.
        EXPECT_FALSE(image.isNull());
      }
      {
        RulesRig rig(dark, QSize(width, 800));
        auto* form = new RuleForm(rig.c, Rule::parse("IP-CIDR,10.0.0.0/8,REJECT,no-resolve", 7), {}, rig.theme);
        rig.theme->setChild(form);
        rig.theme->show();
        // Emptying the content and submitting puts the form in the state it has after an
        // incomplete entry, and that is what the picture shows.
        form->setContent(QString());
        form->submit();
        rig.settleEvents();
        rig.settleEvents();
        rig.theme->grab().toImage().save(ruleScreensFolder() + QStringLiteral("/rule_form_") + tag + QStringLiteral(".png"));
      }
      {
        RulesRig rig(dark, QSize(width, 800));
        // The lanDirect rules are handed in when the sheet is built and blockQuic is ticked
        // afterwards, so the picture covers both kinds of row beside the untouched ones.
        auto* sheet = new RulePresetSheet(rulePresetRules({RulePreset::lanDirect}), {}, rig.theme);
        rig.theme->setChild(sheet);
        rig.theme->show();
        sheet->toggle(RulePreset::blockQuic);
        rig.settleEvents();
        rig.theme->grab().toImage().save(ruleScreensFolder() + QStringLiteral("/rule_presets_") + tag + QStringLiteral(".png"));
      }
      {
        RulesRig rig(dark, QSize(width, 800));
        QWidget* help = buildAddedRulesHelp(rig.theme);
        rig.theme->setChild(help);
        rig.theme->show();
        rig.settleEvents();
        rig.theme->grab().toImage().save(ruleScreensFolder() + QStringLiteral("/added_rules_help_") + tag + QStringLiteral(".png"));
      }
    }
  }
}
