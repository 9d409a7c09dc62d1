/*
 * Connects the profile actions to the running program: picking goes to Picker, the key prompt to
 * the dialogs, and provider work to notifiers read from the container. Most methods only forward
 * and await; the navigation return is the one with logic of its own, deciding which routes stay.
 */
#include "manager/profile_action_seams.h"

#include <QFileInfo>

#include <vector>

#include "actions/profiles_action.h"
#include "actions/provider_action.h"
#include "actions/resource_action.h"
#include "base/async.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/navigation/navigator.h"

namespace veldra::manager {

namespace {

// The mark may sit on the page itself or on a descendant at any depth. A missing route or page
// counts as not showing it.
bool showsProfilesPage(const orvia::Route* route) {
  const QWidget* page = route ? route->page() : nullptr;
  if (!page) return false;
  if (page->property(kProfilesPageProperty).toBool()) return true;
  for (const QWidget* w : page->findChildren<QWidget*>()) {
    if (w->property(kProfilesPageProperty).toBool()) return true;
  }
  return false;
}

class ProgramProfileActionSeams : public actions::ProfileActionSeams {
 public:
  explicit ProgramProfileActionSeams(state::Container& container) : container_(container) {}

  QCoro::Task<std::optional<actions::PickedProfileFile>> pickProfileFile() override {
    const std::optional<PickedFile> picked = co_await Picker::instance().pickerFile();
    if (!picked) co_return std::nullopt;
    // A large file is read off the UI thread.
    QByteArray bytes = co_await runInWorker(picked->readBytes());
    co_return actions::PickedProfileFile{QFileInfo(picked->path).fileName(), std::move(bytes)};
  }
  QCoro::Task<std::optional<QString>> pickQrCodeLink() override {
    co_return co_await Picker::instance().pickerConfigQRCode();
  }
  QCoro::Task<std::optional<QString>> askAgeSecretKey() override { co_return co_await dialogs().showAgeSecretKeyInput(); }

  // The panel build shows the profiles page in a sheet over the first route: the return stops
  // at that sheet, which is where the new profile's card appears.
  void popToFirstRoute() override {
    orvia::Navigator* root = orvia::OrviaApp::rootNavigator();
    if (!root) return;
    // Counts the routes to keep from the bottom. With depth 4 and the profiles sheet at index 1,
    // keep becomes 2: route 2 is removed, route 3 is popped, and routes 0 and 1 stay. Without such
    // a sheet only route 0 stays.
    int keep = 1;
    for (int i = 1; i < root->depth(); ++i) {
      if (showsProfilesPage(root->routeAt(i))) {
        keep = i + 1;
        break;
      }
    }
    if (root->depth() <= keep) return;
    // The routes between leave at once; the top one leaves with its motion.
    std::vector<orvia::Route*> between;
    // All routes are collected before the removal, since indexes into the navigator would shift
    // during it. The top route is excluded by the i + 1 bound and left to pop.
    for (int i = keep; i + 1 < root->depth(); ++i) between.push_back(root->routeAt(i));
    root->removeRoutes(between);
    root->pop();
  }
  QCoro::Task<void> applyIfProxyProviderReferenced(QSet<QString> labels) override {
    // Whatever this call starts is not awaited, so the task finishes without waiting for it.
    container_.notifier(actions::clashProvidersActionProvider).applyIfReferenced(ProviderKind::proxy, std::move(labels), true);
    co_return;
  }
  QCoro::Task<QList<Profile>> profilesReferencingProxyProvider(QString label) override {
    co_return co_await container_.notifier(actions::clashProvidersActionProvider)
        .profilesReferencing(ProviderKind::proxy, std::move(label));
  }
  QCoro::Task<void> updateRuleProvider(ClashProvider provider) override {
    co_await container_.notifier(actions::resourcesActionProvider).updateRuleProvider(std::move(provider));
  }
  QCoro::Task<void> putRuleProviderContent(ClashProvider provider, QByteArray content) override {
    actions::PutProviderOptions options;
    options.content = std::move(content);
    co_await container_.notifier(actions::clashProvidersActionProvider).putProvider(std::move(provider), std::move(options));
  }

 private:
  state::Container& container_;  // the container holds these seams
};

}  // namespace

state::Override programProfileActionSeams() {
  return actions::profileActionSeamsProvider.overrideWith([](state::Ref& ref) {
    // The cast gives the lambda the interface's pointer type as its return type.
    return std::static_pointer_cast<actions::ProfileActionSeams>(std::make_shared<ProgramProfileActionSeams>(ref.container()));
  });
}

}  // namespace veldra::manager
