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
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kStartTimeoutMs = 250;

// The older Read method wraps the value in one more variant; unwrap to the number.
std::optional<bool> schemeOf(QVariant value) {
  for (int depth = 0; depth < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth) {
    value = value.value<QDBusVariant>().variant();
  }
  bool ok = false;
  const uint scheme = value.toUInt(&ok);
  if (!ok) return std::nullopt;
  if (scheme == 1) return true;
  if (scheme == 2) return false;
  return std::nullopt;  // 0: no preference
}

class PortalWatch : public QObject, public QDBusContext, public PortalColorScheme {
  Q_OBJECT
 public:
  PortalWatch(QDBusConnection bus, std::function<void(std::optional<bool>)> onScheme)
      : bus_(std::move(bus)), onScheme_(std::move(onScheme)) {}

  bool answered() const override { return answered_; }

  void start() {
    // Matched by path and interface: Qt drops a named sender's signals until it has learnt the
    // name's owner, so the sender is checked here against the portal's owner instead.
    // The slot's variant type must be known before the first connection, or it is refused.
    qRegisterMetaType<QDBusVariant>();
    bus_.connect(QString(), kPath, kSettings, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusConnectionInterface* names = bus_.interface();
    if (names && names->isServiceRegistered(kService)) {
      // Running already: its answer is in force before the first frame.
      const QDBusMessage reply = bus_.call(readOne(), QDBus::Block, kStartTimeoutMs);
      if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        report(schemeOf(reply.arguments().first()));
        return;
      }
      if (reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) return;
      readOld();
      return;
    }
    // Possibly started on demand: answer whenever it comes.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(readOne()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      const QDBusMessage reply = w->reply();
      if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        report(schemeOf(reply.arguments().first()));
      } else if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) {
        readOld();
      }
    });
  }

 private slots:
  void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
    if (ns != kNamespace || key != kKey || !fromPortal()) return;
    report(schemeOf(value.variant()));
  }

 private:
  QDBusMessage readOne() const {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kSettings, QStringLiteral("ReadOne"));
    m << kNamespace << kKey;
    return m;
  }
  // Portals before version 2 only have Read.
  void readOld() {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kSettings, QStringLiteral("Read"));
    m << kNamespace << kKey;
    const QDBusMessage reply = bus_.call(m, QDBus::Block, kStartTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) report(schemeOf(reply.arguments().first()));
  }
  // Only the portal's owner speaks for the desktop.
  bool fromPortal() {
    const QString sender = calledFromDBus() ? message().service() : QString();
    if (sender.isEmpty()) return false;
    if (sender == owner_) return true;
    QDBusConnectionInterface* names = bus_.interface();
    owner_ = names ? names->serviceOwner(kService).value() : QString();
    return sender == owner_;
  }
  void report(std::optional<bool> scheme) {
    answered_ = true;
    if (onScheme_) onScheme_(scheme);
  }

  QDBusConnection bus_;
  std::function<void(std::optional<bool>)> onScheme_;
  QString owner_;
  bool answered_ = false;
};

}  // namespace

std::unique_ptr<PortalColorScheme> followPortalColorScheme(const std::string& busAddress,
                                                           std::function<void(std::optional<bool>)> onScheme) {
  QDBusConnection bus = busAddress.empty()
                            ? QDBusConnection::sessionBus()
                            : QDBusConnection::connectToBus(QString::fromStdString(busAddress),
                                                            QStringLiteral("orvia-portal-") + QString::fromStdString(busAddress));
  if (!bus.isConnected()) return nullptr;
  auto watch = std::make_unique<PortalWatch>(bus, std::move(onScheme));
  watch->start();
  return watch;
}

}  // namespace orvia::platform

#include "desktop_portal_linux.moc"
