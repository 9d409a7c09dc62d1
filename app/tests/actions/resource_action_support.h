#pragma once
// Shared pieces of the resource-action tests: a local HTTPS server whose authority the
// process trusts, a core that compiles rule sets the way the real one does (downloading the
// address into the rules folder), and a recorder of the updating keys.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <mutex>

#include "actions/provider_action.h"
#include "actions_test_support.h"
#include "net/http_overrides.h"
#include "net/net_test_support.h"
#include "net/request.h"
#include "state/providers/progress.h"

namespace veldra::test {

// One HTTPS server per test with a body per path that the test may change; counts hits. A
// second server serves the same bodies in clear on another port, and a path may redirect.
class ResourceHttps {
 public:
  ResourceHttps() : server_(ca_) {
    ca_.writePem(dir_.filePath(QStringLiteral("roots.crt")));
    runSync(trustCoreRoots(dir_.filePath(QStringLiteral("roots.crt"))));
    server_.on().Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) { serve(hits_, req, res); });
    server_.start();
    clear_.on().Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) { serve(clearHits_, req, res); });
    clear_.start();
  }
  void set(const std::string& path, const std::string& body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = body;
  }
  // Answers `path` with a redirect to `target`.
  void redirect(const std::string& path, const QString& target) {
    std::lock_guard lock(mutex_);
    redirects_[path] = target.toStdString();
  }
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }
  int clearHits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return clearHits_[path];
  }
  QString url(const QString& path) const { return server_.url(path); }
  // The same port over plain http: nothing listens for it in clear.
  QString plainUrl(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.port()) + path; }
  // The server that answers in clear.
  QString clearUrl(const QString& path) const { return clear_.url(path); }

 private:
  void serve(std::map<std::string, int>& hits, const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    ++hits[req.path];
    if (auto to = redirects_.find(req.path); to != redirects_.end()) {
      res.set_redirect(to->second);
      return;
    }
    auto it = bodies_.find(req.path);
    if (it == bodies_.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second, "text/plain");
  }
  QTemporaryDir dir_;
  TestCa ca_{"VELDRA Resource Test CA"};
  std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::map<std::string, std::string> redirects_;
  std::map<std::string, int> hits_;
  std::map<std::string, int> clearHits_;
  // Their handlers read the members above on the servers' threads, also for an abandoned
  // request: declared after them so that they stop first.
  LocalServer server_;
  LocalServer clear_;
};

// Rule sets in a small text form: a first line "#behavior format" followed by the entries.
// "ruleSet.compile" downloads the address (when given) into the rules folder over the
// application's own client, reads the file, and writes the compiled file beside it.
class RuleSetCore : public CoreHandlerInterface {
 public:
  AppPath* paths = nullptr;  // the rig's, set once it exists
  QList<ScriptedCall> calls;
  bool failUpdate = false;

  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments, std::optional<Millis>) override {
    const Json args = arguments.value_or(Json());
    calls.push_back({method, args});
    co_await systemClock().sleep(Millis(1));
    if (method == CoreMethod::ruleSetCompile) co_return co_await compile(args);
    if (method == CoreMethod::providerUpdate && failUpdate) {
      throw CoreMethodException(QStringLiteral("provider_failed"), QStringLiteral("no such provider"));
    }
    co_return ScriptedCore::defaultAnswer(method);
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }
  int count(CoreMethod method) const {
    int n = 0;
    for (const auto& c : calls) n += c.method == method ? 1 : 0;
    return n;
  }

 private:
  QCoro::Task<Json> compile(Json args) {
    const QString name = QString::fromStdString(args["name"].get<std::string>());
    const QString url = QString::fromStdString(args["url"].get<std::string>());
    const QString source = co_await paths->getProviderCachePath(name);
    QByteArray bytes;
    if (!url.isEmpty()) {
      const HttpResponse r = co_await request().getFileResponseForUrl(url);
      bytes = r.body;
      QDir().mkpath(QFileInfo(source).absolutePath());
      QFile f(source);
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
    } else {
      QFile f(source);
      if (!f.open(QIODevice::ReadOnly)) throw CoreMethodException(QStringLiteral("rule_set_invalid"), "cannot read " + name);
      bytes = f.readAll();
    }
    const QList<QByteArray> head = bytes.split('\n').value(0).mid(1).split(' ');
    if (!bytes.startsWith('#') || head.size() != 2) {
      throw CoreMethodException(QStringLiteral("rule_set_invalid"), QStringLiteral("not a rule set"));
    }
    const QString behavior = QString::fromLatin1(head[0]);
    const QString format = QString::fromLatin1(head[1]);
    if (format != "mrs" && behavior != "classical") {
      QFile f(source + ".mrs");
      f.open(QIODevice::WriteOnly);
      f.write("compiled " + bytes);
    }
    co_return Json{{"behavior", behavior.toStdString()}, {"format", format.toStdString()}};
  }
};

// Every value the updating keys took, in order.
struct UpdatingKeysSeen {
  explicit UpdatingKeysSeen(Container& c)
      : sub(c.listen(state::updatingKeysProvider, [this](const auto&, const QSet<QString>& keys) { seen << keys; })) {}
  bool sawKey(const QString& key) const {
    return std::any_of(seen.begin(), seen.end(), [&](const QSet<QString>& s) { return s.contains(key); });
  }
  QList<QSet<QString>> seen;
  Subscription sub;
};

inline void resourceSpin(int ms) { spinUntil([] { return false; }, ms); }

// A new rule provider at the address (none: made from content).
inline ClashProvider providerAt(const QString& url, const QString& label = QStringLiteral("ads")) {
  ClashProvider p;
  p.id = snowflake().id();
  p.label = label;
  p.url = url;
  return p;
}

inline QByteArray readResourceFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace veldra::test
