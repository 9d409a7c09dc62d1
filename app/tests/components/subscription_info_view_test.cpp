// A subscription's figures in its three forms: the texts and bar value as a table (no total,
// overuse, no expiry), the compact view dropping its expiry date before squeezing the usage,
// the detail sections whose values can be selected, and renders in light and dark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include "components/chip_title.h"
#include "components/components_test_support.h"
#include "components/subscription_info_view.h"
#include "l10n/app_localizations.h"
#include "models/number_format.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/textinput/selection_area.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/activity_indicator.h"

namespace veldra {
namespace {

const AppLocalizations subscriptionEn;
// The 1LL keeps products in 64 bits: 100 * kSubscriptionGiB is 107,374,182,400 bytes, far past
// what a 32-bit int holds.
constexpr qint64 kSubscriptionGiB = 1LL << 30;

// Page that holds the views under test. The member order matters: `still` is built first and
// destroyed last, so animations stay off from before the theme exists until after the destructor
// body has deleted it.
struct SubscriptionHost {
  orvia::ScopedAnimationsDisabled still;
  orvia::Theme* theme;
  QWidget* body;
  explicit SubscriptionHost(bool dark = false, QSize size = QSize(400, 300)) {
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    // The view facts are set by hand from the requested size, before any view is added, so a
    // view's first layout already finds them.
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    // Autofill paints with the palette's Window colour, so without this a dark render would have
    // the default palette behind the views instead of the scheme's page colour.
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
    body = new QWidget;
    theme->setChild(body);
    new QVBoxLayout(body);
    body->layout()->setContentsMargins(16, 16, 16, 16);
    theme->show();
  }
  ~SubscriptionHost() { delete theme; }
  template <typename W>
  W* add(W* w) {
    // addWidget makes the body the parent, so callers pass a fresh widget and never delete it. The
    // page is already showing, so Qt shows the newcomer through a queued call that leaves an
    // explicitly hidden widget hidden. Until settle() has run, isVisible() says nothing useful.
    body->layout()->addWidget(w);
    settle();
    return w;
  }
  void settle() {
    // Handling one event can post another, as when a resize asks for a new layout, hence several
    // passes. Their number is fixed and nothing here waits for time to pass.
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
  }
};

// The kit's widgets are not Q_OBJECT: findChild<T> would match any widget.
orvia::SelectionArea* selectionAreaIn(QWidget* root) {
  // The search covers all descendants but not root itself, and the first area found wins. Null
  // means there is none.
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* area = dynamic_cast<orvia::SelectionArea*>(w)) return area;
  return nullptr;
}

}  // namespace

TEST(SubscriptionFigures, UsageTotalBarAndExpiryTexts) {
  // Noon local time, turned into epoch seconds and expected back as the same calendar date.
  const qint64 day = QDateTime(QDate(2031, 5, 17), QTime(12, 0)).toSecsSinceEpoch();
  // Expected results per row: (1 + 3) / 8 gives 0.5; (6 + 6) / 8 would be 1.5 and is capped at
  // 1.0; a zero total gives 0.0 rather than a division by zero. Rows that leave out expire expect
  // the "infinite" text.
  struct Row {
    SubscriptionInfo info;
    double progress;
    QString expiry;
  } rows[] = {
      {{.upload = 1 * kSubscriptionGiB, .download = 3 * kSubscriptionGiB, .total = 8 * kSubscriptionGiB, .expire = day}, 0.5, QStringLiteral("2031-05-17")},
      {{.upload = 6 * kSubscriptionGiB, .download = 6 * kSubscriptionGiB, .total = 8 * kSubscriptionGiB}, 1.0, subscriptionEn.infiniteTime()},  // overused: full bar
      {{.upload = 5, .download = 5, .total = 0}, 0.0, subscriptionEn.infiniteTime()},                     // no allowance
  };
  for (const Row& r : rows) {
    const SubscriptionFigures f = subscriptionFiguresOf(r.info, subscriptionEn);
    EXPECT_DOUBLE_EQ(f.progress, r.progress);
    EXPECT_EQ(f.expiry, r.expiry);
    EXPECT_EQ(f.used, traffic(double(r.info.upload + r.info.download)).show()) << "the real figure, even above the total";
    EXPECT_EQ(f.total, traffic(double(r.info.total)).show());
  }
  // The limit is inclusive: 60 + 12 + 28 is exactly 100 and fits, while 29 makes 101 and does not.
  EXPECT_TRUE(SubscriptionInfoView::fitsExpiry(100, 60, 28));
  EXPECT_FALSE(SubscriptionInfoView::fitsExpiry(100, 60, 29)) << "the 12 between the texts counts";
}

TEST(SubscriptionInfoView, HiddenWithoutTotalAndTheDateGoesBeforeTheUsage) {
  SubscriptionHost host;
  auto* none = host.add(new SubscriptionInfoView(SubscriptionInfo{.upload = 9, .download = 9, .total = 0}));
  EXPECT_FALSE(none->isVisible()) << "no total: nothing is shown";

  // 5 GiB used of 4 fills the bar to 1.0, and an explicit expire of 0 counts as no expiry date.
  const SubscriptionInfo info{.upload = 2 * kSubscriptionGiB, .download = 3 * kSubscriptionGiB, .total = 4 * kSubscriptionGiB, .expire = 0};
  auto* view = host.add(new SubscriptionInfoView(info));
  EXPECT_TRUE(view->isVisible());
  // The bar's value is optional, so the test stops here rather than dereference an empty one.
  ASSERT_TRUE(view->bar()->value().has_value());
  EXPECT_DOUBLE_EQ(*view->bar()->value(), 1.0);
  EXPECT_EQ(view->figures().expiry, subscriptionEn.infiniteTime());
  EXPECT_EQ(view->bar()->height(), 4);
  // The widths below are taken relative to this hint, so the test does not depend on the font's
  // real text widths.
  const int both = view->sizeHint().width();  // usage + 12 + date
  view->setFixedWidth(both + 1);
  host.settle();
  EXPECT_TRUE(view->expiryShown()) << "a row that holds both texts shows both";
  view->setFixedWidth(both - 2);
  host.settle();
  EXPECT_FALSE(view->expiryShown()) << "a narrower row drops the date";
  EXPECT_EQ(view->bar()->width(), view->width()) << "the bar keeps the whole width";
}

TEST(SubscriptionInfoDetailView, SectionsWithSelectableFigures) {
  SubscriptionHost host;
  const qint64 day = QDateTime(QDate(2030, 1, 2), QTime(9, 0)).toSecsSinceEpoch();
  const SubscriptionInfo info{.upload = kSubscriptionGiB, .download = kSubscriptionGiB, .total = 10 * kSubscriptionGiB, .expire = day};
  auto* detail = host.add(new SubscriptionInfoDetailView(info));
  auto* area = selectionAreaIn(detail);
  ASSERT_NE(area, nullptr);
  QStringList texts;
  for (QLabel* label : area->selectableLabels()) texts << label->text();
  const SubscriptionFigures f = subscriptionFiguresOf(info, subscriptionEn);
  for (const QString& want : {subscriptionEn.usedTraffic(), f.used, subscriptionEn.totalTraffic(), f.total, QStringLiteral("2030-01-02")})
    EXPECT_TRUE(texts.contains(want)) << want.toStdString() << " is selectable";

  // With a total of 1 and everything else left out, this covers the missing expiry date in the
  // detail view.
  auto* never = host.add(new SubscriptionInfoDetailView(SubscriptionInfo{.total = 1}));
  QStringList neverTexts;
  for (QLabel* label : selectionAreaIn(never)->selectableLabels()) neverTexts << label->text();
  EXPECT_TRUE(neverTexts.contains(subscriptionEn.infiniteTime()));
}

TEST(SubscriptionViews, RenderInLightAndDark) {
  // Counted from today so that the date lies ahead whenever the test runs. The date drawn
  // therefore changes from day to day, and the pictures cannot be compared byte for byte with
  // stored ones.
  const qint64 future = QDateTime::currentDateTime().addDays(40).toSecsSinceEpoch();
  const SubscriptionInfo info{.upload = 3 * kSubscriptionGiB, .download = 12 * kSubscriptionGiB, .total = 100 * kSubscriptionGiB, .expire = future};
  for (bool dark : {false, true}) {
    // Each pass builds its own host, and the previous theme with its views is gone before the next
    // brightness is set up.
    SubscriptionHost host(dark, QSize(400, 420));
    host.add(new SubscriptionInfoView(info));
    host.add(new TrafficMeter(info));
    host.add(new SubscriptionInfoDetailView(info));
    host.settle();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    // QImage::save does not create directories, so the folder has to exist first.
    QDir().mkpath(dir);
    const QImage shot = host.theme->grab().toImage();
    // The check is that the file could be written; the picture itself is left for a person to look
    // at, as subscription_views_light.png and subscription_views_dark.png.
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/subscription_views_") + (dark ? "dark" : "light") + ".png"));
  }
}

}  // namespace veldra
