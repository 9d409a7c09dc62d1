#pragma once
// Global hot keys, charset transcoding and override-script evaluation.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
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

inline constexpr std::size_t kScriptMemoryLimit = std::size_t(1) << 30;

// Runs the script's `main` over the configuration (JSON text) and answers the result as
// JSON text. No host objects; runs in the script host process, which is ended after `limit`
// and may take at most `memoryLimit` bytes of memory. Failures are KelvoTextError with the
// engine's message, or one saying the time or memory ran out.
QCoro::Task<QString> evaluateScript(QString script, QString config,
                                    std::chrono::milliseconds limit = std::chrono::milliseconds(10000),
                                    std::size_t memoryLimit = kScriptMemoryLimit);

}  // namespace kelvo
