#pragma once
// Global hot keys, charset transcoding and override-script evaluation.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "kelvo_api/kelvo_lib.h"

namespace kelvo {

enum class HotKeyModifier { alt, capsLock, control, fn, meta, shift };

struct HotKeyBinding {
  quint32 id = 0;
  quint32 key = 0;
  std::vector<HotKeyModifier> modifiers;
  bool operator==(const HotKeyBinding&) const = default;
};
struct HotKeyFailure {
  quint32 id = 0;
  QString message;
  bool operator==(const HotKeyFailure&) const = default;
};

QCoro::Task<std::vector<HotKeyFailure>> setHotKeys(std::vector<HotKeyBinding> decls);
std::shared_ptr<KelvoStream<quint32>> hotKeyEvents();
QCoro::Task<std::optional<QByteArray>> transcodeCharset(QByteArray bytes, QString label, bool lossy);

// Runs the script's `main` over the configuration (JSON text) and answers the result as
// JSON text. No host objects; runs on a worker; an endless script is interrupted after
// `limit`. Failures are KelvoTextError with the engine's message.
QCoro::Task<QString> evaluateScript(QString script, QString config,
                                    std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

}  // namespace kelvo
