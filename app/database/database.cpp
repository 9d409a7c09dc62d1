#include "database/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include <qcoro/qcorofuture.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include "base/file_utils_platform.h"
#include "database/clash_providers_dao.h"
#include "database/custom_proxies_dao.h"
#include "database/icon_records_dao.h"
#include "database/icon_sets_dao.h"
#include "database/ip_qualities_dao.h"
#include "database/mitm_modules_dao.h"
#include "database/profiles_dao.h"
#include "database/proxy_dialers_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"

namespace veldra {

namespace {
// Changes when another connection commits, never for this connection's own writes.
std::int64_t dataVersion(SQLite::Database& db) {
  SQLite::Statement s(db, "PRAGMA data_version");
  return s.executeStep() ? s.getColumn(0).getInt64() : 0;
}

// The pages of one b-tree (its overflow pages too) in the order SQLite walks them.
std::vector<std::int64_t> pagesOf(SQLite::Database& db, const QString& name) {
  SQLite::Statement st(db, "SELECT pageno FROM dbstat WHERE name = ?");
  st.bind(1, name.toStdString());
  std::vector<std::int64_t> pages;
  while (st.executeStep()) pages.push_back(st.getColumn(0).getInt64());
  return pages;
}

// OpenSSL's digest uses the processor's SHA instructions: several times Qt's own.
class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) throw DatabaseException("no SHA-256");
  }
  void add(const void* data, std::size_t size) {
    if (EVP_DigestUpdate(ctx_.get(), data, size) != 1) throw DatabaseException("SHA-256 failed");
  }
  void add(std::int64_t n) { add(&n, sizeof n); }
  QByteArray result() {
    QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), reinterpret_cast<unsigned char*>(out.data()), &size) != 1)
      throw DatabaseException("SHA-256 failed");
    out.resize(int(size));
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};
}  // namespace

Database::Database(QString path, LocalConfigEncryption* encryption)
    : path_(std::move(path)), encryption_(encryption) {
  pool_.setMaxThreadCount(1);
  pool_.setExpiryTimeout(-1);
}

Database::~Database() {
  pool_.waitForDone();
  db_.reset();
}

void Database::ensureOpen() {
  if (db_) return;
  const bool fresh = !QFileInfo::exists(path_);
  // The connection lives on the pool's one thread, so SQLite's own per-call locking is not
  // needed: it was a tenth of a large read.
  auto db = std::make_unique<SQLite::Database>(path_.toStdString(),
                                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
  // It holds subscription addresses with their tokens: the owner's alone from the start, before
  // the first write makes the journal (which takes the database's mode).
  if (fresh) platform::makeOwnerOnly(QDir::toNativeSeparators(path_).toStdString());
  // Another reader of the file (a backup tool, a look with the sqlite shell) may hold a lock
  // for a moment: wait for it on this worker instead of failing the write.
  db->setBusyTimeout(static_cast<int>(kBusyTimeout.count()));
  openSchema(*db, path_);
  dataVersionAtOpen_ = dataVersion(*db);
  ++*writes_;
  db_ = std::move(db);
}

QCoro::Task<void> Database::runJob(std::shared_ptr<ConnectionJob> job) {
  struct Outcome {
    std::exception_ptr failure;
    QSet<QString> touched;
    QStringList warnings;
  };
  auto work = [this, job = std::move(job), writes = writes_]() -> Outcome {
    Outcome out;
    try {
      ensureOpen();
      Session session(*db_);
      const sqlite3_int64 changes = sqlite3_total_changes64(db_->getHandle());
      try {
        job->run(session);
        out.touched = session.touched;
      } catch (...) {
        out.failure = std::current_exception();
      }
      // Counted whether the job committed or failed: a count too many only costs a reuse.
      if (!session.touched.isEmpty() || sqlite3_total_changes64(db_->getHandle()) != changes) ++*writes;
      out.warnings = session.warnings;
    } catch (...) {
      out.failure = std::current_exception();
    }
    return out;
  };
  const std::shared_ptr<std::atomic<int>> inFlight = jobsInFlight_;
  ++*inFlight;
  QFuture<Outcome> future = QtConcurrent::run(&pool_, std::move(work));
  // The database may go while the job runs (it waits for the job, not for this caller).
  const std::weak_ptr<std::map<int, Watcher>> watchers = watchers_;
  Outcome outcome = co_await future;
  --*inFlight;
  for (const auto& w : outcome.warnings) logWarning(w);
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  if (outcome.touched.isEmpty()) co_return;
  if (const auto alive = watchers.lock()) notify(alive, outcome.touched);
}

QCoro::Task<void> Database::open() {
  auto nothing = [](Session&) {};
  co_await run(nothing);
  // Identities written in clear by earlier versions are sealed once the key is at hand.
  if (encryption_) co_await profilesDao().resealClearIdentities();
}

QCoro::Task<std::optional<QByteArray>> Database::pagesDigest(QStringList tables, std::optional<quint64> writesSeen) {
  auto job = [this, tables, writesSeen](Session& s) -> std::optional<QByteArray> {
    try {
      return digestPages(s, tables, writesSeen);
    } catch (const std::exception& e) {
      // Without the page list (a library built without it) there is simply nothing to reuse.
      s.warnings << QStringLiteral("no digest of the database's pages: ") + QString::fromUtf8(e.what());
      return std::nullopt;
    }
  };
  co_return co_await run(std::move(job));
}

std::optional<QByteArray> Database::digestPages(Session& s, const QStringList& tables,
                                                std::optional<quint64> writesSeen) {
  if (writesSeen && *writesSeen != writes_->load()) return std::nullopt;
  if (dataVersion(s.db) != dataVersionAtOpen_) return std::nullopt;
  SQLite::Transaction tx(s.db, SQLite::TransactionBehavior::DEFERRED);
  // The first read takes the shared lock (and rolls back a crashed writer's journal).
  SQLite::Statement(s.db, "SELECT count(*) FROM sqlite_schema").executeStep();
  SQLite::Statement mode(s.db, "PRAGMA journal_mode");
  if (!mode.executeStep() || QString::fromStdString(mode.getColumn(0).getString()).toLower() == "wal")
    return std::nullopt;
  SQLite::Statement size(s.db, "PRAGMA page_size");
  if (!size.executeStep()) return std::nullopt;
  const std::int64_t pageSize = size.getColumn(0).getInt64();
  SQLite::Statement encoding(s.db, "PRAGMA encoding");
  if (!encoding.executeStep()) return std::nullopt;
  const std::string textEncoding = encoding.getColumn(0).getString();
  Sha256 hash;
  hash.add(pageSize);
  hash.add(textEncoding.data(), textEncoding.size());
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 fileSize = file.size();
  const uchar* bytes = file.map(0, fileSize);
  if (!bytes) return std::nullopt;
  // The schema first: a column added with a default changes what the rows read as.
  QStringList names{QStringLiteral("sqlite_schema")};
  names += tables;
  for (const QString& name : std::as_const(names)) {
    const std::vector<std::int64_t> pages = pagesOf(s.db, name);
    if (pages.empty()) return std::nullopt;  // every b-tree has its root page
    hash.add(static_cast<std::int64_t>(pages.size()));
    for (const std::int64_t page : pages) {
      const qint64 at = (page - 1) * pageSize;
      if (page < 1 || at + pageSize > fileSize) return std::nullopt;
      // The first page starts with the file header, whose change counter moves with any write.
      const qint64 skip = page == 1 ? 100 : 0;
      hash.add(page);
      hash.add(bytes + at + skip, std::size_t(pageSize - skip));
    }
  }
  return hash.result();
}

QCoro::Task<void> Database::close() {
  auto job = [this]() {
    db_.reset();
    ++*writes_;
  };
  QFuture<void> future = QtConcurrent::run(&pool_, std::move(job));
  co_await future;
}

QCoro::Task<void> Database::execute(Batch batch) {
  auto job = [batch = std::move(batch)](Session& s) { batch.runIn(s); };
  co_await transaction(std::move(job));
}

QCoro::Task<int> Database::deleteProfile(std::int64_t id) {
  auto job = [id](Session& s) {
    const int n = s.remove(schema::profiles(), "id = ?", {id});
    // The cascades remove the rows hanging off the profile.
    for (const auto* t : {&schema::rules(), &schema::disabledRules(), &schema::proxyGroups(), &schema::proxyDialers()})
      s.touch(t->name);
    return n;
  };
  co_return co_await run(std::move(job));
}

Subscription Database::onChange(QSet<QString> tables, std::function<void()> callback) {
  const int id = nextWatcher_++;
  (*watchers_)[id] = Watcher{std::move(tables), std::move(callback)};
  std::weak_ptr<std::map<int, Watcher>> weak = watchers_;
  return Subscription([weak, id] {
    if (auto w = weak.lock()) w->erase(id);
  });
}

void Database::notify(const std::shared_ptr<std::map<int, Watcher>>& keep, const QSet<QString>& tables) {
  std::vector<int> ids;
  for (const auto& [id, w] : *keep)
    if (w.tables.intersects(tables)) ids.push_back(id);
  for (int id : ids) {
    auto it = keep->find(id);
    if (it == keep->end()) continue;  // unsubscribed by an earlier callback
    auto callback = it->second.callback;
    callback();
  }
}

#define VELDRA_DAO(Type, member, getter) \
  Type& Database::getter() {             \
    if (!member) member = std::make_unique<Type>(*this); \
    return *member;                      \
  }
VELDRA_DAO(ProfilesDao, profilesDao_, profilesDao)
VELDRA_DAO(RulesDao, rulesDao_, rulesDao)
VELDRA_DAO(ProxyGroupsDao, proxyGroupsDao_, proxyGroupsDao)
VELDRA_DAO(CustomProxiesDao, customProxiesDao_, customProxiesDao)
VELDRA_DAO(ProxyDialersDao, proxyDialersDao_, proxyDialersDao)
VELDRA_DAO(ScriptsDao, scriptsDao_, scriptsDao)
VELDRA_DAO(ClashProvidersDao, clashProvidersDao_, clashProvidersDao)
VELDRA_DAO(MitmModulesDao, mitmModulesDao_, mitmModulesDao)
VELDRA_DAO(IconSetsDao, iconSetsDao_, iconSetsDao)
VELDRA_DAO(IconRecordsDao, iconRecordsDao_, iconRecordsDao)
VELDRA_DAO(IpQualitiesDao, ipQualitiesDao_, ipQualitiesDao)
#undef VELDRA_DAO

QString backupPathFor(const QString& path, int fromVersion) {
  return path + QStringLiteral(".v%1.bak").arg(fromVersion);
}

namespace {
int userVersion(SQLite::Database& db) {
  SQLite::Statement s(db, "PRAGMA user_version");
  s.executeStep();
  return s.getColumn(0).getInt();
}

void copyBeside(const QString& path, int fromVersion) {
  const QString target = backupPathFor(path, fromVersion);
  const QString partial = target + ".part";
  QFile::remove(partial);
  if (!QFile::copy(path, partial))
    throw DatabaseException("Could not back up the database before upgrading it: " + target);
  QFile::remove(target);
  if (!QFile::rename(partial, target))
    throw DatabaseException("Could not back up the database before upgrading it: " + target);
}
}  // namespace

void openSchema(SQLite::Database& db, const QString& path) {
  const int version = userVersion(db);
  if (version > schema::schemaVersion) {
    // Written by a newer release: leave it exactly as it is.
    throw DatabaseException(QStringLiteral("The database has schema version %1, newer than the version %2 this "
                                           "release can read; it was left unchanged.")
                                .arg(version)
                                .arg(schema::schemaVersion));
  }
  if (version != schema::schemaVersion) {
    if (version > 0 && version < 17 && QFileInfo::exists(path)) copyBeside(path, version);
    SQLite::Transaction tx(db);
    Session session(db);
    if (version == 0) {
      for (const auto& sql : schema::allSchemaEntities()) session.exec(sql);
    } else {
      upgradeSchema(session, version);
    }
    session.exec(QStringLiteral("PRAGMA user_version = %1").arg(schema::schemaVersion));
    tx.commit();
  }
  db.exec("PRAGMA foreign_keys = ON");
}

}  // namespace veldra
