#pragma once
// The configuration-key channel: the application asks "getOrCreate" and receives its
// 32-byte local configuration key, or the one error "config_key_unavailable".

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "base/local_config_encryption.h"

namespace veldra::runner {

inline constexpr char kConfigKeyChannel[] = "com.tindle.clash/config-key";
inline constexpr char kConfigKeyUnavailableCode[] = "config_key_unavailable";
inline constexpr char kConfigKeyUnavailableMessage[] = "Could not access the Windows configuration key";

struct ConfigKeyReply {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  QByteArray key;  // success only
  QString code;
  QString message;
};

// Answers one call; `folder` gives the key folder (the user's, unless a test says otherwise).
ConfigKeyReply handleConfigKeyCall(const QString& method,
                                   const std::function<std::string()>& folder = nullptr);

// The application's key loader over the channel; the file work runs in a worker.
class ChannelConfigKeyLoader : public ConfigKeyLoader {
 public:
  explicit ChannelConfigKeyLoader(std::function<std::string()> folder = nullptr) : folder_(std::move(folder)) {}
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override;

 private:
  std::function<std::string()> folder_;
};

}  // namespace veldra::runner
