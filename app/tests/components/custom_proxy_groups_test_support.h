// What the proxy group screens' tests share: records, a rig over a real container, database and
// theme, and finding and typing into the shown fields.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPalette>
#include <QTest>

#include "actions/actions_test_support.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "components/components_test_support.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/providers/custom_profile_providers.h"
#include "support/test_support.h"

namespace veldra::groups_test {

// Builds proxy and group records, then drives the screens' widgets against a live container. A
// test creates a GroupsRig, adds a custom profile and proxies through it, and hands a screen to
// show(), which puts it inside the rig's theme. The free functions then look up fields by object
// name under that root and type into or read them. Container changes land asynchronously, so the
// rig's methods wait for writes and values before they return.
inline const AppLocalizations groupsEn;

inline CustomProxy groupsProxy(qint64 id, const QString& name) {
  CustomProxy p;
  p.id = id;
  p.definition = Json{{"name", name.toStdString()}, {"type", "ss"}, {"server", "s.test"}, {"port", 443}};
  return p;
}

inline ProxyGroup groupsGroup(qint64 id, const QString& name, QStringList members, GroupType type = GroupType::Selector) {
  ProxyGroup g;
  g.id = id;
  g.name = name;
  g.type = type;
  g.proxies = std::move(members);
  return g;
}

// The rig's destructor body runs before any member is destroyed, so the container and the disabled
// animations outlast the widgets and subscriptions torn down there.
struct GroupsRig {
  test::ActionsRig actions;
  orvia::ScopedAnimationsDisabled still;
  std::shared_ptr<state::Container> c;
  orvia::Theme* theme = nullptr;
  Lifetime keep;

  explicit GroupsRig(QSize size = QSize(1280, 800), bool dark = false) {
    c = actions.container;
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    // The view facts are taken once from the constructor's size. Resizing the theme later does not
    // recompute them here, so a test for a narrow layout has to pass its width to the constructor.
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
  }
  // The order matters: the widgets go first, while the container they read still exists, then the
  // subscriptions, then outstanding profile writes are waited for. The closing applyProfile may
  // throw, and an exception leaving a destructor would end the whole test program, so it is
  // swallowed.
  ~GroupsRig() {
    delete theme;
    keep.end();
    settle();
    try {
      test::runSync(c->notifier(actions::setupActionProvider).applyProfile(true));
    } catch (...) {
    }
  }
  // Waits only for the profile collection's writes, and a timeout is not reported. The repeated
  // event passes let work posted by one pass run in a later one.
  void settle() {
    test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 5000);
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
  }
  qint64 addCustom() {
    const qint64 id = c->notifier(actions::profilesActionProvider).addCustomProfile(QStringLiteral("Groups"));
    settle();
    // The callbacks do nothing; the subscriptions are there to keep these providers listened to
    // until the rig ends.
    auto none = [](const auto&, const auto&) {};
    keep += c->listen(state::proxyGroupsProvider(id), none, false);
    keep += c->listen(state::customProfileDataProvider(id), none, false);
    keep += c->listen(state::customProfileIssuesProvider(id), none, false);
    keep += c->listen(state::customProxiesProvider, none, false);
    keep += c->listen(state::profileProvider(id), none, false);
    test::spinUntil([&] {
      return c->read(state::customProfileDataProvider(id)).has_value() &&
             c->read(state::proxyGroupsProvider(id)).valueOrNull().has_value();
    });
    return id;
  }
  void addProxies(const QStringList& names) {
    state::CustomProxyList list;
    // Ids are pre-incremented, so two names get 7001 and 7002, and each call starts at 7001 again.
    qint64 n = 7000;
    for (const QString& name : names) list.push_back(groupsProxy(++n, name));
    auto& proxies = c->notifier(state::customProxiesProvider);
    proxies.putAll(list);
    // The size is that of the whole collection, so the wait expects these names to be the only
    // proxies stored.
    test::spinUntil([&] { return proxies.pendingWrites() == 0 && c->read(state::customProxiesProvider).valueOrNull().value_or(state::CustomProxyList{}).size() == names.size(); });
  }
  template <typename W>
  W* show(W* widget) {
    theme->setChild(widget);
    theme->show();
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
    return widget;
  }
  void shoot(const QString& name) {
    QElapsedTimer waited;
    // Keeps the event loop running for 400 ms so that late layout and painting reach the picture.
    waited.start();
    while (waited.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    EXPECT_TRUE(theme->grab().toImage().save(dir + QStringLiteral("/") + name + QStringLiteral(".png")));
  }
  QList<ProxyGroup> groups(qint64 id) {
    // An empty list can also mean that the provider has no value yet.
    return c->read(state::proxyGroupsProvider(id)).valueOrNull().value_or(QList<ProxyGroup>{});
  }
};

// The shown widget under `root` of type T named `name` (the screens are not Q_OBJECT, so
// findChild<T> cannot tell their types apart; a rebuilt form's old rows are hidden).
template <typename T>
inline T* named(QWidget* root, const QString& name) {
  QApplication::processEvents();  // rows added to a shown page show from the event loop
  for (QWidget* w : root->findChildren<QWidget*>(name))
    if (auto* t = dynamic_cast<T*>(w); t && w->isVisible()) return t;
  return nullptr;
}

// Key presses into a kit text field found by name, each press sent to the field shown now: the
// form may rebuild between presses and hand the keyboard to the new field of the same name.
// `replace` selects the field's text first, as Ctrl+A would.
inline void typeInto(QWidget* root, const QString& name, const QString& text, bool replace = false) {
  // Looked up afresh on each use, because a pointer kept across a key press could belong to a
  // replaced field.
  auto field = [&] { return named<orvia::TextField>(root, name); };
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_NE(field(), nullptr) << name.toStdString();
  field()->editor()->setFocus(Qt::OtherFocusReason);
  // The first typed character replaces the selection. With an empty text nothing is typed, so the
  // old text stays, selected.
  if (replace) QTest::keyClick(field()->editor(), Qt::Key_A, Qt::ControlModifier);
  for (const QChar ch : text) {
    ASSERT_NE(field(), nullptr) << name.toStdString();
    QTest::keyClicks(field()->editor(), QString(ch));
    QApplication::processEvents();
  }
}

inline QString fieldText(QWidget* root, const QString& name) {
  auto* f = named<orvia::TextField>(root, name);
  // The marker tells a field that is not shown from one that is shown but empty.
  return f ? f->text() : QStringLiteral("<none>");
}

inline QStringList definitionList(const Json& definition, const char* key) {
  QStringList out;
  // Indexing a const JSON object with an absent key is not allowed, so absence is handled first
  // and reads the same as an empty list. An element that is not a string makes get throw.
  if (!definition.contains(key)) return out;
  for (const auto& v : definition[key]) out.push_back(QString::fromStdString(v.get<std::string>()));
  return out;
}

}  // namespace veldra::groups_test
