#pragma once
// The profile-action tests' rig: the actions rig with a core that validates profile files
// the way the proxy core would (a mapping with proxies is a configuration), decodes share
// links and decrypts one test identity; a local HTTPS subscription server; and seams that
// record what the interface would have been asked.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <mutex>

#include "actions/profiles_action.h"
#include "actions/system_action.h"
#include "actions_test_support.h"
#include "base/plain_yaml.h"
#include "net/http_overrides.h"
#include "net/net_test_support.h"
#include "net/network_error_texts.h"
#include "state/providers/progress.h"
#include "system/url_schemes.h"

namespace veldra::test {

inline const QString kProfilesTestComplaint = QStringLiteral("yaml: the file holds no proxies section");
inline const QString kProfilesTestIdentity = QStringLiteral("AGE-SECRET-KEY-1PROFILESTESTIDENTITY");
inline const QByteArray kAgeArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----\n";

inline QByteArray profilesTestReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One served answer of the subscription server.
struct ServedProfile {
  int status = 200;
  QByteArray body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class ProfilesSeamsFake : public ProfileActionSeams {
 public:
  std::optional<PickedProfileFile> file;
  QList<std::optional<QString>> qrTexts;  // what the analyser read from the picked image
  bool qrPicked = true;
  std::optional<QString> identity;
  int identityAsks = 0;
  QList<QSet<QString>> referencedApplies;
  QList<ClashProvider> ruleUpdates;
  QList<QPair<ClashProvider, QByteArray>> ruleContents;

  QCoro::Task<std::optional<PickedProfileFile>> pickProfileFile() override {
    auto f = file;
    co_return f;
  }
  QCoro::Task<std::optional<QString>> pickQrCodeLink() override {
    if (!qrPicked) co_return std::nullopt;
    if (auto url = profileUrlFromQrCodes(qrTexts)) co_return *url;
    throw MessageException(AppLocalizations().pleaseUploadValidQrcode());
  }
  QCoro::Task<std::optional<QString>> askAgeSecretKey() override {
    ++identityAsks;
    auto i = identity;
    co_return i;
  }
  QCoro::Task<void> applyIfProxyProviderReferenced(QSet<QString> labels) override {
    referencedApplies << labels;
    co_return;
  }
  QCoro::Task<void> updateRuleProvider(ClashProvider provider) override {
    ruleUpdates << provider;
    co_return;
  }
  QCoro::Task<void> putRuleProviderContent(ClashProvider provider, QByteArray content) override {
    ruleContents << qMakePair(provider, content);
    co_return;
  }
};

struct ProfilesRig {
  std::shared_ptr<ProfilesSeamsFake> seams = std::make_shared<ProfilesSeamsFake>();
  // Settings saves (the debounced ones are not made here): the document and how many
  // profile rows were stored when it was saved.
  QList<std::pair<Config, std::size_t>> savedConfigs;
  SystemHooks system = SystemHooks::processDefaults();
  ActionsRig rig{{profileActionSeamsProvider.overrideWithValue(std::static_pointer_cast<ProfileActionSeams>(seams)),
                  systemHooksProvider.overrideWithValue(&system)}};
  TestCa ca{"Profiles Test CA"};
  QTemporaryDir caDir;
  std::mutex mutex;
  std::map<std::string, ServedProfile> served;
  std::map<std::string, int> hits;
  QList<QString> alerts;
  QStringList validated;  // paths the core was asked to check
  // A request for `stallPath` is held until `release` is set (or the server stops).
  std::string stallPath;
  std::atomic<bool> stallArrived{false};
  std::atomic<bool> release{false};
  // The handler runs on the server's threads and reads the members above, also for a request
  // the test has abandoned: the server comes after them so that it stops first.
  LocalServer server{ca};

  ProfilesRig() {
    installNetworkErrorTexts();
    system.saveConfig = [this](Config config) -> QCoro::Task<bool> {
      const auto rows = co_await rig.db->profilesDao().query().get();
      savedConfigs.append({std::move(config), rows.size()});
      co_return true;
    };
    server.on().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      if (!stallPath.empty() && req.path == stallPath) {
        stallArrived = true;
        while (!release && !server.released()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::lock_guard lock(mutex);
      ++hits[req.path];
      const auto it = served.find(req.path);
      if (it == served.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.status;
      for (const auto& [k, v] : it->second.headers) res.set_header(k, v);
      res.set_content(it->second.body.toStdString(), "application/octet-stream");
    });
    server.start();
    const QString bundle = caDir.filePath(QStringLiteral("ca.pem"));
    ca.writePem(bundle);
    runSync(trustCoreRoots(bundle));
    rig.scripted.answer = [this](CoreMethod method, const Json& args) -> Json { return answer(method, args); };
    state::GlobalState::instance().setDialogs({[this](const QString& text, bool) { rig.banners << text; },
                                                [this](const QString&, const QString& text) { alerts << text; },
                                                {}});
  }

  // Database work the test started (queries of collections that are going away) ends
  // before the database does: the database answers its jobs in order.
  ~ProfilesRig() {
    settle();
    for (int round = 0; round < 3; ++round) {
      auto job = [](Session&) { return 0; };
      runSync(rig.db->run(std::move(job)));
      QCoreApplication::processEvents();
    }
  }

  void serve(const std::string& path, ServedProfile answer) {
    std::lock_guard lock(mutex);
    served[path] = std::move(answer);
  }
  int hitCount(const std::string& path) {
    std::lock_guard lock(mutex);
    return hits[path];
  }
  QString url(const QString& path) const { return server.url(path); }

  Json answer(CoreMethod method, const Json& args) {
    switch (method) {
      case CoreMethod::configValidate: {
        const QString path = QString::fromStdString(args["path"].get<std::string>());
        validated << path;
        try {
          const Json doc = loadPlainYaml(QString::fromUtf8(profilesTestReadFile(path)));
          if (doc.is_object() && doc.contains("proxies")) return nullptr;
        } catch (const std::exception&) {
        }
        return kProfilesTestComplaint.toStdString();
      }
      case CoreMethod::configDecrypt: {
        const QString path = QString::fromStdString(args["path"].get<std::string>());
        if (QString::fromStdString(args["age-secret-key"].get<std::string>()) != kProfilesTestIdentity)
          return nullptr;
        return profilesTestReadFile(path).mid(kAgeArmorBegin.size()).toStdString();
      }
      case CoreMethod::shareLinkDecode: {
        Json out = Json::array();
        for (const auto& line : args["lines"]) {
          const QString link = QString::fromStdString(line.get<std::string>());
          Json proxies = Json::array();
          const QString name = link.section('#', 1);
          if (link.startsWith(QStringLiteral("ss://"))) {
            proxies.push_back(Json{{"name", name.toStdString()}, {"type", "ss"}, {"server", "ss.example"}, {"port", 1}});
          } else if (link.startsWith(QStringLiteral("trojan://"))) {
            for (int i = 0; i < 2; ++i)
              proxies.push_back(Json{{"name", name.toStdString()}, {"type", "trojan"}, {"server", "tj.example"}, {"port", 2}});
          }
          out.push_back(proxies);
        }
        return out;
      }
      default:
        return ScriptedCore::defaultAnswer(method);
    }
  }

  Container& c() { return rig.c(); }
  ProfilesAction& profiles() { return c().notifier(profilesActionProvider); }
  state::ProfileList list() { return c().read(state::profilesProvider); }
  QString profileFilePathOf(qint64 id) { return runSync(profileFilePath(id, *rig.paths)); }
  QStringList profilesFolder(qint64 anyId) {
    return QDir(QFileInfo(profileFilePathOf(anyId)).absolutePath()).entryList(QDir::Files);
  }
  void settle() {
    spinUntil([this] { return c().notifier(state::profilesProvider).pendingWrites() == 0; });
  }
};

inline QByteArray profilesTestConfig(const QString& name) {
  return QStringLiteral("proxies:\n  - {name: %1, type: ss, server: s.example, port: 443, cipher: aes-128-gcm, password: p}\n"
                        "proxy-groups:\n  - {name: Out, type: select, proxies: [%1]}\nrules:\n  - MATCH,Out\n")
      .arg(name)
      .toUtf8();
}

}  // namespace veldra::test
