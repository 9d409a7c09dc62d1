// The override-script host: runs one script in a process of its own under a memory limit,
// so that a script that allocates without end ends this process only, and the program that
// asked gets a clear error.
//
// Usage: VELDRAScript <memory limit in bytes>
// Input (standard input): the script's length in bytes, a line feed, the script, then the
// configuration as JSON text, all UTF-8. Output (standard output): "R" and the result as
// JSON text of at most 16 MiB, or "E" and the engine's error message. Exit status kScriptOutOfMemory when an
// allocation failed.

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSValue>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <new>
#include <string>

#include "kelvo_api/script_host/script_limit.h"
#include "kelvo_api/script_host/script_protocol.h"

namespace {

void answer(char kind, const QByteArray& text) {
  const QByteArray bytes = QByteArray(1, kind) + text;
  std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
  std::fflush(stdout);
}

QString run(const QString& script, const QString& config, bool& failed) {
  QJSEngine engine;
  failed = true;
  // The script runs inside a function so that `const main = ...` is reachable too.
  QJSValue main = engine.evaluate("(function() {\n" + script +
                                  "\n;return typeof main === 'function' ? main : undefined;\n})()");
  if (main.isError()) return main.toString();
  if (!main.isCallable()) return QStringLiteral("the script does not define a function main");
  const QJSValue parsed = engine.evaluate("(JSON.parse)").call({QJSValue(config)});
  if (parsed.isError()) return parsed.toString();
  const QJSValue out = main.call({parsed});
  if (out.isError()) return out.toString();
  const QJSValue text = engine.evaluate("(JSON.stringify)").call({out});
  if (text.isError()) return text.toString();
  failed = false;
  return text.toString();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return kelvo::kScriptUsage;
  char* end = nullptr;
  const unsigned long long limit = std::strtoull(argv[1], &end, 10);
  if (!end || *end != '\0' || limit == 0) return kelvo::kScriptUsage;
  // A failed allocation ends the process with its own status, so the caller can name the
  // cause: at once for the allocator, and for a refused Qt container when it ends the run.
  std::set_new_handler([] { std::_Exit(kelvo::kScriptOutOfMemory); });
  std::set_terminate([] {
    try {
      if (const std::exception_ptr failure = std::current_exception()) std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      std::_Exit(kelvo::kScriptOutOfMemory);
    } catch (...) {
    }
    std::abort();
  });
  if (!kelvo::limitOwnMemory(std::size_t(limit), kelvo::kScriptOutOfMemory)) return kelvo::kScriptNoLimit;

  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const std::size_t newline = input.find('\n');
  if (newline == std::string::npos) return kelvo::kScriptUsage;
  const std::size_t scriptBytes = std::strtoull(input.c_str(), nullptr, 10);
  if (scriptBytes > input.size() - newline - 1) return kelvo::kScriptUsage;
  const QString script = QString::fromUtf8(input.data() + newline + 1, qsizetype(scriptBytes));
  const QString config = QString::fromUtf8(input.data() + newline + 1 + scriptBytes,
                                           qsizetype(input.size() - newline - 1 - scriptBytes));
  input = std::string();

  QCoreApplication app(argc, argv);
  bool failed = false;
  QByteArray text = run(script, config, failed).toUtf8();
  // The script's memory is bounded, its answer is too: the program would hold it whole.
  if (!failed && text.size() > kelvo::kScriptMaxAnswerBytes) {
    failed = true;
    text = "the script's answer is larger than 16 MiB";
  }
  answer(failed ? 'E' : 'R', text);
  return 0;
}
