#pragma once
// Compound operations over the typed core API: preparing the data folder and the geo
// databases before the core is initialised, handing the core its home, version and local
// key, resolving profile ids to files, and validating profile files (decrypting or
// converting share links in place when needed).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "base/app_path.h"
#include "core/core_handler.h"
#include "core/spilled_results.h"
#include "models/compute_groups_state.h"
#include "models/group.h"

namespace veldra {

// An age-encrypted profile was given without a key.
class AgeSecretKeyRequiredException : public AppException {
 public:
  AgeSecretKeyRequiredException() : AppException(QStringLiteral("AgeSecretKeyRequiredException")) {}
};

class CoreController {
 public:
  struct Parts {
    AppPath* paths = nullptr;
    // The 32 local key bytes, absent when they cannot be had.
    std::function<QCoro::Task<std::optional<QByteArray>>()> localKey;
    // The bytes of the application asset "assets/data/<name>"; throws when it is missing.
    std::function<QByteArray(const QString& name)> loadAsset;
    std::shared_ptr<const SpilledResults> spill;
  };

  // In the order they are copied.
  static const QStringList& geoFileNames();

  CoreController(CoreHandlerInterface& core, Parts parts);
  CoreHandlerInterface& core() { return core_; }

  QCoro::Task<void> init(qint64 version);
  QCoro::Task<void> initGeo();
  QCoro::Task<void> ensureHomeDir();
  // With a preload, both run at once; the setup's own failure is reported first.
  QCoro::Task<void> setupConfig(SetupParams params, std::function<QCoro::Task<void>()> preload = {});
  QCoro::Task<Json> readConfig(qint64 profileId);
  QCoro::Task<std::pair<ProfileBase, QString>> getProfileBase(qint64 profileId);
  QCoro::Task<Json> getProfileOutbounds(qint64 profileId);
  // Nothing when the file is a valid configuration, else the core's complaint.
  QCoro::Task<std::optional<QString>> validateProfile(QString path, QString ageSecretKey);
  QCoro::Task<std::optional<QString>> validateConfigWithData(QByteArray bytes);
  QCoro::Task<QString> buildProfile(SetupBase base);
  QCoro::Task<Groups> getProxiesGroups(QString defaultTestUrl, DelayMap delayMap, SelectedMap selectedMap,
                                       ProxiesSortType sortType);
  QCoro::Task<QList<QList<Json>>> decodeShareLinks(QStringList lines);
  QCoro::Task<QMap<int, QString>> validateFilters(QStringList filters);

 private:
  QCoro::Task<QString> profilePath(qint64 profileId);

  CoreHandlerInterface& core_;
  Parts parts_;
};

// Over the process-wide core service and paths.
CoreController& coreController();

}  // namespace veldra
