// Helpers the system settings runs share: a fixed configuration key and the open input dialog.
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include <optional>

#include "base/local_config_encryption.h"
#include "orvia_ui/textinput/text_fields.h"
#include "support/test_support.h"

namespace system_settings_runs {

class FixedKey : public veldra::ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, 's'); }
};

// The open input dialog under `root`, once it is there.
inline orvia::InputDialog* openDialog(QWidget* root) {
  orvia::InputDialog* found = nullptr;
  veldra::test::spinUntil(
      [&] {
        // The kit's widgets have no meta-object of their own: matched by their C++ type.
        for (QWidget* w : root->findChildren<QWidget*>()) {
          auto* d = dynamic_cast<orvia::InputDialog*>(w);
          if (d && !d->finished()) found = d;
        }
        return found != nullptr;
      },
      3000);
  return found;
}


}  // namespace system_settings_runs
