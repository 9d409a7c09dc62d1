// The profile card's two ways out that reach far: the profile update through the runtime
// actions and the profiles page as a sheet. Apart from the card, whose unit stays light.
#include "views/dashboard/cards/profile_cards.h"

#include "actions/profiles_action.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "state/guarded_run.h"
#include "views/profiles/profiles_view.h"

namespace veldra {

QCoro::Task<void> syncProfile(state::Container& container, Profile profile) {
  state::Container* c = &container;
  co_await state::GlobalState::instance().loadingRun<bool>(
      [c, profile]() -> QCoro::Task<bool> {
        co_await c->notifier(actions::profilesActionProvider).updateProfile(profile, true);
        co_return true;
      },
      LoadingTag::profiles);
}

void showProfilesSheet(QWidget* context, state::Container& container) {
  state::Container* c = &container;
  orvia::showSheet([c](QWidget* parent) -> QWidget* { return new ProfilesView(*c, true, parent); }, context);
}

}  // namespace veldra
