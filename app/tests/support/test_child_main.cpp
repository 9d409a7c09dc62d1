// A child process for tests that need a second process:
//   write-prefs <file>  rewrites the preferences file through the store, forever
//   write-db <file>     replaces every script row of the database in one transaction,
//                       forever; prints "committed" after the first commit
//   hold-lock <file>    takes the single-instance lock, prints "acquired" or "refused",
//                       and, when acquired, holds it until its input closes
//   fetch <url>         downloads the address once through the process-wide clients
//                       (trusting the PEM bundle named by VELDRA_CHILD_CA), prints
//                       "fetched <bytes>" and ends

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

#include <qcoro/qcorotask.h>

#include "database/database.h"
#include "database/schema.h"
#include "database/scripts_dao.h"
#include "net/http_overrides.h"
#include "net/request.h"
#include "settings/preferences_store.h"
#include "system/single_instance_lock.h"

using namespace veldra;

namespace {

QCoro::Task<void> writeForever(QString file) {
  AtomicFilePreferencesStore store(Completion<QString>::ready(file));
  for (int i = 1;; ++i) {
    // Large enough that a kill lands inside a write now and then.
    const QString payload = QString::number(i) + ":" + QString(1 << 18, QChar('a' + i % 26));
    co_await store.setValue("String", "corvane.payload", payload.toStdString());
  }
}

// Each transaction writes `kKillTestScriptRows` rows stamped with its number.
constexpr int kKillTestScriptRows = 40;

QCoro::Task<void> writeDatabaseForever(QString file) {
  Database db(file);
  for (std::int64_t i = 1;; ++i) {
    co_await db.transaction([i](Session& s) {
      s.remove(schema::scripts(), QStringLiteral("1 = 1"));
      for (int row = 1; row <= kKillTestScriptRows; ++row) {
        RawScript script;
        script.id = row;
        script.label = QString(4096, QChar(char16_t('a' + i % 26)));
        script.lastUpdateTime = i;
        s.put(schema::scripts(), script.toColumns());
      }
    });
    if (i == 1) std::cout << "committed" << std::endl;
  }
}

QCoro::Task<void> holdLock(QString file) {
  SingleInstanceLock lock;
  lock.resolvePath = [file]() -> QCoro::Task<QString> { co_return QString(file); };  // a copy: co_return moves captures
  const bool acquired = co_await lock.acquire();
  std::cout << (acquired ? "acquired" : "refused") << std::endl;
  if (acquired) {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
  }
  QCoreApplication::exit(acquired ? 0 : 3);
}

QCoro::Task<void> fetchOnce(QString url) {
  co_await trustCoreRoots(qEnvironmentVariable("VELDRA_CHILD_CA"));
  int code = 0;
  try {
    const HttpResponse response = co_await request().getFileResponseForUrl(url);
    std::cout << "fetched " << response.body.size() << std::endl;
  } catch (const std::exception& e) {
    std::cout << "failed " << e.what() << std::endl;
    code = 4;
  }
  QCoreApplication::exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  const QString file = QString::fromLocal8Bit(argv[2]);
  QTimer::singleShot(0, [mode, file] {
    if (mode == "write-prefs") writeForever(file);
    else if (mode == "write-db") writeDatabaseForever(file);
    else if (mode == "hold-lock") holdLock(file);
    else if (mode == "fetch") fetchOnce(file);
    else QCoreApplication::exit(2);
  });
  return app.exec();
}
