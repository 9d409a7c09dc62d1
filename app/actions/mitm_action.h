#pragma once
// MITM modules as the module editor saves them: the module's text file, the remote resources
// its text names (content-addressed, shared between modules), the user's attachments, the
// record of what the translator found, and the clean-up of files no module needs.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

#include <qcoro/qcorotask.h>

#include "actions/action_env.h"
#include "lifetime/lifetime.h"
#include "models/mitm_module.h"
#include "state/container/provider.h"

namespace veldra::actions {

inline constexpr qint64 kMitmResourceLimit = 16LL * 1024 * 1024;

// A script resource of an enabled module whose downloaded content differs from the one the
// user accepted: by address, the accepted file and the new one.
struct MitmScriptChange {
  qint64 moduleId = 0;
  QString moduleName;
  QStringList addresses;
};
// Asks the user; true takes the new content. Without an answer the accepted content stays.
using ConfirmMitmScriptChange = std::function<QCoro::Task<bool>(MitmScriptChange)>;

// One digest per script line a module's text declares or uses (its resources resolved to the
// stored files, so new script content gives a new digest).
QSet<QByteArray> mitmScriptDigests(const QString& text, const std::map<QString, QString>& resources,
                                   const std::map<QString, QString>& arguments);

class MitmModulesAction : public Notifier<bool> {
 public:
  bool build() override { return false; }

  QCoro::Task<MitmModule> create(QString text);
  QCoro::Task<MitmModule> edit(MitmModule module, QString text);
  QCoro::Task<void> attach(MitmModule module, QString name, QByteArray bytes);
  void putModule(const MitmModule& module, bool first = false);
  QCoro::Task<void> clean();

  // Filled by the screens.
  void setConfirmScriptChange(ConfirmMitmScriptChange confirm) { confirm_ = std::move(confirm); }
  const QStringList& pendingNames() const { return pending_; }

 private:
  Container& container() { return ref().container(); }
  ActionEnv& env() { return *container().read(actionEnvProvider); }
  QCoro::Task<MitmModule> save(MitmModule module, QString text, bool isNew, bool first);
  QCoro::Task<MitmModule> saveSteps(MitmModule module, QString text, bool isNew, bool first,
                                    std::shared_ptr<QStringList> names, LifeWatch alive);
  QCoro::Task<std::map<QString, QString>> download(QStringList urls, std::shared_ptr<QStringList> names,
                                                   std::map<QString, QString> fallback);
  QCoro::Task<QString> storeResource(QString key, QByteArray bytes);
  QCoro::Task<std::vector<MitmModule>> storedModules();
  QCoro::Task<void> sweep(QString folder, std::function<bool(const MitmModule&, const QString&)> needs,
                          std::vector<MitmModule> modules, LifeWatch alive);
  QCoro::Task<void> cleanAfterSave(LifeWatch alive);
  void release(const QStringList& names);

  QStringList pending_;
  ConfirmMitmScriptChange confirm_;
  Lifetime lifetime_;  // last: its watches end first
};

extern const NotifierProvider<MitmModulesAction> mitmModulesActionProvider;

}  // namespace veldra::actions
