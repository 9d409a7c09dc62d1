// The desktop's proxy setting on Linux: GNOME's GSettings through the gsettings tool, else
// KDE's kioslaverc through its config tools and reload signal. The tools get their
// arguments as a list, never through a shell.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "childenv/childenv_qt.h"
#include "system/desktop_proxy_platform.h"

namespace veldra::platform {
namespace {

struct ToolResult {
  bool ok = false;
  QString out;
};

class ToolRunner {
 public:
  explicit ToolRunner(const std::vector<std::string>& extraEnvironment) {
    env_ = childenv::processEnvironment();
    for (const auto& entry : extraEnvironment) {
      const QString e = QString::fromStdString(entry);
      const auto eq = e.indexOf(u'=');
      if (eq > 0) env_.insert(e.left(eq), e.mid(eq + 1));
    }
  }

  ToolResult run(const QString& program, const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(5000)) return {};
    if (!p.waitForFinished(10000)) {
      p.kill();
      p.waitForFinished(1000);
      return {};
    }
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return {ok, QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
  }

 private:
  QProcessEnvironment env_;
};

// A GVariant text literal of a string.
QString gvariantString(const QString& s) {
  QString escaped = s;
  escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
  return u'\'' + escaped + u'\'';
}

class GnomeProxyStore : public DesktopProxyStore {
 public:
  explicit GnomeProxyStore(const std::vector<std::string>& env) : tools_(env) {}
  std::string name() const override { return "GNOME"; }

  bool present() override {
    tool_ = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool_.isEmpty()) return false;
    return tools_.run(tool_, {QStringLiteral("list-keys"), QString::fromLatin1(kBase)}).ok;
  }

  std::optional<ProxySnapshot> capture() override {
    ProxySnapshot snapshot;
    for (const auto& [schema, key] : keys()) {
      const auto r = tools_.run(tool_, {QStringLiteral("get"), schema, key});
      if (!r.ok) return std::nullopt;
      snapshot.emplace_back((schema + u' ' + key).toStdString(), r.out.toStdString());
    }
    return snapshot;
  }

  bool apply(const ProxyTarget& target) override {
    const QString host = gvariantString(QStringLiteral("127.0.0.1"));
    const QString port = QString::number(target.port);
    QStringList hosts;
    for (const auto& b : target.bypass) hosts << gvariantString(QString::fromStdString(b));
    const QString base = QString::fromLatin1(kBase);
    bool ok = set(base, QStringLiteral("ignore-hosts"), u'[' + hosts.join(QStringLiteral(", ")) + u']');
    for (const char* sub : {".http", ".https", ".socks"}) {
      ok = set(base + QLatin1String(sub), QStringLiteral("host"), host) && ok;
      ok = set(base + QLatin1String(sub), QStringLiteral("port"), port) && ok;
    }
    // The mode last: readers switch over only once the servers are in place.
    return set(base, QStringLiteral("mode"), gvariantString(QStringLiteral("manual"))) && ok;
  }

  bool restore(const ProxySnapshot& snapshot) override {
    bool ok = true;
    std::optional<std::pair<QString, QString>> mode;
    for (const auto& [entry, value] : snapshot) {
      const QString e = QString::fromStdString(entry);
      const auto space = e.indexOf(u' ');
      if (space <= 0) return false;
      const QString schema = e.left(space), key = e.mid(space + 1);
      if (key == QLatin1String("mode") && schema == QLatin1String(kBase)) {
        mode = {e, QString::fromStdString(value)};
        continue;
      }
      ok = set(schema, key, QString::fromStdString(value)) && ok;
    }
    if (mode) ok = set(QString::fromLatin1(kBase), QStringLiteral("mode"), mode->second) && ok;
    return ok;
  }

 private:
  static constexpr const char* kBase = "org.gnome.system.proxy";

  static std::vector<std::pair<QString, QString>> keys() {
    const QString base = QString::fromLatin1(kBase);
    std::vector<std::pair<QString, QString>> out{{base, QStringLiteral("mode")},
                                                 {base, QStringLiteral("ignore-hosts")}};
    for (const char* sub : {".http", ".https", ".socks"}) {
      out.emplace_back(base + QLatin1String(sub), QStringLiteral("host"));
      out.emplace_back(base + QLatin1String(sub), QStringLiteral("port"));
    }
    return out;
  }

  bool set(const QString& schema, const QString& key, const QString& value) {
    return tools_.run(tool_, {QStringLiteral("set"), schema, key, value}).ok;
  }

  ToolRunner tools_;
  QString tool_;
};

class KdeProxyStore : public DesktopProxyStore {
 public:
  explicit KdeProxyStore(const std::vector<std::string>& env) : tools_(env) {}
  std::string name() const override { return "KDE"; }

  bool present() override {
    for (const char* v : {"6", "5"}) {
      read_ = QStandardPaths::findExecutable(QStringLiteral("kreadconfig") + QLatin1String(v));
      write_ = QStandardPaths::findExecutable(QStringLiteral("kwriteconfig") + QLatin1String(v));
      if (!read_.isEmpty() && !write_.isEmpty()) return true;
    }
    return false;
  }

  std::optional<ProxySnapshot> capture() override {
    ProxySnapshot snapshot;
    for (const char* key : kKeys) {
      const auto r = tools_.run(read_, common(QLatin1String(key)));
      if (!r.ok) return std::nullopt;
      snapshot.emplace_back(key, r.out.toStdString());
    }
    return snapshot;
  }

  bool apply(const ProxyTarget& target) override {
    const QString port = QString::number(target.port);
    QStringList hosts;
    for (const auto& b : target.bypass) hosts << QString::fromStdString(b);
    bool ok = write(QStringLiteral("httpProxy"), QStringLiteral("http://127.0.0.1 ") + port);
    ok = write(QStringLiteral("httpsProxy"), QStringLiteral("http://127.0.0.1 ") + port) && ok;
    ok = write(QStringLiteral("socksProxy"), QStringLiteral("socks://127.0.0.1 ") + port) && ok;
    ok = write(QStringLiteral("NoProxyFor"), hosts.join(u',')) && ok;
    ok = write(QStringLiteral("ProxyType"), QStringLiteral("1")) && ok;
    return reload() && ok;
  }

  bool restore(const ProxySnapshot& snapshot) override {
    bool ok = true;
    for (const auto& [key, value] : snapshot) ok = write(QString::fromStdString(key), QString::fromStdString(value)) && ok;
    return reload() && ok;
  }

 private:
  static constexpr const char* kKeys[] = {"ProxyType", "httpProxy", "httpsProxy", "socksProxy", "NoProxyFor"};

  static QStringList common(const QString& key) {
    return {QStringLiteral("--file"), QStringLiteral("kioslaverc"), QStringLiteral("--group"),
            QStringLiteral("Proxy Settings"), QStringLiteral("--key"), key};
  }
  bool write(const QString& key, const QString& value) {
    QStringList args = common(key);
    // An entry that was not there is removed again rather than left blank.
    if (value.isEmpty()) {
      args << QStringLiteral("--delete");
    } else {
      args << value;
    }
    return tools_.run(write_, args).ok;
  }
  bool reload() {
    const QString send = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (send.isEmpty()) return false;
    return tools_
        .run(send, {QStringLiteral("--type=signal"), QStringLiteral("/KIO/Scheduler"),
                    QStringLiteral("org.kde.KIO.Scheduler.reparseSlaveConfiguration"), QStringLiteral("string:")})
        .ok;
  }

  ToolRunner tools_;
  QString read_, write_;
};

}  // namespace

std::vector<std::unique_ptr<DesktopProxyStore>> desktopProxyStores(const std::vector<std::string>& childEnvironment) {
  std::vector<std::unique_ptr<DesktopProxyStore>> stores;
  stores.push_back(std::make_unique<GnomeProxyStore>(childEnvironment));
  stores.push_back(std::make_unique<KdeProxyStore>(childEnvironment));
  return stores;
}

}  // namespace veldra::platform
