#pragma once
// The local database: one SQLite connection on a background thread of its own that runs
// every statement of the process in call order. Jobs receive a Session; the tables a job
// wrote are announced to the watchers on the UI thread after the job committed.

#include <QSet>
#include <QString>
#include <QThreadPool>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "base/common_print.h"
#include "lifetime/lifetime.h"
#include "database/schema.h"
#include "database/sql.h"

namespace veldra {

class LocalConfigEncryption;
class ProfilesDao;
class RulesDao;
class ProxyGroupsDao;
class CustomProxiesDao;
class ProxyDialersDao;
class ScriptsDao;
class ClashProvidersDao;
class MitmModulesDao;
class IconSetsDao;
class IconRecordsDao;
class IpQualitiesDao;

// A job for the connection thread; Database::run wraps each callable in one.
class ConnectionJob {
 public:
  virtual ~ConnectionJob() = default;
  virtual void run(Session& session) = 0;
};

class Database {
 public:
  static constexpr int schemaVersion = schema::schemaVersion;
  // How long a statement waits for another connection's lock before it fails.
  static constexpr std::chrono::milliseconds kBusyTimeout{5000};

  // `encryption` seals the secrets of stored rows; null only where no secret is written.
  explicit Database(QString path, LocalConfigEncryption* encryption = nullptr);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const QString& path() const { return path_; }
  LocalConfigEncryption* encryption() const { return encryption_; }

  // Runs `fn(Session&)` on the connection (opening the file first if needed).
  template <typename F>
  auto run(F fn) -> QCoro::Task<std::invoke_result_t<F&, Session&>>;
  // The same inside one transaction.
  template <typename F>
  auto transaction(F fn) -> QCoro::Task<std::invoke_result_t<F&, Session&>> {
    auto job = [fn = std::move(fn)](Session& s) mutable {
      SQLite::Transaction tx(s.db);
      if constexpr (std::is_void_v<std::invoke_result_t<F&, Session&>>) {
        fn(s);
        tx.commit();
      } else {
        auto result = fn(s);
        tx.commit();
        return result;
      }
    };
    return run(std::move(job));
  }
  QCoro::Task<void> execute(Batch batch);

  // Opens the file now (statements also open it on first use) and seals clear identities.
  QCoro::Task<void> open();
  QCoro::Task<void> close();
  QCoro::Task<int> deleteProfile(std::int64_t id);

  // Jobs handed to the connection and not yet answered (reads and writes alike).
  int jobsInFlight() const { return jobsInFlight_->load(); }

  // Jobs that changed rows, counted on the connection as each ends (an open counts too).
  quint64 writesCommitted() const { return writes_->load(); }
  // SHA-256 of the file's pages that hold `tables` and the schema, read on the connection
  // under a read lock so no writer is half way: equal digests mean equal rows and columns.
  // None when the connection wrote since `writesSeen`, when another connection wrote since
  // this one opened (reads kept in memory may then be stale), when pages may live beside
  // the file (write-ahead log), or when SQLite cannot list a table's pages.
  QCoro::Task<std::optional<QByteArray>> pagesDigest(QStringList tables,
                                                     std::optional<quint64> writesSeen = std::nullopt);

  // `callback` runs on the UI thread once per committed job that wrote one of `tables`,
  // until the returned handle goes.
  Subscription onChange(QSet<QString> tables, std::function<void()> callback);

  ProfilesDao& profilesDao();
  RulesDao& rulesDao();
  ProxyGroupsDao& proxyGroupsDao();
  CustomProxiesDao& customProxiesDao();
  ProxyDialersDao& proxyDialersDao();
  ScriptsDao& scriptsDao();
  ClashProvidersDao& clashProvidersDao();
  MitmModulesDao& mitmModulesDao();
  IconSetsDao& iconSetsDao();
  IconRecordsDao& iconRecordsDao();
  IpQualitiesDao& ipQualitiesDao();

 private:
  struct Watcher {
    QSet<QString> tables;
    std::function<void()> callback;
  };
  // Runs `job` on the connection, logs its warnings, rethrows its failure, else announces
  // the tables it wrote.
  QCoro::Task<void> runJob(std::shared_ptr<ConnectionJob> job);
  void ensureOpen();  // connection thread only
  std::optional<QByteArray> digestPages(Session& s, const QStringList& tables, std::optional<quint64> writesSeen);
  // Calls the watchers of `tables` (held here: a watcher may end the database).
  static void notify(const std::shared_ptr<std::map<int, Watcher>>& watchers, const QSet<QString>& tables);

  QString path_;
  LocalConfigEncryption* encryption_;
  QThreadPool pool_;
  // Shared: a job's caller may resume after the database went.
  std::shared_ptr<std::atomic<int>> jobsInFlight_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<quint64>> writes_ = std::make_shared<std::atomic<quint64>>(0);
  std::int64_t dataVersionAtOpen_ = 0;  // connection thread only
  std::unique_ptr<SQLite::Database> db_;  // touched only on the pool's thread
  std::shared_ptr<std::map<int, Watcher>> watchers_ = std::make_shared<std::map<int, Watcher>>();
  int nextWatcher_ = 0;
  std::unique_ptr<ProfilesDao> profilesDao_;
  std::unique_ptr<RulesDao> rulesDao_;
  std::unique_ptr<ProxyGroupsDao> proxyGroupsDao_;
  std::unique_ptr<CustomProxiesDao> customProxiesDao_;
  std::unique_ptr<ProxyDialersDao> proxyDialersDao_;
  std::unique_ptr<ScriptsDao> scriptsDao_;
  std::unique_ptr<ClashProvidersDao> clashProvidersDao_;
  std::unique_ptr<MitmModulesDao> mitmModulesDao_;
  std::unique_ptr<IconSetsDao> iconSetsDao_;
  std::unique_ptr<IconRecordsDao> iconRecordsDao_;
  std::unique_ptr<IpQualitiesDao> ipQualitiesDao_;
};

// Opening: creates a new file's schema, or upgrades an older one, or refuses a newer one.
// Exposed for the connection thread and the tests.
void openSchema(SQLite::Database& db, const QString& path);
void upgradeSchema(Session& session, int fromVersion);
QString backupPathFor(const QString& path, int fromVersion);

template <typename F>
auto Database::run(F fn) -> QCoro::Task<std::invoke_result_t<F&, Session&>> {
  using R = std::invoke_result_t<F&, Session&>;
  // Only the call and the result are typed; the pool, the future and the awaiting are
  // compiled once in runJob instead of once per job type.
  struct Job final : ConnectionJob {
    explicit Job(F f) : fn(std::move(f)) {}
    void run(Session& session) override {
      if constexpr (std::is_void_v<R>) {
        fn(session);
      } else {
        value.emplace(fn(session));
      }
    }
    F fn;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
  };
  auto job = std::make_shared<Job>(std::move(fn));
  co_await runJob(job);
  if constexpr (!std::is_void_v<R>) co_return std::move(*job->value);
}

}  // namespace veldra
