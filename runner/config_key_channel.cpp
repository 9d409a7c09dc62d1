/*
 * Turns a key request into a reply holding either the key bytes or a fixed error, and lets a
 * coroutine await that work on a worker, with failure rethrown as an exception.
 */
#include "runner/config_key_channel.h"

#include "base/async.h"
#include "base/exceptions.h"
#include "runner/config_key_store.h"

namespace veldra::runner {

ConfigKeyReply handleConfigKeyCall(const QString& method, const std::function<std::string()>& folder) {
  ConfigKeyReply reply;
  // Any other method name keeps the default kind, notImplemented.
  if (method != QLatin1String("getOrCreate")) return reply;
  ConfigKeyBytes key{};
  if (getOrCreateConfigKey(folder ? folder() : configKeyFolder(), key)) {
    reply.kind = ConfigKeyReply::Kind::success;
    // This constructor copies the bytes, so the wipe below leaves the reply's key intact.
    reply.key = QByteArray(reinterpret_cast<const char*>(key.data()), static_cast<int>(key.size()));
  } else {
    reply.kind = ConfigKeyReply::Kind::error;
    reply.code = QString::fromLatin1(kConfigKeyUnavailableCode);
    reply.message = QString::fromLatin1(kConfigKeyUnavailableMessage);
  }
  wipeBytes(key.data(), key.size());
  return reply;
}

QCoro::Task<std::optional<QByteArray>> ChannelConfigKeyLoader::getOrCreate() {
  // The worker's lambda captures this copy rather than the loader itself.
  auto folder = folder_;
  ConfigKeyReply reply = co_await runInWorker([folder] { return handleConfigKeyCall(QStringLiteral("getOrCreate"), folder); });
  if (reply.kind != ConfigKeyReply::Kind::success) throw AppException(reply.message);
  co_return reply.key;
}

}  // namespace veldra::runner
