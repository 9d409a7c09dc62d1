/*
 * Follows single settings of the desktop portal over D-Bus and hands each value, converted to a
 * plain optional, to the caller's callback. One watch object serves one setting: it subscribes to
 * changes first, then reads the current value, blocking briefly if the portal runs and
 * asynchronously if it does not. Both routes meet in report(), which marks the setting as
 * answered. Destroying the watch ends the subscription and drops a pending reply.
 */
#include "orvia_ui/runtime/desktop_portal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>

namespace orvia::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
// Limits each blocking call separately, so a start that falls back to the old method can wait for
// two of them.
constexpr int kStartTimeoutMs = 250;

// The older Read method wraps the value in one more variant; unwrap to the value.
QVariant unwrapped(QVariant value) {
  // The bound covers ReadOne's bare value and Read's extra layer, and keeps a deeply nested value
  // from looping on.
  for (int depth = 0; depth < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth) {
    value = value.value<QDBusVariant>().variant();
  }
  return value;
}

std::optional<bool> schemeOf(const QVariant& wrapped) {
  const QVariant value = unwrapped(wrapped);
  bool ok = false;
  const uint scheme = value.toUInt(&ok);
  if (!ok) return std::nullopt;
  if (scheme == 1) return true;
  if (scheme == 2) return false;
  return std::nullopt;  // 0: no preference
}

std::optional<double> factorOf(const QVariant& wrapped) {
  const QVariant value = unwrapped(wrapped);
  bool ok = false;
  const double factor = value.toDouble(&ok);
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  if (!ok || !(factor > 0)) return std::nullopt;
  return factor;
}

// One setting of the portal: read at start, then each change its owner reports.
class PortalWatch : public QObject, public QDBusContext, public PortalSetting {
  Q_OBJECT
 public:
  PortalWatch(QDBusConnection bus, QString ns, QString key, std::function<void(const QVariant&)> onValue)
      : bus_(std::move(bus)), namespace_(std::move(ns)), key_(std::move(key)), onValue_(std::move(onValue)) {}

  bool answered() const override { return answered_; }

  void start() {
    // Matched by path and interface: Qt drops a named sender's signals until it has learnt the
    // name's owner, so the sender is checked here against the portal's owner instead.
    // The slot's variant type must be known before the first connection, or it is refused.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing before the read means a change made between the two is still delivered.
    bus_.connect(QString(), kPath, kSettings, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusConnectionInterface* names = bus_.interface();
    if (names && names->isServiceRegistered(kService)) {
      // Running already: its answer is in force before the first frame.
      const QDBusMessage reply = bus_.call(readOne(), QDBus::Block, kStartTimeoutMs);
      if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        report(reply.arguments().first());
        return;
      }
      // Only an unknown method leads to the old call. After a timeout or another error the setting
      // stays unanswered until a change signal arrives.
      if (reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) return;
      readOld();
      return;
    }
    // Possibly started on demand: answer whenever it comes.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(readOne()), this);
    // The watch is both the watcher's parent and the context of this lambda, so the lambda cannot
    // run on a destroyed watch.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      // Deferred because the watcher is still emitting this signal; its reply can be read until
      // control returns to the event loop.
      w->deleteLater();
      const QDBusMessage reply = w->reply();
      if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        report(reply.arguments().first());
      } else if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) {
        readOld();
      }
    });
  }

 private slots:
  void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
    // The owner check comes last because it may need a round trip to the bus; signals for other
    // settings are dropped before that.
    if (ns != namespace_ || key != key_ || !fromPortal()) return;
    report(value.variant());
  }

 private:
  QDBusMessage readOne() const {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kSettings, QStringLiteral("ReadOne"));
    m << namespace_ << key_;
    return m;
  }
  // Portals before version 2 only have Read.
  void readOld() {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kSettings, QStringLiteral("Read"));
    m << namespace_ << key_;
    // This blocks also when reached from the asynchronous reply, but by then the portal is up and
    // has just answered.
    const QDBusMessage reply = bus_.call(m, QDBus::Block, kStartTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) report(reply.arguments().first());
  }
  // Only the portal's owner speaks for the desktop.
  bool fromPortal() {
    const QString sender = calledFromDBus() ? message().service() : QString();
    if (sender.isEmpty()) return false;
    // Signals carry the sender's unique name, such as ":1.42", not the service name. The cached
    // owner spares a lookup per signal; a mismatch asks the bus again, so a restarted portal that
    // now is ":1.97" is accepted.
    if (sender == owner_) return true;
    QDBusConnectionInterface* names = bus_.interface();
    owner_ = names ? names->serviceOwner(kService).value() : QString();
    // With no owner on the bus owner_ is empty, and the sender was found non-empty above, so the
    // signal is refused.
    return sender == owner_;
  }
  void report(const QVariant& value) {
    // Set before the callback, so the callback already sees it. A value that converts to none
    // counts as an answer too.
    answered_ = true;
    if (onValue_) onValue_(value);
  }

  QDBusConnection bus_;
  QString namespace_;
  QString key_;
  std::function<void(const QVariant&)> onValue_;
  QString owner_;
  bool answered_ = false;
};

std::unique_ptr<PortalSetting> followSetting(const std::string& busAddress, const QString& ns, const QString& key,
                                             std::function<void(const QVariant&)> onValue) {
  // The connection name is derived from the address, so several settings followed on the same
  // private bus share one connection.
  QDBusConnection bus = busAddress.empty()
                            ? QDBusConnection::sessionBus()
                            : QDBusConnection::connectToBus(QString::fromStdString(busAddress),
                                                            QStringLiteral("orvia-portal-") + QString::fromStdString(busAddress));
  if (!bus.isConnected()) return nullptr;
  auto watch = std::make_unique<PortalWatch>(bus, ns, key, std::move(onValue));
  // The callback may run inside this call, before the caller holds the returned pointer.
  watch->start();
  return watch;
}

}  // namespace

std::unique_ptr<PortalSetting> followPortalColorScheme(const std::string& busAddress,
                                                           std::function<void(std::optional<bool>)> onScheme) {
  return followSetting(busAddress, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       [onScheme = std::move(onScheme)](const QVariant& v) {
                         if (onScheme) onScheme(schemeOf(v));
                       });
}

std::unique_ptr<PortalSetting> followPortalTextScale(const std::string& busAddress,
                                                     std::function<void(std::optional<double>)> onFactor) {
  return followSetting(busAddress, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("text-scaling-factor"),
                       [onFactor = std::move(onFactor)](const QVariant& v) {
                         if (onFactor) onFactor(factorOf(v));
                       });
}

}  // namespace orvia::platform

#include "desktop_portal_linux.moc"
