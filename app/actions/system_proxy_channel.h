#pragma once
// The application's client of the system-proxy plug-in: port check, bypass list in the
// platform's form, and the "proxy" channel with its two methods.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "system/system_proxy_queue.h"

namespace veldra {

class DesktopSystemProxy;

// The plug-in's method channel "proxy"; a missing reply is none.
class ProxyPlatform {
 public:
  virtual ~ProxyPlatform() = default;
  virtual QCoro::Task<std::optional<bool>> invoke(QString method, Json arguments) = 0;
};

// The channel's native side on this desktop: the settings stores of DesktopSystemProxy,
// driven from a worker. A desktop without a known store is reported once and counts as done.
class MethodChannelProxy : public ProxyPlatform {
 public:
  explicit MethodChannelProxy(DesktopSystemProxy& native);
  QCoro::Task<std::optional<bool>> invoke(QString method, Json arguments) override;

 private:
  DesktopSystemProxy& native_;
  bool reportedUnavailable_ = false;
};

// The plug-in client the system-proxy queue calls.
class SystemProxy : public SystemProxyClient {
 public:
  explicit SystemProxy(std::shared_ptr<ProxyPlatform> platform) : platform_(std::move(platform)) {}
  QCoro::Task<bool> startProxy(qint64 port, QStringList bypassDomain) override;
  QCoro::Task<bool> stopProxy() override;

 private:
  std::shared_ptr<ProxyPlatform> platform_;
};

// The process's queue over the desktop's channel, created on first use.
SystemProxyQueue& systemProxyQueue();

// Trimmed, trailing slashes dropped, IPv6 literals bracketed, first occurrence kept, and
// "<local>" at the end unless the user's list already had it.
QStringList windowsBypassList(const QStringList& entries);
// The Linux desktops' form of that list: no "<local>", IPv6 literals unbracketed.
std::vector<std::string> linuxBypassList(const QStringList& windowsForm);

}  // namespace veldra
