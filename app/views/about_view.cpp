/*
 * Builds the about screen and reacts to its two inputs, taps on the logo and the update button.
 * One build routine turns the present state into a fresh scaffold configuration; listeners on the
 * update check's loading flag and on the presence of a download call it again, so the widgets hold
 * no state of their own. The tap detector and the scaffold live outside that cycle and outlast
 * each rebuild. A press on the button passes through a hook, whose default starts a detached
 * coroutine that runs the check and hands its result to the update action.
 */
#include "views/about_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "actions/update_action.h"
#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "components/themed_text.h"
#include "enum/loading_tag.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/window_header.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"
#include "state/guarded_run.h"
#include "state/providers/progress.h"
#include "state/providers/settings.h"
#include "views/dashboard/update_progress.h"
#include "orvia_ui/focus/focus_coordinator.h"

namespace veldra {

// The window restarts at each tap, so only the gap between neighbours matters: taps at 0, 900,
// 1800, 2700 and 3600 ms still reach five, while a pause of a full second drops the count to 0.
void DeveloperModeDetector::tap() {
  ++count_;
  timer_.cancel();
  if (count_ >= kTaps) {
    // The count is cleared before the callback, so a sixth tap counts as the first of a new
    // series. Nothing of the detector is touched once the callback has run.
    count_ = 0;
    timer_ = TimerHandle();
    if (onEnable_) onEnable_();
    return;
  }
  // The timer's callback tests this watch before it touches the count, as `this` may be gone by
  // then.
  LifeWatch alive = lifetime_.watch();
  timer_ = appClock().schedule(kWindow, [this, alive] {
    if (alive) count_ = 0;
  });
}

void enableDeveloperMode(state::Container& container) {
  container.notifier(state::appSettingProvider).update([](AppSettingProps s) {
    s.developerMode = true;
    return s;
  });
  manager::dialogs().showBanner(AppLocalizations().developerModeEnableTip(), manager::BannerLevel::success);
}

void runAboutUpdateCheck(state::Container& container) {
  if (container.read(state::loadingProvider(LoadingTag::checkUpdate))) return;
  // Passed to the coroutine as a parameter, not captured: parameters are copied into the
  // coroutine's frame, while captures would die with the lambda when this function returns. The
  // container itself must outlive the run.
  state::Container* c = &container;
  auto run = [](state::Container* c) -> QCoro::Task<void> {
    using Release = std::optional<actions::AppUpdateRelease>;
    std::function<QCoro::Task<Release>()> job = [c]() -> QCoro::Task<Release> {
      co_return co_await c->notifier(actions::appUpdateActionProvider).checkForUpdate();
    };
    // Two layers of optional: an empty outer one means the run gave no result, and the coroutine
    // ends quietly. An empty inner one is a result without a release and is still handed on.
    const std::optional<Release> result =
        co_await state::GlobalState::instance().loadingRun<Release>(std::move(job), LoadingTag::checkUpdate, false,
                                                                    AppLocalizations().checkUpdate());
    if (!result) co_return;
    co_await c->notifier(actions::appUpdateActionProvider).checkUpdateResultHandle(*result, true);
  };
  (void)Completion<>::from(run(c));
}

namespace {

// The program's icon on a raised rounded tile; taps go to the detector.
class LogoTile : public QWidget {
 public:
  explicit LogoTile(std::function<void()> onTap) : onTap_(std::move(onTap)), theme_(this, [this] { update(); }) {
    setObjectName(QStringLiteral("aboutLogo"));
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override { return QSize(108, 108); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto& scheme = theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The larger inset below leaves room for the shadow: at 108 by 108 the tile ends at 98, and
    // the lowest shadow layer, moved by 4.5, at 102.5.
    const QRectF tile = QRectF(rect()).adjusted(8, 6, -8, -10);
    // The faint layers overlap, so the shadow is darkest next to the tile and fades downwards.
    for (int i = 3; i >= 1; --i) {
      QPainterPath shadow;
      shadow.addRoundedRect(tile.translated(0, i * 1.5), 26, 26);
      QColor c(0, 0, 0, 10);
      p.fillPath(shadow, c);
    }
    QPainterPath path;
    path.addRoundedRect(tile, 26, 26);
    p.fillPath(path, orvia::colorOf(orvia::SurfaceLevel::card, scheme).toQColor());
    const double size = 68;
    manager::paintProgramIcon(p, QRectF(tile.center().x() - size / 2, tile.center().y() - size / 2, size, size), scheme);
  }
  // Counts releases, not presses: Qt reports the second press of a quick pair as a double click,
  // yet each still ends in a release. A release dragged off the logo is dropped.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
  orvia::WidgetThemeContext theme_;
};

class VersionPill : public QWidget {
 public:
  explicit VersionPill(QString text) : text_(std::move(text)), theme_(this, [this] { updateGeometry(); update(); }) {
    setObjectName(QStringLiteral("aboutVersion"));
  }
  QString text() const { return text_; }
  // Rounded up so the text is never cut: a text 41.3 wide gives 42 + 24 = 66, which is 12 of
  // padding on either side.
  QSize sizeHint() const override {
    const QFontMetricsF m(font());
    return QSize(int(std::ceil(m.horizontalAdvance(text_))) + 24, int(std::ceil(m.height())) + 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto& scheme = theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    // The block colour all but matches the light page: there the pill takes the card colour
    // (as the update popover's version chips do).
    p.fillPath(path, orvia::colorOf(scheme.isDark() ? orvia::SurfaceLevel::block : orvia::SurfaceLevel::card, scheme).toQColor());
    p.setPen(scheme.onSurfaceVariant.toQColor());
    p.drawText(r, Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace

AboutView::AboutView(state::Container& container, QWidget* parent, AboutHooks hooks)
    : QWidget(parent), container_(container), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("aboutView"));
  if (!hooks_.checkUpdate) hooks_.checkUpdate = [](state::Container& c) { runAboutUpdateCheck(c); };
  state::Container* c = &container_;
  detector_ = std::make_unique<DeveloperModeDetector>([c] { enableDeveloperMode(*c); });
  scaffold_ = new Scaffold(build(), this);
  // Each rebuild points `logo_` and `check_` at new widgets, so callers should fetch them again
  // instead of keeping them. The detector is not rebuilt, and a tap series survives.
  auto rebuild = [this](const auto&, const auto&) { scaffold_->setConfig(build()); };
  lifetime_.add(container_.listen(state::loadingProvider(LoadingTag::checkUpdate), rebuild));
  // Reduced to present or absent, so that a download's progress does not rebuild the screen.
  lifetime_.add(container_.listen(state::select(actions::updateDownloadStateProvider,
                                                [](const UpdateDownload& d) { return d.has_value(); }),
                                  rebuild));
}

bool AboutView::canCheck() const {
  return !container_.read(state::loadingProvider(LoadingTag::checkUpdate)) &&
         !container_.read(actions::updateDownloadStateProvider).has_value();
}

// Asks again at the press, since the button's action was chosen when the screen was last built.
void AboutView::handleCheckUpdate() {
  if (!canCheck()) return;
  hooks_.checkUpdate(container_);
}

ScaffoldConfig AboutView::build() {
  const AppLocalizations t;
  // In the screen's tree from the start: the tonal button reads its theme and surface when it
  // is placed, and a body still outside the tree would give it the default (light) ink.
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(orvia::space::lg, orvia::space::xl, orvia::space::lg, orvia::space::xl);
  column->setSpacing(orvia::space::md);
  logo_ = new LogoTile([this] { detector_->tap(); });
  column->addWidget(logo_, 0, Qt::AlignHCenter);
  auto* name = new ThemedText(QStringLiteral("VELDRA"), orvia::AppTextStyle::title2, true);
  name->setAlignment(Qt::AlignHCenter);
  column->addWidget(name);
  auto& global = state::GlobalState::instance();
  // Until the package info is set, the pill shows a bare "v".
  const QString version = global.packageInfo.isSet() ? global.packageInfo.get().version : QString();
  column->addWidget(new VersionPill(QStringLiteral("v") + version), 0, Qt::AlignHCenter);
  auto* tagline = new ThemedText(t.zavedoAboutTagline(), orvia::AppTextStyle::subheadline, false,
                                 [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; });
  tagline->setAlignment(Qt::AlignHCenter);
  tagline->setMaximumWidth(420);
  tagline->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Centred and at most 420 wide: the stretches share what the tagline leaves.
  auto* taglineRow = new QHBoxLayout;
  taglineRow->addStretch(1);
  // Spacing aside, a 408 wide row gives the tagline 400 and each side 4; in a 1020 wide row its
  // share of 1000 is capped at 420, leaving 300 on each side.
  taglineRow->addWidget(tagline, 100);
  taglineRow->addStretch(1);
  column->addLayout(taglineRow);
  column->addSpacing(orvia::space::sm);
  // Stays empty while a check runs or a download exists, so the button gets no action; the
  // listeners' rebuild supplies it again.
  std::function<void()> onCheck;
  if (canCheck()) onCheck = [this] { handleCheckUpdate(); };
  check_ = new orvia::TonalButton(orvia::TonalButtonConfig{.glyph = AppGlyphs::refresh(), .label = t.checkUpdate(), .onPressed = onCheck});
  check_->setObjectName(QStringLiteral("checkUpdateButton"));
  // On the inner button, which takes the keyboard (the tonal button only forwards it).
  orvia::setFocusId(check_->button(), QStringLiteral("about/check-update"));
  column->addWidget(check_, 0, Qt::AlignHCenter);
  auto* scroll = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
  scroll->add(body);
  ScaffoldConfig config{.body = scroll,
                        .title = t.about(),
                        .isLoading = container_.read(state::loadingProvider(LoadingTag::checkUpdate))};
  if (container_.read(actions::updateDownloadStateProvider).has_value()) {
    state::Container* c = &container_;
    config.extraActions.push_back([c](QWidget* parent) -> QWidget* { return new UpdateProgressButton(*c, parent); });
  }
  return config;
}

// No layout manages the scaffold, so it has to follow the view's size here.
void AboutView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
