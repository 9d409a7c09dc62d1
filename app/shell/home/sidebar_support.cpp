/*
 * Decides whether the sidebar gets a support destination after the navigation items, when it shows
 * as selected, and what a touch of the sidebar does. The constructor watches the panel controller,
 * the support routes and the open desktop forms, and reports their changes through changed_. A
 * touch enters select, which deals with an open form first and then hands over to openSupport.
 * That either opens support on the built page or parks a request in pending_ for one frame, and
 * selectedIndex reads pending_ meanwhile.
 */
#include "shell/home/sidebar_support.h"

#include <algorithm>

#include "base/completion.h"
#include "components/zavedo_desktop_form.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "pages/zavedo_live_support_page.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_controller.h"
#include "state/providers/navigation.h"

namespace veldra::shell {

SidebarSupport::SidebarSupport(state::Container& container, QWidget* host, std::function<void()> changed)
    : container_(container), host_(host), changed_(std::move(changed)) {
  // The controller's current value, kept while it reloads or failed.
  lifetime_ += container_.listen(
      zavedoControllerProvider,
      [this](const auto&, const state::AsyncValue<std::shared_ptr<ZAvedoController>>& next) {
        // A state without a value leaves the last controller in place, and the same pointer again
        // causes no refresh. A null value does replace it, after which entryExists is false.
        if (next.hasValue() && *next.valueOrNull() != controller_) {
          controller_ = *next.valueOrNull();
          if (changed_) changed_();
        }
      },
      true);
  lifetime_ += listenSupportRoutes([this] {
    if (changed_) changed_();
  });
  lifetime_ += ZAvedoDesktopForm::listenOpenForms([this] {
    if (changed_) changed_();
  });
}

SidebarSupport::~SidebarSupport() { lifetime_.end(); }

bool SidebarSupport::entryExists(const NavigationState& state) const {
  if (state.viewMode == ViewMode::mobile || !controller_) return false;
  return std::any_of(state.navigationItems.begin(), state.navigationItems.end(),
                     [](const NavigationItem& item) { return item.label == PageLabel::zavedoAccount; });
}

// The support entry has the index one past the last item: with 4 items (0 to 3) it is 4, the same
// bound select tests.
int SidebarSupport::selectedIndex(const NavigationState& state) const {
  if (entryExists(state)) {
    const PageLabel shown = state.pageLabel;
    const auto& routes = supportRoutes();
    const auto it = routes.find(controller_.get());
    const bool open = it != routes.end() && it->second == shown;
    if ((pending_ && pending_->label == shown) || open) return static_cast<int>(state.navigationItems.size());
  }
  return state.currentIndex();
}

bool SidebarSupport::select(int index, const NavigationState& state) {
  // A touch of the sidebar while the shown page has an open form only closes that form.
  if (auto form = ZAvedoDesktopForm::openFormOf(state.pageLabel)) {
    form->dismiss();
    return true;
  }
  if (entryExists(state) && index >= static_cast<int>(state.navigationItems.size())) {
    openSupport();
    return true;
  }
  return false;
}

void SidebarSupport::openSupport() {
  const std::shared_ptr<ZAvedoController> controller = controller_;
  if (!controller) return;
  const PageLabel shown = container_.read(state::shownPageLabelProvider);
  state::Container* container = &container_;
  if (QWidget* page = pageElementOf(shown)) {
    (void)Completion<>::from([](QPointer<QWidget> page, state::Container* c,
                                std::shared_ptr<ZAvedoController> controller) -> QCoro::Task<void> {
      // The controller is a coroutine parameter, not a capture: parameters live in the coroutine's
      // frame, while captures would die with the temporary lambda.
      if (page) co_await showZAvedoLiveSupport(page, *c, *controller);
    }(page, container, controller));
    return;
  }
  if (pending_ && pending_->label == shown) return;
  // The page is not built yet: the entry shows as selected and the request waits one frame.
  const int token = ++nextToken_;
  // A touch on another page replaces the request. If token 1 waits and token 2 is stored, the
  // first callback finds the mismatch and returns.
  pending_ = Pending{shown, token};
  if (changed_) changed_();
  if (!host_) return;
  orvia::FrameClock& clock = orvia::FrameClock::of(host_);
  QPointer<QWidget> host = host_;
  std::weak_ptr<ZAvedoController> meant = controller;
  const auto session = controller->session();
  clock.addPostFrameCallback([this, host, token, shown, meant, session, container] {
    if (!host || !pending_ || pending_->token != token) return;
    pending_.reset();
    const auto controller = meant.lock();
    QWidget* page = pageElementOf(shown);
    // Within the frame the controller, its session or the shown page may have changed; the request
    // is then dropped, and changed_ still clears the selection.
    if (controller && controller == controller_ && controller->session() == session &&
        container->read(state::shownPageLabelProvider) == shown && page) {
      (void)Completion<>::from(showZAvedoLiveSupport(page, *container, *controller));
    }
    if (changed_) changed_();
  });
  clock.scheduleFrame();
}

}  // namespace veldra::shell
