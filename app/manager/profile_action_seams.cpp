#include "manager/profile_action_seams.h"

#include <QFileInfo>

#include "actions/profiles_action.h"
#include "base/async.h"
#include "manager/dialogs.h"
#include "manager/picker.h"

namespace veldra::manager {

namespace {

class ProgramProfileActionSeams : public actions::ProfileActionSeams {
 public:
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
};

}  // namespace

state::Override programProfileActionSeams() {
  return actions::profileActionSeamsProvider.overrideWithValue(
      std::static_pointer_cast<actions::ProfileActionSeams>(std::make_shared<ProgramProfileActionSeams>()));
}

}  // namespace veldra::manager
