// The selection sheet as a widget: the status shown in place of the options, the reveal of the
// current choice, the check mark that follows a pick, rows built as they come near the view,
// and the title builder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "components/components_test_support.h"
#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/selection_sheet.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/container/provider.h"
#include "views/font_family_view.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"
#include "support/test_support.h"

using namespace veldra;

namespace {

std::vector<QString> numbered(int n) {
  std::vector<QString> out;
  for (int i = 0; i < n; ++i) out.push_back(QStringLiteral("Option %1").arg(i, 3, 10, QLatin1Char('0')));
  return out;
}

// A shown sheet whose choice is `*choice`; a pick writes it.
struct SheetRig {
  explicit SheetRig(std::vector<QString> items, std::optional<QString> initial, QWidget* status = nullptr) : choice(initial) {
    test::installComponentTexts(&host);
    host.resize(440, 560);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    sheet = new SelectionSheet(SelectionSheetConfig{.title = QStringLiteral("Pick"),
                                                    .sections = {{std::nullopt, std::move(items), {}}},
                                                    .selected = [this] { return choice; },
                                                    .onSelected = [this](const QString& v) { choice = v; },
                                                    .status = status},
                               &host);
    sheet->setGeometry(host.rect());
    host.show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }
  ListItem* row(const QString& label) const {
    for (QWidget* w : sheet->rows())
      if (w->accessibleName() == label) return static_cast<ListItem*>(w);
    return nullptr;
  }
  // The row's place in the viewport: its top and bottom.
  std::pair<int, int> span(const QString& label) const {
    QWidget* r = row(label);
    const int top = r->mapTo(sheet->list()->viewport(), QPoint(0, 0)).y();
    return {top, top + r->height()};
  }
  QWidget host;
  std::optional<QString> choice;
  SelectionSheet* sheet = nullptr;
};

}  // namespace

TEST(SelectionSheetReveal, CentresAChoiceOutOfViewAndLeavesAVisibleOneAlone) {
  {
    SheetRig far(numbered(200), QStringLiteral("Option 120"));
    ASSERT_TRUE(far.sheet->revealed());
    ASSERT_NE(far.row("Option 120"), nullptr) << "the choice is built to be revealed";
    const auto [top, bottom] = far.span("Option 120");
    const int view = far.sheet->list()->viewport()->height();
    EXPECT_NEAR((top + bottom) / 2, view / 2, 2) << "centred";
  }
  {
    SheetRig near(numbered(200), QStringLiteral("Option 002"));
    EXPECT_TRUE(near.sheet->revealed());
    EXPECT_EQ(near.sheet->list()->verticalScrollBar()->value(), 0) << "a fully visible choice causes no movement";
  }
  {
    SheetRig last(numbered(200), QStringLiteral("Option 199"));
    QScrollBar* bar = last.sheet->list()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "never beyond the end";
    EXPECT_GT(bar->maximum(), 0);
  }
}

TEST(SelectionSheetStatus, ShownInPlaceOfTheOptionsAndTheRevealWaitsForItsEnd) {
  auto* loading = new orvia::NullStatus(orvia::Illustration::search());
  QPointer<QWidget> status = loading;
  SheetRig rig(numbered(200), QStringLiteral("Option 150"), loading);
  EXPECT_EQ(rig.sheet->list(), nullptr) << "no options while a status is given";
  EXPECT_TRUE(rig.sheet->rows().empty());
  EXPECT_TRUE(loading->isVisible());
  EXPECT_FALSE(rig.sheet->revealed()) << "no reveal while a status is given";
  rig.sheet->setStatus(nullptr);
  SheetRig::settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(status) << "the sheet owns the status it was given";
  ASSERT_NE(rig.sheet->list(), nullptr);
  EXPECT_TRUE(rig.sheet->revealed());
  ASSERT_NE(rig.row("Option 150"), nullptr);
  const auto [top, bottom] = rig.span("Option 150");
  EXPECT_NEAR((top + bottom) / 2, rig.sheet->list()->viewport()->height() / 2, 2) << "revealed once the status is gone";
}

TEST(SelectionSheetPick, TheCheckMarkFollowsAPickAndTheListStaysWhereItIs) {
  SheetRig rig(numbered(100), QStringLiteral("Option 050"));
  QScrollBar* bar = rig.sheet->list()->verticalScrollBar();
  const int offset = bar->value();
  ASSERT_GT(offset, 0);
  ListItem* before = rig.row("Option 050");
  ListItem* next = rig.row("Option 052");
  ASSERT_TRUE(before && next);
  EXPECT_TRUE(before->config().selected);
  EXPECT_NE(dynamic_cast<orvia::SelectionCheck*>(before->row()->trailing()), nullptr);
  next->tap();
  SheetRig::settle();
  EXPECT_EQ(rig.choice, QStringLiteral("Option 052"));
  ASSERT_EQ(rig.row("Option 052"), next) << "the row stays; only its look changes";
  EXPECT_TRUE(next->config().selected);
  EXPECT_NE(dynamic_cast<orvia::SelectionCheck*>(next->row()->trailing()), nullptr);
  EXPECT_FALSE(before->config().selected);
  EXPECT_EQ(before->row()->trailing(), nullptr);
  EXPECT_EQ(bar->value(), offset) << "a pick keeps the scroll position";
}

// New sections replace the old ones under the same query, and the list stays where it was
// scrolled to.
TEST(SelectionSheetSections, ReplacedInPlaceKeepTheQueryAndTheScrollPosition) {
  SheetRig rig(numbered(100), QStringLiteral("Option 050"));
  ASSERT_GT(rig.sheet->list()->verticalScrollBar()->value(), 0);
  const auto before = rig.span("Option 050");
  std::vector<QString> more = numbered(100);
  more.push_back(QStringLiteral("Option extra"));
  rig.sheet->setSections({{std::nullopt, more, {}}});
  SheetRig::settle();
  ASSERT_NE(rig.row("Option 050"), nullptr);
  EXPECT_EQ(rig.span("Option 050"), before) << "the rows in view stay where they were";

  rig.sheet->handleSearch(QStringLiteral("Option 09"));
  SheetRig::settle();
  std::vector<QString> changed{QStringLiteral("Option 090"), QStringLiteral("Option 095"), QStringLiteral("Option 010")};
  rig.sheet->setSections({{std::nullopt, changed, {}}});
  SheetRig::settle();
  QStringList shown;
  for (QWidget* row : rig.sheet->rows()) shown << row->accessibleName();
  EXPECT_EQ(shown, (QStringList{"Option 090", "Option 095"})) << "the query applies to the new sections";
  EXPECT_TRUE(rig.sheet->offersSearch()) << "the search stays while a text is present";
}

TEST(SelectionSheetRows, OnlyRowsNearTheViewAreBuiltAndTheRestAsTheyComeNear) {
  SheetRig rig(numbered(2000), std::nullopt);
  const std::size_t built = rig.sheet->rows().size();
  EXPECT_GT(built, 5u);
  EXPECT_LT(built, 60u) << "thousands of options build what is seen";
  EXPECT_EQ(rig.row("Option 1999"), nullptr);
  QScrollBar* bar = rig.sheet->list()->verticalScrollBar();
  bar->setValue(bar->maximum());
  SheetRig::settle();
  bar->setValue(bar->maximum());
  SheetRig::settle();
  ASSERT_NE(rig.row("Option 1999"), nullptr) << "built as it comes near";
  EXPECT_EQ(rig.row("Option 1999")->position(), orvia::ItemPosition::end) << "told its place in the group";
  EXPECT_LT(rig.sheet->rows().size(), 200u);
}

TEST(SelectionSheetRows, TheTitleBuilderReplacesTheLabelGivenTheDefaultOne) {
  QWidget host;
  test::installComponentTexts(&host);
  host.resize(440, 560);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  QStringList built;
  auto* sheet = new SelectionSheet(
      SelectionSheetConfig{.title = QStringLiteral("Pick"),
                           .sections = {{std::nullopt, {"a", "b"}, {}}},
                           .labelOf = [](const QString& v) { return v.toUpper(); },
                           .selected = [] { return std::optional<QString>(); },
                           .onSelected = [](const QString&) {},
                           .titleBuilder =
                               [&](const QString& value, QWidget* label) {
                                 built << value + QLatin1Char('=') + qobject_cast<QLabel*>(label)->text();
                                 auto* frame = new QWidget;
                                 frame->setObjectName(QStringLiteral("sample"));
                                 label->setParent(frame);
                                 return frame;
                               }},
      &host);
  sheet->setGeometry(host.rect());
  host.show();
  SheetRig::settle();
  EXPECT_EQ(built, (QStringList{"a=A", "b=B"}));
  ASSERT_EQ(sheet->rows().size(), 2u);
  EXPECT_EQ(static_cast<ListItem*>(sheet->rows()[0])->row()->title()->objectName(), QStringLiteral("sample"));
}

// Pictures: the sheet while loading and the font picker, at 1280 and 400, light and dark.
TEST(SelectionSheetShots, LoadingSheetAndFontPickerLightAndDark) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  for (const bool dark : {false, true}) {
    for (const int width : {1280, 400}) {
      const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                   orvia::Color::fromArgb(0xFF007AFF));
      auto shoot = [&](const std::function<QWidget*(QWidget*)>& make, const QString& name, const std::function<bool()>& ready) {
        orvia::Theme theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
        test::installComponentTexts(&theme);
        orvia::ViewScope::provide(&theme, orvia::ViewFacts{QSizeF(width, 800), orvia::isMobileWidth(width), QSizeF()});
        theme.resize(width, 800);
        theme.setAutoFillBackground(true);
        QPalette pal = theme.palette();
        pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
        theme.setPalette(pal);
        theme.setAttribute(Qt::WA_DontShowOnScreen);
        theme.setChild(make(&theme));
        theme.show();
        EXPECT_TRUE(test::spinUntil(ready, 10000)) << name.toStdString();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 700) QApplication::processEvents(QEventLoop::AllEvents, 20);
        const QString suffix = QStringLiteral("_%1_%2.png").arg(dark ? "dark" : "light").arg(width);
        EXPECT_TRUE(theme.grab().save(dir + QLatin1Char('/') + name + suffix));
      };
      shoot(
          [](QWidget* parent) -> QWidget* {
            auto* loading = new orvia::NullStatus(illustrationOf(NullStatusIllustration::fonts));
            loading->setTitle(QStringLiteral("Loading"));
            return new SelectionSheet(SelectionSheetConfig{.title = QStringLiteral("Font family"),
                                                           .sections = {{std::nullopt, numbered(30), {}}},
                                                           .selected = [] { return std::optional<QString>(); },
                                                           .onSelected = [](const QString&) {},
                                                           .status = loading},
                                      parent);
          },
          QStringLiteral("selection_sheet_loading"), [] { return true; });
      state::Container c;
      FontFamilyView* fonts = nullptr;
      shoot(
          [&](QWidget* parent) -> QWidget* {
            fonts = new FontFamilyView(c, parent);
            return fonts;
          },
          QStringLiteral("font_picker"), [&] { return fonts->families().has_value(); });
      EXPECT_TRUE(test::spinUntil([] { return FontReveal::instance().waiting() == 0; }, 10000));
    }
  }
}
