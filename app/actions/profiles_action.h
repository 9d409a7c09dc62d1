#pragma once
// Adding, downloading, updating, touching and deleting profiles, and importing a document
// into a custom profile. Downloads and converted share links are validated by the core on a
// temporary file before they replace a profile's file.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "actions/action_env.h"
#include "lifetime/lifetime.h"
#include "compile/custom_import.h"
#include "models/clash_provider.h"
#include "models/profile.h"
#include "net/profile_file.h"
#include "state/container/provider.h"

namespace veldra::actions {

struct PickedProfileFile {
  QString name;
  QByteArray bytes;
};

// What the profile actions reach beyond the state: the pickers and the identity prompt of
// the interface, the navigator, and the provider actions. The entry installs the
// application's own by overriding `profileActionSeamsProvider`.
class ProfileActionSeams {
 public:
  virtual ~ProfileActionSeams() = default;
  // One file chosen in the downloads folder; none when cancelled.
  virtual QCoro::Task<std::optional<PickedProfileFile>> pickProfileFile();
  // The profile address read from a QR code image the user picked; none when cancelled.
  // Throws a MessageException when the image holds no usable code.
  virtual QCoro::Task<std::optional<QString>> pickQrCodeLink();
  // The age identity the user typed for an encrypted profile; none when cancelled.
  virtual QCoro::Task<std::optional<QString>> askAgeSecretKey();
  // Returns the root navigator to its first route.
  virtual void popToFirstRoute() {}
  // Re-applies the current custom profile (forced) when it uses one of these labels as a
  // proxy provider.
  virtual QCoro::Task<void> applyIfProxyProviderReferenced(QSet<QString> labels);
  // The profiles that use the label as a proxy provider.
  virtual QCoro::Task<QList<Profile>> profilesReferencingProxyProvider(QString label);
  // Fetches a remote rule provider (with its progress key) and stores it again.
  virtual QCoro::Task<void> updateRuleProvider(ClashProvider provider);
  // Stores an inline rule provider's content.
  virtual QCoro::Task<void> putRuleProviderContent(ClashProvider provider, QByteArray content);
};

extern const Provider<std::shared_ptr<ProfileActionSeams>> profileActionSeamsProvider;

class ProfilesAction : public Notifier<bool> {
 public:
  bool build() override { return false; }

  QCoro::Task<void> addProfileFromLink(QString link, std::optional<QString> label = std::nullopt,
                                       QString ageSecretKey = {});
  QCoro::Task<void> addProfilesFromLinks(QStringList links);
  QCoro::Task<void> addProfileFormFile();
  QCoro::Task<void> addProfileFormQrCode();
  qint64 addCustomProfile(const QString& label);
  void putProfile(const Profile& profile);
  QCoro::Task<void> updateProfile(Profile profile, bool showLoading = false);
  QCoro::Task<void> updateProfiles();
  // Never throws: each failure is logged and the next profile is tried.
  QCoro::Task<void> autoUpdateProfiles();
  QCoro::Task<void> deleteProfile(qint64 id);
  QCoro::Task<void> clearEffect(qint64 id);
  void touchProfile(qint64 id);
  void updateCurrentSelectedMap(const QString& groupName, const QString& proxyName);
  QCoro::Task<QSet<QString>> groupsInUse(qint64 profileId, QSet<qint64> groupIds);
  QCoro::Task<QList<Profile>> providerUsers(Profile profile);
  QCoro::Task<std::optional<QString>> validateConfigWithData(QByteArray bytes);

  // Reads a document against what is stored, off the UI thread; failures are message errors.
  QCoro::Task<CustomProfileImport> readCustomImport(qint64 profileId, QByteArray bytes);
  // Writes a read document into the stored state, replacing the custom profile's groups,
  // rules and dialer links; completes when the new profiles' and providers' loads ended.
  QCoro::Task<void> importCustomProfile(qint64 profileId, CustomProfileImport record);

  // The steps of the flows, shared with the import.
  QCoro::Task<Profile> downloadProfile(Profile profile);
  QCoro::Task<Profile> saveProfileBytes(Profile profile, QByteArray bytes);
  QCoro::Task<Profile> convertShareLinks(Profile profile, QStringList links);

 private:
  Container& container() { return ref().container(); }
  ActionEnv& env() { return *container().read(actionEnvProvider); }
  ProfileActionSeams& seams() { return *container().read(profileActionSeamsProvider); }
  ProfileValidator profileValidator();
  QCoro::Task<Profile> withAgeIdentity(Profile profile, std::function<QCoro::Task<Profile>(Profile)> step);
  void showProfilesPage();
  std::optional<Profile> storedProfile(qint64 id);
  QCoro::Task<void> saveChoiceBeforeRow(qint64 id);

  Lifetime lifetime_;  // last: ends first
};

extern const NotifierProvider<ProfilesAction> profilesActionProvider;

// The proposed label of a profile made from share links: the first proxy's name, or that
// name and the count when there is not exactly one.
QString shareLinksProfileLabel(const QList<Json>& proxies);
// Names each decoded proxy uniquely (reserved names taken first) in link order; a link
// without proxies fails with the message for one link or for that link.
QList<Json> namedShareLinkProxies(const QStringList& links, const QList<QList<Json>>& decoded);

}  // namespace veldra::actions
