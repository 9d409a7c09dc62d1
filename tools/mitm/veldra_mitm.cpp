// veldra-mitm translate MODULE_FILE [--arguments values.json] [--resources resources.json]
// veldra-mitm body FILE [--content-type T] [--encoding E]
//
// translate: reads a MITM module (Surge, Loon, Quantumult X or Stash) the way the application
// does and prints the translation as JSON, each skip with its English message. The optional
// files map argument names to values and resource keys to stored file names.
// body: decodes a captured body (the file's bytes, with the side's Content-Type and the
// content coding the core left undone) and prints its text; an image or opaque body prints
// one line "<image: N bytes>" or "<binary: N bytes[, encoding E][, charset C]>". Charsets
// are transcoded by the native library beside the program.

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <exception>
#include <optional>

#include "base/json.h"
#include "kelvo_api/kelvo_lib.h"
#include "l10n/app_localizations.h"
#include "mitm/body_transcoding.h"
#include "mitm/module_translator.h"
#include "mitm/skip_messages.h"

using namespace veldra;

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw AppException("cannot read " + path);
  return f.readAll();
}

std::map<QString, QString> readMap(const QString& path) {
  std::map<QString, QString> out;
  if (path.isEmpty()) return out;
  const Json j = parseJson(readFile(path));
  if (!j.is_object()) throw AppException(path + ": expected a JSON object");
  for (const auto& [k, v] : j.items()) out[fromStd(k)] = JsonValue<QString>::read(v);
  return out;
}

void print(const QByteArray& utf8) { std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout); }

int usage() {
  std::fputs("usage: veldra-mitm translate MODULE_FILE [--arguments FILE] [--resources FILE]\n"
             "       veldra-mitm body FILE [--content-type T] [--encoding E]\n",
             stderr);
  return 2;
}

int translate(const QString& file, const QString& argumentsFile, const QString& resourcesFile) {
  const QString text = QString::fromUtf8(readFile(file));
  const MitmModuleContent content = parseMitmModule(text, readMap(argumentsFile), readMap(resourcesFile));
  Json out = content.toJson();
  const AppLocalizations l10n;
  Json skips = Json::array();
  for (const MitmModuleSkip& skip : content.skips) {
    Json s = skip.toJson();
    s["message"] = mitmSkipMessage(l10n, skip);
    skips.push_back(std::move(s));
  }
  out["skips"] = std::move(skips);
  print(QByteArray::fromStdString(out.dump(2)) + "\n");
  return 0;
}

QCoro::Task<int> body(QString file, QString contentType, QString encoding) {
  try {
    auto init = kelvo::KelvoLib::init();
    co_await init;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "native library unavailable, charsets stay undecoded: %s\n", e.what());
  }
  const QByteArray bytes = readFile(file);
  auto decoding = decodeMitmBody(MitmBody{QString::fromLatin1(bytes.toBase64()), false, encoding}, contentType);
  const MitmBodyContent c = co_await decoding;
  QString out;
  if (c.kind == MitmBodyKind::text) {
    out = c.text;
  } else {
    out = (c.kind == MitmBodyKind::image ? QStringLiteral("<image: ") : QStringLiteral("<binary: ")) +
          QString::number(c.bytes.size()) + QStringLiteral(" bytes");
    if (!c.encoding.isEmpty()) out += QStringLiteral(", encoding ") + c.encoding;
    if (!c.charset.isEmpty()) out += QStringLiteral(", charset ") + c.charset;
    out += u'>';
  }
  print(out.toUtf8() + "\n");
  co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) return usage();
  const QString command = args[0];
  const QString file = args[1];
  std::map<QString, QString> options;
  for (qsizetype i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size() || !args[i].startsWith(u"--")) return usage();
    options[args[i]] = args[i + 1];
  }
  auto option = [&](const char* name) {
    const auto it = options.find(QString::fromLatin1(name));
    return it == options.end() ? QString() : it->second;
  };
  try {
    if (command == u"translate") {
      for (const auto& [k, v] : options) {
        if (k != u"--arguments" && k != u"--resources") return usage();
      }
      return translate(file, option("--arguments"), option("--resources"));
    }
    if (command == u"body") {
      for (const auto& [k, v] : options) {
        if (k != u"--content-type" && k != u"--encoding") return usage();
      }
      int code = 1;
      std::exception_ptr failure;
      auto run = [](QCoro::Task<int> task, int& out, std::exception_ptr& error) -> QCoro::Task<void> {
        try {
          out = co_await std::move(task);
        } catch (...) {
          error = std::current_exception();
        }
      };
      QCoro::waitFor(run(body(file, option("--content-type"), option("--encoding")), code, failure));
      if (failure) std::rethrow_exception(failure);
      return code;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veldra-mitm: %s\n", e.what());
    return 1;
  }
  return usage();
}
