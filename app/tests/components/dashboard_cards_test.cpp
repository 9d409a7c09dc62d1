// The dashboard's cards over real state: status and run control, intranet IP, profile, proxy
// groups and traffic takeover.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <map>

#include "actions/actions_test_support.h"
#include "base/local_config_encryption.h"
#include "components/components_test_support.h"
#include "components/dashboard_test_support.h"
#include "components/text_scale_probe.h"
#include "components/target_icon.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "state/collections/profiles.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "state/providers/routed_probes.h"
#include "support/test_support.h"
#include "views/dashboard/cards/current_outbound_card.h"
#include "views/dashboard/cards/live_cards.h"
#include "views/dashboard/cards/profile_cards.h"
#include "views/dashboard/cards/service_status_card.h"
#include "views/dashboard/cards/simple_cards.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/dashboard_registry.h"

using namespace veldra;
using W = DashboardWidget;

// One stored profile, its write done: a write still running would outlive the database.
static bool storeOneProfile(state::Container& c) {
  c.notifier(state::profilesProvider).put(Profile::normal(QStringLiteral("One")));
  return test::spinUntil([&] { return c.notifier(state::profilesProvider).pendingWrites() == 0; }) &&
         test::spinUntil([&] { return !c.read(state::profilesProvider).empty(); });
}

TEST(DashboardCards, IntranetIpFollowsTheLocalAddressAndLanSetting) {
  state::Container c;
  QWidget host;
  test::installComponentTexts(&host);
  auto* card = new IntranetIpCard(c, &host);
  host.resize(400, 300);
  card->resize(400, 300);
  c.notifier(state::localIpProvider).setState(std::nullopt);
  EXPECT_EQ(card->addressShown(), QString()) << "being read: a skeleton";
  EXPECT_FALSE(card->copyEnabled());
  c.notifier(state::localIpProvider).setState(QString());
  EXPECT_EQ(card->addressShown(), AppLocalizations().noNetwork());
  EXPECT_FALSE(card->copyEnabled());
  c.notifier(state::localIpProvider).setState(QStringLiteral("192.168.1.20"));
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.allowLan = true;
    return p;
  });
  EXPECT_EQ(card->addressShown(), QStringLiteral("192.168.1.20"));
  EXPECT_EQ(card->lanRow()->config().subtitle, AppLocalizations().portValue(7890));
  card->lanRow()->config().onChanged(false);
  EXPECT_FALSE(c.read(state::patchClashConfigProvider).allowLan) << "the row writes the patch";
  EXPECT_EQ(card->lanRow()->config().subtitle, AppLocalizations().disabled());
}

// A card that opens something is a button to the keyboard and to a screen reader; one that
// opens nothing takes no focus and offers no action.
TEST(DashboardCards, ATappableCardIsReachedAndPressedByKeyboardAndScreenReader) {
  QWidget host;
  test::installComponentTexts(&host);
  auto* layout = new QVBoxLayout(&host);
  int taps = 0;
  auto* before = new QWidget(&host);
  before->setFocusPolicy(Qt::StrongFocus);
  auto* card = new DashboardCard({.onTap = [&] { ++taps; }, .semanticLabel = QStringLiteral("My plan")}, new QWidget, &host);
  auto* still = new DashboardCard({.semanticLabel = QStringLiteral("Memory")}, new QWidget, &host);
  layout->addWidget(before);
  layout->addWidget(card);
  layout->addWidget(still);
  host.resize(400, 300);
  host.show();
  QApplication::setActiveWindow(&host);
  before->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(test::spinUntil([&] { return before->hasFocus(); }));

  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(card->hasFocus());
  EXPECT_TRUE(card->focusRingShown());
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(card, key);
  EXPECT_EQ(taps, 3);
  QTest::keyClick(card, Qt::Key_Tab);
  EXPECT_FALSE(still->hasFocus()) << "a card that opens nothing is not a stop";
  EXPECT_FALSE(card->focusRingShown());
  // A click focuses without the ring.
  QTest::mouseClick(card, Qt::LeftButton);
  EXPECT_EQ(taps, 4);
  EXPECT_FALSE(card->focusRingShown());

  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(card);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::Button);
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("My plan"));
  ASSERT_NE(node->actionInterface(), nullptr);
  EXPECT_TRUE(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(taps, 5);
  QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(still);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->text(QAccessible::Name), QStringLiteral("Memory"));
  EXPECT_TRUE(!plain->actionInterface() || plain->actionInterface()->actionNames().isEmpty());
}

TEST(DashboardCards, StatusCardRunControlAndExit) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  QWidget host;
  test::installComponentTexts(&host);
  auto* card = new CurrentOutboundCard(c, {}, &host);
  EXPECT_FALSE(card->toggle()->enabled()) << "no profile: the run control is disabled";
  EXPECT_EQ(card->toggle()->label(), AppLocalizations().start());
  EXPECT_EQ(card->statusChip()->label(), AppLocalizations().notRunning());
  EXPECT_EQ(card->runTimeShown(), QStringLiteral("—"));
}

TEST(DashboardCards, RunControlUnderGlassIsATintedPaneInItsShapeWithTheGlowOnlyAround) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  ASSERT_TRUE(storeOneProfile(c));
  QWidget host;
  test::installComponentTexts(&host);
  auto* card = new CurrentOutboundCard(c, {}, &host);
  StartToggle* toggle = card->toggle();
  ASSERT_TRUE(test::spinUntil([&] { return toggle->enabled(); }));
  EXPECT_EQ(toggle->glass(), nullptr) << "no glass look: the fill is painted";
  auto centreAlpha = [&] {
    QImage own(toggle->size(), QImage::Format_ARGB32_Premultiplied);
    own.fill(Qt::transparent);
    toggle->render(&own, QPoint(), QRegion(), QWidget::RenderFlags());  // the control alone, no children
    return qAlpha(own.pixel(toggle->width() / 2, toggle->height() / 4));
  };
  EXPECT_EQ(centreAlpha(), 255);
  // The glow is drawn beside the control, larger than its square: it spreads past each side and
  // drops below the bottom edge (it was cut off at the square).
  ASSERT_NE(toggle->glow(), nullptr);
  const auto glowPicture = [&] {
    QWidget* glow = toggle->glow();
    EXPECT_EQ(glow->parentWidget(), toggle->parentWidget());
    QImage own(glow->size(), QImage::Format_ARGB32_Premultiplied);
    own.fill(Qt::transparent);
    glow->render(&own, QPoint(), QRegion(), QWidget::RenderFlags());
    return own;
  };
  {
    const QImage glow = glowPicture();
    const QPoint at = toggle->geometry().topLeft() - toggle->glow()->geometry().topLeft();
    const QRect square(at, toggle->size());
    int below = 0, beside = 0;
    for (int y = 0; y < glow.height(); ++y) {
      for (int x = 0; x < glow.width(); ++x) {
        if (qAlpha(glow.pixel(x, y)) == 0) continue;
        if (y > square.bottom()) ++below;
        if (x < square.left() || x > square.right()) ++beside;
      }
    }
    EXPECT_GT(below, 100) << "the glow drops below the control";
    EXPECT_GT(beside, 20) << "and widens past its sides";
    // The rings end inside the glow's own box: nothing is cut at its edges.
    for (int x = 0; x < glow.width(); ++x) EXPECT_EQ(qAlpha(glow.pixel(x, glow.height() - 1)), 0) << x;
  }

  orvia::LiquidGlassScope::provide(&host, true, orvia::LiquidGlassQuality::standard);
  orvia::LiquidGlass* glass = toggle->glass();
  ASSERT_NE(glass, nullptr) << "the glass look turns the control into a pane";
  orvia::WidgetThemeContext themeOfToggle(toggle);
  const auto scheme = orvia::Theme::of(themeOfToggle)->colorScheme();
  EXPECT_EQ(glass->glassStyle(), orvia::LiquidGlassStyle::tinted(scheme, orvia::Color::fromQColor(toggle->fill())));
  EXPECT_EQ(toggle->fill(), scheme.primary.toQColor()) << "enabled, at rest: the primary colour";
  EXPECT_EQ(centreAlpha(), 0) << "the fill is not painted under glass";
  {
    // The glow still shows around the pane, and never inside its shape.
    const QImage own = glowPicture();
    const QPainterPath inside = toggle->shape().translated(toggle->geometry().topLeft() - toggle->glow()->geometry().topLeft());
    int around = 0, within = 0;
    for (int y = 0; y < own.height(); ++y) {
      for (int x = 0; x < own.width(); ++x) {
        if (qAlpha(own.pixel(x, y)) == 0) continue;
        const QRectF px(x, y, 1, 1);
        if (!inside.intersects(px)) ++around;
        else if (inside.contains(px)) ++within;
      }
    }
    EXPECT_GT(around, 20);
    EXPECT_EQ(within, 0);
  }
  // Pressed while the control is pressed.
  QTest::mousePress(toggle, Qt::LeftButton, Qt::NoModifier, toggle->rect().center());
  EXPECT_FALSE(glass->fading());
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-5, -5), toggle->mapToGlobal(QPointF(-5, -5)), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(toggle, &release);  // outside: no toggle
  EXPECT_TRUE(glass->fading());
  EXPECT_FALSE(c.read(state::isStartProvider));

  orvia::LiquidGlassScope::provide(&host, false, orvia::LiquidGlassQuality::standard);
  EXPECT_EQ(toggle->glass(), nullptr) << "the look turned off: painted again";
  EXPECT_EQ(centreAlpha(), 255);
}

TEST(DashboardCards, StatusTitleStaysWholeBesideTheRunControlWhenNarrow) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  QWidget host;
  test::installComponentTexts(&host);
  auto* card = new CurrentOutboundCard(c, {}, &host);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.resize(600, 400);
  host.show();
  auto* title = card->findChild<DashboardLine*>(QStringLiteral("dashboardCardTitle"));
  ASSERT_NE(title, nullptr);
  // The column of a 400-wide window, and a wide one.
  for (const int width : {340, 368, 560}) {
    card->resize(width, card->heightForWidth(width));
    QApplication::sendPostedEvents();
    EXPECT_FALSE(title->isCut()) << width;
    EXPECT_EQ(title->width(), title->sizeHint().width()) << width;
    const QRect chip(card->statusChip()->mapTo(card, QPoint(0, 0)), card->statusChip()->size());
    EXPECT_LE(chip.right(), card->toggle()->parentWidget()->geometry().left()) << "the chip stays off the run control at " << width;
    EXPECT_EQ(chip.width(), card->statusChip()->sizeHint().width()) << "the chip is whole at " << width;
    QWidget* header = card->statusChip()->parentWidget();
    EXPECT_LE(card->statusChip()->geometry().bottom(), header->height() - 1) << "the wrapped chip shows at " << width;
  }
}

TEST(DashboardCards, StatusCardInNodeModeShowsTheNodeAndLeadsToTheNodes) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  QWidget host;
  test::installComponentTexts(&host);
  int taps = 0;
  auto* card = new CurrentOutboundCard(c, {.nodeLabel = QStringLiteral("Tokyo 01"), .onNodeTap = [&] { ++taps; }, .connectedWording = true}, &host);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.resize(560, 400);
  host.show();
  card->resize(560, card->heightForWidth(560));
  QApplication::sendPostedEvents();
  EXPECT_EQ(card->exitText(), QStringLiteral("Tokyo 01"));
  EXPECT_EQ(card->statusChip()->label(), AppLocalizations().notConnected());
  EXPECT_EQ(card->nodeIpShown(), QString()) << "no address yet: a skeleton under the name";
  auto* name = card->findChild<QWidget*>(QStringLiteral("statusExit"));
  ASSERT_NE(name, nullptr);
  QTest::mouseClick(name, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  EXPECT_EQ(taps, 1);
  // The exit column keeps clear of the full decoration on a wide card.
  auto* lines = name->parentWidget();
  ASSERT_NE(lines, nullptr);
  EXPECT_LE(lines->mapTo(card, QPoint(lines->width(), 0)).x(), 560 - int(OutboundMetrics::paddingH + OutboundMetrics::gap + OutboundMetrics::toggleSlot) - 90);
}

// What a screen reader finds on the status and mode cards: the run control a button with its
// label that it can press; the mode choices buttons, the current one checked; the status chip
// and the "Check failed" line as texts. A mode button's label is read once, as its name.
TEST(DashboardCards, ScreenReadersFindTheRunControlTheModesAndTheStatusTexts) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  ASSERT_TRUE(storeOneProfile(c));
  QWidget host;
  test::installComponentTexts(&host);
  auto* column = new QVBoxLayout(&host);
  auto* status = new CurrentOutboundCard(c, {.connectedWording = true});
  auto* modes = new OutboundModeCard(c);
  column->addWidget(status);
  column->addWidget(modes);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.resize(560, 700);
  host.show();
  QApplication::sendPostedEvents();
  // Every node under the host, read as a screen reader walks the tree.
  const auto walk = [&] {
    std::vector<QAccessibleInterface*> out;
    std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* n) {
      if (!n) return;
      out.push_back(n);
      for (int i = 0; i < n->childCount(); ++i) visit(n->child(i));
    };
    visit(QAccessible::queryAccessibleInterface(&host));
    return out;
  };
  const auto named = [&](const QString& name) {
    std::vector<QAccessibleInterface*> hits;
    for (QAccessibleInterface* n : walk()) {
      if (n->text(QAccessible::Name) == name && !n->state().invisible) hits.push_back(n);
    }
    return hits;
  };
  StartToggle* toggle = status->toggle();
  ASSERT_TRUE(test::spinUntil([&] { return toggle->enabled(); }));
  QAccessibleInterface* run = QAccessible::queryAccessibleInterface(toggle);
  EXPECT_EQ(run->role(), QAccessible::Button);
  EXPECT_EQ(run->text(QAccessible::Name), toggle->label());
  EXPECT_FALSE(run->state().disabled);
  ASSERT_NE(run->actionInterface(), nullptr);
  EXPECT_TRUE(run->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

  const AppLocalizations t;
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.mode = Mode::global;
    return p;
  });
  QApplication::sendPostedEvents();
  struct Choice {
    QString label;
    bool checked;
  };
  for (const Choice& choice : {Choice{t.rule(), false}, Choice{t.global(), true}, Choice{t.direct(), false}}) {
    const auto hits = named(choice.label);
    ASSERT_EQ(hits.size(), 1u) << choice.label.toStdString() << ": read once";
    EXPECT_EQ(hits[0]->role(), QAccessible::Button) << choice.label.toStdString();
    EXPECT_TRUE(hits[0]->state().checkable) << choice.label.toStdString();
    EXPECT_EQ(bool(hits[0]->state().checked), choice.checked) << choice.label.toStdString();
  }
  // Pressed by the reader, a mode becomes the current one.
  named(t.rule())[0]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(test::spinUntil([&] { return c.read(state::patchClashConfigProvider).mode == Mode::rule; }));

  const auto chip = named(t.notConnected());
  ASSERT_EQ(chip.size(), 1u) << "the status chip";
  EXPECT_EQ(chip[0]->role(), QAccessible::StaticText);
  // The dashboard's drawn lines (the "Check failed" line, the figures) are texts to a reader.
  auto* failed = new DashboardLine(t.serviceFailed(), DashboardText::label);
  column->addWidget(failed);
  QApplication::sendPostedEvents();
  const auto line = named(t.serviceFailed());
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0]->role(), QAccessible::StaticText);
}

TEST(DashboardProxyGroups, FigureTilesEmptyStatesAndTimedOutGroups) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  QWidget host;
  test::installComponentTexts(&host);
  auto* card = new ProxyGroupsCard(c, &host);
  const AppLocalizations t;
  const auto groupsOf = [](int n) {
    Groups groups;
    for (int i = 0; i < n; ++i) {
      Group g;
      g.name = QStringLiteral("G%1").arg(i);
      g.now = QStringLiteral("n%1").arg(i);
      g.hidden = false;
      g.testUrl = QStringLiteral("http://probe.test/");
      groups << g;
    }
    return groups;
  };
  EXPECT_EQ(card->groupsShown(), 0);
  EXPECT_EQ(card->emptyTitle(), t.memoryCoreNotRunning()) << "no groups, the core not connected";
  c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
  EXPECT_EQ(card->emptyTitle(), t.nullTip(t.proxyGroup())) << "connected, still no groups";
  const struct {
    int groups, tiles;
    const char* more;
  } stacks[] = {{1, 1, ""}, {4, 4, ""}, {5, 5, "+1"}, {6, 5, "+2"}};
  for (const auto& s : stacks) {
    c.notifier(state::groupsProvider).setState(groupsOf(s.groups));
    EXPECT_EQ(card->groupsShown(), s.groups);
    EXPECT_EQ(card->tilesShown(), s.tiles) << s.groups;
    EXPECT_EQ(card->moreShown(), QString::fromLatin1(s.more)) << s.groups;
    EXPECT_EQ(card->emptyTitle(), QString());
  }
  // The count stands in the dashboard's figure style of the display size.
  {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const orvia::WidgetThemeContext context(card);
    const orvia::TextStyle display = DashboardText::figure(*orvia::Theme::of(context), orvia::AppTextStyle::display);
    const DashboardLine* count = nullptr;
    for (auto* line : test::childrenOf<DashboardLine>(card))
      if (line->text() == u"6") count = line;
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->resolvedStyle().fontSize, display.fontSize);
  }
  // The direct mode has no groups to show, whatever the configuration holds.
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.mode = Mode::direct;
    return p;
  });
  EXPECT_EQ(card->groupsShown(), 0);
  EXPECT_EQ(card->emptyTitle(), t.nullTip(t.proxyGroup()));
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.mode = Mode::rule;
    return p;
  });
  // Two current proxies failed their last test, one passed, one was never tested.
  c.notifier(state::groupsProvider).setState(groupsOf(4));
  EXPECT_EQ(card->timeoutChip(), QString());
  DelayMap delays;
  delays[QStringLiteral("http://probe.test/")] = {{QStringLiteral("n0"), -1}, {QStringLiteral("n1"), 120}, {QStringLiteral("n2"), -1}};
  c.notifier(state::delayDataSourceProvider).setState(delays);
  EXPECT_EQ(card->timeoutChip(), t.groupTimeoutCount(2));

  // Delay results change the chip in place: the group icons are the same widgets.
  const auto icons = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPointer<QWidget>> out;
    for (QWidget* w : card->findChildren<QWidget*>()) {
      if (dynamic_cast<CommonTargetIcon*>(w)) out << w;
    }
    return out;
  };
  const auto before = icons();
  ASSERT_EQ(before.size(), 4);
  const auto chipShown = [&] {
    for (QWidget* w : card->findChildren<QWidget*>()) {
      if (auto* chip = dynamic_cast<DashboardChip*>(w); chip && !chip->isHidden()) return chip->label();
    }
    return QString();
  };
  const struct {
    int n0, n2;
    QString chip;
  } results[] = {{-1, 80, t.groupTimeoutCount(1)}, {90, 80, QString()}, {-1, -1, t.groupTimeoutCount(2)}};
  for (const auto& r : results) {
    delays[QStringLiteral("http://probe.test/")] = {{QStringLiteral("n0"), r.n0}, {QStringLiteral("n2"), r.n2}};
    c.notifier(state::delayDataSourceProvider).setState(delays);
    EXPECT_EQ(card->timeoutChip(), r.chip);
    EXPECT_EQ(chipShown(), r.chip);
    EXPECT_EQ(icons(), before) << "no new icon widgets for a delay result";
  }
}

// The "+n" tile is as big as a group's tile and its count is centred on the whole tile: "+12"
// and "+123" stay whole at 100 % and at 140 % text scale (the wider one running past the tile,
// unclipped), and grow with the scale, live too; so does the group count in a 400-wide card.
// Pictured in both themes (screens/dashboard_groups_more_*).
TEST(DashboardProxyGroups, TheMoreTileKeepsItsCountWholeAtLargeText) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(folder);
  const auto groupsOf = [](int n) {
    Groups groups;
    for (int i = 0; i < n; ++i) {
      Group g;
      g.name = QStringLiteral("G%1").arg(i);
      g.hidden = false;
      groups << g;
    }
    return groups;
  };
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const int groups : {16, 127}) {
      std::map<std::string, double> widths;
      for (const dashboard_tests::ScaleStep& at : dashboard_tests::kScaleSteps) {
        const char* scaleName = at.name;
        const QString more = QStringLiteral("+%1").arg(groups - 4);
        const std::string what = more.toStdString() + " at " + scaleName;
        test::ActionsRig rig;
        state::Container& c = *rig.container;
        c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
        c.notifier(state::groupsProvider).setState(groupsOf(groups));
        test::ScaledHosts hosts;
        QWidget* host = hosts.open(
            at.opened, QSize(400, 220), [&](QWidget* parent) { return new ProxyGroupsCard(c, parent); },
            orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF))}));
        test::settleScreen(120);
        at.apply(host);
        const DashboardLine* count = nullptr;
        for (auto* line : test::childrenOf<DashboardLine>(host))
          if (line->text() == more && line->isVisible()) count = line;
        ASSERT_NE(count, nullptr) << what;
        // Beside it the group count stays whole too (the unit after it gives way first).
        for (auto* line : test::childrenOf<DashboardLine>(host)) {
          if (line->text() == QString::number(groups)) EXPECT_FALSE(line->isCut()) << what << ": the group count";
        }
        // The tile under the count's centre (the last one, drawn over the others): a 40 px
        // shape with its 3 px ring outside.
        const QPoint centre = count->mapToGlobal(count->rect().center());
        const QWidget* tile = nullptr;
        for (QWidget* w : host->findChildren<QWidget*>()) {
          const QRect r(w->mapToGlobal(QPoint()), w->size());
          if (w != count && w->size() == QSize(46, 46) && r.contains(centre) && (!tile || r.x() > tile->mapToGlobal(QPoint()).x())) tile = w;
        }
        ASSERT_NE(tile, nullptr) << what;
        const QRect shape = tile->rect().adjusted(3, 3, -3, -3);
        const QRect shown(count->mapToGlobal(QPoint()) - tile->mapToGlobal(QPoint()), count->size());
        EXPECT_NEAR(shown.center().x(), shape.center().x(), 1) << what << ": centred on the tile";
        EXPECT_NEAR(shown.center().y(), shape.center().y(), 1) << what;
        EXPECT_GE(shown.width(), shape.width()) << what << ": the whole tile, not the icons' inset";
        EXPECT_FALSE(count->isCut()) << what << ": whole, no ellipsis";
        const double width = orvia::textLineWidth(more, count->resolvedStyle());
        EXPECT_LE(width, shown.width() + 0.5) << what;
        EXPECT_TRUE(QRect(QPoint(), count->parentWidget()->size()).contains(count->geometry())) << what << ": not clipped";
        widths[scaleName] = width;
        if (at.live()) continue;
        const QString file = folder + QStringLiteral("/dashboard_groups_more_%1_%2_%3.png")
                                          .arg(groups - 4)
                                          .arg(QString::fromLatin1(scaleName))
                                          .arg(brightness == orvia::Brightness::dark ? "dark" : "light");
        EXPECT_TRUE(host->grab().toImage().save(file)) << file.toStdString();
      }
      EXPECT_GT(widths["140"], widths["100"]) << groups << ": the count grows with the scale";
      EXPECT_EQ(widths["live"], widths["140"]) << groups << ": live as opened at 140 %";
    }
  }
}

// Each group tile's shape is the whole 40 px square and its card-coloured 3 px ring lies
// outside it: over the tile below where they overlap, and past the stack's own room and the
// card's content without being clipped; the monogram inside is on-surface-variant. Pictured,
// the stack enlarged below the card, at 100 % and 140 % in both themes
// (screens/dashboard_groups_ring_*).
TEST(DashboardProxyGroups, TileRingsLieOutsideTheirShapes) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(folder);
  Groups groups;
  for (int i = 0; i < 6; ++i) {
    Group g;
    g.name = QStringLiteral("G%1").arg(i);
    g.hidden = false;
    groups << g;
  }
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const double scale : {1.0, 1.4}) {
      const std::string what = std::to_string(scale) + (brightness == orvia::Brightness::dark ? " dark" : " light");
      test::ActionsRig rig;
      state::Container& c = *rig.container;
      c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
      c.notifier(state::groupsProvider).setState(groups);
      test::ScaledHosts hosts;
      QWidget* host = hosts.open(
          scale, QSize(400, 220), [&](QWidget* parent) { return new ProxyGroupsCard(c, parent); },
          orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF))}));
      test::settleScreen(120);
      const QWidget* face = host->findChild<QWidget*>(QStringLiteral("groupStackFace"));
      ASSERT_NE(face, nullptr) << what;
      std::vector<const QWidget*> tiles;
      for (QObject* o : face->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->size() == QSize(46, 46)) tiles.push_back(w);
      ASSERT_EQ(tiles.size(), 5u) << what << ": four icons and the count's tile";
      const QImage shot = host->grab().toImage();
      orvia::WidgetThemeContext context(test::childOf<ProxyGroupsCard>(host));
      const DashboardColors colours = DashboardColors::of(orvia::Theme::of(context)->colorScheme());
      const auto near = [&](QPoint at, const orvia::Color& want) {
        const QColor got = shot.pixelColor(at), w = want.toQColor();
        return std::abs(got.red() - w.red()) + std::abs(got.green() - w.green()) + std::abs(got.blue() - w.blue()) <= 12;
      };
      const auto shapeOf = [&](const QWidget* tile) { return QRect(tile->mapTo(host, QPoint(3, 3)), QSize(40, 40)); };
      for (std::size_t i = 0; i < tiles.size(); ++i) {
        const QRect shape = shapeOf(tiles[i]);
        // The shape reaches its own edges: its first and last columns are the tile's fill.
        const orvia::Color& tileFill = i + 1 == tiles.size() ? colours.block : colours.inset;
        EXPECT_TRUE(near(QPoint(shape.left() + 1, shape.top() + 20), tileFill)) << what << " tile " << i << ": filled to its edge";
        if (i + 1 < tiles.size()) {
          // The monogram, in on-surface-variant: the pixel of its inset farthest from the fill.
          const QColor base = tileFill.toQColor();
          QColor inkSeen = base;
          int farthest = 0;
          for (int y = shape.top() + 6; y < shape.bottom() - 6; ++y)
            for (int x = shape.left() + 6; x < shape.left() + 28; ++x) {  // short of the next tile's ring
              const QColor got = shot.pixelColor(x, y);
              const int d = std::abs(got.red() - base.red()) + std::abs(got.green() - base.green()) + std::abs(got.blue() - base.blue());
              if (d > farthest) farthest = d, inkSeen = got;
            }
          const QColor want = orvia::Theme::of(context)->colorScheme().onSurfaceVariant.toQColor();
          EXPECT_LE(std::abs(inkSeen.red() - want.red()) + std::abs(inkSeen.green() - want.green()) + std::abs(inkSeen.blue() - want.blue()), 24)
              << what << " tile " << i << ": the monogram's colour";
        }
        if (i == 0) continue;
        const QRect below = shapeOf(tiles[i - 1]);
        // Over the tile below: the ring's three pixels beside this tile's edge, then the tile
        // below's fill again.
        const int y = shape.top() + 20;
        for (const int dx : {1, 2, 3})
          EXPECT_TRUE(near(QPoint(shape.left() - dx, y), colours.card)) << what << " tile " << i << ": ring " << dx << " px out";
        EXPECT_TRUE(near(QPoint(shape.left() - 5, below.top() + 3), colours.inset)) << what << " tile " << i << ": the tile below past the ring";
      }
      // The face reaches the ring's width past the stack's room, beyond the card's content; a
      // press on a tile is the card's.
      const QRect last = shapeOf(tiles.back());
      const QWidget* pressed = host->childAt(shapeOf(tiles.front()).center());
      EXPECT_TRUE(pressed && pressed != face && !face->isAncestorOf(pressed)) << what;
      EXPECT_TRUE(QRect(face->mapTo(host, QPoint()), face->size()).contains(last.adjusted(-3, -3, 3, 3))) << what;
      {
        const QRect around = QRect(shapeOf(tiles.front()).topLeft(), last.bottomRight()).adjusted(-8, -8, 8, 8);
        const QString file = folder + QStringLiteral("/dashboard_groups_ring_%1_%2.png")
                                          .arg(int(std::lround(scale * 100)))
                                          .arg(brightness == orvia::Brightness::dark ? "dark" : "light");
        const int zoom = std::max(1, shot.width() / around.width());
        QImage picture(shot.width(), shot.height() + around.height() * zoom, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter p(&picture);
        p.drawImage(0, 0, shot);
        p.drawImage(QRect(0, shot.height(), around.width() * zoom, around.height() * zoom), shot.copy(around));
        p.end();
        EXPECT_TRUE(picture.save(file)) << file.toStdString();
      }
    }
  }
}

// A fresh probe entry holding a check of `status`.
static state::ProbeEntry<ServiceCheck> checked(ServiceProbeStatus status, std::optional<qint64> delay) {
  ServiceCheck check;
  check.status = status;
  check.delay = delay;
  return state::ProbeEntry<ServiceCheck>{state::ProbePhase::fresh, check, std::nullopt};
}

// A service cell is 44 high whatever the text scale; its status has the cell's whole height
// for up to two lines: a long status stays whole on two lines at 100 % and at 140 %, inside
// the cell beside the badge, and grows with the scale. Pictured in both themes
// (screens/dashboard_service_cells_*).
TEST(DashboardServices, CellStatusKeepsToTwoWholeLinesInItsCellAtLargeText) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(folder);
  const AppLocalizations t;
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    std::map<double, int> heights;
    for (const double scale : {1.0, 1.4}) {
      const std::string what = "at " + std::to_string(scale);
      state::Container c;
      test::ScaledHosts hosts;
      QWidget* host = hosts.open(
          scale, QSize(400, 160), [&](QWidget* parent) { return new ServiceStatusCard(c, 2, parent); },
          orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF))}));
      state::RoutedProbeState<ServiceTarget, ServiceCheck> probes;
      probes.entries[ServiceTarget::google] = checked(ServiceProbeStatus::unsupportedRegion, std::nullopt);
      probes.entries[ServiceTarget::github] = checked(ServiceProbeStatus::available, 123);
      c.notifier(state::serviceStatusProvider).setState(probes);
      test::settleScreen(150);
      // What each cell shows of its status.
      const QStringList statuses{t.serviceUnsupportedRegion(), QStringLiteral("123 ms")};
      for (const QString& status : statuses) {
        orvia::EmojiText* text = nullptr;
        QStringList lines;
        bool cut = true;
        int laidHeight = 0;
        for (auto* e : test::childrenOf<orvia::EmojiText>(host)) {
          if (e->objectName() != u"serviceCellStatus" || e->text() != status || !e->isVisible()) continue;
          text = e;
          lines = e->shownLines();
          cut = e->isCut();
          laidHeight = e->heightForWidth(e->width());
        }
        ASSERT_NE(text, nullptr) << what << ": " << status.toStdString();
        const QWidget* cell = text->parentWidget()->parentWidget();
        EXPECT_EQ(cell->height(), 44) << what;
        EXPECT_FALSE(cut) << what << ": " << status.toStdString() << " whole";
        EXPECT_LE(lines.size(), 2) << what;
        // Its lines within the cell; a line box may reach a pixel past it, never its glyphs.
        const QRect box(text->mapTo(cell, QPoint()), QSize(text->width(), laidHeight));
        EXPECT_GE(box.top(), -1) << what;
        EXPECT_LE(box.bottom(), cell->height()) << what;
        if (status == t.serviceUnsupportedRegion()) {
          EXPECT_EQ(lines.size(), 2) << what << ": the long status wraps";
          heights[scale] = box.height();
        }
      }
      const QString file = folder + QStringLiteral("/dashboard_service_cells_%1_%2.png")
                                        .arg(int(std::lround(scale * 100)))
                                        .arg(brightness == orvia::Brightness::dark ? "dark" : "light");
      EXPECT_TRUE(host->grab().toImage().save(file)) << file.toStdString();
    }
    EXPECT_GT(heights[1.4], heights[1.0]) << "the status grows with the scale";
  }
}

// A sheet row's status sits at the row's end, at most half the row wide (wrapped, as wide as
// its longer line) and at most two lines, its lines end-aligned; cut off, it offers itself
// whole as a tooltip. At 140 % "Region not supported" takes two lines on a 400 px sheet and is
// cut on a 200 px one. Pictured at 400 in both themes (screens/dashboard_service_rows_*).
TEST(DashboardServices, SheetRowStatusIsEndAlignedOnTwoLinesInHalfTheRow) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(folder);
  const AppLocalizations t;
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const double scale : {1.0, 1.4}) {
      for (const int width : {400, 200}) {
        const std::string what = std::to_string(width) + " at " + std::to_string(scale);
        state::Container c;
        state::RoutedProbeState<ServiceTarget, ServiceCheck> probes;
        probes.entries[ServiceTarget::google] = checked(ServiceProbeStatus::unsupportedRegion, std::nullopt);
        probes.entries[ServiceTarget::github] = checked(ServiceProbeStatus::available, 123);
        c.notifier(state::serviceStatusProvider).setState(probes);
        test::ScaledHosts hosts;
        QWidget* host = hosts.open(
            scale, QSize(width, 520), [&](QWidget* parent) { return new ServiceStatusSheet(c, parent); },
            orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF))}));
        test::settleScreen(150);
        const QImage shot = host->grab().toImage();
        test::settleScreen(30);
        int seen = 0;
        for (auto* e : test::childrenOf<orvia::EmojiText>(host)) {
          if (e->objectName() != u"serviceRowStatus" || !e->isVisible()) continue;
          ++seen;
          const QWidget* row = e->parentWidget();
          const std::string which = what + ": " + e->text().toStdString();
          EXPECT_LE(e->width(), row->width() / 2 + 1) << which;
          const QStringList lines = e->shownLines();
          EXPECT_LE(lines.size(), 2) << which;
          EXPECT_NEAR(e->geometry().right(), row->width() - 1 - 16, 2) << which << ": at the row's end";
          // Its ink ends at its end edge, whatever the length of the line.
          QImage own(e->size(), QImage::Format_ARGB32_Premultiplied);
          own.fill(Qt::transparent);
          e->render(&own, QPoint(), QRegion(), QWidget::DrawChildren);
          int inkRight = -1;
          for (int y = 0; y < own.height(); ++y)
            for (int x = own.width() - 1; x > inkRight; --x)
              if (qAlpha(own.pixel(x, y)) > 128) inkRight = x;
          EXPECT_GE(inkRight, own.width() - 4) << which << ": end-aligned";
          const orvia::Tooltip* whole = nullptr;
          for (QObject* o : e->children())
            if (auto* t = dynamic_cast<orvia::Tooltip*>(o)) whole = t;
          EXPECT_EQ(whole != nullptr, e->isCut()) << which << ": the whole text only when cut";
          if (whole) EXPECT_EQ(whole->message(), e->text()) << which;
          if (e->text() != t.serviceUnsupportedRegion() || scale < 1.4) continue;
          if (width == 400) {
            EXPECT_EQ(lines.size(), 2) << which << ": wraps onto a second line";
            EXPECT_FALSE(e->isCut()) << which;
            // As wide as its longer line: the title keeps the rest.
            EXPECT_LT(e->width(), row->width() / 2 - 20) << which;
          } else {
            EXPECT_TRUE(e->isCut()) << which;
          }
        }
        EXPECT_GE(seen, 2) << what;
        if (width != 400) continue;
        const QString file = folder + QStringLiteral("/dashboard_service_rows_%1_%2.png")
                                          .arg(int(std::lround(scale * 100)))
                                          .arg(brightness == orvia::Brightness::dark ? "dark" : "light");
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
      }
    }
  }
}

TEST(DashboardTakeover, RowsFollowTheSettingsToggleByTapAndDropBadgesWhenNarrow) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  QWidget host;
  test::installComponentTexts(&host);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  auto* card = new NetworkTakeoverCard(c, &host);
  host.resize(600, 400);
  host.show();
  const AppLocalizations t;
  DashboardSwitchRow* system = card->row(TakeoverSwitch::systemProxy);
  DashboardSwitchRow* tun = card->row(TakeoverSwitch::tun);
  c.notifier(state::networkSettingProvider).update([](NetworkProps p) {
    p.systemProxy = true;
    return p;
  });
  EXPECT_EQ(system->config().subtitle, t.portValue(c.read(state::patchClashConfigProvider).mixedPort));
  EXPECT_EQ(tun->config().subtitle, t.disabled());
  // A tap anywhere on a row does what its switch does: here on the title.
  const auto tapTitle = [](QWidget* row) {
    const QPoint at(row->width() / 3, row->height() / 2);
    QWidget* under = row->childAt(at);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(row, at));
  };
  tapTitle(system);
  EXPECT_FALSE(c.read(state::networkSettingProvider).systemProxy);
  EXPECT_EQ(system->config().subtitle, t.disabled()) << "off shows at once";
  tapTitle(tun);
  EXPECT_TRUE(c.read(state::patchClashConfigProvider).tun.enable);
  EXPECT_EQ(tun->config().subtitle, t.enabled());
  // The badges go from both rows as soon as one title no longer fits beside them.
  orvia::WidgetThemeContext context(card);
  const auto theme = orvia::Theme::of(context);
  ASSERT_TRUE(theme);
  for (const int width : {600, 160, 600}) {
    card->resize(width, card->height());
    QApplication::sendPostedEvents();
    const bool fits = DashboardSwitchRow::iconFits(*theme, QMarginsF(10, 10, 12, 10), {t.systemProxy(), t.tun()}, 38, width - 44);
    EXPECT_EQ(fits, width == 600) << width;
    for (DashboardSwitchRow* row : {system, tun}) {
      EXPECT_EQ(row->config().showIcon, fits) << width;
      EXPECT_EQ(row->config().padding.left(), fits ? 10 : 14) << width;
    }
  }
}

TEST(DashboardProfile, CardOffersAddingUpdatingAndSwitchingAsTheProfilesAllow) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  QWidget host;
  test::installComponentTexts(&host);
  auto* card = new ProfilesCard(c, true, &host);
  const AppLocalizations t;
  const auto settle = [&] { QApplication::sendPostedEvents(); };
  EXPECT_EQ(card->nameShown(), t.addProfile()) << "no profile at all";
  EXPECT_FALSE(card->syncShown());
  EXPECT_FALSE(card->switchShown());
  // One local profile: nothing to update from, nothing to switch to.
  Profile local = Profile::normal(QStringLiteral("Local one"));
  c.notifier(state::profilesProvider).put(local);
  ASSERT_TRUE(test::spinUntil([&] { return c.notifier(state::profilesProvider).pendingWrites() == 0; }));
  c.notifier(state::currentProfileIdProvider).setState(local.id);
  ASSERT_TRUE(test::spinUntil([&] { settle(); return card->nameShown() == QStringLiteral("Local one"); }));
  EXPECT_FALSE(card->syncShown()) << "a local profile has no update button";
  EXPECT_FALSE(card->switchShown()) << "one profile: no switch";
  // A second one, from an address: the switch appears; made current, it can be updated.
  Profile remote = Profile::normal(QStringLiteral("Remote one"), QStringLiteral("https://example.test/sub"));
  c.notifier(state::profilesProvider).put(remote);
  ASSERT_TRUE(test::spinUntil([&] { return c.notifier(state::profilesProvider).pendingWrites() == 0; }));
  EXPECT_TRUE(test::spinUntil([&] { settle(); return card->switchShown(); }));
  c.notifier(state::currentProfileIdProvider).setState(remote.id);
  EXPECT_TRUE(test::spinUntil([&] { settle(); return card->nameShown() == QStringLiteral("Remote one") && card->syncShown(); }));
  // The card of a host that does not allow switching never offers it.
  auto* fixed = new ProfilesCard(c, false, &host);
  EXPECT_FALSE(fixed->switchShown());
}
