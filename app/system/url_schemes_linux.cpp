// A desktop entry per scheme in the user's applications folder, made the scheme's default
// handler through xdg-mime (which also answers whether a handler exists).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>

#include "system/url_schemes_platform.h"

namespace veldra::platform {

namespace {

QString runXdgMime(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdg-mime"), arguments);
  if (!process.waitForStarted(5000)) throw std::runtime_error("xdg-mime is not available");
  if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    throw std::runtime_error("xdg-mime did not finish");
  }
  if (process.exitCode() != 0) {
    throw std::runtime_error("xdg-mime failed: " + QString::fromUtf8(process.readAllStandardError()).trimmed().toStdString());
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The Exec key's quoting: the path in double quotes with ", `, $ and \ escaped.
QString execQuoted(const QString& path) {
  QString out;
  for (QChar c : path) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      out += QLatin1Char('\\');
    }
    out += c;
  }
  return QLatin1Char('"') + out + QLatin1Char('"');
}

}  // namespace

bool hasUrlSchemeHandler(const std::string& scheme) {
  return !runXdgMime({QStringLiteral("query"), QStringLiteral("default"),
                      QStringLiteral("x-scheme-handler/") + QString::fromStdString(scheme)})
              .isEmpty();
}

void registerUrlSchemeHandler(const std::string& scheme, const std::string&, const std::string&,
                              const std::string& executable) {
  const QString name = QString::fromStdString(scheme);
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) throw std::runtime_error("no applications folder");
  const QString entryName = QStringLiteral("veldra-") + name + QStringLiteral("-handler.desktop");
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\nType=Application\nName=VELDRA\nNoDisplay=true\nTerminal=false\n"
                            "Exec=%1 %u\nMimeType=x-scheme-handler/%2;\n")
                            .arg(execQuoted(QString::fromStdString(executable)), name);
  QFile file(QDir(folder).filePath(entryName));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(entry.toUtf8()) < 0) {
    throw std::runtime_error("cannot write " + file.fileName().toStdString());
  }
  file.close();
  runXdgMime({QStringLiteral("default"), entryName, QStringLiteral("x-scheme-handler/") + name});
}

}  // namespace veldra::platform
