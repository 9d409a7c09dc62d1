// What the profiles page's tests share: a subscription profile, typing into a field, and the
// page over the actions' rig in a theme.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPalette>
#include <QSet>

#include <optional>

#include "actions/actions_test_support.h"
#include "components/components_test_support.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/collections/profiles.h"
#include "support/test_support.h"
#include "views/profiles/profiles_view.h"

namespace veldra::profiles_test {

using state::Container;
inline const AppLocalizations profilesEn;

inline Profile urlProfile(const QString& label, const QString& url, std::optional<SubscriptionInfo> info = std::nullopt) {
  Profile p = Profile::normal(label, url);
  p.subscriptionInfo = info;
  p.lastUpdateDate = QDateTime::currentDateTime().addSecs(-3600);
  return p;
}

// Replaces the field's text as the user would: select all, then one typed edit.
inline void typeProfileField(orvia::TextField* field, const QString& text) {
  field->setActiveSelection(0, static_cast<int>(field->text().size()));
  QKeyEvent key(QEvent::KeyPress, text.isEmpty() ? Qt::Key_Delete : 0, Qt::NoModifier, text);
  QApplication::sendEvent(field->activeEditor(), &key);
}

// The page over the actions' rig (scratch folders, sealed database, a scripted core).
struct ProfilesRig {
  test::ActionsRig actions;
  orvia::ScopedAnimationsDisabled still;
  std::shared_ptr<Container> c;
  orvia::Theme* theme = nullptr;

  ProfilesRig(QList<Profile> profiles, std::optional<qint64> current, QSize size = QSize(1280, 800), bool dark = false) {
    c = actions.container;
    for (const Profile& p : profiles) c->notifier(state::profilesProvider).put(p);
    test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 30000);
    c->notifier(state::currentProfileIdProvider).setState(current);
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
  }
  ~ProfilesRig() {
    delete theme;
    test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 3000);
    // Closed pages ask the setup to catch up; one more run on its serial queue waits for those.
    settle();
    try {
      test::runSync(c->notifier(actions::setupActionProvider).applyProfile(true));
    } catch (...) {
    }
  }
  // Saves what the window shows under "screens/" beside the test program; the number of colours.
  int shoot(const QString& name) {
    settle();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    const QImage shot = theme->grab().toImage();
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/") + name + QStringLiteral(".png")));
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
      for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
    return colours.size();
  }
  ProfilesView* page() {
    auto* view = new ProfilesView(*c, true, theme);
    theme->setChild(view);
    theme->show();
    settle();
    return view;
  }
  void settle() {
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
  }
};

}  // namespace veldra::profiles_test
