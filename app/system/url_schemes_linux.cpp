// A desktop entry per scheme in the user's applications folder, made the scheme's default
// handler in the user's "mimeapps.list", both written here (the desktop's xdg-mime is a shell
// script that runs dozens of programs a call) and only when they differ from what is there.
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

#include "base/file_utils.h"
#include "system/mime_apps.h"
#include "system/url_schemes_platform.h"

namespace veldra::platform {

namespace {

QString schemeType(const std::string& scheme) {
  return QStringLiteral("x-scheme-handler/") + QString::fromStdString(scheme);
}

QString readText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Where the desktop looks for defaults, first the one that wins: each configuration folder,
// then each data folder's applications folder; in each, the current desktops' own lists first.
QStringList mimeAppsLists() {
  QStringList prefixes;
  for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    prefixes << desktop.toLower() + QLatin1Char('-');
  }
  prefixes << QString();
  QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  folders += QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
  QStringList out;
  for (const QString& folder : folders) {
    for (const QString& prefix : prefixes) out << QDir(folder).filePath(prefix + QStringLiteral("mimeapps.list"));
  }
  return out;
}

bool entryInstalled(const QString& desktopId) {
  return !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId).isEmpty();
}

// The lists that installed programs declare ("type=id;…" lines, no groups to respect).
bool declaredIn(const QString& fileName, const QString& type) {
  for (const QString& path : QStandardPaths::locateAll(QStandardPaths::ApplicationsLocation, fileName)) {
    for (const QString& line : readText(path).split(QLatin1Char('\n'))) {
      if (line.startsWith(type + QLatin1Char('='))) return true;
    }
  }
  return false;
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

void writeWhenDifferent(const QString& path, const QByteArray& bytes) {
  QFile current(path);
  if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes) return;
  current.close();
  try {
    blocking::writeAsBytesAtomically(path, bytes);
  } catch (const std::exception&) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
}

}  // namespace

bool hasUrlSchemeHandler(const std::string& scheme) {
  const QString type = schemeType(scheme);
  for (const QString& list : mimeAppsLists()) {
    for (const QString& id : defaultApplicationsIn(readText(list), type)) {
      if (entryInstalled(id)) return true;
    }
  }
  return declaredIn(QStringLiteral("defaults.list"), type) || declaredIn(QStringLiteral("mimeinfo.cache"), type);
}

void registerUrlSchemeHandler(const std::string& scheme, const std::string&, const std::string&,
                              const std::string& executable) {
  const QString name = QString::fromStdString(scheme);
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) throw std::runtime_error("no applications folder");
  if (configFolder.isEmpty() || !QDir().mkpath(configFolder)) throw std::runtime_error("no configuration folder");
  const QString entryName = QStringLiteral("veldra-") + name + QStringLiteral("-handler.desktop");
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\nType=Application\nName=VELDRA\nNoDisplay=true\nTerminal=false\n"
                            "Exec=%1 %u\nMimeType=x-scheme-handler/%2;\n")
                            .arg(execQuoted(QString::fromStdString(executable)), name);
  writeWhenDifferent(QDir(folder).filePath(entryName), entry.toUtf8());
  const QString list = QDir(configFolder).filePath(QStringLiteral("mimeapps.list"));
  const QString text = readText(list);
  const QString changed = withDefaultApplication(text, schemeType(scheme), entryName);
  if (changed != text) writeWhenDifferent(list, changed.toUtf8());
}

}  // namespace veldra::platform
