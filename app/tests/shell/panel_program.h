#pragma once
// The built program with its own built-in panel configuration: a folder beside the build's
// output that holds the program (a hard link, else a copy), links to everything else it ships
// with, and a "client.json" that names a local test panel trusted through its test authority.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include <unistd.h>

#include "base/json.h"
#include "models/config.h"
#include "tests/shell/program_user.h"

namespace veldra::test {

class PanelProgramFolder {
 public:
  // `out`: the build's output folder; `client`: the configuration document.
  PanelProgramFolder(const QString& out, const Json& client) : root_(QDir(out).filePath(QStringLiteral("../panel-program-XXXXXX"))) {
    const QDir from(out);
    const QString to = root_.path();
    for (const QFileInfo& entry : from.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
      const QString target = to + QLatin1Char('/') + entry.fileName();
      if (entry.fileName() == QLatin1String("VELDRA")) {
        // The program finds its assets beside its own path: a link of the file, not a symlink.
        if (::link(entry.absoluteFilePath().toLocal8Bit().constData(), target.toLocal8Bit().constData()) != 0) {
          QFile::copy(entry.absoluteFilePath(), target);
        }
      } else if (entry.fileName() != QLatin1String("data")) {
        QFile::link(entry.absoluteFilePath(), target);
      }
    }
    linkTree(from.filePath(QStringLiteral("data")), to + QStringLiteral("/data"));
    QFile file(to + QStringLiteral("/data/assets/data/client.json"));
    QFile::remove(file.fileName());
    if (file.open(QIODevice::WriteOnly)) file.write(dumpJson(client));
  }
  bool valid() const { return root_.isValid() && QFile::exists(program()); }
  QString program() const { return root_.filePath(QStringLiteral("VELDRA")); }
  // Adds `pem` to the program's root bundle, which its own network layer trusts beside the
  // system's roots: what it fetches from a local test server outside the panel's own trust
  // (the support service's pictures and inbox) is then trusted the same way, and
  // certificates are still checked.
  bool trustAuthority(const QByteArray& pem) const {
    const QString bundle = root_.filePath(QStringLiteral("data/assets/core/Clash.Meta/component/ca/ca-certificates.crt"));
    QFile original(bundle);
    if (!original.open(QIODevice::ReadOnly)) return false;
    const QByteArray roots = original.readAll();
    original.close();
    QFile::remove(bundle);  // a link to the build's file
    QFile out(bundle);
    return out.open(QIODevice::WriteOnly) && out.write(roots + '\n' + pem) == roots.size() + 1 + pem.size();
  }

 private:
  // Real folders, links to the files (so one file can be replaced).
  static void linkTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
      const QString target = to + QLatin1Char('/') + entry.fileName();
      if (entry.isDir()) {
        linkTree(entry.absoluteFilePath(), target);
      } else {
        QFile::link(entry.absoluteFilePath(), target);
      }
    }
  }
  QTemporaryDir root_;
};

// A user whose stored settings name the theme (light or dark) and keep the window on exit.
struct PanelUser : ProgramUser {
  void writeTheme(ThemeMode mode) const { writeStoredConfig(*this, mode); }
};

}  // namespace veldra::test
