#pragma once
// The managed profile's view of the running application: the stored profiles and the current
// profile of the state container, the core of the action environment, and the runtime actions
// that store, apply and stop profiles.

#include "panel/zavedo_managed_profile.h"

namespace veldra::state {
class Container;
}

namespace veldra {

class ZAvedoContainerProfileHost : public ZAvedoProfileHost {
 public:
  // The container must outlive the host.
  explicit ZAvedoContainerProfileHost(state::Container& container) : container_(container) {}

  std::optional<Profile> profile(qint64 id) const override;
  std::optional<qint64> currentProfileId() const override;
  QCoro::Task<QString> profilePath(qint64 id) override;
  bool coreConnected() const override;
  QCoro::Task<void> startCore() override;
  QCoro::Task<std::optional<QString>> validateConfig(QString path) override;
  QCoro::Task<void> putProfile(Profile profile) override;
  QCoro::Task<void> deleteRecord(qint64 id) override;
  QCoro::Task<void> deleteProfile(qint64 id) override;
  void setCurrentProfileId(std::optional<qint64> id) override;
  QCoro::Task<bool> applyProfile() override;
  QCoro::Task<void> updateGroups() override;
  bool hasGroups() const override;
  QCoro::Task<void> setRunning(bool running) override;
  QCoro::Task<void> clearInactiveRuntimeConfig() override;

 private:
  state::Container& container_;
};

}  // namespace veldra
