// The XDG autostart entry "<name>.desktop"; a desktop that switched it off marks it
// "Hidden=true" or "X-GNOME-Autostart-enabled=false".
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

#include "system/auto_launch_platform.h"

namespace veldra::platform {

namespace {

QString entryPath(const std::string& folder, const std::string& name) {
  return QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name) + QStringLiteral(".desktop"));
}

// The Exec key's quoting of one path, and its reading back.
QString quoted(const QString& path) {
  QString out;
  for (QChar c : path) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      out += QLatin1Char('\\');
    }
    out += c;
  }
  return QLatin1Char('"') + out + QLatin1Char('"');
}

QString unquoted(const QString& exec) {
  if (!exec.startsWith(QLatin1Char('"'))) return exec;
  QString out;
  for (qsizetype i = 1; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
      out += exec[++i];
    } else if (c == QLatin1Char('"')) {
      return i + 1 == exec.size() ? out : QString();  // arguments after the path: not ours
    } else {
      out += c;
    }
  }
  return {};
}

}  // namespace

AutostartEntry readAutostart(const std::string& folder, const std::string& name) {
  AutostartEntry entry;
  QFile file(entryPath(folder, name));
  if (!file.exists()) return entry;
  if (!file.open(QIODevice::ReadOnly)) {
    if (!file.exists()) return entry;  // removed between the look and the read
    throw std::runtime_error("cannot read " + file.fileName().toStdString());
  }
  entry.present = true;
  bool inEntry = false;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (key == QLatin1String("Exec")) entry.command = unquoted(value).toStdString();
    if ((key == QLatin1String("Hidden") && value == QLatin1String("true")) ||
        (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))) {
      entry.approved = false;
    }
  }
  return entry;
}

void writeAutostart(const std::string& folder, const std::string& name, const std::string& executable) {
  if (!QDir().mkpath(QString::fromStdString(folder))) throw std::runtime_error("cannot create " + folder);
  QSaveFile file(entryPath(folder, name));
  const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n"
                                      "X-GNOME-Autostart-enabled=true\n")
                           .arg(QString::fromStdString(name), quoted(QString::fromStdString(executable)));
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    throw std::runtime_error("cannot write " + file.fileName().toStdString());
  }
}

void removeAutostart(const std::string& folder, const std::string& name) {
  QFile file(entryPath(folder, name));
  if (file.exists() && !file.remove()) throw std::runtime_error("cannot remove " + file.fileName().toStdString());
}

}  // namespace veldra::platform
