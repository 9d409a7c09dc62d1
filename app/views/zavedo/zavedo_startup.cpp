/*
 * Builds the screen shown while the program starts and the small application that hosts it. The
 * page centres the brand block and a message in a scroll area, and whether a retry function was
 * passed decides between a spinner and a button, so one of indicator() and retryButton() is null.
 * makeZAvedoStartupApp() loads a locale first and then sets up an OrviaApp whose home builder
 * makes the page with neither message nor retry.
 */
#include "views/zavedo/zavedo_startup.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/app_logo.h"
#include "components/emoji_pattern.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n.h"
#include "manager/locale_manager.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme_data.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "views/zavedo/zavedo_text.h"

namespace veldra {

namespace {
constexpr quint32 kStartupSeed = 0xFF007AFF;

// Both themes grow from the same seed colour, and only the brightness passed in sets them apart.
orvia::ThemeDataPtr startupTheme(orvia::Brightness brightness) {
  orvia::ThemeDataParams params;
  params.brightness = brightness;
  params.colorScheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(kStartupSeed));
  return orvia::ThemeData::create(params);
}
}  // namespace

ZAvedoBrand::ZAvedoBrand(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("zavedo-brand"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(20);
  // With an alignment the layout gives the logo and the name their own widths and centres them,
  // instead of stretching them across the column.
  column->addWidget(new AppLogo(88, this), 0, Qt::AlignHCenter);
  auto* name = new ZAvedoText(QString::fromLatin1(kName), orvia::AppTextStyle::largeTitle, true, ZAvedoText::Ink::normal, this);
  name->setAlignment(Qt::AlignHCenter);
  column->addWidget(name, 0, Qt::AlignHCenter);
}

ZAvedoStartupPage::ZAvedoStartupPage(std::optional<QString> message, std::function<void()> retry, QWidget* parent)
    : QWidget(parent), theme_(this, [this] { update(); }) {
  setObjectName(QStringLiteral("zavedo-startup"));
  const AppLocalizations l10n;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  // The page grows with the viewport, which gives the stretches below space to share. In a window
  // too small for it, the page keeps its minimum size and runs past the edge.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // No arrow bars, not even on the first frame at the window's first tiny size.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* page = new QWidget(scroll);
  page->setAutoFillBackground(false);
  auto* centre = new QVBoxLayout(page);
  centre->setContentsMargins(32, 32, 32, 32);
  // This stretch and the equal one after the column centre it vertically: of 200 spare units each
  // takes 100.
  centre->addStretch(1);
  auto* column = new QWidget(page);
  auto* content = new QVBoxLayout(column);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(0);
  content->addWidget(new ZAvedoBrand(column), 0, Qt::AlignHCenter);
  content->addSpacing(32);
  // Both tests of retry come before it is moved into the button, as a moved-from function may no
  // longer tell whether it was set.
  if (!retry) {
    indicator_ = new orvia::ActivityIndicator(false, column);
    indicator_->setFixedSize(28, 28);
    content->addWidget(indicator_, 0, Qt::AlignHCenter);
  }
  content->addSpacing(orvia::space::lg);
  // The default text replaces a message that is absent, not one that is merely empty.
  message_ = new ZAvedoText(message.value_or(l10n.zavedoStarting()), orvia::AppTextStyle::subheadline, false,
                            ZAvedoText::Ink::secondary, column);
  message_->setObjectName(QStringLiteral("zavedo-startup-message"));
  message_->setAlignment(Qt::AlignHCenter);
  content->addWidget(message_, 0, Qt::AlignHCenter);
  if (retry) {
    retry_ = orvia::makeTextButton({.label = l10n.retry(), .onPressed = std::move(retry)}, column);
    retry_->setObjectName(QStringLiteral("zavedo-startup-retry"));
    content->addWidget(retry_, 0, Qt::AlignHCenter);
  }
  centre->addWidget(column, 0, Qt::AlignHCenter);
  centre->addStretch(1);
  scroll->setWidget(page);
  page->setAutoFillBackground(false);  // the scroll area fills its page; ours paints through
  outer->addWidget(scroll);
}

// The constructor makes the message label in both variants, so it needs no null check, unlike the
// indicator and the button.
QString ZAvedoStartupPage::messageText() const { return message_->text(); }

// Paints the background for the whole page, as the scroll area and its contents are left unfilled.
// Without a theme nothing is drawn.
void ZAvedoStartupPage::paintEvent(QPaintEvent*) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  QPainter p(this);
  p.fillRect(rect(), theme->colorScheme().surface.toQColor());
}

orvia::OrviaApp* makeZAvedoStartupApp(QWidget* parent) { return makeZAvedoStartupApp(parent, manager::platformPreferredLocales()); }

orvia::OrviaApp* makeZAvedoStartupApp(QWidget* parent, const QList<Locale>& preferred) {
  // Has to run before the page is built, because its constructor reads the texts once and does not
  // replace them later. The empty first argument means no language was chosen, which leaves the
  // decision to the preferred list.
  loadResolvedLocale(std::nullopt, preferred);
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = startupTheme(orvia::Brightness::light);
  config.darkTheme = startupTheme(orvia::Brightness::dark);
  config.themeMode = orvia::ThemeMode::system;
  config.emojiFont = appEmojiFont();
  // Called by the application with the widget that is to be the page's parent. The empty retry
  // function selects the variant with the spinner.
  config.home = [](QWidget* host) -> QWidget* { return new ZAvedoStartupPage(std::nullopt, {}, host); };
  auto* app = new orvia::OrviaApp(std::move(config), parent);
  app->setObjectName(QStringLiteral("zavedo-startup-app"));
  return app;
}

}  // namespace veldra
