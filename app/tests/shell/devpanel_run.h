#pragma once
// The development panel started as `make run` starts it: `scripts/devpanel up` with the build
// folder, on a free port pair (the panel's and its services socket's) over a data folder of its
// own, and `down` at the end. The program's configuration is the build's own client.json with
// that port: the same authority, only the address moved.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include "base/json.h"
#include "support/free_ports.h"
#include "support/test_support.h"

namespace veldra::test {

class DevPanelRun {
 public:
  DevPanelRun() : build_(QDir(QStringLiteral(VELDRA_OUT_DIR "/..")).canonicalPath()) {}
  ~DevPanelRun() { stop(); }

  // Empty when the panel serves; else why not.
  QString start() {
    if (!data_.isValid()) return QStringLiteral("no data folder");
    port_ = freePortPair();
    if (port_ == 0) return QStringLiteral("no free port pair");
    QProcess up;
    up.setProcessChannelMode(QProcess::MergedChannels);
    up.start(script(), {QStringLiteral("up"), build_, QString::number(port_), data_.path()});
    if (!up.waitForFinished(30000)) {
      up.kill();
      up.waitForFinished();
      return QStringLiteral("scripts/devpanel up did not finish");
    }
    said_ = QString::fromUtf8(up.readAll());
    // 100: another panel served there already; this test wants its own.
    if (up.exitStatus() != QProcess::NormalExit || up.exitCode() != 0) {
      return QStringLiteral("scripts/devpanel up exited %1: %2").arg(up.exitCode()).arg(said_);
    }
    started_ = true;
    return {};
  }
  void stop() {
    if (!started_) return;
    started_ = false;
    QProcess down;
    down.start(script(), {QStringLiteral("down"), build_, data_.path()});
    if (!down.waitForFinished(15000)) down.kill();
    down.waitForFinished();
  }

  quint16 port() const { return port_; }
  QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }
  // What `up` printed (the address and the demo sign-in).
  const QString& said() const { return said_; }
  // The demo sign-in as `up` printed it: e-mail and password; empty when it said none.
  QStringList demoSignIn() const {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("demo sign-in (\\S+) / (\\S+)")).match(said_);
    return m.hasMatch() ? QStringList{m.captured(1), m.captured(2)} : QStringList{};
  }
  QString dataFolder() const { return data_.path(); }
  QString caFile() const { return build_ + QStringLiteral("/devpanel/tls/ca.pem"); }

  // The build's client.json with this panel's address, its services socket and its support
  // origin (the same port by the name "localhost"); empty when the build names another panel.
  Json clientDocument() const {
    QFile file(QStringLiteral(VELDRA_OUT_DIR "/data/assets/data/client.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    Json doc = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!doc.is_object() || !doc.contains("extensions")) return {};
    doc["RemoteHosts"] = Json::array({origin().toStdString()});
    doc["extensions"]["websocket"]["url"] = QStringLiteral("wss://127.0.0.1:%1/ws").arg(port_ + 1).toStdString();
    if (doc["extensions"].contains("liveSupport"))
      doc["extensions"]["liveSupport"]["baseURL"] = QStringLiteral("https://localhost:%1").arg(port_).toStdString();
    return doc;
  }

  // The newest e-mail code written for `email` after `seen` codes of it, waiting up to `ms`.
  QString emailCode(const QString& email, int seen = 0, int ms = 15000) const {
    QString code;
    spinUntil(
        [&] {
          QFile file(data_.filePath(QStringLiteral("email-codes.txt")));
          if (!file.open(QIODevice::ReadOnly)) return false;
          QStringList codes;
          for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            if (words.size() >= 3 && words[words.size() - 2].compare(email, Qt::CaseInsensitive) == 0)
              codes << words.last();
          }
          if (codes.size() <= seen) return false;
          code = codes.last();
          return true;
        },
        ms);
    return code;
  }

  // An https page of the panel fetched as a browser would (trusting the build's authority):
  // its status and body.
  struct Page {
    int status = 0;
    QString body;
  };
  Page fetch(const QString& url) const {
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("10"), QStringLiteral("--cacert"),
                caFile(), QStringLiteral("-w"), QStringLiteral("\n%{http_code}"), url});
    if (!curl.waitForFinished(15000)) {
      curl.kill();
      curl.waitForFinished();
      return {};
    }
    const QString out = QString::fromUtf8(curl.readAllStandardOutput());
    const qsizetype cut = out.lastIndexOf(u'\n');
    return {.status = out.mid(cut + 1).toInt(), .body = out.left(cut)};
  }

 private:
  QString script() const { return QStringLiteral(VELDRA_SOURCE_DIR "/scripts/devpanel"); }

  QString build_;
  QTemporaryDir data_;
  quint16 port_ = 0;
  QString said_;
  bool started_ = false;
};

}  // namespace veldra::test
