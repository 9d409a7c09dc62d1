/*
 * Chooses the one page the gate shows from the panel controller's state: start-up, storage
 * failure, sign-in or home. Changes of the controller provider and notifications of the controller
 * it follows both lead to rebuild(), which reads the state afresh, returns early when the right
 * page is already up, and otherwise hands a new page to show(). When the session is missing
 * because the panel rejected it, rebuild() also closes the routes above the gate, once per expiry.
 */
#include "views/zavedo/zavedo_gate.h"

#include <QApplication>
#include <QResizeEvent>
#include <QTimer>

#include "base/common_print.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_controller.h"
#include "state/container/provider.h"
#include "views/zavedo/zavedo_startup.h"

namespace veldra {

using ControllerValue = state::AsyncValue<std::shared_ptr<ZAvedoController>>;

ZAvedoGate::ZAvedoGate(state::Container& container, ZAvedoGateHooks hooks, QWidget* parent)
    : QWidget(parent), container_(container), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("zavedo-gate"));
  provider_ = container_.listen(
      zavedoControllerProvider, [this](const std::optional<ControllerValue>&, const ControllerValue&) { rebuild(); });
  services_ = container_.listen(zavedoServicesProvider, [](const auto&, const auto&) {});
  rebuild();
}

ZAvedoGate::~ZAvedoGate() {
  controllerChanges_.reset();
  services_.reset();
  provider_.reset();
}

// The cast holds because rebuild() passes show() a ZAvedoAuthPage whenever it passes
// Shown::signIn.
ZAvedoAuthPage* ZAvedoGate::authPage() const { return shown_ == Shown::signIn ? static_cast<ZAvedoAuthPage*>(page_.data()) : nullptr; }

void ZAvedoGate::follow(std::shared_ptr<ZAvedoController> controller) {
  // Following the same controller again must keep its subscription, since rebuild() comes through
  // here on each of that controller's notifications.
  if (controller == controller_) return;
  controller_ = std::move(controller);
  controllerChanges_.reset();
  if (controller_) controllerChanges_ = controller_->listen([this] { rebuild(); });
}

void ZAvedoGate::rebuild() {
  const ControllerValue value = container_.read(zavedoControllerProvider);
  // A reload that has no value yet keeps the present page, so the interface doesn't flash back to
  // start-up. Only the very first load goes on to the starting page.
  if (value.kind() == ControllerValue::Kind::loading && shown_ != Shown::none && !value.hasValue()) return;
  if (value.kind() == ControllerValue::Kind::error) {
    follow(nullptr);
    if (shown_ == Shown::failed) return;
    // Retry invalidates the provider, and the listener set in the constructor brings the outcome
    // back to rebuild().
    state::Container* c = &container_;
    show(Shown::failed, new ZAvedoStartupPage(AppLocalizations().zavedoStorageError(),
                                              [c] { c->invalidate(zavedoControllerProvider); }, this));
    return;
  }
  const std::optional<std::shared_ptr<ZAvedoController>>& controller = value.valueOrNull();
  if (!controller || !*controller) {
    follow(nullptr);
    if (shown_ == Shown::starting) return;
    show(Shown::starting, new ZAvedoStartupPage(std::nullopt, {}, this));
    return;
  }
  follow(*controller);
  if (!controller_->session()) {
    // Comes before the early return: the rejection may be reported while the sign-in page is
    // already up.
    dismissExpiredRoutes();
    if (shown_ == Shown::signIn && pageController_ == controller_) return;
    pageController_ = controller_;
    show(Shown::signIn, new ZAvedoAuthPage(controller_, ZAvedoAuthMode::login, QString(), hooks_.auth, this));
    return;
  }
  // Signed in again: a later expiry is handled anew.
  dismissedFor_ = nullptr;
  if (controller_->initializing()) {
    if (shown_ == Shown::starting) return;
    show(Shown::starting, new ZAvedoStartupPage(std::nullopt, {}, this));
    return;
  }
  // A refresh under the same controller leaves the home page and its state alone; another
  // controller gets a new one.
  if (shown_ == Shown::home && pageController_ == controller_) return;
  pageController_ = controller_;
  QWidget* home = hooks_.child ? hooks_.child(this) : new QWidget();
  // Kept apart from the placed page, which may be a wrapper around it: show() gives the focus to
  // this inner widget.
  home_ = home;
  QWidget* page = hooks_.placeSignedIn ? hooks_.placeSignedIn(controller_, home, this) : home;
  show(Shown::home, page);
}

void ZAvedoGate::show(Shown shown, QWidget* page) {
  // Indexed by the value of Shown, so the order must match the enum.
  static const char* const names[] = {"none", "starting", "failed", "sign-in", "home"};
  // The start-up log tells which screen the gate chose (the process tests read it).
  QString line = QStringLiteral("panel gate: ") + QString::fromLatin1(names[int(shown)]);
  if (controller_ && controller_->failure()) line += QStringLiteral(" (") + wireNameQ(*controller_->failure()) + QLatin1Char(')');
  logInfo(line);
  if (page_) {
    // The focus leaves with the page rather than moving on to whatever follows it, so the
    // next page starts as a fresh window does.
    if (QWidget* focus = QApplication::focusWidget(); focus && page_->isAncestorOf(focus)) focus->clearFocus();
    // Later: the old page may be the one whose change brought us here.
    page_->hide();
    page_->deleteLater();
  }
  shown_ = shown;
  page_ = page;
  if (shown != Shown::home) home_ = nullptr;
  page->setParent(this);
  page->setGeometry(rect());
  page->show();
  // The home page takes the window's focus as it does at a start (its first Tab lands on the
  // current destination), not a caption button the window's activation would give it.
  if (shown == Shown::home && home_) home_->setFocus(Qt::OtherFocusReason);
}

void ZAvedoGate::resizeEvent(QResizeEvent*) {
  if (page_) page_->setGeometry(rect());
}

void ZAvedoGate::dismissExpiredRoutes() {
  if (!controller_ || controller_.get() == dismissedFor_ || controller_->failure() != ZAvedoFailure::unauthorized) return;
  // Marked before the work, so repeated notifications for the same expiry don't schedule it again.
  // The pointer is only compared, not followed.
  dismissedFor_ = controller_.get();
  orvia::Route* route = orvia::Route::of(this);
  orvia::Navigator* navigator = orvia::Navigator::of(this);
  if (!route || !navigator || navigator->current() == route) return;
  QPointer<ZAvedoGate> self = this;
  std::weak_ptr<ZAvedoController> expired = controller_;
  // Runs from the event loop, after the controller's notification has returned, so no page is
  // removed in the middle of it. By then the user may have signed in again or the controller
  // changed, hence the checks are made anew.
  QTimer::singleShot(0, this, [self, expired] {
    const auto controller = expired.lock();
    if (!self || !controller || controller->session() || self->controller_ != controller) return;
    orvia::Route* gateRoute = orvia::Route::of(self);
    orvia::Navigator* nav = orvia::Navigator::of(self);
    if (!gateRoute || !nav || !gateRoute->isActive()) return;
    while (nav->current() && nav->current() != gateRoute) {
      // A route that refuses to close ends the loop, which would otherwise spin on the same route.
      if (!nav->pop()) break;
    }
  });
}

}  // namespace veldra
