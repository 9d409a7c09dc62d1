// Adding profiles: from a link, a batch of links, a picked file or a QR code. Apart from the
// profiles' reading and conversion (profiles_action.cpp): their coroutines together were over a
// unit's worth of compile time.
#include "actions/profiles_action.h"

#include "base/text_utils.h"
#include "enum/loading_tag.h"
#include "l10n/app_localizations.h"
#include "state/guarded_run.h"
#include "system/error_texts.h"

namespace veldra::actions {

namespace {
// A work item of the batch of links: a subscription, or the profile all share links go into.
struct LinkBatchItem {
  Profile profile;
  QStringList shareLinks;
};

// One profile made under the profiles' loading mark, stored when it was made.
QCoro::Task<void> addUnderLoading(ProfilesAction& action, std::function<QCoro::Task<Profile>()> job) {
  auto run = state::GlobalState::instance().loadingRun<Profile>(std::move(job), LoadingTag::profiles, false,
                                                                currentAppLocalizations().addProfile());
  const std::optional<Profile> result = co_await run;
  if (result) action.putProfile(*result);
}

}  // namespace

// ---- adding --------------------------------------------------------------------------------

QCoro::Task<void> ProfilesAction::addProfileFromLink(QString link, std::optional<QString> label, QString ageSecretKey) {
  showProfilesPage();
  std::function<QCoro::Task<Profile>()> job = [this, link, label, ageSecretKey]() -> QCoro::Task<Profile> {
    if (isShareLink(link)) {
      auto task = convertShareLinks(Profile::normal(label), QStringList{link});
      Profile saved = co_await task;
      co_return saved;
    }
    Profile profile = Profile::normal(label, link);
    profile.ageSecretKey = ageSecretKey;
    auto task = withAgeIdentity(profile, [this](Profile p) { return downloadProfile(std::move(p)); });
    Profile saved = co_await task;
    co_return saved;
  };
  co_await addUnderLoading(*this, std::move(job));
}

QCoro::Task<void> ProfilesAction::addProfilesFromLinks(QStringList links) {
  showProfilesPage();
  QStringList shareLinks;
  for (const QString& link : links)
    if (isShareLink(link)) shareLinks << link;
  QList<LinkBatchItem> items;
  bool sharedAdded = false;
  for (const QString& link : links) {
    if (!isShareLink(link)) {
      items << LinkBatchItem{Profile::normal(std::nullopt, link), {}};
    } else if (!sharedAdded) {
      sharedAdded = true;
      items << LinkBatchItem{Profile::normal(), shareLinks};
    }
  }
  std::function<QCoro::Task<void>(LinkBatchItem)> run = [this](LinkBatchItem item) -> QCoro::Task<void> {
    Profile saved;
    if (!item.shareLinks.isEmpty()) {
      auto task = convertShareLinks(item.profile, item.shareLinks);
      saved = co_await task;
    } else {
      auto task = downloadProfile(item.profile);
      saved = co_await task;
    }
    putProfile(saved);
  };
  std::function<QString(const LinkBatchItem&)> label = [](const LinkBatchItem& item) {
    return item.shareLinks.isEmpty() ? item.profile.url : item.shareLinks.first();
  };
  auto task = state::GlobalState::instance().batchRun<LinkBatchItem>(items, std::move(run), std::move(label),
                                                                     LoadingTag::profiles);
  co_await task;
}

QCoro::Task<void> ProfilesAction::addProfileFormFile() {
  auto seamsHold = container().read(profileActionSeamsProvider);
  std::function<QCoro::Task<std::optional<PickedProfileFile>>()> pick = [seamsHold] {
    return seamsHold->pickProfileFile();
  };
  auto picking = state::GlobalState::instance().safeRun<std::optional<PickedProfileFile>>(std::move(pick));
  const std::optional<std::optional<PickedProfileFile>> picked = co_await picking;
  if (!picked || !*picked) co_return;
  const PickedProfileFile file = **picked;
  showProfilesPage();
  std::function<QCoro::Task<Profile>()> job = [this, file]() -> QCoro::Task<Profile> {
    const QByteArray bytes = file.bytes;
    auto task = withAgeIdentity(Profile::normal(file.name),
                                [this, bytes](Profile p) { return saveProfileBytes(std::move(p), bytes); });
    Profile saved = co_await task;
    co_return saved;
  };
  co_await addUnderLoading(*this, std::move(job));
}

QCoro::Task<void> ProfilesAction::addProfileFormQrCode() {
  auto seamsHold = container().read(profileActionSeamsProvider);
  std::function<QCoro::Task<std::optional<QString>>()> pick = [seamsHold] { return seamsHold->pickQrCodeLink(); };
  auto picking = state::GlobalState::instance().safeRun<std::optional<QString>>(std::move(pick));
  const std::optional<std::optional<QString>> link = co_await picking;
  if (!link || !*link) co_return;
  auto task = addProfileFromLink(**link);
  co_await task;
}

}  // namespace veldra::actions
