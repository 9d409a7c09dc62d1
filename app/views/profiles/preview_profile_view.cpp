/*
 * Builds an editor page over a profile's generated configuration and pushes it, faded in, on the
 * navigator found from a widget. The text is fetched by profile id when the page runs its load
 * handler.
 */
#include "views/profiles/preview_profile_view.h"

#include "actions/setup_action.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "pages/editor_page.h"

namespace veldra {

EditorPage* makePreviewProfileView(state::Container& container, const Profile& profile, QWidget* parent) {
  // The load handler runs later, so it copies a pointer and the id; a reference to either
  // parameter could be dead by then.
  state::Container* c = &container;
  const qint64 id = profile.id;
  // No save handler: the editor is read-only. A failed build shows its banner in the action
  // and leaves an empty document.
  EditorPageConfig config{.title = profile.realLabel(), .language = Language::yaml, .schema = EditorSchema::config};
  config.loadDocument = [c, id]() -> QCoro::Task<std::shared_ptr<orvia::TextStore>> {
    const QString text = co_await c->notifier(actions::setupActionProvider).getProfileWithId(id);
    co_return makeTextDocument(text);
  };
  auto* page = new EditorPage(container, std::move(config), parent);
  page->setObjectName(QStringLiteral("previewProfileView"));
  return page;
}

void showPreviewProfile(QWidget* context, state::Container& container, const Profile& profile) {
  orvia::Navigator* navigator = orvia::Navigator::of(context);
  if (!navigator) return;
  state::Container* c = &container;
  // The route's builder keeps its own copy of the profile for the same reason.
  navigator->push(std::make_unique<orvia::FadePageRoute>(
      [c, profile](QWidget* parent) -> QWidget* { return makePreviewProfileView(*c, profile, parent); }));
}

}  // namespace veldra
