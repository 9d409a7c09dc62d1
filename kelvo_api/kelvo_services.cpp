#include "kelvo_api/kelvo_services.h"

#include <QJSEngine>
#include <QJSValue>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/async.h"

namespace kelvo {

QCoro::Task<std::vector<HotKeyFailure>> setHotKeys(std::vector<HotKeyBinding> decls) {
  KelvoWriter w;
  w.i32(qint32(decls.size()));
  for (const auto& s : decls) {
    w.u32(s.id);
    w.u32(s.key);
    w.i32(qint32(s.modifiers.size()));
    for (auto m : s.modifiers) w.i32(qint32(m));
  }
  const QByteArray answer = co_await KelvoLib::callAsync(abi::Function::setHotKeys, w.out);
  KelvoReader r(answer);
  std::vector<HotKeyFailure> out;
  const qint32 n = r.i32();
  for (qint32 i = 0; i < n; ++i) {
    HotKeyFailure f;
    f.id = r.u32();
    f.message = r.text();
    out.push_back(f);
  }
  co_return out;
}

std::shared_ptr<KelvoStream<quint32>> hotKeyEvents() {
  return KelvoLib::stream<quint32>(
      abi::Function::hotKeyEvents, [](KelvoWriter& w, qint64 sink) { w.sink(sink); },
      [](KelvoReader& r) { return r.u32(); });
}

QCoro::Task<std::optional<QByteArray>> transcodeCharset(QByteArray bytes, QString label, bool lossy) {
  KelvoWriter w;
  w.bytes(bytes);
  w.text(label);
  w.boolean(lossy);
  const QByteArray answer = co_await KelvoLib::callAsync(abi::Function::transcodeCharset, w.out);
  KelvoReader r(answer);
  if (!r.boolean()) co_return std::nullopt;
  co_return r.bytes();
}

QCoro::Task<QString> evaluateScript(QString script, QString config, std::chrono::milliseconds limit) {
  if (!isKelvoLibInitialized()) throw KelvoStateError("The native bindings are not initialised");
  auto job = [script, config, limit]() -> QString {
    QJSEngine engine;
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    bool interrupted = false;
    std::thread watchdog([&] {
      std::unique_lock lock(m);
      if (!cv.wait_for(lock, limit, [&] { return finished; })) {
        interrupted = true;
        engine.setInterrupted(true);
      }
    });
    auto stop = [&] {
      {
        std::lock_guard lock(m);
        finished = true;
      }
      cv.notify_all();
      watchdog.join();
    };
    QString result;
    QString error;
    // The script runs inside a function so that `const main = ...` is reachable too.
    QJSValue main = engine.evaluate("(function() {\n" + script +
                                    "\n;return typeof main === 'function' ? main : undefined;\n})()");
    if (main.isError()) {
      error = main.toString();
    } else {
      if (!main.isCallable()) {
        error = "the script does not define a function main";
      } else {
        const QJSValue parsed = engine.evaluate("(JSON.parse)").call({QJSValue(config)});
        if (parsed.isError()) {
          error = parsed.toString();
        } else {
          const QJSValue out = main.call({parsed});
          if (out.isError()) {
            error = out.toString();
          } else {
            const QJSValue text = engine.evaluate("(JSON.stringify)").call({out});
            if (text.isError()) {
              error = text.toString();
            } else {
              result = text.toString();
            }
          }
        }
      }
    }
    stop();
    if (interrupted) throw KelvoTextError(QStringLiteral("Script evaluation timed out after %1 ms").arg(limit.count()));
    if (!error.isEmpty()) throw KelvoTextError(error);
    return result;
  };
  auto task = veldra::runInWorker(std::move(job));
  QString out = co_await task;
  co_return out;
}

}  // namespace kelvo
