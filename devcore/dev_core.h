#pragma once
// The development core: connects to the application's pipe, answers every method of the
// core's list, spills large answers into "responses", opens sealed files with the key of
// "core.init", emits events and runs the mixed port.

#include <QByteArray>

#include <optional>
#include <QDir>
#include <QHash>
#include <QLocalSocket>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "core_error.h"
#include "mitm_recorder.h"
#include "mixed_proxy.h"
#include "probes.h"
#include "providers.h"

namespace veldra::devcore {

struct Faults {
  bool slow = false;        // answers after 300 ms
  bool drop = false;        // never answers
  bool duplicate = false;   // answers twice
  bool malformed = false;   // answers with bytes that are not JSON
  bool crash = false;       // exits after the first answer
  bool neverConnect = false;
  bool forkedChild = false;  // connects from a forked child process
  qint64 spillThreshold = 256 * 1024;
  QHash<QString, QString> serviceUrls;  // service name -> the address its probe fetches
  QString ipEchoUrl;  // fetched in place of every address an outbound-IP probe names
  bool recordExchanges = false;  // records plain-HTTP exchanges whatever the set-up options ask
  qint64 heldHeapMiB = 0;         // freed at start but held by the allocator until "core.gc"
};

class DevCore : public QObject {
  Q_OBJECT
 public:
  DevCore(QString socketPath, Faults faults);
  void start();

 private:
  void onReadable();
  struct Answer {
    std::function<void(Json)> ok;
    std::function<void(const CoreError&)> fail;
  };
  void handle(const Json& request);

  // The method table: each method's handler, keyed by its wire name. Handlers throw
  // CoreError; those of downloads and probes answer later through the Answer.
  using AnswerNow = Json (*)(DevCore& core, const Json& args);
  using AnswerLater = void (*)(DevCore& core, const Json& args, const Answer& answer);
  struct Method {
    AnswerNow now = nullptr;
    AnswerLater later = nullptr;
    bool beforeInit = false;  // answered before "core.init" too
  };
  static const QHash<QString, Method>& methods();
  static CoreError unknownMethod(const QString& method);

  // Handlers too long for the table.
  Json init(const Json& args);
  Json setUp(const Json& args);
  Json profileBase(const Json& args);
  Json selectProxy(const Json& args);
  Json startListener();
  Json checkRoutes(const Json& args);
  void startDelayTest(const Json& args, const Answer& answer);
  struct ProbeArgs {
    QStringList items;  // the addresses or service names
    int timeout = 0;
    ProbeRoute route;
  };
  ProbeArgs probeArgs(const Json& args, qint64 defaultTimeout, const char* listKey) const;
  void updateProvider(const QString& name, const Answer& answer);
  void compileRuleSet(const QString& name, const QString& url, const Answer& answer);
  QStringList providerProxyNames(const Json& group) const;
  bool knownOutbound(const QString& name) const;
  bool rejects(const QString& name, int depth = 0) const;
  QString exitOf(const QString& name) const;
  // The rule that routes a connection, and the chain of its target, exit first.
  void route(ProxyConnection& c) const;
  QStringList chainOf(const QString& target) const;
  Json routeFields() const;
  void routeMoved();  // the route version moves on; watchers hear of it
  void reply(const Json& response);
  void sendFrame(const QByteArray& bytes);
  using QObject::event;  // our event() sends a core event; Qt's stays reachable
  void event(const char* type, Json data);
  void log(const QString& level, const QString& text);
  QByteArray readConfigFile(const QString& path);
  void giveBackLargeRead();
  bool readLargeFile_ = false;  // during the request being handled
  QByteArray readHomeFile(const QString& path);  // throws CoreError
  Json parseConfig(const QByteArray& yaml);
  Json proxyList() const;
  // The built-in "GLOBAL" selector over every outbound, as the core adds it; none when the
  // configuration names a group "GLOBAL" itself.
  std::optional<Json> globalGroup() const;
  QString spillDir() const { return homeDir_ + "/responses"; }
  QString writeSpill(const QByteArray& bytes);
  void trafficTick();

  QString socketPath_;
  Faults faults_;
  QLocalSocket socket_;
  QByteArray inbox_;
  QString homeDir_;
  QByteArray key_;
  bool initialized_ = false;
  bool logging_ = false;
  Json config_ = Json::object();
  Json options_ = Json::object();  // the set-up options
  ProviderStore providers_;
  MitmRecorder mitm_;
  qint64 coreEpoch_ = 0;
  qint64 routeVersion_ = 0;
  bool watchingRoute_ = false;
  QHash<QString, QString> selected_;
  QHash<QString, QPair<qint64, qint64>> lastTraffic_;
  MixedProxy proxy_;
  QTimer traffic_;
  qint64 resetUp_ = 0, resetDown_ = 0;
  quint64 spillCounter_ = 0;
  int answered_ = 0;
};

}  // namespace veldra::devcore
