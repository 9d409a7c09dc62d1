// Renders the system settings screens (system settings, port form with a fault, on demand and
// its sort mode, about, the update popover) to PNG under "screens/" at 1280 × 800 and 400 × 800 in light and
// dark, and checks each is a real drawing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>

#include "actions/update_action.h"
#include "components/components_test_support.h"
#include "components/page_scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/settings.h"
#include "views/about_view.h"
#include "views/config/general_view.h"
#include "views/config/on_demand_view.h"
#include "views/config/port_form.h"
#include "views/dashboard/update_progress.h"

using namespace veldra;

namespace {

// Every fourth pixel in both directions is sampled, so a 1280 × 800 shot costs 320 × 200 = 64,000
// reads instead of about a million. A screen painted in one flat colour gives 1, and a null image
// gives 0 because its height is 0.
int distinctColours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4) {
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  }
  return colours.size();
}

// The host is a local, so the widget that `build` makes is gone when this returns, and only the
// image outlives the call. `build` runs after the texts, view facts, size and palette are set, so
// a screen may read them in its constructor.
QImage shootSettingsScreen(bool dark, QSize size, const std::function<QWidget*(QWidget*)>& build, const QString& name,
                           int settleMs = 0) {
  const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                               orvia::Color::fromArgb(0xFF007AFF));
  orvia::Theme theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
  test::installComponentTexts(&theme);
  // The view facts come from the requested size rather than the real display, so the width passed
  // in decides between the mobile and the wide layout on any machine.
  orvia::ViewScope::provide(&theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
  theme.resize(size);
  theme.setAutoFillBackground(true);
  QPalette pal = theme.palette();
  pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
  theme.setPalette(pal);
  QWidget* content = build(&theme);
  theme.setChild(content);
  theme.show();
  // One pass handles what is pending, and a layout or rebuild may post further events while it
  // runs. Several passes let such chains finish.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // A screen that animates into place is drawn once its motion is over.
  QElapsedTimer settling;
  // With the default of 0 the loop below never runs, since elapsed time is not below 0. With 900
  // it keeps the event loop turning for that long, so timers and animations advance.
  settling.start();
  while (settling.elapsed() < settleMs) QApplication::processEvents(QEventLoop::AllEvents, 16);
  // processEvents leaves deferred deletes pending here, as no outer event loop is running. Without
  // this step a widget replaced during a rebuild could still be in the grab.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QImage image = theme.grab().toImage();
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  return image;
}

}  // namespace

TEST(SystemSettingsShots, EachScreenAtBothWidthsInLightAndDark) {
  for (bool dark : {false, true}) {
    for (int width : {1280, 400}) {
      const QSize size(width, 800);
      const QString tag = QStringLiteral("%1_%2").arg(width).arg(dark ? "dark" : "light");
      // A fresh container for each width and brightness, shared by the screens of that round. It
      // is declared before the shots because the screens hold on to its state.
      state::Container c;
      c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
        p.externalController = ExternalControllerStatus::open;
        return p.ensureControllerSecret();
      });
      c.notifier(state::excludeSSIDsProvider).update([](const QStringList&) {
        return QStringList{QStringLiteral("Home-WiFi"), QStringLiteral("Office 5G")};
      });
      const QImage general =
          shootSettingsScreen(dark, size, [&](QWidget* p) { return new GeneralView(c, p); }, QStringLiteral("system_settings_") + tag);
      // Nine sampled colours or more are needed. A blank page has one, while smoothed text and
      // icons add many shades.
      EXPECT_GT(distinctColours(general), 8) << tag.toStdString();
      const QImage form = shootSettingsScreen(
          dark, size,
          [&](QWidget* p) {
            auto* f = new PortForm(c, {}, p);
            f->field(PortFieldId::socks)->setText(QStringLiteral("7890"));
            // The handler is called by hand with the text just set, so the form judges the value
            // as it does for typed input.
            f->field(PortFieldId::socks)->config().onChanged(QStringLiteral("7890"));
            return f;
          },
          QStringLiteral("port_form_") + tag);
      EXPECT_GT(distinctColours(form), 8) << tag.toStdString();
      const QImage onDemand =
          shootSettingsScreen(dark, size, [&](QWidget* p) { return new OnDemandView(c, p); }, QStringLiteral("on_demand_") + tag);
      EXPECT_GT(distinctColours(onDemand), 8) << tag.toStdString();
      // Same size, colours and container as the shot before, so a differing image comes from the
      // sort mode.
      const QImage sorting = shootSettingsScreen(
          dark, size,
          [&](QWidget* p) {
            auto* v = new OnDemandView(c, p);
            v->scaffold()->toggleSorting();
            return v;
          },
          QStringLiteral("on_demand_sorting_") + tag, 900);
      EXPECT_NE(sorting, onDemand) << "sort mode shows the rows' handles";
      // Both byte counts fit an int: 33 << 20 is 34,603,008 and 100 << 20 is 104,857,600, a
      // download one third done. It is set before the about and popover shots, so both are built
      // with it in place.
      c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.1.0"), 33 << 20, 100 << 20});
      const QImage about = shootSettingsScreen(dark, size, [&](QWidget* p) { return new AboutView(c, p); }, QStringLiteral("about_") + tag);
      EXPECT_GT(distinctColours(about), 8) << tag.toStdString();
      // The popover has a fixed size, so both widths of the outer loop draw it alike and differ
      // only in the file name.
      const QImage popover = shootSettingsScreen(
          dark, QSize(320, 300), [&](QWidget* p) { return new UpdatePopover(c, p); }, QStringLiteral("update_popover_") + tag);
      EXPECT_GT(distinctColours(popover), 8) << tag.toStdString();
      c.notifier(actions::updateDownloadStateProvider).setState(std::nullopt);
    }
  }
}
