#include "actions/profiles_action.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include "actions/setup_action.h"
#include "actions/system_action.h"
#include "base/async.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "base/exceptions.h"
#include "base/file_utils.h"
#include "base/text_utils.h"
#include "base/yaml_writer.h"
#include "contract/contract.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "core/core_method.h"
#include "database/database.h"
#include "database/proxy_dialers_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "l10n/app_localizations.h"
#include "models/references.h"
#include "state/collections/optimistic.h"
#include "state/collections/profiles.h"
#include "state/guarded_run.h"
#include "state/providers/progress.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"

namespace veldra::actions {

// ---- seams ---------------------------------------------------------------------------------

QCoro::Task<std::optional<PickedProfileFile>> ProfileActionSeams::pickProfileFile() { co_return std::nullopt; }

QCoro::Task<std::optional<QString>> ProfileActionSeams::pickQrCodeLink() { co_return std::nullopt; }

QCoro::Task<std::optional<QString>> ProfileActionSeams::askAgeSecretKey() { co_return std::nullopt; }

QCoro::Task<void> ProfileActionSeams::applyIfProxyProviderReferenced(QSet<QString>) { co_return; }

QCoro::Task<QList<Profile>> ProfileActionSeams::profilesReferencingProxyProvider(QString) {
  co_return QList<Profile>();
}

QCoro::Task<void> ProfileActionSeams::updateRuleProvider(ClashProvider) {
  contract::violated("rule providers cannot be fetched here");
  co_return;
}

QCoro::Task<void> ProfileActionSeams::putRuleProviderContent(ClashProvider, QByteArray) {
  contract::violated("rule providers cannot be stored here");
  co_return;
}

const Provider<std::shared_ptr<ProfileActionSeams>> profileActionSeamsProvider(
    "profileActionSeamsProvider", Lifespan::keepAlive, [](Ref&) { return std::make_shared<ProfileActionSeams>(); });

// ---- share links ---------------------------------------------------------------------------

namespace {

const QSet<QString>& reservedProxyNames() {
  static const QSet<QString> names{QStringLiteral("DIRECT"),     QStringLiteral("REJECT"),
                                   QStringLiteral("REJECT-DROP"), QStringLiteral("COMPATIBLE"),
                                   QStringLiteral("PASS"),        QStringLiteral("PASS-RULE"),
                                   QStringLiteral("GLOBAL")};
  return names;
}

QString proxyNameOf(const Json& proxy) {
  const auto it = proxy.find("name");
  if (it == proxy.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

QList<Json> namedShareLinkProxies(const QStringList& links, const QList<QList<Json>>& decoded) {
  const AppLocalizations l10n = currentAppLocalizations();
  QSet<QString> taken = reservedProxyNames();
  QList<Json> out;
  for (qsizetype i = 0; i < links.size(); ++i) {
    const QList<Json> proxies = decoded.value(i);
    if (proxies.isEmpty()) {
      throw MessageException(links.size() == 1 ? l10n.shareLinksInvalid() : l10n.shareLinkUnreadable(links[i]));
    }
    for (const Json& proxy : proxies) {
      Json named = proxy;
      named["name"] = freeProxyName(linkProxyName(proxy), taken).toStdString();
      out << named;
    }
  }
  return out;
}

QString shareLinksProfileLabel(const QList<Json>& proxies) {
  const QString first = proxies.isEmpty() ? QString() : proxyNameOf(proxies.first());
  if (proxies.size() == 1) return first;
  return currentAppLocalizations().proxiesProfileLabel(first, proxies.size());
}

// ---- steps ---------------------------------------------------------------------------------

ProfileValidator ProfilesAction::profileValidator() {
  CoreController* controller = env().controller;
  return [controller](QString path, QString ageSecretKey) -> QCoro::Task<std::optional<QString>> {
    auto task = controller->validateProfile(std::move(path), std::move(ageSecretKey));
    auto result = co_await task;
    co_return result;
  };
}

QCoro::Task<Profile> ProfilesAction::downloadProfile(Profile profile) {
  AppPath* paths = env().paths;
  auto task = veldra::update(std::move(profile), profileValidator(), *paths);
  Profile result = co_await task;
  co_return result;
}

QCoro::Task<Profile> ProfilesAction::saveProfileBytes(Profile profile, QByteArray bytes) {
  AppPath* paths = env().paths;
  auto task = veldra::saveFile(std::move(profile), std::move(bytes), profileValidator(), *paths);
  Profile result = co_await task;
  co_return result;
}

QCoro::Task<Profile> ProfilesAction::convertShareLinks(Profile profile, QStringList links) {
  CoreHandlerInterface* core = env().core;
  AppPath* paths = env().paths;
  const QList<QList<Json>> decoded = co_await core->decodeShareLinks(links);
  const QList<Json> proxies = namedShareLinkProxies(links, decoded);
  const QString proposed = shareLinksProfileLabel(proxies);
  auto encode = [proxies] {
    Json list = Json::array();
    for (const Json& p : proxies) list.push_back(p);
    Json doc = Json::object();
    doc["proxies"] = std::move(list);
    return writeYamlText(doc).toUtf8();
  };
  QByteArray yaml = co_await runInWorker(std::move(encode));
  if (profile.label.trimmed().isEmpty()) profile.label = proposed;
  ProfileValidator check = [core](QString path, QString) -> QCoro::Task<std::optional<QString>> {
    auto task = core->validateConfig(std::move(path));
    auto result = co_await task;
    co_return result;
  };
  auto save = veldra::saveFile(std::move(profile), std::move(yaml), std::move(check), *paths);
  Profile saved = co_await save;
  co_return saved;
}

QCoro::Task<Profile> ProfilesAction::withAgeIdentity(Profile profile,
                                                     std::function<QCoro::Task<Profile>(Profile)> step) {
  std::exception_ptr first;
  try {
    auto task = step(profile);
    Profile result = co_await task;
    co_return result;
  } catch (const AgeSecretKeyRequiredException&) {
    first = std::current_exception();
  }
  auto seams = container().read(profileActionSeamsProvider);
  const std::optional<QString> entered = co_await seams->askAgeSecretKey();
  if (!entered || entered->trimmed().isEmpty()) std::rethrow_exception(first);
  profile.ageSecretKey = entered->trimmed();
  auto again = step(profile);
  Profile result = co_await again;
  co_return result;
}

void ProfilesAction::showProfilesPage() {
  seams().popToFirstRoute();
  container().notifier(state::currentPageLabelProvider).toProfiles();
}

std::optional<Profile> ProfilesAction::storedProfile(qint64 id) {
  return getProfile(container().read(state::profilesProvider), id);
}

qint64 ProfilesAction::addCustomProfile(const QString& label) {
  const Profile profile = Profile::custom(label);
  putProfile(profile);
  return profile.id;
}

void ProfilesAction::putProfile(const Profile& profile) {
  auto& profiles = container().notifier(state::profilesProvider);
  auto& current = container().notifier(state::currentProfileIdProvider);
  // A choice naming no stored profile (left by a kill before its row) counts as none.
  if (current.state() && storedProfile(*current.state())) return profiles.put(profile);
  // The first profile's choice is stored at once, and before its row: killed after the
  // choice, the next start finds a choice naming no row, which it treats as none; the other
  // way round it found the profile without the choice.
  profiles.put(profile, [this, id = profile.id, alive = lifetime_.watch()]() -> QCoro::Task<void> {
    if (!alive) co_return;
    auto save = saveChoiceBeforeRow(id);
    co_await save;
  });
  current.setState(profile.id);
}

const NotifierProvider<ProfilesAction> profilesActionProvider("profilesActionProvider", Lifespan::keepAlive);

}  // namespace veldra::actions
