/*
 * Builds a standalone app that reports a failed start, with the error and stack trace as
 * selectable text above a bar of buttons to clear data, copy and exit. makeInitErrorApp wraps the
 * screen in an app with its own themes, and initErrorScreenOf finds the screen in it again. The
 * work behind the buttons comes from callbacks in InitErrorActions, each tested before use.
 * Clearing asks first, then clears, then exits; a failure returns to the screen as a notice.
 * showNotice, hideNotice and a timer share the notice label and the noticeShown_ flag.
 */
#include "shell/init_error_page.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/common_print.h"
#include "base/exceptions.h"
#include "base/completion.h"
#include "components/themed_text.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"

namespace veldra::shell {

using namespace orvia;

namespace {

// An ARGB value; errorTheme derives both the light and the dark scheme from it.
constexpr quint32 kSeed = 0xFF007AFF;

// The round warning badge at the top of the page.
class InitErrorBadge : public QWidget {
 public:
  explicit InitErrorBadge(QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) {
    setFixedSize(72, 72);
    setAccessibleName(QStringLiteral("warning"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme scheme = colorSchemeOf(theme_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(scheme.errorContainer.toQColor());
    p.drawEllipse(rect());
    // Centres the 36 px glyph in the 72 px circle: (72 - 36) / 2 = 18 on each axis.
    p.translate(18, 18);
    paintGlyph(p, QSizeF(36, 36), *Glyphs::warning(), 1.0, scheme.onErrorContainer.toQColor());
  }

 private:
  WidgetThemeContext theme_;
};

// A titled block whose body is selectable text.
QWidget* makeSection(const QString& title, const QString& body, bool monospace, const ThemeData& theme,
                     QWidget* parent) {
  auto* box = new QWidget(parent);
  const ColorScheme& scheme = theme.colorScheme();
  box->setAutoFillBackground(true);
  QPalette pal = box->palette();
  pal.setColor(QPalette::Window, scheme.surfaceContainerHigh.toQColor());
  box->setPalette(pal);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(orvia::space::lg, orvia::space::md, orvia::space::lg, orvia::space::md);
  layout->setSpacing(orvia::space::sm);
  auto* heading = new QLabel(title, box);
  new ThemeTextStyler(heading, AppTextStyle::headline, true);
  layout->addWidget(heading);
  SelectableTextConfig config{.data = body};
  // The fixed-width system font keeps the columns of a stack trace aligned.
  if (monospace) config.style = TextStyle{.fontFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
  auto* text = new SelectableText(config, box);
  text->setAccessibleName(title);
  layout->addWidget(text);
  return box;
}

QLabel* makeParagraph(const QString& text, AppTextStyle style, bool emphasized, ThemeTextStyler::Ink ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter);
  new ThemeTextStyler(label, style, emphasized, std::move(ink));
  return label;
}

// Needs nothing but the brightness and the seed, so the page has a full theme without any stored
// settings.
ThemeDataPtr errorTheme(Brightness brightness) {
  ThemeDataParams params;
  params.brightness = brightness;
  params.colorScheme = seededColorScheme(brightness, Color::fromArgb(kSeed));
  return ThemeData::create(params);
}

}  // namespace

// The headings are fixed English text, whatever the language of the page. Error "E" with trace "S"
// gives the first heading, E, an empty line, the second heading and S, each on its own line.
QString initErrorClipboardText(const QString& error, const QString& stackTrace) {
  return QStringLiteral("=== ERROR ===\n") + error + QStringLiteral("\n\n=== STACK TRACE ===\n") + stackTrace;
}

InitErrorScreen::InitErrorScreen(QString error, QString stackTrace, InitErrorActions actions, QWidget* parent)
    : QWidget(parent), error_(std::move(error)), stackTrace_(std::move(stackTrace)), actions_(std::move(actions)) {
  const AppLocalizations l10n;
  // The theme is looked up from the parent when there is one. The scheme below is a reference into
  // this object, so the pointer has to stay alive through the constructor.
  const ThemeDataPtr theme = Theme::of(WidgetThemeContext(parent ? parent : this));
  const ColorScheme& scheme = theme->colorScheme();
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ThemeData::pageColorOf(scheme).toQColor());
  setPalette(pal);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* scroll = new QScrollArea(this);
  // The page follows the viewport's width, so paragraphs wrap instead of running off to the side.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* page = new QWidget(scroll);
  auto* centre = new QHBoxLayout(page);
  centre->setContentsMargins(orvia::space::xl, 32, orvia::space::xl, orvia::space::xl);
  auto* column = new QWidget(page);
  column->setMaximumWidth(static_cast<int>(kMaxContentWidth));
  centre->addStretch(1);
  // The 1:100:1 stretch gives the column nearly all the width until it reaches its maximum; after
  // that the side stretches share the rest and keep it centred. With 510 px to share, the column
  // gets 500 and each side 5, if the maximum allows it.
  centre->addWidget(column, 100);
  centre->addStretch(1);
  auto* content = new QVBoxLayout(column);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(orvia::space::lg);
  content->addWidget(new InitErrorBadge(column), 0, Qt::AlignHCenter);
  content->addWidget(makeParagraph(l10n.initFailed(), AppTextStyle::title2, true, {}, column));
  content->addWidget(makeParagraph(l10n.initFailedTip(), AppTextStyle::body, false,
                                   [](const ColorScheme& s) { return s.onSurfaceVariant; }, column));
  content->addWidget(makeSection(l10n.errorDetails(), error_, false, *theme, column));
  content->addWidget(makeSection(l10n.stackTrace(), stackTrace_, true, *theme, column));
  content->addStretch(1);
  scroll->setWidget(page);
  // Only the scroll area stretches, so the button bar stays visible below it however long the
  // trace is.
  outer->addWidget(scroll, 1);

  auto* bar = new QWidget(this);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(orvia::space::xl, orvia::space::md, orvia::space::xl, orvia::space::lg);
  barLayout->setSpacing(orvia::space::sm);
  barLayout->addStretch(1);
  // The button handlers check this watch before they touch the screen, because they hold a plain
  // pointer to it.
  const LifeWatch alive = lifetime_.watch();
  clear_ = makeTextButton({.label = l10n.clearData(), .onPressed = [this, alive] {
                             if (alive) (void)Completion<>::from(clearData());
                           }},
                          bar);
  copy_ = makeOutlinedButton({.label = l10n.copy(), .onPressed = [this, alive] {
                                if (alive) copy();
                              }},
                             bar);
  exit_ = makeFilledButton({.label = l10n.exit(), .onPressed = [this, alive] {
                              if (alive) (void)Completion<>::from(exit());
                            }},
                           bar);
  barLayout->addWidget(clear_);
  barLayout->addWidget(copy_);
  barLayout->addWidget(exit_);
  outer->addWidget(bar);

  // The notice floats over the bottom of the content and takes no pointer input.
  notice_ = new QLabel(this);
  notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
  notice_->setWordWrap(true);
  notice_->setAlignment(Qt::AlignCenter);
  new ThemeTextStyler(notice_, AppTextStyle::subheadline, true, [](const ColorScheme& s) { return s.inverseOnSurface; });
  notice_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 14px; padding: 10px 16px; }")
                             .arg(scheme.inverseSurface.toQColor().name(), scheme.inverseOnSurface.toQColor().name()));
  // showNotice and hideNotice cast the label's graphics effect to this type without a check, so
  // replacing it with another kind of effect would break both.
  auto* fade = new QGraphicsOpacityEffect(notice_);
  fade->setOpacity(0.0);
  notice_->setGraphicsEffect(fade);
  notice_->hide();
}

InitErrorScreen::~InitErrorScreen() { noticeTimer_.cancel(); }

void InitErrorScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeNotice();
}

// The width is fixed before adjustSize, because the height of wrapped text depends on it. In a 400
// by 800 screen with a 60 px bar, a 44 px notice is 368 wide and sits at y = 800 - 60 - 44 - 16 =
// 680.
void InitErrorScreen::placeNotice() {
  if (!notice_) return;
  const int width = std::max(0, this->width() - 32);
  notice_->setFixedWidth(width);
  notice_->adjustSize();
  const int barHeight = exit_ ? exit_->parentWidget()->height() : 0;
  notice_->move(16, height() - barHeight - notice_->height() - 16);
}

// The flag decides, not the label: during the fade-out the label is still visible and keeps its
// text, but there is no notice any more.
std::optional<QString> InitErrorScreen::notice() const {
  if (!noticeShown_) return std::nullopt;
  return notice_->text();
}

void InitErrorScreen::showNotice(const QString& text) {
  // The previous notice's timer must go first. Copying twice shows the same text, so the text
  // comparison in the old timer would pass and hide the new notice too early.
  noticeTimer_.cancel();
  notice_->setText(text);
  notice_->setAccessibleName(text);
  noticeShown_ = true;
  notice_->show();
  notice_->raise();
  // Placed after the text is set, since a longer text can wrap to more lines and move the top edge
  // up.
  placeNotice();
  auto* effect = static_cast<QGraphicsOpacityEffect*>(notice_->graphicsEffect());
  // No start value is set, so the fade begins at the current opacity; a notice that arrives during
  // a fade-out continues from there without a jump.
  auto* animation = new QPropertyAnimation(effect, "opacity", notice_);
  animation->setDuration(kNoticeFadeMs);
  animation->setEndValue(1.0);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  // A live region: assistive technologies announce the notice.
  QAccessibleEvent announce(notice_, QAccessible::Alert);
  QAccessible::updateAccessibility(&announce);
  const LifeWatch alive = lifetime_.watch();
  noticeTimer_ = appClock().schedule(kNoticeTime, [this, alive, text] {
    if (alive && noticeShown_ && notice_->text() == text) hideNotice();
  });
}

void InitErrorScreen::hideNotice() {
  // Cleared before the fade starts, so that the handler at its end can tell whether a new notice
  // has appeared since.
  noticeShown_ = false;
  auto* effect = static_cast<QGraphicsOpacityEffect*>(notice_->graphicsEffect());
  auto* animation = new QPropertyAnimation(effect, "opacity", notice_);
  animation->setDuration(kNoticeFadeMs);
  animation->setEndValue(0.0);
  QPointer<QLabel> label = notice_;
  QObject::connect(animation, &QPropertyAnimation::finished, notice_, [this, label] {
    // If showNotice ran during the fade-out, the flag is true again and the label has to stay
    // visible.
    if (label && !noticeShown_) label->hide();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The copy button is left out on purpose of use: the details can still be copied while clearing or
// exiting runs.
void InitErrorScreen::setBusy(bool busy) {
  busy_ = busy;
  clear_->setEnabled(!busy);
  exit_->setEnabled(!busy);
}

void InitErrorScreen::copy() {
  const QString text = initErrorClipboardText(error_, stackTrace_);
  // A supplied clipboard callback replaces the system clipboard; the two are never both written.
  if (actions_.setClipboard) {
    actions_.setClipboard(text);
  } else if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(text);
  }
  showNotice(AppLocalizations().copySuccess());
}

// Returns true only for an explicit yes. A supplied confirm callback answers in place of the
// dialog.
QCoro::Task<bool> InitErrorScreen::askToClear() {
  const AppLocalizations l10n;
  if (actions_.confirm) co_return co_await actions_.confirm(l10n.clearData(), l10n.clearDataAndExitTip());
  // The dialog reports its result to a callback; this completion carries it over to the coroutine,
  // which waits on it below.
  Completion<bool> answer;
  AlertDialogConfig config;
  config.title = l10n.clearData();
  config.text = l10n.clearDataAndExitTip();
  config.destructive = true;
  // The dialog's buttons reach the navigator through this guarded pointer, so a press after the
  // screen is gone does nothing.
  QPointer<QWidget> self = this;
  config.actions = {{l10n.cancel(), [self] {
                       if (auto* nav = self ? Navigator::of(self) : nullptr) nav->pop(false);
                     }},
                    {l10n.confirm(), [self] {
                       if (auto* nav = self ? Navigator::of(self) : nullptr) nav->pop(true);
                     }}};
  // The buttons pop false or true, and that value arrives here as the result. A result without a
  // value counts as no, so nothing is cleared.
  showFloatingDialog(this, [config](QWidget* parent) { return new AlertDialog(config, parent); })
      .then([answer](const QVariant& v) mutable { answer.complete(v.isValid() && v.toBool()); });
  co_return co_await answer.wait();
}

QCoro::Task<void> InitErrorScreen::clearData() {
  // Taken before the first wait, because the screen may be destroyed while the question is open or
  // the clearing runs.
  const LifeWatch alive = lifetime_.watch();
  const bool confirmed = co_await askToClear();
  if (!confirmed || !alive) co_return;
  setBusy(true);
  // Holds the exception past the try block, so that it can be logged first and turned into a
  // message later.
  std::exception_ptr failure;
  try {
    if (actions_.clearData) co_await actions_.clearData();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // The buttons stay disabled on this path, so no second clearing can start while the app exits.
    if (actions_.exit) co_await actions_.exit();
    co_return;
  }
  // Logged before the check of the screen, so the failure is recorded even if there is no screen
  // left to show it.
  logWarning("clearing the data failed: " + compactError(failure));
  if (!alive) co_return;
  setBusy(false);
  QString text;
  try {
    // Rethrown only to sort it by type: an AppException supplies its own message, another standard
    // exception its what() text read as UTF-8, and anything else the compact form used in the log.
    std::rethrow_exception(failure);
  } catch (const AppException& e) {
    text = e.message();
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    text = compactError(failure);
  }
  showNotice(AppLocalizations().clearDataFailed(text));
}

QCoro::Task<void> InitErrorScreen::exit() {
  // Disabled before the wait, so a second press cannot start another exit or a clearing meanwhile.
  setBusy(true);
  if (actions_.exit) co_await actions_.exit();
}

OrviaApp* makeInitErrorApp(QString error, QString stackTrace, InitErrorActions actions, QWidget* parent) {
  OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = errorTheme(Brightness::light);
  config.darkTheme = errorTheme(Brightness::dark);
  config.themeMode = ThemeMode::system;
  // The builder holds its own copies of the texts and callbacks, since it can run after this
  // function has returned.
  config.home = [error, stackTrace, actions](QWidget* host) -> QWidget* {
    auto* screen = new InitErrorScreen(error, stackTrace, actions, host);
    // initErrorScreenOf searches for exactly this name, so the two have to change together.
    screen->setObjectName(QStringLiteral("initErrorScreen"));
    return screen;
  };
  auto* app = new OrviaApp(std::move(config), parent);
  app->setObjectName(QStringLiteral("initErrorApp"));
  return app;
}

InitErrorScreen* initErrorScreenOf(QWidget* app) {
  if (!app) return nullptr;
  // The search covers descendants at any depth, but a name says nothing about the type, so the
  // cast confirms each match. The result is null when there is no such screen.
  for (QWidget* w : app->findChildren<QWidget*>(QStringLiteral("initErrorScreen"))) {
    if (auto* screen = dynamic_cast<InitErrorScreen*>(w)) return screen;
  }
  return nullptr;
}

}  // namespace veldra::shell
