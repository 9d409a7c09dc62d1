/*
 * Keeps one settings row in step with the core status: every status change enters onStatusChanged,
 * which stores it and manages a hold timer, and rebuild then swaps in a new row that matches
 * displayedStatus. A tap goes through handleConnection, which asks first and restarts on a yes,
 * using hooks that withDefaults has completed in the constructor. The timer callback and the
 * coroutine both check a lifetime watch before they go on, since the widget may be gone by then.
 */
#include "views/dashboard/core_status_button.h"

#include "actions/core_action.h"
#include "base/completion.h"
#include "components/list_item.h"
#include "components/settings_glyphs.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "state/global_state.h"
#include "state/providers/runtime_providers.h"

namespace veldra {

namespace {

CoreStatusHooks withDefaults(state::Container& c, CoreStatusHooks h) {
  if (!h.confirm) {
    h.confirm = [](QString message, QWidget* context) -> QCoro::Task<std::optional<bool>> {
      co_return co_await manager::dialogs().showMessage(std::move(message), manager::MessageOptions{.context = context});
    };
  }
  if (!h.restart) {
    state::Container* cp = &c;
    h.restart = [cp]() -> QCoro::Task<void> { co_await cp->notifier(actions::coreActionProvider).restartCore(); };
  }
  if (!h.showError) {
    h.showError = [](QString text) { manager::dialogs().showBanner(text, manager::BannerLevel::error); };
  }
  return h;
}

}  // namespace

CoreStatusButton::CoreStatusButton(state::Container& container, CoreStatusHooks hooks, QWidget* parent)
    : QWidget(parent), container_(container), hooks_(withDefaults(container, std::move(hooks))) {
  setObjectName(QStringLiteral("coreStatusButton"));
  status_ = container_.read(state::coreStatusProvider);
  // A row created while the core is already connecting needs its hold started here, as no change
  // of status led to it.
  if (status_ == CoreStatus::connecting) onStatusChanged(status_);
  listening_ = container_.listen(state::coreStatusProvider, [this](const auto&, CoreStatus next) { onStatusChanged(next); });
  rebuild();
}

// The lifetime ends first, so a hold callback or an open question that resumes later finds its
// watch dead.
CoreStatusButton::~CoreStatusButton() {
  lifetime_.end();
  hold_.cancel();
}

CoreStatus CoreStatusButton::displayedStatus() const { return holding_ ? CoreStatus::connecting : status_; }

void CoreStatusButton::cancelHold() {
  hold_.cancel();
  holding_ = false;
}

// If connecting comes at 0 ms and connected at 100 ms, status_ changes at once but the spinner
// stays until 600 ms. If connecting lasts 900 ms, the hold ends at 600 and status_ itself keeps
// the spinner. Disconnected cuts the hold short, and a second connecting during a hold does not
// extend it.
void CoreStatusButton::onStatusChanged(CoreStatus status) {
  status_ = status;
  if (status == CoreStatus::disconnected) {
    cancelHold();
  } else if (status == CoreStatus::connecting && !holding_) {
    holding_ = true;
    const LifeWatch alive = lifetime_.watch();
    hold_ = appClock().schedule(kHold, [this, alive] {
      if (!alive) return;
      holding_ = false;
      rebuild();
    });
  }
  rebuild();
}

void CoreStatusButton::rebuild() {
  const AppLocalizations t;
  const bool busy = displayedStatus() == CoreStatus::connecting;
  QWidget* trailing = nullptr;
  if (busy) {
    auto* spinner = new orvia::ActivityIndicator();
    spinner->setIndicatorSize(18);
    spinner->setObjectName(QStringLiteral("coreStatusSpinner"));
    trailing = spinner;
  } else {
    auto* icon = new orvia::GlyphIcon(SettingsGlyphs::restart());
    icon->setObjectName(QStringLiteral("coreStatusRestartGlyph"));
    trailing = icon;
  }
  std::function<void()> tap;
  if (!busy) tap = [this] { handleConnection(); };
  ListItem* next = ListItem::plain(ListItemParts{.title = t.forceRestartCore(), .trailing = trailing}, tap, this);
  // The old row is hidden now and deleted later, because a rebuild may arrive while that row is
  // still handling an event.
  if (row_) {
    row_->hide();
    row_->deleteLater();
  }
  row_ = next;
  row_->setGeometry(rect());
  row_->show();
  updateGeometry();
}

void CoreStatusButton::handleConnection() {
  if (holding_) return;
  const CoreStatus status = container_.read(state::coreStatusProvider);
  if (status == CoreStatus::connecting) return;
  const AppLocalizations t;
  const QString message = status == CoreStatus::connected ? t.forceRestartCoreTip() : t.restartCoreTip();
  // The lambda captures nothing: its closure dies when this method returns, while parameters are
  // copied into the coroutine frame and last across the waits.
  auto run = [](QPointer<CoreStatusButton> self, LifeWatch alive, CoreStatusHooks hooks,
                QString message) -> QCoro::Task<void> {
    const std::optional<bool> answer = co_await hooks.confirm(message, self);
    if (answer != std::optional<bool>(true) || !alive || !self) co_return;
    try {
      // From here on only the copied hooks are used, so a failed restart is reported even if the
      // row has gone meanwhile.
      co_await hooks.restart();
    } catch (...) {
      hooks.showError(state::GlobalState::instance().userMessage(std::current_exception()));
    }
  };
  (void)Completion<>::from(run(this, lifetime_.watch(), hooks_, message));
}

QSize CoreStatusButton::sizeHint() const { return row_ ? row_->sizeHint() : QSize(); }

int CoreStatusButton::heightForWidth(int width) const {
  return row_ && row_->hasHeightForWidth() ? row_->heightForWidth(width) : sizeHint().height();
}

void CoreStatusButton::resizeEvent(QResizeEvent*) {
  if (row_) row_->setGeometry(rect());
}

}  // namespace veldra
