#pragma once
// The application's side of the helper service's loopback HTTP interface: readiness
// ("/ping" with the manifest's core digest and the protocol header), start and stop of the
// core under the helper. The port is read anew for every request; nothing goes through a
// proxy.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/enum_table.h"
#include "base/exceptions.h"
#include "base/json.h"

namespace veldra {

enum class HelperReadiness { ready, notReady, manifestMissing };

template <>
struct EnumNames<HelperReadiness> {
  static constexpr std::array<std::pair<HelperReadiness, std::string_view>, 3> table{{
      {HelperReadiness::ready, "ready"},
      {HelperReadiness::notReady, "notReady"},
      {HelperReadiness::manifestMissing, "manifestMissing"},
  }};
};

class HelperException : public AppException {
 public:
  HelperException(QString code, QString message, std::optional<Json> details = std::nullopt);
  const QString& code() const { return code_; }
  const std::optional<Json>& details() const { return details_; }
  // "HelperException(" + code + ", " + message + ", " + details + ")".
  QString toString() const;
  QString compactText() const override { return toString(); }

 private:
  QString code_;
  std::optional<Json> details_;
};

struct HelperStartResponse {
  QString sessionId;
  qint64 pid = 0;
  bool operator==(const HelperStartResponse&) const = default;
};

struct HelperStopResponse {
  bool stopped = false;
  bool operator==(const HelperStopResponse&) const = default;
};

// The helper's executable file name on this platform.
QString helperExecutableName();
// Paths compared the Windows way: letter case and separator style do not matter.
bool sameWindowsPath(const QString& a, const QString& b);

class HelperClient {
 public:
  struct Options {
    // The published port (1-65535); throws when there is none.
    std::function<int()> readPort;
    // The manifest's core digest, or nothing.
    std::function<std::optional<QString>()> readManifestDigest;
    std::function<QString()> expectedHelperPath;
    // How the ping's path is compared with the expected one.
    std::function<bool(const QString&, const QString&)> samePath;
    std::chrono::milliseconds connectTimeout{300};
  };

  explicit HelperClient(Options options);
  // The process-wide client with the platform's sources, created at first use.
  static HelperClient& instance();

  QCoro::Task<HelperReadiness> readiness(bool logFailure = true,
                                         std::optional<std::chrono::microseconds> timeout = std::nullopt);
  QCoro::Task<HelperStartResponse> start(QString address, QString sessionId);
  QCoro::Task<HelperStopResponse> stop(QString sessionId);

  QString expectedHelperPath() const { return options_.expectedHelperPath(); }
  // "http://127.0.0.1:" + the published port; throws when there is none.
  QString baseUrl() const;

  // The rule behind the expected path: the installer's registered helper when it belongs
  // to this executable, else the helper beside the executable.
  static QString resolveWindowsHelperPath(const QString& executable, const std::optional<QString>& registeredApp,
                                          const std::optional<QString>& registeredHelper);

 private:
  QCoro::Task<QString> coreDigest();

  Options options_;
  QString cachedDigest_;
};

inline HelperClient& helperClient() { return HelperClient::instance(); }

// Platform sources of the real client.
int readPublishedHelperPort();
QString platformExpectedHelperPath();

}  // namespace veldra
