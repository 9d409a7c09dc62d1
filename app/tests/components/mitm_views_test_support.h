// What the MITM screens' tests share: settling the event loop, the shown texts and menu labels,
// and a themed host that takes screenshots.
#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <vector>

#include "components/components_test_support.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/emoji_text.h"

namespace mitm_views_test {

// Handling one event can post another, so a single pass may leave work queued; the fixed number of
// passes also keeps a widget that reposts events from holding the test here.
inline void mitmSettle(int turns = 5) {
  for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// Visibility is judged relative to `root`, so texts are found even when `root` itself isn't shown,
// while those under a hidden section are left out. `root` isn't searched itself, only its
// descendants.
inline QStringList mitmTexts(const QWidget* root) {
  QStringList out;
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    if (const auto* t = dynamic_cast<const orvia::EmojiText*>(w)) out << t->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) out << l->text();
  }
  return out;
}

inline QStringList mitmLabels(const std::vector<orvia::PopupMenuItemPtr>& items) {
  QStringList out;
  for (const auto& i : items) out << i->label;
  return out;
}

struct MitmShotHost {
  // Owned by this struct and deleted in its destructor, so a copied host would delete the same
  // theme twice.
  orvia::Theme* theme;
  MitmShotHost(bool dark, QSize size) {
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    veldra::test::installComponentTexts(theme);
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
  }
  ~MitmShotHost() { delete theme; }
  template <typename W>
  W* host(W* w) {
    theme->setChild(w);
    theme->show();
    mitmSettle();
    return w;
  }
  void shoot(const QString& name) {
    // Waiting with the event loop running gives timed changes such as animations 300 ms to finish
    // before the grab.
    QTest::qWait(300);
    mitmSettle();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    // `name` becomes the file name, so two shots with the same name leave only the later picture.
    theme->grab().toImage().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  }
};

}  // namespace mitm_views_test
