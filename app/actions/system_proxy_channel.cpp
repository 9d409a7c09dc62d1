#include "actions/system_proxy_channel.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <vector>

#include "base/async.h"
#include "base/common_print.h"
#include "system/desktop_system_proxy.h"

namespace veldra {

namespace {

bool isIpv6Literal(const QString& text) {
  QHostAddress address;
  return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

}  // namespace

QStringList windowsBypassList(const QStringList& entries) {
  static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
  QStringList out;
  auto add = [&out](const QString& e) {
    if (!out.contains(e)) out.push_back(e);
  };
  for (const QString& raw : entries) {
    QString e = raw.trimmed();
    e.remove(trailingSlashes);
    if (e.isEmpty()) continue;
    if (isIpv6Literal(e)) e = u'[' + e + u']';
    add(e);
  }
  add(QStringLiteral("<local>"));
  return out;
}

std::vector<std::string> linuxBypassList(const QStringList& windowsForm) {
  std::vector<std::string> out;
  for (QString e : windowsForm) {
    if (e == QLatin1String("<local>")) continue;
    if (e.startsWith(u'[') && e.endsWith(u']')) e = e.mid(1, e.size() - 2);
    out.push_back(e.toStdString());
  }
  return out;
}

MethodChannelProxy::MethodChannelProxy(DesktopSystemProxy& native) : native_(native) {}

QCoro::Task<std::optional<bool>> MethodChannelProxy::invoke(QString method, Json arguments) {
  DesktopSystemProxy* native = &native_;
  DesktopProxyResult result = DesktopProxyResult::failed;
  if (method == QLatin1String("StartProxy")) {
    const int port = arguments.at("port").get<int>();
    QStringList list;
    for (const auto& e : arguments.at("bypassDomain")) list.push_back(QString::fromStdString(e.get<std::string>()));
#ifdef Q_OS_WIN
    std::vector<std::string> bypass;
    for (const auto& e : list) bypass.push_back(e.toStdString());
#else
    std::vector<std::string> bypass = linuxBypassList(list);
#endif
    result = co_await runInWorker([native, port, bypass] { return native->start(port, bypass); });
  } else if (method == QLatin1String("StopProxy")) {
    result = co_await runInWorker([native] { return native->stop(); });
  } else {
    co_return std::nullopt;
  }
  if (result == DesktopProxyResult::unavailable) {
    if (!reportedUnavailable_) {
      reportedUnavailable_ = true;
      logInfo(QStringLiteral("No desktop proxy settings (GNOME or KDE) found; the system proxy is left unchanged"));
    }
    co_return true;
  }
  co_return result == DesktopProxyResult::done;
}

QCoro::Task<bool> SystemProxy::startProxy(qint64 port, QStringList bypassDomain) {
  if (port < 1 || port > 65535) co_return false;
  Json args = Json::object();
  args["port"] = port;
  args["bypassDomain"] = windowsBypassList(bypassDomain);
  const auto reply = co_await platform_->invoke(QStringLiteral("StartProxy"), std::move(args));
  co_return reply.value_or(false);
}

QCoro::Task<bool> SystemProxy::stopProxy() {
  const auto reply = co_await platform_->invoke(QStringLiteral("StopProxy"), Json());
  co_return reply.value_or(false);
}

SystemProxyQueue& systemProxyQueue() {
  static SystemProxy client(std::make_shared<MethodChannelProxy>(DesktopSystemProxy::instance()));
  static SystemProxyQueue queue(client);
  return queue;
}

}  // namespace veldra
