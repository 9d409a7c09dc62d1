#pragma once
// The built program on a private X server with a private session bus, driven as a screen reader
// drives it (AT-SPI, through atspi_act.py) and by keys (xdotool); the system's URL opener
// records what it is asked to open. Tests that use it run alone (the bus is shared state).
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include <unistd.h>

#include "support/test_support.h"
#include "support/x_server.h"
#include "tests/shell/program_user.h"
#include "tests/shell/unprivileged_run.h"

namespace veldra::test {

class PanelSessionBus {
 public:
  ~PanelSessionBus() {
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      if (!daemon_.waitForFinished(3000)) daemon_.kill();
      daemon_.waitForFinished(3000);
    }
  }
  QString start() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return QStringLiteral("dbus-daemon is not installed");
    // The accessibility bus the daemon starts keeps its socket under these folders; the shared
    // defaults (~/.cache/at-spi) let another run's bus take ours away.
    if (!private_.isValid()) return QStringLiteral("no folder for the session bus");
    QFile::setPermissions(private_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Only its own user reaches a session bus: the program's, when that is nobody.
    handToNobody(private_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), private_.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), private_.path());
    // Services the bus starts (dconf, which keeps the desktop's proxy setting a running program
    // writes) keep their files here too, not in the real home.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), private_.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), private_.path());
    daemon_.setProcessEnvironment(env);
    QStringList command = nobodyWrapper() + QStringList{"dbus-daemon", "--session", "--nofork", "--print-address=1"};
    daemon_.start(command.takeFirst(), command);
    if (!daemon_.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start");
    spinUntil([&] { return daemon_.canReadLine(); }, 10000);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return address_.isEmpty() ? QStringLiteral("dbus-daemon gave no address") : QString();
  }
  const QString& address() const { return address_; }

 private:
  QTemporaryDir private_;
  QProcess daemon_;
  QString address_;
};

class PanelDesk {
 public:
  QString start() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) return QStringLiteral("xdotool is not installed");
    if (QString b = bus_.start(); !b.isEmpty()) return b;
    // The system's opener: records every address it is asked to open.
    opener_ = dir_.filePath(QStringLiteral("opened.txt"));
    QFile script(dir_.filePath(QStringLiteral("xdg-open")));
    if (!script.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the opener");
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opener_).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    handToNobody(dir_.path());
    return x_.start(QSize(1600, 1000));
  }
  QProcessEnvironment environment(QProcessEnvironment env) const {
    env = x_.environment(env);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("PATH"), dir_.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    return env;
  }
  QString xdotool(const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000)) {
      p.kill();
      p.waitForFinished();
      return {};
    }
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
  }
  // Acts on the control whose name matches `pattern` (see atspi_act.py); true when it did.
  bool act(const QString& pattern, const QString& action = QStringLiteral("press"), int seconds = 20) const {
    return !reader(pattern, action, seconds).isEmpty();
  }
  // The centre on the screen of the showing node whose name matches `pattern`, for pointer steps.
  std::optional<QPoint> centre(const QString& pattern, int seconds = 20) const {
    const QStringList words = reader(pattern, QStringLiteral("centre"), seconds);
    if (words.size() != 3 || words[0] != QLatin1String("done")) return std::nullopt;
    return QPoint(words[1].toInt(), words[2].toInt());
  }
  // A press as a screen reader makes it. When the reader finds the control by name but cannot
  // press it (it has no action), `centre` is where a pointer presses it instead: found at once,
  // not after a press has waited its whole time for an action that never comes.
  struct ReaderPress {
    bool pressed = false;
    std::optional<QPoint> centre;
  };
  ReaderPress pressOrLocate(const QString& pattern, int seconds = 20) const {
    const QStringList words = reader(pattern, QStringLiteral("press-or-centre"), seconds);
    if (words.size() == 1 && words[0] == QLatin1String("done")) return {.pressed = true};
    if (words.size() == 3 && words[0] == QLatin1String("centre")) return {.centre = QPoint(words[1].toInt(), words[2].toInt())};
    return {};
  }
  // atspi_act.py's words on success, none when it failed or ran out of time.
  QStringList reader(const QString& pattern, const QString& action, int seconds) const {
    QProcess p;
    p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    // On the program's bus, as the program's user.
    QStringList command = nobodyWrapper() + QStringList{python, QStringLiteral(VELDRA_SOURCE_DIR "/app/tests/shell/atspi_act.py"),
                                                        "VELDRA", QString::number(seconds), pattern, action};
    p.start(command.takeFirst(), command);
    if (!p.waitForFinished((seconds + 30) * 1000)) {
      p.kill();
      p.waitForFinished();
      return {};
    }
    if (p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified().split(u' ');  // "done" at least
  }
  QImage grab(const QString& window, const QString& file) const {
    QFile::remove(file);  // a failed grab must not read an earlier picture
    QProcess child;
    // Only the X server, not the desk's bus: an accessible Qt program waits at start for the
    // bus's accessibility registry, and with the program under test keeping it busy a grab
    // ran past its time limit.
    QProcessEnvironment env = x_.environment(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELDRA_PANEL_SHOT_ROLE"), window + QLatin1Char(':') + file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--gtest_filter=PanelProgramX11Child.GrabWindow")});
    if (!child.waitForFinished(30000)) child.kill();
    child.waitForFinished();
    if (!QFile::exists(file)) qWarning("grab failed: %s", child.readAll().constData());
    return QImage(file);
  }
  QImage settled(const QString& window, const QString& file) const {
    QImage previous, shot;
    spinUntil([&] {
      shot = grab(window, file);
      const bool still = !shot.isNull() && shot == previous;
      previous = shot;
      return still;
    }, 20000);
    return shot;
  }
  // The settled picture once it differs from `before` (within `part`, if given): a press
  // reaches the program a moment later, so a picture settled at once may still be the old one.
  QImage settledChange(const QString& window, const QString& file, const QImage& before, const QRect& part = {},
                       int ms = 15000) const {
    const auto cut = [&](const QImage& image) { return part.isNull() ? image : image.copy(part); };
    spinUntil([&] {
      const QImage now = grab(window, file);
      return !now.isNull() && cut(now) != cut(before);
    }, ms);
    return settled(window, file);
  }
  QString visibleWindow() const {
    QString window;
    spinUntil([&] {
      window = xdotool({"search", "--onlyvisible", "--name", "^VELDRA$"}).section('\n', 0, 0);
      return !window.isEmpty();
    }, 15000);
    if (!window.isEmpty()) xdotool({"windowmove", window, "0", "0"});
    return window;
  }
  QStringList opened() const {
    QFile f(opener_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

 private:
  QTemporaryDir dir_;
  QString opener_;
  PanelSessionBus bus_;
  PrivateXServer x_;
};

// A PNG of one strong colour, for pictures a test serves and finds again on screen.
inline std::string solidPng(QSize size, QRgb colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Settled pictures of the window at 1280×800 and 400×800, in the files `fileFor` names for each
// size; the window is left at 1280×800.
inline void shootAtBothWidths(const PanelDesk& desk, const QString& window, const std::function<QString(QSize)>& fileFor) {
  for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
    desk.xdotool({"windowsize", window, QString::number(size.width()), QString::number(size.height())});
    const QString file = fileFor(size);
    const QImage image = desk.settled(window, file);
    EXPECT_EQ(image.size(), size) << file.toStdString();
  }
  desk.xdotool({"windowsize", window, "1280", "800"});
}

// The engine's sandbox switch as `make run` sets it (scripts/run-program, which a test checks):
// as root, when neither of the engine's own switches is set. The program decides everything
// else itself; without the switch, as root, it makes no engine.
inline void setEngineSwitchAsMakeRunDoes(QProcessEnvironment& env) {
  if (geteuid() != 0 || startsAsNobody() || env.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"))) return;
  const QString flags = QLatin1Char(' ') + env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")) + QLatin1Char(' ');
  if (flags.contains(QStringLiteral(" --no-sandbox ")) || flags.contains(QStringLiteral(" -no-sandbox "))) return;
  env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
}

// The environment a program needs to show its support page's web view on the desk: a home of the
// user's own (the view's files stay there) and, as root, the switch `make run` sets.
inline QProcessEnvironment supportWebEnvironment(const ProgramUser& user) {
  QProcessEnvironment extra;
  QDir().mkpath(user.folder("home"));
  handToNobody(user.folder("home"));
  extra.insert(QStringLiteral("HOME"), user.folder("home"));
  QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
  setEngineSwitchAsMakeRunDoes(mine);
  if (mine.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")))
    extra.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), mine.value(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")));
  return extra;
}

class PanelDeskProgram {
 public:
  // `extra` adds to or replaces the user's environment; `unset` takes variables out of it. In the
  // unprivileged run the program starts as nobody.
  PanelDeskProgram(const PanelDesk& desk, const ProgramUser& user, const QString& program,
                   const QProcessEnvironment& extra = {}, const QStringList& unset = {}) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = desk.environment(user.environment(QStringLiteral("confirm")));
    env.insert(extra);
    for (const QString& name : unset) env.remove(name);
    process_.setProcessEnvironment(env);
    QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll(); });
    QStringList command = nobodyWrapper() + QStringList{program};
    process_.start(command.takeFirst(), command);
  }
  ~PanelDeskProgram() { stop(); }
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(3000);
  }
  bool waitFor(const QString& fragment, int ms = 30000) {
    return spinUntil([&] { return output().contains(fragment) || process_.state() == QProcess::NotRunning; }, ms) &&
           output().contains(fragment);
  }
  // The port the core's mixed listener took, 0 if it never said: the program moves the port
  // on when the one asked for is taken by then, so a test reads it rather than assuming it.
  quint16 listeningPort(int ms = 30000) {
    const QString said = QStringLiteral("proxy listening at: 127.0.0.1:");
    if (!waitFor(said, ms)) return 0;
    const QString text = output();
    const qsizetype at = text.lastIndexOf(said) + said.size();
    qsizetype end = at;
    while (end < text.size() && text.at(end).isDigit()) ++end;
    return static_cast<quint16>(text.mid(at, end - at).toUInt());
  }
  QString output() {
    output_ += process_.readAll();
    return QString::fromUtf8(output_);
  }
  qint64 pid() const { return process_.processId(); }

 private:
  QProcess process_;
  QByteArray output_;
};

}  // namespace veldra::test
