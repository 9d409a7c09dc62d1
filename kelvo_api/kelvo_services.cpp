/*
 * Packs requests for the native library with KelvoWriter, awaits KelvoLib::callAsync and unpacks
 * the answer with KelvoReader, whose reads have to follow the order of the fields. Hot-key presses
 * arrive as a stream of ids instead of one answer. Script evaluation takes another path: it starts
 * a helper process, sends script and configuration through its standard input, and turns its exit
 * state and output into a result or an exception.
 */
#include "kelvo_api/kelvo_services.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

#include "childenv/childenv_qt.h"
#include "kelvo_api/script_host/script_protocol.h"

namespace kelvo {

// The list is taken by value because the coroutine suspends during the call, when a reference
// could outlive the caller's list.
QCoro::Task<std::vector<HotKeyFailure>> setHotKeys(std::vector<HotKeyBinding> decls) {
  KelvoWriter w;
  // Layout: the count, then id, key, modifier count and modifier indexes per binding. An empty
  // list sends just the count 0.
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
  // The leading flag tells a failed conversion from a successful one that gave no bytes.
  if (!r.boolean()) co_return std::nullopt;
  co_return r.bytes();
}

namespace {

// The script host beside the program (or in the development output folder).
QString scriptHostPath() {
  const QString dev = QStringLiteral(KELVO_DEV_LIBRARY_DIR);
  QStringList folders;
  if (!dev.isEmpty()) folders << dev;
  // This entry keeps the list from being empty, in which case findExecutable would search PATH
  // instead.
  folders << QCoreApplication::applicationDirPath();
  return QStandardPaths::findExecutable(QString::fromLatin1(kScriptHostName), folders);
}

}  // namespace

QCoro::Task<QString> evaluateScript(QString script, QString config, std::chrono::milliseconds limit,
                                    std::size_t memoryLimit) {
  if (!isKelvoLibInitialized()) throw KelvoStateError("The native bindings are not initialised");
  const QString host = scriptHostPath();
  if (host.isEmpty()) throw KelvoTextError(QStringLiteral("Script evaluation is not available: %1 is missing").arg(kScriptHostName));
  // A process of its own with a memory limit: a script that allocates without end ends
  // there, never in this program.
  QProcess process;
  process.setProgram(host);
  process.setArguments({QString::number(memoryLimit)});
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setProcessEnvironment(childenv::processEnvironment());
  process.start();
  if (!co_await qCoro(process).waitForStarted()) {
    throw KelvoTextError(QStringLiteral("Script evaluation could not start: %1").arg(process.errorString()));
  }
  const QByteArray scriptBytes = script.toUtf8();
  // The length counts UTF-8 bytes, not QString characters, so the host can tell where the script
  // ends: a script of 12 bytes is sent as "12", a newline, those 12 bytes, then the configuration
  // up to the end of input.
  process.write(QByteArray::number(scriptBytes.size()) + '\n' + scriptBytes + config.toUtf8());
  process.closeWriteChannel();
  // The limit covers the run after the start, not the start itself. A process that has already
  // ended is not waited for.
  bool finished = process.state() == QProcess::NotRunning || co_await qCoro(process).waitForFinished(limit);
  if (!finished && process.state() != QProcess::NotRunning) {
    process.kill();
    co_await qCoro(process).waitForFinished();
    throw KelvoTextError(QStringLiteral("Script evaluation timed out after %1 ms").arg(limit.count()));
  }
  const QByteArray out = process.readAllStandardOutput();
  const bool answered = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && !out.isEmpty();
  if (!answered) {
    // Shifting by 20 turns bytes into MB: the default of 1 << 30 is shown as 1024.
    const qint64 mb = qint64(memoryLimit >> 20);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == kScriptOutOfMemory) {
      throw KelvoTextError(QStringLiteral("Script evaluation ran out of memory (limit %1 MB)").arg(mb));
    }
    throw KelvoTextError(QStringLiteral("Script evaluation ended abnormally (status %1)").arg(process.exitCode()));
  }
  const QString text = QString::fromUtf8(out.constData() + 1, out.size() - 1);
  // The first output byte is a tag and not part of the text: 'E' marks an error message.
  if (out.at(0) == 'E') throw KelvoTextError(text);
  co_return text;
}

}  // namespace kelvo
