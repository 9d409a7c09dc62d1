// Texts the program's screens lay out or paint themselves follow the frame's text scale, live.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "components/active_polling.h"
#include "components/components_test_support.h"
#include "components/page_scaffold.h"
#include "components/zavedo_support_notification.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/runtime/text_scale.h"
#include "orvia_ui/theme/theme.h"
#include "state/container/provider.h"
#include "support/test_support.h"
#include "views/dashboard/update_progress.h"
#include "views/mitm/mitm_body_section.h"
#include "views/theme_view.h"

namespace veldra {
namespace {

// The height of what is painted in `region` of `picture` in colours away from its fill.
int inkHeight(const QImage& picture, const QRect& region) {
  // The fill is sampled two pixels in from the corner, so that pixel must be bare background; ink
  // there would turn the comparison round.
  const QColor fill = picture.pixelColor(region.left() + 2, region.top() + 2);
  int top = -1, bottom = -1;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      // The three channel differences are summed, so faint edge smoothing below 90 is not ink: a
      // pixel off by 20 in each channel gives 60 and is skipped, one off by 40 gives 120 and
      // counts.
      if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) < 90) continue;
      if (top < 0) top = y;
      bottom = y;
      // One inked pixel settles a row, so the scan moves on to the next.
      break;
    }
  }
  // Blank rows between inked ones count too: ink first met at row 12 and last at row 25 gives 14.
  // A region without ink gives 0, which the test's check for a positive size turns into a failure.
  return top < 0 ? 0 : bottom - top + 1;
}

struct Case {
  const char* name;
  // The widget to put on the screen; `find` the one measured inside it (default: itself).
  std::function<QWidget*(state::Container&, QWidget*)> make;
  std::function<int(QWidget*)> measure;
  QString find = {};
};

// One case's widget in a themed host of its own. The container is declared before the host and so
// outlives it: the widgets made with it are destroyed first.
struct Screen {
  state::Container container;
  orvia::Theme host{orvia::ThemeData::create({})};
  QWidget* made = nullptr;
  QString find;
  // Looked up at each measure: a bar may be built again.
  QWidget* measured() const { return find.isEmpty() ? made : made->findChild<QWidget*>(find); }
  Screen(const Case& c, double scale) : find(c.find) {
    test::installComponentTexts(&host);
    // Provided before the widget is made, so a screen built at 1.4 has that scale from its first
    // layout.
    orvia::Scope<orvia::TextScale>::provide(&host, orvia::TextScale{scale});  // as the frame does
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(520, 900);
    auto* column = new QWidget(&host);
    host.setChild(column);
    auto* layout = new QVBoxLayout(column);
    made = c.make(container, column);
    // With stretch the widget is given the column's spare height whatever its text needs, which is
    // why the cases measure hints, line heights or ink and not the widget's actual height.
    layout->addWidget(made, 1);
    host.show();
    settle();
  }
  void setScale(double scale) {
    orvia::Scope<orvia::TextScale>::provide(&host, orvia::TextScale{scale});
    settle();
  }
  // The condition never holds, so the wait runs to its limit while posted rebuilds and layouts are
  // handled.
  void settle() { test::spinUntil([] { return false; }, 60); }
};

// Each stands taller at 140 %, a live change lays it out as one built at 140 %, and back at
// 100 % it is as before.
TEST(ScreenTexts, PaintedTextsFollowTheTextScaleLive) {
  const QDateTime now = QDateTime::currentDateTime();
  const auto hint = [](QWidget* w) { return w->sizeHint().height(); };
  const std::vector<Case> cases{
      {"support preview card",
       [](state::Container&, QWidget* p) {
         return new SupportPreviewCard({.name = QStringLiteral("Ana"), .text = QStringLiteral("Your order is on its way")}, {}, {}, p);
       },
       [](QWidget* w) { return w->heightForWidth(0); }},
      {"update progress pill",
       [](state::Container&, QWidget* p) {
         return new UpdateProgressPill(UpdateDownloading{.version = QStringLiteral("2.1.0"), .received = 40, .total = 100}, {}, p);
       },
       hint},
      {"hexadecimal lines",
       [](state::Container&, QWidget* p) {
         return new MitmHexView(QStringLiteral("Response body"), MitmBodyContent{.bytes = QByteArray(300, 'a')}, p);
       },
       [](QWidget* w) { return int(static_cast<MitmHexView*>(w)->lineHeight()); }},
      {"last update time",
       [now](state::Container&, QWidget* p) {
         // The style comes from plain theme data and is the same at both scales, so any growth has
         // to come from the widget.
         orvia::TextStyle style = orvia::themeTextStyle(*orvia::ThemeData::create({}), orvia::AppTextStyle::subheadline);
         return new LastUpdateTimeText({.time = now.addSecs(-300), .style = style}, p);
       },
       hint},
      {"page title with a menu",
       [](state::Container&, QWidget* p) {
         return new Scaffold({.title = QStringLiteral("Profiles"), .titleMenu = {orvia::PopupMenuItem::make({.label = QStringLiteral("Sort")})}},
                             p);
       },
       hint, QStringLiteral("titleMenuButton")},
      {"text scale percentage", [](state::Container& c, QWidget* p) { return new ThemeView(c, p); }, hint, QStringLiteral("textScalePercent")},
      {"font family row",
       [](state::Container& c, QWidget* p) { return new ThemeView(c, p); },
       [](QWidget* w) { return inkHeight(w->grab().toImage(), QRect(8, 8, 40, w->height() - 16)); },
       QStringLiteral("fontFamilyRow")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(c, 1.0);
    ASSERT_NE(screen.measured(), nullptr);
    const int plain = c.measure(screen.measured());
    // A failed ASSERT leaves the whole test, so the cases after this one do not run either.
    ASSERT_GT(plain, 0);
    screen.setScale(1.4);
    ASSERT_NE(screen.measured(), nullptr);
    const int live = c.measure(screen.measured());
    // Padding need not grow with the text, so only a clear gain is asked for: from 20, at least 23
    // rather than the full 28.
    EXPECT_GE(live, plain + 3) << plain << " -> " << live;
    Screen built(c, 1.4);
    ASSERT_NE(built.measured(), nullptr);
    // Exact equality catches a widget that updates only part of its layout on a live change.
    EXPECT_EQ(live, c.measure(built.measured())) << "as one built at the scale";
    screen.setScale(1.0);
    EXPECT_EQ(c.measure(screen.measured()), plain) << "back at 100 %";
  }
}

}  // namespace
}  // namespace veldra
