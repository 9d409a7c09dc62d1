// The store's screens against the local test panel: the shop, a purchase with periods and
// coupons, the order page through every checkout kind and its status watch, blocking and
// uncertain orders, the orders list, the invitation page and the plan purchase sheet.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>

#include "base/completion.h"
#include "components/active_polling.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "l10n/app_localizations.h"
#include "manager/qr_code_view.h"
#include "orvia_ui/dock/navigation_dock.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/lists/widget_list_view.h"
#include "orvia_ui/runtime/live_region.h"
#include "orvia_ui/runtime/text_scale.h"
#include "orvia_ui/sheets/side_sheet.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/textinput/input_decoration.h"
#include "orvia_ui/textinput/text_field.h"
#include "panel/zavedo_controller.h"
#include "panel_ui/store_rig.h"
#include "state/providers/runtime_providers.h"
#include "views/config/general_view.h"
#include "views/zavedo/zavedo_page_pieces.h"
#include "views/zavedo/zavedo_plan_card.h"
#include "views/zavedo/zavedo_text.h"

namespace veldra {
namespace {

using test::StoreRig;
using test::storeChild;
using test::storePressed;
using test::spinUntil;

// The English texts that the tests expect. A test that loads another language ends by loading
// English again, because the tests after it compare with these.
const AppLocalizations storeEn;

// A label's text, or what a drawn text (the price line) tells assistive tools.
QString textOf(const QWidget* root, const QString& name) {
  if (auto* label = storeChild<QLabel>(root, name)) return label->text();
  auto* drawn = storeChild<QWidget>(root, name);
  return drawn ? drawn->accessibleName() : QStringLiteral("<none>");
}

// Compares whole texts, not parts of them, and counts hidden labels too. A null root gives false,
// so a missing parent fails the expectation without a crash.
bool showsText(const QWidget* root, const QString& text) {
  if (!root) return false;
  for (auto* l : root->findChildren<QLabel*>()) {
    if (l->text() == text) return true;
  }
  return false;
}

// True only with data present and no load running. After a first load that failed it stays false,
// so a test that expects an error has to wait for the error text instead.
bool loaded(ZAvedoDataPage* page) { return page && page->data() && !page->loading(); }

// Returns the page with its own type, so that a test can build, host and keep it in one statement.
// The page is made the theme's child before the window is shown.
template <typename Page>
Page* host(test::PanelThemedHost& h, Page* page) {
  h.theme->setChild(page);
  h.theme->show();
  return page;
}

TEST(ZAvedoShop, PlansWithFirstPricesSelectionAndFooter) {
  // A fresh rig gives each test its own panel and container, so orders, plans and request counts
  // do not carry over from one test to the next.
  StoreRig s;
  test::PanelThemedHost h(orvia::Brightness::light, QSize(1280, 800));
  auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
  // The user holds Basic: its reset package is offered; Legacy sells only resets: unavailable.
  EXPECT_EQ(textOf(storeChild(shop, "zavedo-shop-plan-1"), "zavedo-plan-price"), QStringLiteral("¥12 /mo"));
  EXPECT_EQ(textOf(storeChild(shop, "zavedo-shop-plan-2"), "zavedo-plan-price"), QStringLiteral("¥25 /mo"));
  EXPECT_EQ(textOf(storeChild(shop, "zavedo-shop-plan-3"), "zavedo-plan-price"), storeEn.zavedoUnavailable());
  EXPECT_FALSE(storePressed(shop, "zavedo-shop-plan-3")) << "an unavailable plan does not react";
  auto* buy = storeChild<orvia::LabelButton>(shop, "zavedo-shop-buy");
  ASSERT_NE(buy, nullptr);
  // A button's onPressed is a callable that is empty while the button is disabled, so these tests
  // read it as the enabled state.
  EXPECT_TRUE(buy->buttonConfig().onPressed) << "the first available plan is preselected";
  ASSERT_TRUE(storePressed(shop, "zavedo-shop-plan-2"));
  // The selection is held as the plan's id from the panel, not as its place in the list.
  EXPECT_EQ(shop->selectedPlanId(), 2);
  auto* footer = storeChild(shop, "zavedo-shop-footer");
  ASSERT_NE(footer, nullptr);
  EXPECT_TRUE(showsText(footer, storeEn.zavedoSelectedPlan(QStringLiteral("Pro"))));
}

// Assistive tools read the plan cards as one group of radio buttons: the selected plan checked,
// the others not, a plan that cannot be bought disabled; pressing one through them moves the check.
TEST(ZAvedoShop, PlanCardsReadAsAGroupOfRadioButtons) {
  StoreRig s;
  test::PanelThemedHost h(orvia::Brightness::light, QSize(1280, 800));
  auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
  // What one card tells assistive tools at one moment. The node pointer is for immediate use,
  // since a press changes the page.
  struct Read {
    QAccessible::Role role;
    QString name;
    QAccessible::State state;
    QAccessibleInterface* node;
  };
  // Reads the tree anew on each call, so the state after a press is never taken from an old
  // snapshot. The map is keyed by object name, which lets the checks find a card whatever its
  // order in the tree.
  const auto cards = [&] {
    std::map<QString, Read> out;
    for (QAccessibleInterface* n : test::shownAccessibleNodes(h.theme)) {
      const QObject* o = n->object();
      if (o && o->objectName().startsWith(QStringLiteral("zavedo-shop-plan-"))) {
        out[o->objectName()] = {n->role(), n->text(QAccessible::Name), n->state(), n};
      }
    }
    return out;
  };
  // The expected state of one card. Checked and disabled are independent: the plan that cannot be
  // bought is listed, unchecked and disabled.
  struct Want {
    const char* key;
    bool checked;
    bool disabled;
  };
  const auto expectCards = [&](const std::vector<Want>& wants, const char* when) {
    // The size is compared first, so a card too many or too few fails here. A failed ASSERT leaves
    // the lambda only, and the "when" text says which of the two rounds it was.
    const auto read = cards();
    ASSERT_EQ(read.size(), wants.size()) << when;
    for (const Want& w : wants) {
      const auto it = read.find(QString::fromLatin1(w.key));
      ASSERT_NE(it, read.end()) << when << ": " << w.key;
      EXPECT_EQ(it->second.role, QAccessible::RadioButton) << when << ": " << w.key;
      EXPECT_FALSE(it->second.name.isEmpty()) << when << ": " << w.key << " is named by its plan";
      EXPECT_TRUE(it->second.state.checkable) << when << ": " << w.key;
      // The state flags are one-bit integer fields; the cast turns them into a bool to compare
      // with the wanted one.
      EXPECT_EQ(bool(it->second.state.checked), w.checked) << when << ": " << w.key;
      EXPECT_EQ(bool(it->second.state.disabled), w.disabled) << when << ": " << w.key;
    }
  };
  expectCards(
      {{"zavedo-shop-plan-1", true, false}, {"zavedo-shop-plan-2", false, false}, {"zavedo-shop-plan-3", false, true}},
      "opened");
  // Goes through the action interface that a screen reader uses, not through a mouse event, so it
  // shows that the card can be worked without a pointer. The null check matters because a widget
  // without actions returns no interface.
  auto* press = cards().at(QStringLiteral("zavedo-shop-plan-2")).node->actionInterface();
  ASSERT_NE(press, nullptr);
  press->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(spinUntil([&] { return shop->selectedPlanId() == 2; }));
  expectCards(
      {{"zavedo-shop-plan-1", false, false}, {"zavedo-shop-plan-2", true, false}, {"zavedo-shop-plan-3", false, true}},
      "after pressing Pro");
}

// At 400 px the dock floats over the page's bottom: "Selected: …" and "Buy now" end above it,
// also when the dock comes after the page was built and after the footer is built again.
TEST(ZAvedoShop, TheFooterEndsAboveTheDock) {
  StoreRig s;
  test::PanelThemedHost h(orvia::Brightness::light, QSize(400, 800));
  auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
  // Gives the page the whole window at once, so that its height is the reference for the footer
  // checks below.
  shop->setGeometry(h.theme->rect());
  ASSERT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
  const double dock = orvia::NavigationDock::insetOf(1.0, 0);
  // Finds the button again on each call because the footer is rebuilt between the checks. Three
  // rounds of events let the layout settle. A missing button gives 100000, far below any page, so
  // the comparison fails instead of passing by accident.
  const auto buyBottom = [&] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    auto* buy = storeChild<QWidget>(shop, "zavedo-shop-buy");
    return buy ? buy->mapTo(shop, QPoint(0, buy->height())).y() : 100000;
  };
  EXPECT_LE(buyBottom(), shop->height());
  // Provided only now, after the page has been built and laid out, so the footer has to react to a
  // change of the inset and not just read it once when it is made.
  orvia::Scope<orvia::BottomInset>::provide(h.theme, orvia::BottomInset{dock});
  EXPECT_LE(buyBottom(), shop->height() - dock) << "the dock came after the page was built";
  ASSERT_TRUE(storePressed(shop, "zavedo-shop-plan-2"));  // builds the footer again
  EXPECT_LE(buyBottom(), shop->height() - dock);
  auto* selected = storeChild<QWidget>(shop, "zavedo-shop-footer");
  ASSERT_NE(selected, nullptr);
  // The footer as a whole must clear the dock, not only the button in it.
  EXPECT_LE(selected->mapTo(shop, QPoint(0, selected->height())).y(), shop->height() - dock);
}

// A kept shop page speaks the new language as soon as its tables are in use: its title, its
// buy button and its footer, with the selection kept.
TEST(ZAvedoShop, ALanguageChangeRelabelsTheKeptPage) {
  StoreRig s;
  test::PanelThemedHost h(orvia::Brightness::light, QSize(1280, 800));
  auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
  ASSERT_TRUE(storePressed(shop, "zavedo-shop-plan-2"));
  // English comes last in the list, so the loop itself puts back the language that the rest of the
  // tests expect.
  for (const Locale& locale : {Locale{QStringLiteral("ru")}, Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")},
                               Locale{QStringLiteral("en")}}) {
    SCOPED_TRACE(locale.toString().toStdString());
    AppLocalizations::load(locale);
    // The tables are loaded before the provider is changed: the page takes its texts from them
    // when it hears of the change, and in the other order it would read the old language again.
    s.container->notifier(state::loadedLocaleProvider).setState(locale.toString());
    // Widgets given to deleteLater stay in the tree until this event is delivered. Sending it now
    // keeps the searches below from finding a replaced button or footer with the old words.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Made after the tables were loaded, so it speaks the language of this round, unlike storeEn.
    const AppLocalizations now;
    EXPECT_EQ(shop->dataPage()->scaffold()->config().title.value_or(QString()), now.zavedoShop());
    auto* buy = storeChild<orvia::LabelButton>(shop, "zavedo-shop-buy");
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->accessibleNode().name, now.zavedoBuyNow());
    EXPECT_TRUE(showsText(storeChild(shop, "zavedo-shop-footer"), now.zavedoSelectedPlan(QStringLiteral("Pro"))));
    // Relabelling must not rebuild the page from scratch: the plan picked before the loop is still
    // the selected one after each language.
    EXPECT_EQ(shop->selectedPlanId(), 2);
  }
}

TEST(ZAvedoShop, EmptyListAndAFailedLoadWithRetry) {
  // The function given to the rig sets the panel up, so the page's first load already meets the
  // empty list.
  StoreRig s([](test::TestPanel& p, test::PanelUiRig&) { p.setPlans(Json::array()); });
  test::PanelThemedHost h;
  auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
  // With no plan to select there is nothing to buy, and the footer is left out altogether.
  EXPECT_EQ(storeChild(shop, "zavedo-shop-footer"), nullptr);
  s.panel.setPathStatus("/api/v1/user/plan/fetch", 400);
  test::runSync(shop->dataPage()->reload());
  // The text is the panel's own message for the refused request, shown in place of a general one.
  EXPECT_EQ(shop->dataPage()->errorText(), QStringLiteral("Refused"));
  EXPECT_NE(storeChild(shop, "zavedo-retry"), nullptr);
  // Status 0 takes the forced answer away and lets the path answer normally again. With the plans
  // restored, the next reload must clear the error and build the cards.
  s.panel.setPathStatus("/api/v1/user/plan/fetch", 0);
  s.panel.setPlans(test::storePlans());
  test::runSync(shop->dataPage()->reload());
  EXPECT_FALSE(shop->dataPage()->errorText());
  EXPECT_NE(storeChild(shop, "zavedo-shop-plan-2"), nullptr);
}

// A plan's features are read as their text with whether they are included: a screen reader
// hears a feature the plan lacks as such. The tooltip of the mark says the same.
TEST(ZAvedoShop, EachFeatureReadsAsItsTextWithIncludedOrNot) {
  StoreRig s;
  test::PanelThemedHost h(orvia::Brightness::light, QSize(1280, 800));
  auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
  QWidget* card = storeChild(shop, "zavedo-shop-plan-1");
  ASSERT_NE(card, nullptr);
  QStringList read;
  // The rows share one object name, so all of the card's features are found. They are collected in
  // the order of the tree, and the comparison below therefore checks their order as well as their
  // words.
  for (QWidget* row : card->findChildren<QWidget*>(QStringLiteral("zavedo-plan-feature"))) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::StaticText);
    read << node->text(QAccessible::Name);
  }
  EXPECT_EQ(read, (QStringList{QStringLiteral("100 GB a month, ") + storeEn.zavedoFeatureIncluded(),
                               QStringLiteral("Streaming, ") + storeEn.zavedoFeatureExcluded()}));
}

// The shop paints its price lines and feature rows itself and places a price beside its name
// by hand: laid out at the text scale, and after a live change as on a shop opened at it.
TEST(ZAvedoShop, ThePriceAndTheFeaturesFollowTheTextScale) {
  StoreRig s;
  // Provides the scale before the page is made: this is the shop "opened at" a scale, the
  // reference for the live change. The wait is an EXPECT because ASSERT cannot be used in a lambda
  // that returns a value.
  const auto open = [&](test::PanelThemedHost& h, double scale) {
    orvia::Scope<orvia::TextScale>::provide(h.theme, orvia::TextScale{scale});
    auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
    EXPECT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
    return shop;
  };
  // Returns heights in a fixed order: price and its line on the card, the same pair in the footer,
  // then the feature rows. Two results can so be compared entry by entry. A missing card or footer
  // gives an empty list, which the size check reports.
  const auto heights = [](QWidget* shop) {
    spinUntil([] { return false; }, 60);
    std::vector<int> out;
    QWidget* card = storeChild(shop, "zavedo-shop-plan-1");
    QWidget* footer = storeChild(shop, "zavedo-shop-footer");
    if (!card || !footer) return out;
    // The price, and the line it shares with the plan's name, on the card and in the footer.
    for (QWidget* price : {storeChild(card, "zavedo-plan-price"), storeChild(footer, "zavedo-plan-price")}) {
      out.push_back(price->height());
      out.push_back(price->parentWidget()->height());
    }
    for (QWidget* row : card->findChildren<QWidget*>(QStringLiteral("zavedo-plan-feature"))) out.push_back(row->height());
    return out;
  };
  test::PanelThemedHost h(orvia::Brightness::light, QSize(1280, 800));
  QWidget* shop = open(h, 1.0);
  const std::vector<int> plain = heights(shop);
  ASSERT_EQ(plain.size(), 6u) << "two prices with their lines, and two features";
  orvia::Scope<orvia::TextScale>::provide(h.theme, orvia::TextScale{1.4});
  const std::vector<int> live = heights(shop);
  test::PanelThemedHost other(orvia::Brightness::light, QSize(1280, 800));
  // The live change must end in exactly the heights of a page that was built at 1.4. A height
  // stored while building at 1.0 would differ here.
  EXPECT_EQ(live, heights(open(other, 1.4)));
  // Each height has to grow by at least 4 px. Without this the equality above would also hold for
  // a page that ignores the scale both times.
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_GE(live[i], plain[i] + 4) << i;
  // Back at 1.0 the first heights must return exactly, so nothing is left over or added up from
  // one change to the next.
  orvia::Scope<orvia::TextScale>::provide(h.theme, orvia::TextScale{1.0});
  EXPECT_EQ(heights(shop), plain);
}

// A plan with no price shows its name alone in the footer, cut at two lines of the font it has
// at the text scale it is shown at (not of the font it was made with).
TEST(ZAvedoShop, ANameWithoutAPriceIsCutAtTwoLinesOfItsScaledFont) {
  StoreRig s([](test::TestPanel& p, test::PanelUiRig&) {
    // The plan has an id and a name only, with no price for any period, so the footer has just the
    // name to show and a name long enough to need more than two lines at 400 px.
    p.setPlans(Json::array({Json{{"id", 1}, {"name", "A plan whose name runs on and on over many lines of the footer"}}}));
  });
  for (const double scale : {1.0, 1.4}) {
    SCOPED_TRACE(scale);
    test::PanelThemedHost h(orvia::Brightness::light, QSize(400, 800));
    orvia::Scope<orvia::TextScale>::provide(h.theme, orvia::TextScale{scale});
    auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
    ASSERT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
    spinUntil([] { return false; }, 60);
    QWidget* footer = storeChild(shop, "zavedo-shop-footer");
    ASSERT_NE(footer, nullptr);
    const auto* name = footer->findChild<ZAvedoText*>();
    ASSERT_NE(name, nullptr);
    // The limit is computed from the font the widget has now. With a line spacing of 20 px it is
    // 42 px. A limit taken from the unscaled font would be too small at 1.4 and cut the second
    // line.
    EXPECT_EQ(name->maximumHeight(), name->fontMetrics().lineSpacing() * 2 + 2);
  }
}

// The price line: the amount large, a blank, the period small; beside the plan's name while
// both fit on its line, under it when the name needs the room.
TEST(ZAvedoShop, ThePriceIsLargeItsPeriodSmallAndItGoesUnderALongName) {
  StoreRig s([](test::TestPanel& p, test::PanelUiRig&) {
    p.setPlans(Json::array({Json{{"id", 1}, {"name", "Basic"}, {"month_price", 1200}},
                            Json{{"id", 2}, {"name", "Family and friends unlimited premium plan"}, {"month_price", 2500}}}));
  });
  // The ink of the price line in columns: the amount's glyphs stand taller than the period's.
  const auto inkHeights = [](QWidget* line) {
    // The price line is rendered alone on a transparent image. The empty render flags leave out
    // the window background, so what is opaque afterwards is the text itself, in either theme.
    QImage image(line->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    line->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    std::vector<int> heights;
    for (int x = 0; x < image.width(); ++x) {
      int top = -1, bottom = -1;
      for (int y = 0; y < image.height(); ++y) {
        // Half-transparent edge pixels are skipped, so smoothing does not add to the height. A
        // column with ink from row 4 to row 18 counts as 18 - 4 + 1 = 15, one without ink as 0.
        if (qAlpha(image.pixel(x, y)) > 128) {
          if (top < 0) top = y;
          bottom = y;
        }
      }
      heights.push_back(top < 0 ? 0 : bottom - top + 1);
    }
    return heights;
  };
  // One layout to check: the window width, the card, and whether the price belongs under the name.
  // Unless a case says otherwise, the page opens in light at its final width, because `from` takes
  // its default from `width`.
  struct Case {
    int width;
    const char* card;
    bool below;
    orvia::Brightness brightness = orvia::Brightness::light;
    int from = width;  // the width the page opened at, when it is then resized
  } cases[] = {{1280, "zavedo-shop-plan-1", false},
               {1280, "zavedo-shop-plan-2", false},
               {400, "zavedo-shop-plan-1", false},
               {400, "zavedo-shop-plan-2", true},
               {1280, "zavedo-shop-plan-2", false, orvia::Brightness::dark},
               {400, "zavedo-shop-plan-2", true, orvia::Brightness::dark},
               {1280, "zavedo-shop-plan-2", false, orvia::Brightness::light, 400},
               {400, "zavedo-shop-plan-2", true, orvia::Brightness::light, 1280}};
  for (const Case& c : cases) {
    test::PanelThemedHost h(c.brightness, QSize(c.from, 800));
    auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
    ASSERT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
    QCoreApplication::processEvents();
    // The last two cases cross from one arrangement to the other in a live window, narrow to wide
    // and wide to narrow, so the choice cannot be made only once at building.
    if (c.from != c.width) {
      h.theme->resize(c.width, 800);
      spinUntil([] { return false; }, 50);
    }
    QWidget* card = storeChild(shop, c.card);
    ASSERT_NE(card, nullptr);
    QWidget* price = storeChild(card, "zavedo-plan-price");
    ASSERT_NE(price, nullptr);
    QWidget* name = storeChild(card, "zavedo-plan-name");
    ASSERT_NE(name, nullptr);
    // Both tops are taken in the card's coordinates, because the two widgets need not share a
    // parent position that could be compared directly.
    const int priceTop = price->mapTo(card, QPoint()).y(), nameTop = name->mapTo(card, QPoint()).y();
    if (c.below) {
      // Under the name, the price starts no higher than the name ends, and the check after it
      // makes the price's lower edge the lower edge of their common line: no empty strip is left
      // below.
      EXPECT_GE(priceTop, nameTop + name->height()) << c.width << " " << c.card;
      QWidget* line = name->parentWidget();
      EXPECT_EQ(priceTop + price->height(), line->mapTo(card, QPoint()).y() + line->height()) << c.width << " from " << c.from;
    } else {
      EXPECT_EQ(priceTop, nameTop) << c.width << " " << c.card;
      // Side by side the line is as tall as the taller of the two: no blank under a name on one line.
      EXPECT_EQ(name->parentWidget()->height(), std::max(name->height(), price->height())) << c.width << " from " << c.from << " " << c.card;
    }
    // The amount, then a gap of blank columns, then the period.
    const std::vector<int> heights = inkHeights(price);
    // Finds the longest run of blank columns. A run starting at column 0 is left out by "x + 1 >
    // run", as it is margin. Heights 0 0 9 9 0 0 0 5 give gapStart 4 and gapLength 3: the amount
    // is the columns before 4, the period those from 7 on.
    std::size_t gapStart = 0, gapLength = 0;
    for (std::size_t x = 0, run = 0; x < heights.size(); ++x) {
      run = heights[x] == 0 ? run + 1 : 0;
      if (run > gapLength && x + 1 < heights.size() && x + 1 > run) {
        gapLength = run;
        gapStart = x + 1 - run;
      }
    }
    // A gap of one column could be the space between two letters; a blank between amount and
    // period is wider.
    ASSERT_GT(gapLength, 1u) << c.width;
    const int amount = *std::max_element(heights.begin(), heights.begin() + gapStart);
    const int period = *std::max_element(heights.begin() + gapStart + gapLength, heights.end());
    // The amount has to be more than a quarter taller than the period. In whole numbers, a period
    // of 8 px needs an amount of at least 11 px.
    EXPECT_GT(amount, period * 5 / 4) << c.width << ": the amount " << amount << " px, the period " << period << " px";
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui"));
    // Resized cases are not saved: the file name holds only theme and final width, so they would
    // replace the picture of the page opened at that width.
    if (c.from == c.width && std::string_view(c.card) == "zavedo-shop-plan-2") {
      h.theme->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui/store_shop_price_%1_%2.png")
                                                                      .arg(c.brightness == orvia::Brightness::dark ? "dark" : "light")
                                                                      .arg(c.width));
    }
  }
}

// A plan of ten thousand features: its card holds the first ones and the rest follow in pieces
// of the list, built only as they come into view. Every feature is there to scroll to, in order,
// and no widget is taller than a few screens, however many features the plan has.
TEST(ZAvedoShop, AThousandsOfFeaturesPlanBuildsOnlyTheRowsInView) {
  constexpr int kFeatures = 10000;
  StoreRig s([](test::TestPanel& p, test::PanelUiRig&) {
    Json features = Json::array();
    // Every third feature, from 0 on, is marked as not supported. That covers feature 0 and
    // feature 9999, since both divide by 3, which is why the first and the last row are expected
    // with the "excluded" words.
    for (int i = 0; i < kFeatures; ++i) features.push_back(Json{{"feature", "Feature " + std::to_string(i)}, {"support", i % 3 != 0}});
    p.setPlans(Json::array({Json{{"id", 1}, {"name", "Many"}, {"month_price", 900}, {"content", features.dump()}},
                            Json{{"id", 2}, {"name", "After"}, {"month_price", 1900}}}));
  });
  test::PanelThemedHost h(orvia::Brightness::light, QSize(1280, 800));
  auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
  // The list is looked up at each use and not kept, so that no pointer is held across a render of
  // the page.
  const auto list = [&] { return storeChild<orvia::WidgetListView>(shop, "zavedo-data-list"); };
  ASSERT_NE(list(), nullptr);
  // The page is flushed before the rows are collected, so the count is of the settled page. The
  // bounds below rest on this.
  const auto rows = [&] {
    test::storeFlush();
    return shop->findChildren<QWidget*>(QStringLiteral("zavedo-plan-feature"));
  };
  const auto tallest = [&] {
    int most = 0;
    for (QWidget* w : shop->findChildren<QWidget*>()) most = std::max(most, w->height());
    return most;
  };
  ASSERT_GT(rows().size(), 10);
  ASSERT_LT(rows().size(), 200) << "only the rows near the view exist";
  // In one single widget the ten thousand rows would stand at least 10,000 px tall even at one
  // pixel a row, so this bound fails as soon as the features are no longer split over several list
  // items.
  EXPECT_LT(tallest(), 8000);
  const auto textOfRow = [](QWidget* row) { return QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name); };
  EXPECT_EQ(textOfRow(rows().first()), QStringLiteral("Feature 0, ") + storeEn.zavedoFeatureExcluded());
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui"));
  h.theme->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui/store_shop_many_features_top.png"));
  // Just past the card's own rows: the first piece follows it seamlessly.
  list()->position().jumpTo(1000);
  // Places the rows for the new position at once, so the picture does not depend on when the list
  // would next lay itself out.
  list()->placeNow();
  QCoreApplication::processEvents();
  h.theme->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui/store_shop_many_features_seam.png"));
  // The last feature, and the next plan after it.
  const std::size_t items = list()->rowCount();
  // The last item of the list is the card of plan 2, so its appearance shows that the end was
  // reached past all the pieces of plan 1.
  list()->revealRow(items - 1);
  // Rows are built on the way, so one reveal need not be enough and it is repeated. The limit of
  // 20 rounds makes a list that never arrives fail the assertion below instead of running on.
  for (int i = 0; i < 20 && !storeChild(shop, "zavedo-shop-plan-2"); ++i) {
    list()->revealRow(items - 1);
    list()->placeNow();
    QCoreApplication::processEvents();
  }
  ASSERT_NE(storeChild(shop, "zavedo-shop-plan-2"), nullptr);
  // The rows in view, top to bottom.
  QList<QWidget*> inView = rows();
  // Rows that exist but are hidden would disturb the last-row and order checks, so they are taken
  // out first.
  inView.removeIf([&](QWidget* row) { return !row->isVisibleTo(shop); });
  // findChildren follows the widget tree, which need not match the screen. Sorting by position
  // gives the order a reader sees.
  std::sort(inView.begin(), inView.end(), [&](QWidget* a, QWidget* b) { return a->mapTo(shop, QPoint()).y() < b->mapTo(shop, QPoint()).y(); });
  QStringList shown;
  for (QWidget* row : inView) shown << textOfRow(row);
  EXPECT_EQ(shown.last(), QStringLiteral("Feature %1, ").arg(kFeatures - 1) + storeEn.zavedoFeatureExcluded());
  EXPECT_LT(rows().size(), 200);
  EXPECT_LT(tallest(), 8000);
  // In order within the pieces in view.
  std::vector<int> numbers;
  // Takes the number out of the row's text: "Feature 9998, …" split at blanks gives "9998,", and
  // cut at the comma "9998". Comparing numbers avoids the text order, in which "Feature 10" comes
  // before "Feature 9".
  for (const QString& t : shown) numbers.push_back(t.section(QLatin1Char(' '), 1, 1).section(QLatin1Char(','), 0, 0).toInt());
  std::vector<int> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(numbers, sorted);
  // A tap on a piece picks its plan, as the card does.
  QWidget* piece = storeChild(shop, "zavedo-shop-plan-piece");
  ASSERT_NE(piece, nullptr);
  // A real mouse click in the middle of the piece, so it also shows that the feature rows lying
  // there do not swallow the tap.
  QTest::mouseClick(piece, Qt::LeftButton, {}, QPoint(piece->width() / 2, piece->height() / 2));
  EXPECT_EQ(shop->selectedPlanId(), 1);
  h.theme->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui/store_shop_many_features_end.png"));
}

// A panel that sells thousands of plans: the shop builds the cards in view only, yet every plan
// can be reached, the last one picked, and the place in the list kept when the page renders again.
TEST(ZAvedoShop, ALongPlanListBuildsTheCardsInViewAndDropsNone) {
  constexpr int kPlans = 3000;
  StoreRig s([](test::TestPanel& p, test::PanelUiRig&) {
    Json plans = Json::array();
    // Ids run from 1 to 3000 and equal the place in the list plus one, which the jump by index
    // further down relies on.
    for (int i = 1; i <= kPlans; ++i) plans.push_back(Json{{"id", i}, {"name", "Plan " + std::to_string(i)}, {"month_price", 100 + i}});
    p.setPlans(plans);
  });
  test::PanelThemedHost h(orvia::Brightness::light, QSize(1280, 800));
  auto* shop = host(h, new ZAvedoShopPage(*s.container, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(shop->dataPage()); }));
  const auto cards = [&] {
    test::storeFlush();
    int n = 0;
    // Adds 1 for each card whose name has the plan prefix. The bounds on this count show that far
    // fewer than 3000 cards are ever alive together.
    for (auto* c : shop->findChildren<orvia::Card*>()) n += c->objectName().startsWith(QStringLiteral("zavedo-shop-plan-"));
    return n;
  };
  const auto list = [&] { return storeChild<orvia::WidgetListView>(shop, "zavedo-data-list"); };
  ASSERT_NE(list(), nullptr);
  // The list knows of all plans although few cards exist: the row count comes from the data, not
  // from the widgets.
  EXPECT_EQ(list()->rowCount(), std::size_t(kPlans));
  EXPECT_NE(storeChild(shop, "zavedo-shop-plan-1"), nullptr);
  EXPECT_GT(cards(), 3);
  EXPECT_LT(cards(), 40) << "only the cards near the view exist";
  // To the end, however far: the last plan is there to pick.
  const auto toEnd = [&] {
    // The far end can move as cards are built, so the jump reads the current maximum again on each
    // round. It stops as soon as the last card exists, and after 20 rounds at the latest.
    for (int i = 0; i < 20 && !storeChild(shop, QStringLiteral("zavedo-shop-plan-%1").arg(kPlans)); ++i) {
      list()->position().jumpTo(list()->position().metrics().maxScrollExtent);
      list()->placeNow();
      QCoreApplication::processEvents();
    }
    return storeChild(shop, QStringLiteral("zavedo-shop-plan-%1").arg(kPlans));
  };
  QWidget* last = toEnd();
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->isVisibleTo(h.theme));
  EXPECT_LT(cards(), 40);
  // Picking the plan changes the footer and renders the page. The checks after it would fail if
  // that render threw the list back to its top, because the last card would then no longer be
  // built.
  ASSERT_TRUE(storePressed(shop, QStringLiteral("zavedo-shop-plan-%1").arg(kPlans)));
  EXPECT_EQ(shop->selectedPlanId(), kPlans);
  QCoreApplication::processEvents();
  EXPECT_NE(storeChild(shop, QStringLiteral("zavedo-shop-plan-%1").arg(kPlans)), nullptr) << "the render kept the place";
  EXPECT_TRUE(showsText(storeChild(shop, "zavedo-shop-footer"), storeEn.zavedoSelectedPlan(QStringLiteral("Plan %1").arg(kPlans))));
  // A plan in the middle, revealed by index as a list jump does.
  list()->controller().jumpToItem(1499, list()->position());
  // The jump above names item 1499, counted from 0, which is the plan with id 1500. A few rounds
  // let the rows around the new place be built.
  for (int i = 0; i < 5; ++i) {
    list()->placeNow();
    QCoreApplication::processEvents();
  }
  EXPECT_NE(storeChild(shop, "zavedo-shop-plan-1500"), nullptr);
  // The picture of the middle of the list (build folder, tests/panel_ui/).
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui"));
  EXPECT_TRUE(h.theme->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui/store_shop_long_list.png")));
}

// Period, a refused and an accepted coupon, the order, a payment method with its fee, the QR
// checkout, the status watch and the success view.
TEST(ZAvedoPurchase, BuyAPlanEndToEndWithCouponAndQrCode) {
  StoreRig s;
  test::PanelThemedHost h(orvia::Brightness::light, QSize(1280, 800));
  auto* page = host(h, new ZAvedoPurchasePage(*s.container, test::storePlan(0), QStringLiteral("month_price"), QStringLiteral("CNY"),
                                              s.controller, h.theme));
  EXPECT_NE(storeChild(page, "zavedo-period-reset_price"), nullptr) << "the held plan offers its reset";
  // The quarter is chosen and then the month again, so the sums below are those of the monthly
  // price, and it is shown that a choice can be taken back.
  ASSERT_TRUE(storePressed(page, "zavedo-period-quarter_price"));
  EXPECT_EQ(page->selectedPeriod(), QStringLiteral("quarter_price"));
  ASSERT_TRUE(storePressed(page, "zavedo-period-month_price"));

  page->setCouponText(QStringLiteral(" BAD "));
  // The refusal to order is in place as soon as the field has text, before anything is sent.
  // Otherwise an order could go out without the discount the user expects.
  EXPECT_FALSE(page->confirmButton()->buttonConfig().onPressed) << "an unverified coupon blocks the order";
  EXPECT_EQ(textOf(page, "zavedo-coupon-note"), storeEn.zavedoCouponVerifyFirst());
  test::runSync(page->verifyCoupon());
  EXPECT_EQ(page->couponError(), QStringLiteral("Invalid coupon"));
  EXPECT_EQ(page->couponField()->text(), QStringLiteral(" BAD ")) << "the typed text stays";
  // The page's state and what the field really shows are checked apart, since the error has to
  // reach the field's decoration to be seen.
  EXPECT_EQ(page->couponField()->effectiveDecoration().errorText, QStringLiteral("Invalid coupon"));

  page->setCouponText(QStringLiteral("SAVE15"));
  // Typing a new code drops the message about the old one, before the new code has been checked.
  EXPECT_FALSE(page->couponError());
  test::runSync(page->verifyCoupon());
  EXPECT_EQ(page->verifiedCoupon(), QStringLiteral("SAVE15"));
  // Amounts are in hundredths: 15 % of 1200 is 180, which leaves 1020, shown as ¥10.20. The
  // discount is shown as a negative amount.
  EXPECT_EQ(page->discount(), 180);
  EXPECT_EQ(textOf(page, "zavedo-discount"), QStringLiteral("¥-1.80"));
  EXPECT_EQ(textOf(page, "zavedo-total"), QStringLiteral("¥10.20"));
  EXPECT_EQ(textOf(page, "zavedo-coupon-note"), storeEn.zavedoCouponValid());
  ASSERT_TRUE(page->confirmButton()->buttonConfig().onPressed);

  test::runSync(page->purchase());
  EXPECT_TRUE(s.questions.isEmpty()) << "renewing the held plan asks nothing";
  ASSERT_TRUE(page->tradeNo());
  EXPECT_EQ(s.panel.ordersCreated(), 1);
  // Looks into the request body the panel received: the coupon must travel with the order, not
  // only lower the total on the screen.
  EXPECT_NE(s.panel.bodyOf("/api/v1/user/order/save").find("\"coupon_code\":\"SAVE15\""), std::string::npos);
  auto* order = static_cast<ZAvedoOrderPage*>(page->orderPage());
  ASSERT_NE(order, nullptr);
  ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); }));
  // The first payment method is selected without a press, and its id is kept as text.
  EXPECT_EQ(order->selectedMethod(), QStringLiteral("1"));
  EXPECT_TRUE(showsText(storeChild(order, "zavedo-order-status"), storeEn.zavedoPending())) << "right after the purchase";
  // 2.5 % of 10.20 is 0.255: 26 cents.
  EXPECT_TRUE(showsText(storeChild(order, "zavedo-order-fee"), QStringLiteral("¥0.26")));
  auto* pay = storeChild<orvia::LabelButton>(order, "zavedo-pay-order");
  ASSERT_NE(pay, nullptr);
  ASSERT_TRUE(storePressed(order, "zavedo-pay-order"));
  ASSERT_TRUE(spinUntil([&] { return storeChild(order, "zavedo-payment-qr") != nullptr; }));
  auto* qr = storeChild<manager::QrCodeView>(order, "zavedo-payment-qr");
  // The code's widget may exist before it has its size. Decoding a picture taken too early would
  // fail, so the width is awaited first.
  ASSERT_TRUE(spinUntil([&] { return qr->width() > 100; }));
  // The picture as shown on the screen is decoded, which covers colours, quiet zone and scaling
  // and not just the text handed to the widget.
  EXPECT_EQ(test::storeZxing(qr->grab().toImage()), QStringLiteral("https://qr.example/pay/1"));
  // Under the code, what to do with it.
  auto* caption = storeChild<QLabel>(order, "zavedo-payment-qr-caption");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), storeEn.zavedoScanToPay());
  EXPECT_GE(caption->mapTo(order, QPoint()).y(), qr->mapTo(order, QPoint(0, qr->height())).y()) << "below the code";
  // This panel gave the method's id as a number, so it goes back as a number. The next test has a
  // method whose id is a text and expects the quotes.
  EXPECT_EQ(s.panel.bodyOf("/api/v1/user/order/checkout").find("\"method\":1") != std::string::npos, true);

  // The watch: polling runs while the order is pending and sees it complete.
  ASSERT_TRUE(spinUntil([&] { return order->polling()->active(); }));
  // The status is changed on the panel and one poll is run by hand, so the test does not wait for
  // the next timed one.
  s.panel.setOrderStatus(toStd(*page->tradeNo()), devpanel::OrderStatus::completed);
  test::runSync(order->poll([] { return true; }));
  ASSERT_TRUE(spinUntil([&] { return order->successShown() && storeChild(order, "zavedo-payment-success"); }));
  EXPECT_FALSE(order->polling()->active()) << "a completed order is no longer watched";
  EXPECT_EQ(storeChild(order, "zavedo-pay-order"), nullptr);
  // "Order details" returns to the details; a later load never shows the view again.
  ASSERT_TRUE(storePressed(order, "zavedo-success-details"));
  // The order is still completed on this reload. Showing the success view again for that reason
  // would throw the user out of the details.
  test::runSync(order->dataPage()->reload());
  EXPECT_EQ(storeChild(order, "zavedo-payment-success"), nullptr);
  EXPECT_TRUE(showsText(storeChild(order, "zavedo-order-status"), storeEn.zavedoCompleted()));
}

TEST(ZAvedoOrder, PaymentPageOpensOnlyHttpsAndAWalletSettlesAtOnce) {
  StoreRig s;
  s.panel.setOrders(Json::array({Json{{"trade_no", "A1"}, {"status", 0}, {"plan", {{"name", "Basic"}}}, {"period", "month_price"},
                                      {"total_amount", 1000}, {"created_at", 1766000000}}}));
  // The page is opened as from the orders list, with `true` as its fourth argument; the purchase
  // test reaches the same page right after buying, where the status row is expected.
  test::PanelThemedHost h;
  auto* order = host(h, new ZAvedoOrderPage(*s.container, QStringLiteral("A1"), QStringLiteral("USD"), true, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); }));
  EXPECT_EQ(storeChild(order, "zavedo-order-status"), nullptr) << "a pending order from the list shows no status row";
  order->selectMethod(QStringLiteral("2"));
  EXPECT_EQ(storeChild<orvia::LabelButton>(order, "zavedo-pay-order")->buttonConfig().onPressed != nullptr, true);
  // The payment goes through the data page's run, which is where the error text that is read
  // further down appears.
  test::runSync(order->dataPage()->run([order] { return order->pay(); }));
  EXPECT_EQ(s.opened, QStringList{QStringLiteral("https://pay.example/checkout/2")});
  EXPECT_NE(storeChild(order, "zavedo-open-payment"), nullptr);
  EXPECT_NE(s.panel.bodyOf("/api/v1/user/order/checkout").find("\"method\":\"2\""), std::string::npos) << "the id as the panel gave it";

  // A plain-http page from the panel is never opened.
  order->selectMethod(QStringLiteral("4"));
  test::runSync(order->dataPage()->run([order] { return order->pay(); }));
  // Still the one address from method 2: the refusal comes before the opener is asked, and the
  // page reports the answer as unusable.
  EXPECT_EQ(s.opened.size(), 1);
  EXPECT_EQ(order->dataPage()->errorText(), storeEn.zavedoResponseError());

  // Counted before paying, so the comparison further down shows a request made because of this
  // payment and not one from building the rig.
  const int refreshes = s.panel.hits(0, "/api/v1/user/getSubscribe");
  order->selectMethod(QStringLiteral("3"));
  test::runSync(order->dataPage()->reload());
  // Selected again after the reload, so that the payment uses this method whatever the reload did
  // to the selection.
  order->selectMethod(QStringLiteral("3"));
  test::runSync(order->dataPage()->run([order] { return order->pay(); }));
  // No QR code, no payment page and no poll here: the answer to the checkout itself completes the
  // order and leads straight to the success view.
  EXPECT_EQ(order->status(), ZAvedoOrderStatus::completed);
  EXPECT_GT(s.panel.hits(0, "/api/v1/user/getSubscribe"), refreshes) << "the new plan reaches the account";
  EXPECT_TRUE(order->successShown());
  EXPECT_NE(storeChild(order, "zavedo-payment-success"), nullptr);
}

// Pay opens the payment page through the desktop's opener and believes its exit status: with
// no browser to open it (xdg-open's 3) the page says it could not open it. Either way the page's
// address stands beside "Open payment page" with a button that copies it.
TEST(ZAvedoOrder, WithoutABrowserPaySaysSoAndTheAddressCanBeCopied) {
  QTemporaryDir bin;
  const QString script = bin.filePath(QStringLiteral("xdg-open"));
  const auto writeOpener = [&](int status) {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.asked\"\nexit %1\n").arg(status).toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  };
  const QByteArray path = qgetenv("PATH");
  // The folder goes in front of the old path, so this script is found before a real xdg-open while
  // the shell's own tools remain reachable.
  qputenv("PATH", bin.path().toUtf8() + ':' + path);
  // Puts PATH back in its destructor, so it is restored also when an ASSERT leaves the test early,
  // and later tests find the system's own programs.
  struct RestorePath {
    QByteArray path;
    ~RestorePath() { qputenv("PATH", path); }
  } restore{path};
  StoreRig s;
  // Cleared after the rig has been built, since hooks set earlier could be replaced by the rig's
  // setup.
  zavedoStoreHooks().openUrl = nullptr;  // the application's own opener
  const QString page = QStringLiteral("https://pay.example/checkout/2");
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  struct Case {
    int status;
    orvia::Brightness brightness;
    int width;
  };
  const Case cases[] = {{0, orvia::Brightness::light, 440},
                        {3, orvia::Brightness::light, 400},
                        {3, orvia::Brightness::dark, 400},
                        {3, orvia::Brightness::light, 1280},
                        {3, orvia::Brightness::dark, 1280}};
  for (const auto& [status, brightness, width] : cases) {
    writeOpener(status);
    // The script appends, so the record of the case before has to go. Then the file holds this
    // case's call alone, and one line means one launch.
    QFile::remove(script + QStringLiteral(".asked"));
    s.panel.setOrders(Json::array({Json{{"trade_no", "B1"}, {"status", 0}, {"plan", {{"name", "Basic"}}}, {"period", "month_price"},
                                        {"total_amount", 1000}, {"created_at", 1766000000}}}));
    test::PanelThemedHost h(brightness, QSize(width, 800));
    auto* order = host(h, new ZAvedoOrderPage(*s.container, QStringLiteral("B1"), QStringLiteral("USD"), true, h.theme));
    ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); }));
    order->selectMethod(QStringLiteral("2"));
    test::runSync(order->dataPage()->run([order] { return order->pay(); }));
    QFile asked(script + QStringLiteral(".asked"));
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly)) << status;
    EXPECT_EQ(asked.readAll(), page.toUtf8() + '\n') << "the opener got the page";
    if (status == 0) {
      EXPECT_FALSE(order->dataPage()->errorText()) << "a launch that worked says nothing";
    } else {
      EXPECT_EQ(order->dataPage()->errorText(), storeEn.zavedoOpenPaymentFailed());
    }
    EXPECT_NE(storeChild(order, "zavedo-open-payment"), nullptr) << status;
    QWidget* address = storeChild(order, "zavedo-payment-address");
    ASSERT_NE(address, nullptr) << status;
    // The address drawn on the page may be shortened to fit; the accessible name has to carry it
    // whole.
    EXPECT_EQ(address->accessibleName(), page);
    auto* copy = storeChild<orvia::LabelButton>(order, "zavedo-copy-payment");
    ASSERT_NE(copy, nullptr) << status;
    EXPECT_EQ(copy->accessibleNode().name, storeEn.copyLink());
    ASSERT_TRUE(test::storePress(copy));
    EXPECT_EQ(s.copied.last(), page);
    // Looked up again because the press changes the label and may rebuild the button.
    auto* copied = storeChild<orvia::LabelButton>(order, "zavedo-copy-payment");
    EXPECT_EQ(copied->accessibleNode().name, storeEn.copySuccess());
    spinUntil([] { return false; }, 20);
    // "Copied" texts can be longer than the first label. The right edge has to stay 16 px inside
    // the window, which is tightest at 400.
    EXPECT_LE(copied->mapTo(h.theme, QPoint(copied->width(), 0)).x(), h.theme->width() - 16)
        << width << ": the actions stay inside the page with their longer label";
    if (status != 0) {
      // The reveal is asked for before the render that carries it out; the picture then shows the
      // address and not the top of the page.
      order->dataPage()->revealAfterRender(QStringLiteral("zavedo-payment-address"));
      order->dataPage()->render();
      spinUntil([] { return false; }, 50);
      h.theme->grab().save(folder + QStringLiteral("/order_payment_failed_%1_%2.png")
                                        .arg(brightness == orvia::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                        .arg(width));
    }
  }
}

// Reached by the keyboard, the Retry row of a failed action brings the banner above it into view
// too, below the page's bar: on a page read further down when the action failed, the row alone
// would not say what failed.
TEST(ZAvedoOrder, RetryReachedByKeysShowsTheBannerAboveIt) {
  StoreRig s;
  // Returning false plays an opener that could not open the page, so Pay ends with the error text
  // and a Retry row without starting any program.
  zavedoStoreHooks().openUrl = [](const QUrl&) { return false; };  // no browser opens the page
  s.panel.setOrders(Json::array({Json{{"trade_no", "R1"}, {"status", 0}, {"plan", {{"name", "Basic"}}}, {"period", "month_price"},
                                      {"total_amount", 1000}, {"created_at", 1766000000}}}));
  test::PanelThemedHost h(orvia::Brightness::light, QSize(440, 480));  // short: the order scrolls
  auto* order = host(h, new ZAvedoOrderPage(*s.container, QStringLiteral("R1"), QStringLiteral("USD"), false, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); }));
  order->selectMethod(QStringLiteral("2"));
  test::runSync(order->dataPage()->run([order] { return order->pay(); }));
  ASSERT_EQ(order->dataPage()->errorText(), storeEn.zavedoOpenPaymentFailed());
  auto* column = storeChild<orvia::ScrollColumn>(order, "zavedo-data-list");
  ASSERT_NE(column, nullptr);
  spinUntil([] { return false; }, 50);
  QScrollBar* bar = column->verticalScrollBar();
  // Needs a real distance to scroll. On a page that fits, banner and row would be in view anyway
  // and the checks below would show nothing.
  ASSERT_GT(bar->maximum(), 200) << "the page scrolls";
  // At the bottom, the banner and the Retry row near the top are out of view, so only the focus
  // can bring them back.
  bar->setValue(bar->maximum());  // read down to the payment methods
  QWidget* group = storeChild(order, "zavedo-retry");
  ASSERT_NE(group, nullptr);
  QWidget* row = nullptr;
  // Picks the first widget in the group that the Tab key can reach, since the named group is only
  // the frame around the row.
  for (QWidget* w : group->findChildren<QWidget*>()) {
    if (!row && orvia::isTabStop(w)) row = w;
  }
  ASSERT_NE(row, nullptr);
  auto* banner = test::childOf<ErrorBanner>(column->widget());
  ASSERT_NE(banner, nullptr);
  // Focus needs an active window. Without it the row would not take the keyboard, and the reveal
  // would not run as it does for a user.
  h.theme->activateWindow();
  QApplication::setActiveWindow(h.theme);
  orvia::focusAndReveal(row, Qt::TabFocusReason);  // as Tab gives it the keyboard
  spinUntil([] { return false; }, 50);             // and the page's bar has revealed it
  const int barBottom = int(orvia::appBarInsetOf(column));
  // Measured in the viewport, so a negative value means scrolled out above. The page's bar covers
  // the top of the viewport, hence the comparison with its lower edge, with 1 px allowed for
  // rounding.
  const int bannerTop = banner->mapTo(column->viewport(), QPoint(0, 0)).y();
  const int rowBottom = row->mapTo(column->viewport(), QPoint(0, row->height())).y();
  EXPECT_GE(bannerTop, barBottom - 1) << "the banner's top is below the bar";
  EXPECT_LE(rowBottom, column->viewport()->height()) << "and the Retry row is whole in view";
}

// A sheet's title and close button stay clear of the rows scrolled under them: the band of the
// tool bar looks the same at rest and scrolled (System settings; Order details after Pay, its
// QR code shown), at 400, 720 and 1280, light and dark (pictures in tests/panel_ui/).
TEST(ZAvedoSheets, RowsScrolledUnderTheSheetTitleNeverShowThroughIt) {
  StoreRig s;
  s.panel.setOrders(Json::array({Json{{"trade_no", "Q1"}, {"status", 0}, {"plan", {{"name", "Basic"}}}, {"period", "month_price"},
                                      {"total_amount", 1000}, {"created_at", 1766000000}}}));
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  // One page to open in a sheet: `build` makes it inside the sheet, `prepare` brings it to the
  // state to be checked once the sheet stands open.
  struct Screen {
    const char* name;
    std::function<QWidget*(QWidget*)> build;
    std::function<void(QWidget*)> prepare;
  };
  const std::vector<Screen> screens{
      {"system_settings", [&](QWidget* p) { return new GeneralView(*s.container, p); }, [](QWidget*) {}},
      {"order_after_pay", [&](QWidget* p) { return new ZAvedoOrderPage(*s.container, QStringLiteral("Q1"), QStringLiteral("CNY"), false, p); },
       [](QWidget* w) {
         auto* order = static_cast<ZAvedoOrderPage*>(w);
         ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); }));
         ASSERT_TRUE(storePressed(order, "zavedo-pay-order"));
         // Waits for the load to end too, because a page still loading could change between the
         // two pictures that are compared.
         ASSERT_TRUE(spinUntil([&] { return storeChild(order, "zavedo-payment-qr") != nullptr && !order->dataPage()->loading(); }));
       }},
  };
  for (const Screen& screen : screens) {
    for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
      for (const QSize size : {QSize(1280, 640), QSize(720, 640), QSize(400, 640)}) {
        const std::string tag = QStringLiteral("%1_%2_%3")
                                    .arg(QLatin1String(screen.name), brightness == orvia::Brightness::dark ? "dark" : "light")
                                    .arg(size.width())
                                    .toStdString();
        QWidget* opener = nullptr;
        // The sheet is opened from a widget inside the navigator. The host makes that widget
        // through the function, which also stores it for the call below.
        test::PanelNavigatorHost h(size, [&](QWidget* p) { return opener = new QWidget(p); }, brightness);
        spinUntil([] { return false; }, 100);
        QWidget* page = nullptr;
        (void)showZAvedoAccountSheet(opener, [&](QWidget* p) { return page = screen.build(p); });
        // Long enough for the sheet to finish opening. A title still moving would make the two
        // pictures differ without any row showing through.
        spinUntil([] { return false; }, 700);
        ASSERT_NE(page, nullptr) << tag;
        screen.prepare(page);
        spinUntil([] { return false; }, 300);
        test::storeFlush();
        orvia::ScrollColumn* column = nullptr;
        // Only the visible column is the one a user scrolls; others in the page may belong to
        // parts not shown.
        for (auto* c : page->findChildren<orvia::ScrollColumn*>()) {
          if (c->isVisible()) column = c;
        }
        orvia::FloatingHeaderBody* body = nullptr;
        // Climbs from the scrolling column to the frame that holds the floating title. With no
        // column the loop does not run and body stays null, which the assertion reports.
        for (QWidget* w = column; w && !body; w = w->parentWidget()) body = dynamic_cast<orvia::FloatingHeaderBody*>(w);
        ASSERT_TRUE(body && column) << tag;
        // The rows must really pass under the title. On a short page both pictures would be equal
        // whatever the title's background is.
        ASSERT_GT(column->verticalScrollBar()->maximum(), 120) << tag << ": the page must scroll for the check";
        // The title's rectangle in the coordinates of the window that is grabbed. It is computed
        // once, as the title stays in place while the rows move.
        const QRect band(body->header()->mapTo(h.themed.theme, QPoint()), body->header()->size());
        column->verticalScrollBar()->setValue(0);
        spinUntil([] { return false; }, 100);
        const QImage rest = h.themed.theme->grab(band).toImage();
        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
        spinUntil([] { return false; }, 100);
        const QImage scrolled = h.themed.theme->grab(band).toImage();
        EXPECT_TRUE(h.themed.theme->grab().save(folder + QStringLiteral("/sheet_title_%1.png").arg(QString::fromStdString(tag))));
        // Compares pixel by pixel: a single pixel of a row shining through the band makes the
        // images differ.
        EXPECT_TRUE(rest == scrolled) << tag << ": rows scrolled under show through the sheet's title";
      }
    }
  }
}

// Texts that were cut or clipped stand whole: the purchase form's "Billing period" below the
// form's title band at 400; the success view's "Order details" clear of the form's rounded
// lower edge at 864 x 650; "Coupon / discount" on one line in a 440 sheet; the French
// invitation button's label; the plan's "Validity remaining: 182 days". Light and dark
// (panel_ui/clip_*.png).
TEST(ZAvedoSheets, TextsThatWereCutStandWhole) {
  StoreRig s;
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  // Gives the rectangle of the first visible floating title within the root. An empty rectangle
  // means none was found and is caught by the caller's assertion, since a heading would easily
  // pass a comparison with it.
  const auto bandOf = [](QWidget* page, QWidget* root) {
    for (QWidget* w : page->findChildren<QWidget*>()) {
      if (auto* body = dynamic_cast<orvia::FloatingHeaderBody*>(w); body && body->isVisible()) {
        return QRect(body->header()->mapTo(root, QPoint()), body->header()->size());
      }
    }
    return QRect();
  };
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    const QString shade = brightness == orvia::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
    {
      // The purchase form at 400: the heading stands below the title band, not under it.
      QWidget* opener = nullptr;
      test::PanelNavigatorHost h(QSize(400, 800), [&](QWidget* p) { return opener = new QWidget(p); }, brightness);
      spinUntil([] { return false; }, 100);
      // A guarded pointer: it turns null if the form destroys the page, so the assertion after the
      // wait fails instead of touching a deleted widget.
      QPointer<QWidget> page;
      (void)Completion<>::from(showZAvedoPurchaseForm(opener, *s.container, [&](QWidget* parent) -> QWidget* {
        return page = new ZAvedoPurchasePage(*s.container, test::storePlan(0), QStringLiteral("month_price"), QStringLiteral("CNY"),
                                             s.controller, parent);
      }));
      spinUntil([] { return false; }, 900);
      ASSERT_NE(page, nullptr);
      // The heading is the first thing the form shows at rest, without any scrolling, so it is the
      // text a title band would cover.
      QWidget* heading = storeChild(page, "zavedo-billing-period");
      ASSERT_NE(heading, nullptr);
      const QRect band = bandOf(page, h.themed.theme);
      ASSERT_FALSE(band.isEmpty());
      EXPECT_GE(heading->mapTo(h.themed.theme, QPoint()).y(), band.bottom()) << shade.toStdString() << ": under the title band";
      h.themed.theme->grab().save(folder + QStringLiteral("/clip_purchase_%1_400.png").arg(shade));
    }
    {
      // The success view in the desktop form at 864 x 650, scrolled to its end.
      s.panel.setOrders(Json::array({Json{{"trade_no", "S1"}, {"status", 0}, {"plan", {{"name", "Basic"}}}, {"period", "month_price"},
                                          {"total_amount", 1000}, {"created_at", 1766000000}}}));
      QWidget* opener = nullptr;
      test::PanelNavigatorHost h(QSize(864, 650), [&](QWidget* p) { return opener = new QWidget(p); }, brightness);
      spinUntil([] { return false; }, 100);
      QPointer<ZAvedoOrderPage> order;
      (void)Completion<>::from(showZAvedoPurchaseForm(opener, *s.container, [&](QWidget* parent) -> QWidget* {
        return order = new ZAvedoOrderPage(*s.container, QStringLiteral("S1"), QStringLiteral("USD"), false, parent);
      }));
      ASSERT_TRUE(spinUntil([&] { return order && loaded(order->dataPage()); }));
      // The order was pending when the page loaded. The success view appears on the change to
      // completed, so the status is switched and read by a poll.
      s.panel.setOrderStatus("S1", devpanel::OrderStatus::completed);
      test::runSync(order->poll([] { return true; }));
      ASSERT_TRUE(spinUntil([&] { return order && storeChild(order, "zavedo-success-details") != nullptr; }));
      spinUntil([] { return false; }, 1300);
      // The page's list, scrolled to its end (a plain scroll area here: the order page's items).
      for (QWidget* w : order->findChildren<QWidget*>(QStringLiteral("zavedo-data-list"))) {
        if (auto* area = dynamic_cast<QAbstractScrollArea*>(w)) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      }
      spinUntil([] { return false; }, 100);
      ASSERT_TRUE(order);
      QWidget* details = storeChild(order, "zavedo-success-details");
      ASSERT_NE(details, nullptr);
      // The form's card: the order page's window within the navigator.
      const QRect card(order->mapTo(h.themed.theme, QPoint()), order->size());
      const QRect button(details->mapTo(h.themed.theme, QPoint()), details->size());
      // The button has to end 24 px above the form's lower edge, as the rounded corners and the
      // clipping there would otherwise cut it.
      EXPECT_LE(button.bottom(), card.bottom() - 24) << shade.toStdString() << ": clear of the rounded edge";
      h.themed.theme->grab().save(folder + QStringLiteral("/clip_success_%1_864x650.png").arg(shade));
    }
    {
      // An order's "Coupon / discount" row in a 440 sheet: one line.
      s.panel.setOrders(Json::array({Json{{"trade_no", "C1"}, {"status", 3}, {"plan", {{"name", "Basic"}}}, {"period", "month_price"},
                                          {"total_amount", 1000}, {"discount_amount", 150}, {"created_at", 1766000000}}}));
      test::PanelThemedHost h(brightness, QSize(440, 760));
      auto* order = host(h, new ZAvedoOrderPage(*s.container, QStringLiteral("C1"), QStringLiteral("USD"), true, h.theme));
      ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); }));
      spinUntil([] { return false; }, 100);
      QLabel* label = nullptr;
      for (QLabel* l : order->findChildren<QLabel*>()) {
        // The text must belong to a label that is shown; a hidden copy of it would have a height
        // that says nothing about the row.
        if (l->text() == storeEn.zavedoOrderDiscount() && l->isVisibleTo(order)) label = l;
      }
      ASSERT_NE(label, nullptr);
      // Two lines would need at least twice the line spacing, so a lower height means the text did
      // not wrap. Padding of a few pixels is allowed.
      EXPECT_LT(label->height(), label->fontMetrics().lineSpacing() * 2) << shade.toStdString() << ": one line";
      h.theme->grab().save(folder + QStringLiteral("/clip_order_discount_%1_440.png").arg(shade));
    }
    {
      // A panel's long order number at 400: the number stands whole on its line; the label
      // beside it wraps at its words and keeps within its 40 %.
      const QString number = QStringLiteral("2026123020150122359471");
      s.panel.setOrders(Json::array({Json{{"trade_no", number.toStdString()}, {"status", 3}, {"plan", {{"name", "Basic"}}},
                                          {"period", "month_price"}, {"total_amount", 1000}, {"created_at", 1766000000}}}));
      test::PanelThemedHost h(brightness, QSize(400, 760));
      auto* order = host(h, new ZAvedoOrderPage(*s.container, number, QStringLiteral("USD"), true, h.theme));
      ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); }));
      spinUntil([] { return false; }, 100);
      QLabel* label = nullptr;
      QLabel* value = nullptr;
      for (QLabel* l : order->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(order)) continue;
        if (l->text() == storeEn.zavedoOrderNumber()) label = l;
        if (l->text() == number) value = l;
      }
      ASSERT_NE(label, nullptr);
      ASSERT_NE(value, nullptr);
      // Compares the widget's width with what the font needs for the full number, so a cut at the
      // right edge is found even though the label's text is complete.
      EXPECT_GE(value->width(), value->fontMetrics().horizontalAdvance(number)) << shade.toStdString() << ": the number whole";
      // The label's share is limited to 40 % of the row, so the number keeps the larger part and
      // the label wraps instead.
      EXPECT_LE(label->width(), int(label->parentWidget()->width() * 0.4)) << shade.toStdString();
      EXPECT_GE(label->geometry().right(), 0);
      EXPECT_LE(label->geometry().right(), value->geometry().left()) << "side by side";
      h.theme->grab().save(folder + QStringLiteral("/clip_order_number_%1_400.png").arg(shade));
    }
    {
      // The invitation's copy button in French at 400: its whole label.
      s.panel.setInvite(Json{{"codes", Json::array({Json{{"code", "INVFR"}, {"status", 0}}})}, {"stat", Json::array({0, 0, 0, 20})}});
      // Loaded before the page is built, so the button is measured with its French label from the
      // start. English is loaded again at the end of the block for the checks that follow,
      // including those of the dark round.
      AppLocalizations::load(Locale{QStringLiteral("fr")});
      test::PanelThemedHost h(brightness, QSize(400, 760));
      auto* invite = host(h, new ZAvedoInvitePage(*s.container, h.theme));
      ASSERT_TRUE(spinUntil([&] { return loaded(invite->dataPage()); }));
      spinUntil([] { return false; }, 100);
      auto* copy = storeChild<orvia::LabelButton>(invite, "zavedo-copy-invite");
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->accessibleNode().name, AppLocalizations().zavedoCopyInvite());
      // The size hint is the room the whole label needs. A button squeezed below it would cut the
      // text.
      EXPECT_GE(copy->width(), copy->sizeHint().width()) << shade.toStdString() << ": the label is not cut";
      h.theme->grab().save(folder + QStringLiteral("/clip_invite_fr_%1_400.png").arg(shade));
      AppLocalizations::load(Locale{QStringLiteral("en")});
    }
    for (const int width : {300, 560}) {
      // "Validity remaining: 182 days" with its number semi-bold: the line ends inside the
      // summary, whole, at every width.
      ZAvedoPlanSummary::Values values{.name = QStringLiteral("Pro yearly"),
                                       .expiry = QDateTime::currentDateTime().addDays(182).addSecs(-3600)};
      test::PanelThemedHost h(brightness, QSize(width, 120));
      auto* summary = new ZAvedoPlanSummary(values, h.theme);
      h.theme->setChild(summary);
      h.theme->show();
      spinUntil([] { return false; }, 50);
      // The plan ends in 182 days less one hour. A started day counts as a whole one, so 181 days
      // and 23 hours read as 182; the hour also keeps the result steady while the test runs.
      EXPECT_EQ(summary->validityText(), QStringLiteral("Validity remaining: 182 days"));
      QImage image(summary->size(), QImage::Format_ARGB32);
      image.fill(Qt::transparent);
      summary->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
      int lastInk = -1;
      // Finds the rightmost column with ink. A line that was cut off has ink up to the last
      // column, while one that ends by itself leaves at least that column empty.
      for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
          if (qAlpha(image.pixel(x, y)) > 40) lastInk = x;
        }
      }
      EXPECT_LT(lastInk, image.width() - 1) << shade.toStdString() << " " << width << ": the line runs to the edge, cut";
      h.theme->grab().save(folder + QStringLiteral("/clip_validity_%1_%2.png").arg(shade).arg(width));
    }
  }
}

TEST(ZAvedoOrder, UncertainCheckoutLocksAndADoubleTapSendsOne) {
  StoreRig s;
  s.panel.setOrders(Json::array({Json{{"trade_no", "U1"}, {"status", 0}, {"period", "month_price"}, {"total_amount", 1200}}}));
  // Only the checkout fails. Reading the order still works, which the last step needs to lift the
  // lock.
  s.panel.setPathStatus("/api/v1/user/order/checkout", 502);
  test::PanelThemedHost h;
  auto* order = host(h, new ZAvedoOrderPage(*s.container, QStringLiteral("U1"), QStringLiteral("CNY"), false, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); }));
  auto* pay = storeChild<orvia::LabelButton>(order, "zavedo-pay-order");
  ASSERT_TRUE(pay && pay->buttonConfig().onPressed);
  // The handler is copied out of the button first: the first press may rebuild the button, and the
  // second call must still reach the page as a quick second tap would.
  const auto press = pay->buttonConfig().onPressed;
  press();
  press();  // the second tap while the first runs
  ASSERT_TRUE(spinUntil([&] { return !order->dataPage()->loading(); }));
  EXPECT_EQ(s.panel.hits(0, "/api/v1/user/order/checkout"), 1);
  // A 502 does not tell whether the payment was started, so the panel's words are followed by the
  // advice for an uncertain result, and paying stays locked.
  EXPECT_EQ(order->dataPage()->errorText(), QStringLiteral("Internal error\n") + storeEn.zavedoUncertain());
  EXPECT_TRUE(order->paymentUncertain());
  EXPECT_FALSE(storePressed(order, "zavedo-pay-order")) << "locked until the order is read again";
  order->selectMethod(QStringLiteral("2"));
  EXPECT_FALSE(storePressed(order, "zavedo-pay-order")) << "choosing another method does not unlock";
  // Reads the order from the panel again. It is still unpaid there, so the uncertainty is gone and
  // Pay works once more.
  test::runSync(order->dataPage()->run([order] { return order->checkPayment(); }));
  EXPECT_FALSE(order->paymentUncertain());
  EXPECT_TRUE(storeChild<orvia::LabelButton>(order, "zavedo-pay-order")->buttonConfig().onPressed);
}

TEST(ZAvedoOrder, CancelAnUnpaidOrder) {
  StoreRig s;
  s.panel.setOrders(Json::array({Json{{"trade_no", "C1"}, {"status", 0}, {"period", "month_price"}, {"total_amount", 1200}}}));
  test::PanelThemedHost h;
  auto* order = host(h, new ZAvedoOrderPage(*s.container, QStringLiteral("C1"), QString(), true, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); }));
  // The user's answer to the confirmation is "no" first: the order must stay as it is, with no
  // cancel request sent at all.
  s.answer = false;
  test::runSync(order->dataPage()->run([order] { return order->cancelOrder(); }));
  EXPECT_EQ(s.panel.hits(0, "/api/v1/user/order/cancel"), 0);
  s.answer = true;
  test::runSync(order->dataPage()->run([order] { return order->cancelOrder(); }));
  // Status 2 on the panel is the cancelled order. The page shows the same without a reload by the
  // test, removes Pay and stops watching, as nothing more can happen to the order.
  EXPECT_EQ(s.panel.orders()[0]["status"], 2);
  EXPECT_EQ(order->status(), ZAvedoOrderStatus::cancelled);
  EXPECT_EQ(storeChild(order, "zavedo-pay-order"), nullptr);
  EXPECT_FALSE(order->polling()->active());
}

TEST(ZAvedoPurchase, BlockingOrderIsCancelledFromThePage) {
  StoreRig s;
  s.panel.setOrders(Json::array({Json{{"trade_no", "OLD1"}, {"status", 0}, {"total_amount", 1200}}}));
  test::PanelThemedHost h;
  auto* page = host(h, new ZAvedoPurchasePage(*s.container, test::storePlan(0), QStringLiteral("month_price"), QStringLiteral("CNY"),
                                              s.controller, h.theme));
  // The panel refuses the new order because of the open one. The page then reads the open orders
  // and offers them, and that is why no error text is left on it.
  test::runSync(page->purchase());
  ASSERT_EQ(page->blockingOrders().size(), 1u);
  EXPECT_FALSE(page->errorText()) << "the banner stands in the refusal's place";
  auto* resolve = storeChild<orvia::LabelButton>(page, "zavedo-resolve-order");
  ASSERT_NE(resolve, nullptr);
  // The button's parent is the banner itself, so its message can be read from there.
  auto* banner = dynamic_cast<ErrorBanner*>(resolve->parentWidget());
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->message(), storeEn.zavedoUnpaidOrderExists());
  test::runSync(page->cancelBlockingOrder());
  EXPECT_EQ(s.questions.size(), 1);
  // The question names the order's number, so the user sees which one is about to be cancelled.
  EXPECT_TRUE(s.questions[0].contains(QStringLiteral("OLD1")));
  EXPECT_TRUE(page->blockingOrders().empty());
  // Nothing else was changed: with the blocking order gone, the same purchase goes through and
  // yields an order number.
  test::runSync(page->purchase());
  EXPECT_TRUE(page->tradeNo());
}

TEST(ZAvedoPurchase, PlanChangeAsksAndAnUncertainOrderLocksThePage) {
  StoreRig s;
  test::PanelThemedHost h;
  // The second plan is not the one the user holds, so buying it replaces the current plan and has
  // to be confirmed first. No period is given here; the page chooses one itself.
  auto* page = host(h, new ZAvedoPurchasePage(*s.container, test::storePlan(1), std::nullopt, QStringLiteral("CNY"), s.controller, h.theme));
  s.answer = false;
  test::runSync(page->purchase());
  ASSERT_EQ(s.questions.size(), 1);
  EXPECT_TRUE(s.questions[0].startsWith(storeEn.zavedoChangePlan())) << s.questions[0].toStdString();
  // "No" ends the purchase before any request, and the page must not stay busy, or it could not be
  // used again.
  EXPECT_EQ(s.panel.hits(0, "/api/v1/user/order/save"), 0);
  EXPECT_FALSE(page->busy());
  s.answer = true;
  s.panel.setPathStatus("/api/v1/user/order/save", 500);
  test::runSync(page->purchase());
  // After a 500 the order may or may not exist. The page therefore locks itself and points to the
  // orders instead of offering another try.
  EXPECT_TRUE(page->uncertain());
  // The panel's words, and the advice to look at the orders before trying again.
  EXPECT_EQ(page->errorText(), QStringLiteral("Internal error\n") + storeEn.zavedoUncertain());
  EXPECT_TRUE(storeChild(page, "zavedo-purchase-orders")->isVisibleTo(page));
  EXPECT_FALSE(page->confirmButton()->buttonConfig().onPressed);
  // Called directly, past the disabled button: the lock is held by the purchase itself, so the
  // count of requests stays at one.
  test::runSync(page->purchase());
  EXPECT_EQ(s.panel.hits(0, "/api/v1/user/order/save"), 1) << "no second order from a locked page";
}

TEST(ZAvedoPurchase, ResetForAPlanNotHeldIsExplained) {
  StoreRig s;
  test::PanelThemedHost h;
  auto* page = host(h, new ZAvedoPurchasePage(*s.container, test::storePlan(2), QStringLiteral("reset_price"), QString(), s.controller, h.theme));
  // The period asked for is kept although it cannot be bought, so the page can explain why. The
  // confirm button is hidden and no reset tile is offered, as a reset is for the plan in use only.
  EXPECT_EQ(page->selectedPeriod(), QStringLiteral("reset_price"));
  EXPECT_TRUE(storeChild(page, "zavedo-reset-unavailable")->isVisibleTo(page));
  EXPECT_FALSE(storeChild(page, "zavedo-confirm-order")->isVisibleTo(page));
  EXPECT_EQ(storeChild(page, "zavedo-period-reset_price"), nullptr);
}

TEST(ZAvedoOrders, PagesByTen) {
  StoreRig s;
  Json orders = Json::array();
  for (int i = 1; i <= 23; ++i) {
    // The status is i % 4, so N1 to N5 have 1, 2, 3, 0 and 1, which the colour checks below rely
    // on. N1 is a traffic reset, and N2 has no creation time.
    orders.push_back(Json{{"trade_no", "N" + std::to_string(i)}, {"status", i % 4}, {"period", i == 1 ? "reset_price" : "month_price"},
                          {"total_amount", 1000 + i}, {"created_at", i == 2 ? 0 : 1766000000 + i}});
  }
  s.panel.setOrders(orders);
  test::PanelThemedHost h;
  auto* list = host(h, new ZAvedoOrdersPage(*s.container, h.theme));
  // Counts the rows by the start of their names, after a flush, so rows of the page shown before
  // are not counted with the new ones.
  const auto rows = [&] {
    test::storeFlush();
    return list->findChildren<ListItem*>(QRegularExpression(QStringLiteral("^zavedo-order-row-"))).size(); };
  ASSERT_TRUE(spinUntil([&] { return loaded(list->dataPage()); }));
  EXPECT_EQ(rows(), 10);
  EXPECT_EQ(storeChild(list, "zavedo-previous-page"), nullptr);
  ASSERT_NE(storeChild(list, "zavedo-next-page"), nullptr);
  // 23 orders make pages of 10, 10 and 3. The first has no "previous", the last no "next", and the
  // middle one has the way back.
  test::runSync(list->dataPage()->reload(2));
  EXPECT_EQ(rows(), 10);
  EXPECT_NE(storeChild(list, "zavedo-previous-page"), nullptr);
  test::runSync(list->dataPage()->reload(3));
  EXPECT_EQ(rows(), 3);
  EXPECT_EQ(storeChild(list, "zavedo-next-page"), nullptr);
  // Turning pages cuts the list already held; three pages shown and still a single request.
  EXPECT_EQ(s.panel.hits(0, "/api/v1/user/order/fetch"), 1) << "the list is fetched once per page instance";
  // Back on the first page, where the rows N1 to N5 that are examined below exist.
  test::runSync(list->dataPage()->reload(1));
  EXPECT_EQ(storeChild<ListItem>(list, "zavedo-order-row-N1")->accessibleName(), QStringLiteral("N1 · Reset traffic"));

  // The status in its colour: awaiting payment and cancelled in the shifted error colour,
  // completed in the success colour, the others in the row's own colour.
  const orvia::ColorScheme& scheme = orvia::Theme::of(orvia::WidgetThemeContext(list))->colorScheme();
  const QString error = scheme.error.shiftTone(6).toQColor().name();
  const QString success = scheme.success().toQColor().name();
  // Makes sure the shifted colour differs from the plain error colour in this theme. If they were
  // equal, the checks below could not tell which of the two a row uses.
  ASSERT_NE(error, scheme.error.toQColor().name());
  // The expected label and colour of a row. Without a colour, the line must contain no colour
  // markup at all and so takes the row's own.
  struct Row {
    const char* tradeNo;
    QString label;
    std::optional<QString> colour;
  };
  for (const Row& r : {Row{"N1", storeEn.zavedoProcessing(), std::nullopt}, Row{"N2", storeEn.zavedoCancelled(), error},
                       Row{"N3", storeEn.zavedoCompleted(), success}, Row{"N4", storeEn.zavedoPending(), error},
                       Row{"N5", storeEn.zavedoProcessing(), std::nullopt}}) {
    auto* line = storeChild<QLabel>(storeChild(list, QStringLiteral("zavedo-order-row-") + QString::fromLatin1(r.tradeNo)),
                                    QStringLiteral("zavedo-order-status-line"));
    ASSERT_NE(line, nullptr) << r.tradeNo;
    // The status comes first in the accessible name and the time may follow, so only the start is
    // compared.
    EXPECT_TRUE(line->accessibleName().startsWith(r.label)) << r.tradeNo;
    EXPECT_EQ(line->text().contains(QStringLiteral("color:")), r.colour.has_value()) << r.tradeNo;
    if (r.colour) EXPECT_TRUE(line->text().contains(*r.colour)) << r.tradeNo << " " << line->text().toStdString();
  }
  EXPECT_EQ(storeChild<QLabel>(storeChild(list, "zavedo-order-row-N2"), "zavedo-order-status-line")->accessibleName(), storeEn.zavedoCancelled())
      << "no creation time: the status alone";
  {
    // Narrow, the status and time stay on one line, cut with an ellipsis.
    QWidget frame;
    // The line is built by itself and placed in a frame on the stack, which owns it from setParent
    // on and destroys it at the end of the block.
    auto* line = static_cast<QLabel*>(store::orderStatusLine(ZAvedoOrderStatus::completed, QStringLiteral("2026-03-01 14:05")));
    line->setParent(&frame);
    line->resize(60, line->sizeHint().height());
    frame.show();
    // At 60 px the drawn text ends in an ellipsis, while the accessible name keeps status and time
    // complete. After the resize to 600 the text is built anew from the full one, so the ellipsis
    // goes.
    EXPECT_TRUE(line->text().contains(QChar(0x2026))) << line->text().toStdString();
    EXPECT_EQ(line->accessibleName(), storeEn.zavedoCompleted() + QStringLiteral(" · 2026-03-01 14:05")) << "read out whole";
    line->resize(600, line->height());
    EXPECT_FALSE(line->text().contains(QChar(0x2026))) << "wide enough: whole";
  }
  EXPECT_EQ(store::orderStatusColor(scheme, zavedoOrderStatusOf(Json("3"))), scheme.success().toQColor()) << "a status given as text";
  EXPECT_EQ(store::orderStatusColor(scheme, ZAvedoOrderStatus::credited), std::nullopt);
  // An absent status counts as 0, awaiting payment, and so gets the shifted error colour.
  EXPECT_EQ(store::orderStatusColor(scheme, zavedoOrderStatusOf(Json())), scheme.error.shiftTone(6).toQColor()) << "a missing status reads as 0";
}

// An odd status, as each screen reads it: the purchase page takes only a readable 0 or 1 as an
// open order; the order list reads an unreadable status as awaiting payment and any other
// number as unknown; the order page loads only a status of 0 to 4.
TEST(ZAvedoOrders, OddStatusesAsEachScreenReadsThem) {
  StoreRig s;
  // Each purchase is refused, whatever the order looks like. After the refusal the page searches
  // the orders for an open one, and that reading is what the cases compare.
  s.panel.setPathStatus("/api/v1/user/order/save", 400);
  // One status as the panel might send it, and what the three screens make of it: whether it
  // blocks a purchase, the label in the list, and whether the order page loads.
  struct Case {
    const char* name;
    std::optional<Json> status;
    bool blocking;
    QString label;
    bool orderLoads;
  };
  const std::vector<Case> cases{
      {"text", Json("1"), true, storeEn.zavedoProcessing(), true},
      {"number", Json(1), true, storeEn.zavedoProcessing(), true},
      {"padded", Json(" 1 "), true, storeEn.zavedoProcessing(), true},
      {"unreadable", Json("x"), false, storeEn.zavedoPending(), false},
      {"missing", std::nullopt, false, storeEn.zavedoPending(), false},
      {"out of range", Json(7), false, storeEn.unknown(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json order{{"trade_no", "ODD1"}, {"period", "month_price"}, {"total_amount", 1200}};
    // The "missing" case leaves the field out of the order altogether, which is not the same as
    // sending null.
    if (c.status) order["status"] = *c.status;
    s.panel.setOrders(Json::array({order}));
    test::PanelThemedHost h;

    auto* purchase = host(h, new ZAvedoPurchasePage(*s.container, test::storePlan(0), QStringLiteral("month_price"), QStringLiteral("CNY"),
                                                    s.controller, h.theme));
    test::runSync(purchase->purchase());
    EXPECT_EQ(purchase->blockingOrders().size(), c.blocking ? 1u : 0u);
    // The two outcomes exclude each other: an open order gives the banner and no error text, none
    // gives the panel's refusal.
    EXPECT_EQ(purchase->errorText().has_value(), !c.blocking) << "without open orders the refusal stays";
    // Each screen is deleted before the next one is hosted, so the host holds one page at a time
    // and searches do not meet an earlier one.
    delete purchase;

    auto* list = host(h, new ZAvedoOrdersPage(*s.container, h.theme));
    ASSERT_TRUE(spinUntil([&] { return loaded(list->dataPage()); }));
    auto* line = storeChild<QLabel>(storeChild(list, "zavedo-order-row-ODD1"), QStringLiteral("zavedo-order-status-line"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->accessibleName(), c.label);
    delete list;

    auto* page = host(h, new ZAvedoOrderPage(*s.container, QStringLiteral("ODD1"), QString(), true, h.theme));
    // Waits for either outcome. `loaded` alone would run into its time limit in the three cases
    // where the order page must refuse the order.
    ASSERT_TRUE(spinUntil([&] { return !page->dataPage()->loading() && (page->dataPage()->data() || page->dataPage()->errorText()); }));
    EXPECT_EQ(loaded(page->dataPage()), c.orderLoads);
    // All cases that load have the status 1 in some form, so processing is the one status to
    // expect; a refused order leaves none.
    EXPECT_EQ(page->status(), c.orderLoads ? std::optional(ZAvedoOrderStatus::processing) : std::nullopt);
    if (c.orderLoads) EXPECT_TRUE(showsText(storeChild(page, "zavedo-order-status"), c.label));
    EXPECT_EQ(page->dataPage()->errorText().has_value(), !c.orderLoads);
    delete page;
  }
}

// The selected period tile and payment card take the card's selected fill.
TEST(ZAvedoPurchase, SelectedPeriodAndPaymentCardsAreFilled) {
  StoreRig s;
  test::PanelThemedHost h(orvia::Brightness::dark, QSize(1280, 800));
  auto* page = host(h, new ZAvedoPurchasePage(*s.container, test::storePlan(0), QStringLiteral("month_price"), QStringLiteral("CNY"),
                                              s.controller, h.theme));
  // Both settings are needed for the fill: the card must be selected and must be told to highlight
  // it. A widget that is not a card counts as not selected.
  const auto selected = [](QWidget* w) {
    auto* card = dynamic_cast<orvia::Card*>(w);
    return card && card->cardConfig().selected && card->cardConfig().highlightsSelection;
  };
  EXPECT_TRUE(selected(storeChild(page, "zavedo-period-month_price")));
  EXPECT_FALSE(selected(storeChild(page, "zavedo-period-quarter_price")));
  ASSERT_TRUE(storePressed(page, "zavedo-period-quarter_price"));
  EXPECT_TRUE(selected(storeChild(page, "zavedo-period-quarter_price")));
  EXPECT_FALSE(selected(storeChild(page, "zavedo-period-month_price")));
  // Its texts stand on the fill.
  const QColor onPrimary = orvia::Theme::of(orvia::WidgetThemeContext(page))->colorScheme().onPrimary.toQColor();
  // Texts that kept their normal colour would be hard to read on the filled card, so every label
  // in it has to take the colour meant for that fill.
  for (QLabel* l : storeChild(page, "zavedo-period-quarter_price")->findChildren<QLabel*>()) {
    EXPECT_EQ(l->palette().color(QPalette::WindowText), onPrimary) << l->text().toStdString();
  }

  // Goes on to the order page, the only way here to the payment cards. The first method starts
  // selected, and one press must move the fill, not add a second one.
  test::runSync(page->purchase());
  auto* order = static_cast<ZAvedoOrderPage*>(page->orderPage());
  ASSERT_NE(order, nullptr);
  ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); }));
  EXPECT_TRUE(selected(storeChild(order, "zavedo-payment-1")));
  EXPECT_FALSE(selected(storeChild(order, "zavedo-payment-2")));
  ASSERT_TRUE(storePressed(order, "zavedo-payment-2"));
  EXPECT_TRUE(selected(storeChild(order, "zavedo-payment-2")));
  EXPECT_FALSE(selected(storeChild(order, "zavedo-payment-1")));
}

// Choosing a period changes no tile's height (one column at 320, so each tile is a row of its
// own), and "Verify" stands centred on the coupon field's box, also while the field shows a
// failed check under it.
TEST(ZAvedoPurchase, PeriodTilesKeepTheirHeightAndVerifyIsCentredOnTheField) {
  for (const int width : {1280, 320}) {
    StoreRig s;
    test::PanelThemedHost h(orvia::Brightness::light, QSize(width, 800));
    auto* page = host(h, new ZAvedoPurchasePage(*s.container, test::storePlan(0), QStringLiteral("month_price"), QStringLiteral("CNY"),
                                                s.controller, h.theme));
    // Lets pending layouts run and looks the tile up again, as choosing a period may rebuild it. A
    // missing tile gives -1, which the first check turns into a failure.
    const auto heightOf = [&](const char* name) {
      QApplication::processEvents();
      QWidget* tile = storeChild(page, name);
      return tile ? tile->height() : -1;
    };
    ASSERT_GT(heightOf("zavedo-period-quarter_price"), 0) << width;
    EXPECT_EQ(heightOf("zavedo-period-month_price"), heightOf("zavedo-period-quarter_price")) << width << ": selected beside unselected";
    ASSERT_TRUE(storePressed(page, "zavedo-period-quarter_price"));
    // The selection has moved to the other tile, so equal heights before and after mean that
    // neither tile grows or shrinks with it.
    EXPECT_EQ(heightOf("zavedo-period-month_price"), heightOf("zavedo-period-quarter_price")) << width << ": after the change";

    orvia::TextField* field = page->couponField();
    QWidget* verify = storeChild(page, "zavedo-verify-coupon");
    ASSERT_TRUE(field && verify);
    const auto offCentre = [&] {
      QApplication::processEvents();
      QApplication::processEvents();
      // The field's box is only a part of the field, without the error line below. Its rectangle
      // is in the decorator's coordinates and is moved into the page's to be compared with the
      // button.
      const QRectF box = field->decorator()->containerRect().translated(field->decorator()->mapTo(page, QPoint()));
      const QRect button(verify->mapTo(page, QPoint()), verify->size());
      return button.center().y() - box.center().y();
    };
    EXPECT_NEAR(offCentre(), 0, 1) << width;
    page->setCouponText(QStringLiteral("BAD"));
    test::runSync(page->verifyCoupon());
    ASSERT_TRUE(page->couponError().has_value()) << width;
    // The field is now taller by its error line. A button centred on the whole field would have
    // sunk by half of that, which the 1 px tolerance would catch.
    EXPECT_NEAR(offCentre(), 0, 1) << width << ": with the error line under the field";
  }
}

// Narrow: the confirm button ends the list; wide: it stands fixed below it. A window that
// changes its width class moves it.
TEST(ZAvedoPurchase, TheConfirmButtonFollowsTheWidthClass) {
  StoreRig s;
  ZAvedoPurchasePage* page = nullptr;
  test::PanelNavigatorHost h(QSize(1280, 800), [&](QWidget* parent) {
    return page = new ZAvedoPurchasePage(*s.container, test::storePlan(0), QStringLiteral("month_price"), QStringLiteral("CNY"),
                                         s.controller, parent);
  });
  ASSERT_NE(page, nullptr);
  // Looks at where the button really is in the widget tree, next to the page's own flag, so the
  // two cannot drift apart unnoticed.
  const auto inList = [&] {
    auto* list = static_cast<orvia::ScrollColumn*>(page->findChild<QWidget*>(QStringLiteral("zavedo-purchase-list")));
    return list && list->column()->isAncestorOf(page->confirmButton());
  };
  EXPECT_FALSE(page->confirmInList());
  EXPECT_FALSE(inList());
  h.setWidth(QSize(400, 800));
  // The change of the width class may reach the page some time after the resize, so it is awaited
  // and not read at once.
  ASSERT_TRUE(spinUntil([&] { return page->confirmInList(); }, 3000));
  EXPECT_TRUE(inList());
  // Qt hides a widget when it gets another parent, so the move has to show the button again. The
  // same holds for the way back below.
  EXPECT_TRUE(page->confirmButton()->isVisibleTo(page));
  h.setWidth(QSize(1280, 800));
  ASSERT_TRUE(spinUntil([&] { return !page->confirmInList(); }, 3000));
  EXPECT_FALSE(inList());
  EXPECT_TRUE(page->confirmButton()->isVisibleTo(page));
}

// The blocking orders open as a sheet (a side sheet on wide windows, a page on narrow ones):
// the order list for several, the order itself for one; closing it reads them again.
TEST(ZAvedoPurchase, BlockingOrdersOpenAsASheetAndAreReadAgainAfterwards) {
  // A window size, the open orders, the banner's words for them, and the object name of the page
  // that the button must open.
  struct Case {
    QSize size;
    Json orders;
    QString banner;
    const char* opened;
  };
  const Json pendingAndProcessing = Json::array({Json{{"trade_no", "P1"}, {"status", 0}, {"total_amount", 1200}},
                                                 Json{{"trade_no", "P2"}, {"status", 1}, {"total_amount", 1200}}});
  const Json processing = Json::array({Json{{"trade_no", "P3"}, {"status", 1}, {"total_amount", 1200}}});
  for (const Case& c : {Case{QSize(1280, 800), pendingAndProcessing, storeEn.zavedoOpenOrdersExist(), "zavedo-orders"},
                        Case{QSize(400, 800), pendingAndProcessing, storeEn.zavedoOpenOrdersExist(), "zavedo-orders"},
                        Case{QSize(1280, 800), processing, storeEn.zavedoProcessingOrderExists(), "zavedo-order"},
                        Case{QSize(400, 800), processing, storeEn.zavedoProcessingOrderExists(), "zavedo-order"}}) {
    const std::string tag = std::to_string(c.size.width()) + " " + c.opened;
    // A rig for each case, because the orders are changed to settled at the end and the request
    // counts are compared.
    StoreRig s;
    s.panel.setOrders(c.orders);
    ZAvedoPurchasePage* page = nullptr;
    test::PanelNavigatorHost h(c.size, [&](QWidget* parent) {
      return page = new ZAvedoPurchasePage(*s.container, test::storePlan(0), QStringLiteral("month_price"), QStringLiteral("CNY"),
                                           s.controller, parent);
    });
    // Remembers the route of the purchase page; any other current route later is the sheet that
    // was opened.
    orvia::Route* first = h.navigator->current();
    test::runSync(page->purchase());
    ASSERT_EQ(page->blockingOrders().size(), c.orders.size()) << tag;
    auto* resolve = storeChild<orvia::LabelButton>(page, "zavedo-resolve-order");
    ASSERT_NE(resolve, nullptr) << tag;
    EXPECT_EQ(dynamic_cast<ErrorBanner*>(resolve->parentWidget())->message(), c.banner) << tag;
    EXPECT_EQ(resolve->accessibleNode().name, storeEn.zavedoOrders()) << tag;
    const int beforeOpening = s.panel.hits(0, "/api/v1/user/order/fetch");
    ASSERT_TRUE(storePressed(page, "zavedo-resolve-order")) << tag;
    ASSERT_TRUE(spinUntil([&] { return h.navigator->current() != first && h.navigator->current()->page(); }, 5000)) << tag;
    orvia::Route* sheet = h.navigator->current();
    // Above 600 px the orders come as a side sheet over the page, below it as a page of their own.
    // The cases at 1280 and 400 cover one of each.
    EXPECT_EQ(dynamic_cast<orvia::ModalSideSheetRoute*>(sheet) != nullptr, c.size.width() > 600) << tag;
    ASSERT_NE(sheet->page()->findChild<QWidget*>(QString::fromLatin1(c.opened)), nullptr) << tag;
    // The single order is already known by its number, so only the list page is expected to fetch
    // the orders again by itself.
    if (std::string(c.opened) == "zavedo-orders") {
      // The list reads the orders itself.
      ASSERT_TRUE(spinUntil([&] { return s.panel.hits(0, "/api/v1/user/order/fetch") > beforeOpening; })) << tag;
    }
    if (std::string(c.opened) == "zavedo-order") {
      auto* order = static_cast<ZAvedoOrderPage*>(sheet->page()->findChild<QWidget*>(QStringLiteral("zavedo-order")));
      ASSERT_TRUE(spinUntil([&] { return loaded(order->dataPage()); })) << tag;
      EXPECT_EQ(order->status(), ZAvedoOrderStatus::processing) << tag;
    }
    // Meanwhile every order was settled: closing the sheet reads them again, and the banner goes.
    Json settled = c.orders;
    // Status 3 is completed, so none of them blocks a purchase any more. The purchase page cannot
    // know this until it asks the panel again.
    for (Json& o : settled) o["status"] = 3;
    s.panel.setOrders(settled);
    // Counted just before closing: exactly one more request must follow, made by the purchase page
    // when the sheet has gone.
    const int fetches = s.panel.hits(0, "/api/v1/user/order/fetch");
    (void)h.navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return page->blockingOrders().empty() && !page->busy(); }, 5000)) << tag;
    EXPECT_EQ(s.panel.hits(0, "/api/v1/user/order/fetch"), fetches + 1) << tag;
    EXPECT_FALSE(page->errorText()) << tag;
  }
}

// "Subscription activated" is a live region: assistive technology hears it once, when shown.
TEST(ZAvedoPaymentSuccessView, AnnouncesItsTitleOnceWhenShown) {
  std::vector<QWidget*> announced;
  // The observer is global and writes into this test's list. It is cleared at the end of the test,
  // before the list goes away, so that later tests do not call into it.
  orvia::setLiveRegionObserver([&](QWidget* w) { announced.push_back(w); });
  {
    test::PanelThemedHost h;
    auto* view = new ZAvedoPaymentSuccess(nullptr, [] {}, [] {}, h.theme);
    h.theme->setChild(view);
    const auto titles = [&] { return std::count(announced.begin(), announced.end(), view->title()); };
    // Building the view and giving it to the host must not announce anything, as nobody can see it
    // yet.
    EXPECT_EQ(titles(), 0) << "not before it is shown";
    h.theme->show();
    EXPECT_EQ(titles(), 1);
    EXPECT_EQ(view->title()->accessibleName(), storeEn.zavedoActivationSuccess());
    view->hide();
    // Shown a second time, the title must stay silent, or the message would be repeated whenever
    // the page comes back into view.
    view->show();
    EXPECT_EQ(titles(), 1) << "once";
  }
  orvia::setLiveRegionObserver({});
}

TEST(ZAvedoInvite, CreatesACodeCopiesTheLinkAndSavesADecodablePng) {
  StoreRig s;
  // The one code has status 1 and is not offered, so the page shows the button for making a new
  // one. The statistics have two entries only: 12345 in the second place reads as ¥123.45, and the
  // values that would follow read as "no data".
  s.panel.setInvite(Json{{"codes", Json::array({Json{{"code", "used"}, {"status", 1}}})}, {"stat", Json::array({0, 12345})}});
  test::PanelThemedHost h;
  auto* invite = host(h, new ZAvedoInvitePage(*s.container, h.theme));
  ASSERT_TRUE(spinUntil([&] { return loaded(invite->dataPage()); }));
  EXPECT_EQ(textOf(invite, "zavedo-commission-total"), QStringLiteral("¥123.45"));
  EXPECT_EQ(textOf(invite, "zavedo-commission-pending"), storeEn.noData());
  EXPECT_EQ(textOf(invite, "zavedo-commission-rate"), storeEn.noData());
  ASSERT_TRUE(storePressed(invite, "zavedo-generate-invite"));
  // Making the code is followed by another load; the new code and the end of that load are both
  // awaited before anything is pressed.
  ASSERT_TRUE(spinUntil([&] { return storeChild(invite, "zavedo-invite-code") && loaded(invite->dataPage()); }));
  EXPECT_EQ(textOf(invite, "zavedo-invite-code"), QStringLiteral("INV2abc"));
  const QString link = QStringLiteral("https://panel.example/#/register?code=INV2abc");
  // The copy button's label is a live region: its change to the notice and back is read out.
  QStringList announced;
  // The observer hears of every live region, so the others are filtered out by name. It stores the
  // label as it is at that moment, which gives the order of the changes.
  orvia::setLiveRegionObserver([&](QWidget* w) {
    if (w->objectName() == QStringLiteral("zavedo-copy-invite")) announced << static_cast<orvia::LabelButton*>(w)->accessibleNode().name;
  });
  ASSERT_TRUE(storePressed(invite, "zavedo-copy-invite"));
  ASSERT_TRUE(spinUntil([&] { return invite->copyNoticeShown(); }));
  EXPECT_EQ(s.copied, QStringList{link});
  ASSERT_TRUE(spinUntil([&] { return !announced.isEmpty(); }, 2000));
  EXPECT_EQ(announced, QStringList{storeEn.copySuccess()});
  ASSERT_TRUE(storePressed(invite, "zavedo-save-invite-qr-button"));
  ASSERT_TRUE(spinUntil([&] { return !s.banners.isEmpty(); }));
  EXPECT_EQ(s.savedName, QStringLiteral("invite-INV2abc.png"));
  QImage png;
  // The saved bytes have to be a real PNG, and the code in it must decode to the same link that
  // was copied.
  ASSERT_TRUE(png.loadFromData(s.savedBytes, "PNG"));
  EXPECT_EQ(test::storeZxing(png), link);
  EXPECT_TRUE(spinUntil([&] { return !invite->copyNoticeShown(); }, 4000)) << "the notice leaves after 2 s";
  // Exactly two announcements in all: the notice and, once it has gone, the button's usual label
  // again.
  EXPECT_TRUE(spinUntil([&] { return announced.size() == 2; }, 2000));
  EXPECT_EQ(announced.value(1), storeEn.zavedoCopyInvite());
  orvia::setLiveRegionObserver({});
}

TEST(ZAvedoPlanPurchase, RenewResetAndAPlanThatCannotBeRenewed) {
  {
    StoreRig s;
    test::PanelThemedHost h;
    // With all three switches off the sheet renews the plan in use: it finds the user's plan,
    // picks its monthly period and shows the purchase page.
    auto* sheet = host(h, new ZAvedoPlanPurchaseSheet(*s.container, s.controller, false, false, false, h.theme));
    ASSERT_TRUE(spinUntil([&] { return !sheet->loading(); }));
    EXPECT_EQ(sheet->period(), QStringLiteral("month_price"));
    EXPECT_EQ(sheet->content()->objectName(), QStringLiteral("zavedo-purchase"));
  }
  {
    StoreRig s;
    test::PanelThemedHost h;
    // The first switch asks for a reset, so the same plan opens with the reset period chosen.
    auto* sheet = host(h, new ZAvedoPlanPurchaseSheet(*s.container, s.controller, true, false, false, h.theme));
    ASSERT_TRUE(spinUntil([&] { return !sheet->loading(); }));
    EXPECT_EQ(sheet->period(), QStringLiteral("reset_price"));
  }
  {
    // Legacy sells only resets: it cannot be renewed.
    StoreRig s([](test::TestPanel& p, test::PanelUiRig&) {
      // The user's plan is now number 3, which the shop offers with a reset price only, so there
      // is no period to renew it for.
      p.setSubscription(Json{{"plan_id", 3}, {"plan", {{"name", "Legacy"}}}, {"u", 0}, {"d", 0}, {"transfer_enable", 1000}, {"expired_at", nullptr}});
    });
    test::PanelThemedHost h;
    auto* sheet = host(h, new ZAvedoPlanPurchaseSheet(*s.container, s.controller, false, false, false, h.theme));
    ASSERT_TRUE(spinUntil([&] { return !sheet->loading(); }));
    // This is an answer and not a failure: the load succeeded, no error is shown, and the sheet
    // explains the situation with ways to the shop and to support.
    EXPECT_FALSE(sheet->error());
    EXPECT_EQ(textOf(sheet, "zavedo-plan-unavailable"), storeEn.zavedoRenewUnavailable());
    EXPECT_NE(storeChild(sheet, "zavedo-plan-shop"), nullptr);
    EXPECT_NE(storeChild(sheet, "zavedo-plan-support"), nullptr);
  }
  {
    // A plan answer with `renew` 0, with the shop asked for instead.
    StoreRig s([](test::TestPanel& p, test::PanelUiRig&) {
      Json plans = test::storePlans();
      // The plan keeps its prices and is only marked as not renewable, so it is this mark that
      // counts here and not a missing period.
      plans[0]["renew"] = 0;
      p.setPlans(plans);
    });
    test::PanelThemedHost h;
    // The second switch asks for the shop, and the sheet then shows the shop itself as its content
    // instead of the notice with buttons.
    auto* sheet = host(h, new ZAvedoPlanPurchaseSheet(*s.container, s.controller, false, true, false, h.theme));
    ASSERT_TRUE(spinUntil([&] { return !sheet->loading(); }));
    EXPECT_EQ(sheet->content()->objectName(), QStringLiteral("zavedo-shop"));
  }
}

// Every store page reads the currency; the answer kept for 300 s must serve each of them.
TEST(ZAvedoStoreSettings, TheKeptCurrencyAnswerServesEveryPage) {
  StoreRig s;
  for (int i = 0; i < 3; ++i) {
    // The last argument lets the controller answer from what it keeps, and the same request is
    // made three times in a row within the time it is kept.
    const Json answer = test::runSync(s.controller->request(QStringLiteral("user/comm/config"), std::nullopt, std::nullopt, true));
    // Each round checks the content too: handing out the kept answer must leave it whole for the
    // next page, which a count of requests alone would not show.
    EXPECT_EQ(answer.value("data", Json::object()).value("currency", ""), "CNY") << "request " << i;
  }
  EXPECT_EQ(s.panel.hits(0, "/api/v1/user/comm/config"), 1);
}

}  // namespace
}  // namespace veldra
