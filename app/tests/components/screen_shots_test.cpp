// Renders the settings screens and the scaffold's states to PNG (kept beside the test program
// under "screens/") at phone, laptop and desktop widths in light and dark, and checks that each
// picture is a real drawing, not an empty page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSet>

#include "components/components_test_support.h"
#include "components/emoji_pattern.h"
#include "components/page_scaffold.h"
#include "components/search_motion.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "state/providers/settings.h"
#include "views/theme_colors.h"
#include "views/theme_view.h"

using namespace veldra;

namespace {

QString screensFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  return dir;
}

int colourCount(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4) {
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  }
  return colours.size();
}

// A themed, sized host as the window gives it: theme, view facts, page colour.
struct Host {
  orvia::Theme* theme;
  explicit Host(bool dark, QSize size) {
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
  ~Host() { delete theme; }
  QWidget* content = nullptr;
  QImage shoot(const std::function<QWidget*(QWidget*)>& build, const QString& name) {
    if (!content) content = build(theme);
    theme->setChild(content);
    theme->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // No event loop runs here: rebuilt bars would otherwise linger under the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QImage image = theme->grab().toImage();
    image.save(screensFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
  }
};

}  // namespace

TEST(ScreenShots, ThemePageAtEachWidthLightAndDark) {
  for (bool dark : {false, true}) {
    for (int width : {400, 720, 1280}) {
      const QSize size(width, 800);
      const QString tag = QStringLiteral("%1_%2").arg(width).arg(dark ? "dark" : "light");
      state::Container c;
      {
        Host host(dark, size);
        const QImage theme = host.shoot([&](QWidget* p) { return new ThemeView(c, p); }, QStringLiteral("theme_") + tag);
        EXPECT_GT(colourCount(theme), 40) << tag.toStdString();
      }
    }
  }
}

TEST(ScreenShots, CustomColorSheetAndScaffoldStates) {
  state::Container c;
  {
    Host host(false, QSize(420, 800));
    host.shoot([&](QWidget* p) { return new CustomColorSheet(c, QColor(0x34, 0xC7, 0x59), {}, p); }, QStringLiteral("custom_color_400_light"));
  }
  for (bool mobile : {true, false}) {
    Host host(false, mobile ? QSize(400, 400) : QSize(1280, 400));
    const auto more = orvia::PopupMenuItem::make({.label = QStringLiteral("Export")});
    auto* page = new Scaffold(ScaffoldConfig{
        .body = new orvia::ScrollColumn,
        .title = QStringLiteral("Rules"),
        .actions = {{orvia::Glyphs::pin(), [] {}, QStringLiteral("Pin")}, {orvia::Glyphs::bolt(), [] {}, QStringLiteral("Update")}},
        .menuItems = {more},
        .searchState = AppBarSearchState{},
        .searchActions = {{orvia::Glyphs::bolt(), [] {}, QStringLiteral("Update")}},
        .selectionActions = {{orvia::Glyphs::check(), [] {}, QStringLiteral("Select all")}},
        .sortable = true}, host.theme);
    host.content = page;
    const QString tag = mobile ? QStringLiteral("400") : QStringLiteral("1280");
    host.shoot({}, QStringLiteral("scaffold_folded_") + tag);
    page->handleToSearch();
    page->searchMotion().jumpTo(true);
    host.shoot({}, QStringLiteral("scaffold_search_open_") + tag);
    page->handleExitSearching();
    page->searchMotion().jumpTo(false);
    page->toggleSorting();
    const QImage sorting = host.shoot({}, QStringLiteral("scaffold_sorting_") + tag);
    EXPECT_GT(colourCount(sorting), 2);
  }
}

// The settings pages in Chinese, Japanese and Russian on a phone: looked at for clipped text.
TEST(ScreenShots, SettingsPagesInChineseJapaneseAndRussianOnAPhone) {
  for (const char* language : {"zh", "ja", "ru"}) {
    // The supported locale of that language (Chinese is given with its script).
    for (const Locale& locale : supportedLocales()) {
      if (locale.language == QString::fromLatin1(language)) AppLocalizations::load(locale);
    }
    state::Container c;
    const QString tag = QStringLiteral("%1_400").arg(QString::fromLatin1(language));
    {
      Host host(false, QSize(400, 800));
      QWidget* view = nullptr;
      const QImage theme = host.shoot([&](QWidget* p) { return view = new ThemeView(c, p); }, QStringLiteral("theme_") + tag);
      EXPECT_GT(colourCount(theme), 40) << language;
      // Long translations wrap or elide: nothing asks for more than the phone's width.
      for (const QWidget* w : view->findChildren<QWidget*>()) {
        if (w->isVisible()) EXPECT_LE(w->minimumSizeHint().width(), 400) << language;
      }
    }
  }
  AppLocalizations::load(Locale{QStringLiteral("en")});
}

// Labels with emoji as the frame draws them: flags, a keycap and a joined family in the emoji
// font, digits in the text font.
TEST(ScreenShots, EmojiSequencesInTheEmojiFont) {
  Host host(false, QSize(400, 120));
  orvia::Scope<orvia::EmojiFont>::provide(host.theme, appEmojiFont());
  const QImage image = host.shoot(
      [](QWidget* p) {
        return new orvia::EmojiText(QStringLiteral("Nodes \U0001F1EF\U0001F1F5 \U0001F1E9\U0001F1EA 7 #\uFE0F\u20E3 "
                                                   "\U0001F468\u200D\U0001F469\u200D\U0001F467 port 7890"),
                                    std::nullopt, std::nullopt, std::nullopt, p);
      },
      QStringLiteral("emoji_sequences_400"));
  EXPECT_GT(colourCount(image), 8) << "no colour emoji drawn";
}

