#include "webview/support_engine_library.h"

#include <QLibrary>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "base/common_print.h"
#include "base/exceptions.h"
#include "base/process_identity.h"
#include "components/support_background.h"

namespace veldra {

QString supportEngineRefusal(bool superuserOrMixedIds, bool disableSandboxSet, const QString& chromiumFlags) {
  if (!superuserOrMixedIds || disableSandboxSet) return {};
  static const QRegularExpression space(QStringLiteral("\\s+"));
  static const QRegularExpression noSandbox(QStringLiteral("^--?no-sandbox(=.*)?$"));
  const QStringList flags = chromiumFlags.split(space, Qt::SkipEmptyParts);
  if (std::any_of(flags.begin(), flags.end(), [](const QString& f) { return noSandbox.match(f).hasMatch(); })) return {};
  return QStringLiteral("support chat: the web engine cannot start as root with its sandbox on, so support is "
                        "unavailable; start the program with QTWEBENGINE_DISABLE_SANDBOX=1 (make run sets it for root)");
}

namespace {

void engineLoadMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg || message.startsWith(QLatin1String("[APP] "))) {
    fprintf(stderr, "%s\n", qPrintable(message));
    return;
  }
  for (const QString& line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    commonPrint().record(QStringLiteral("web engine: ") + line.trimmed());
  }
}

// A view of the engine that, once the support page no longer shows it (the chat was closed),
// gives the resting memory back as a page load does: the preloaded chat opens without a load,
// and showing it runs much of the program's and the engine's code once.
class ClosingView : public ZAvedoSupportView, public SupportViewScreen {
 public:
  ClosingView(std::shared_ptr<ZAvedoSupportView> inner, std::function<void()> closed)
      : inner_(std::move(inner)), screen_(dynamic_cast<SupportViewScreen*>(inner_.get())), closed_(std::move(closed)) {}
  QCoro::Task<Json> evaluate(QString script) override { return inner_->evaluate(std::move(script)); }
  QUrl url() const override { return inner_->url(); }
  QCoro::Task<void> dispose() override { return inner_->dispose(); }
  QWidget* attach(QWidget* parent, SupportViewInput input) override {
    if (!screen_) return nullptr;
    QWidget* shown = screen_->attach(parent, input);
    shownToUser_ = shown && input == SupportViewInput::keyboard;
    return shown;
  }
  void detach() override {
    if (!screen_) return;
    screen_->detach();
    if (shownToUser_ && closed_) closed_();
    shownToUser_ = false;
  }
  QWidget* attachedWidget() const override { return screen_ ? screen_->attachedWidget() : nullptr; }

 private:
  std::shared_ptr<ZAvedoSupportView> inner_;
  SupportViewScreen* screen_;
  std::function<void()> closed_;
  bool shownToUser_ = false;
};

}  // namespace

LibrarySupportEngine::LibrarySupportEngine(QString library) : library_(std::move(library)) {
  rest_->give = [] { platform::giveBackRestingMemory(); };
}

LibrarySupportEngine::LibrarySupportEngine(std::shared_ptr<ZAvedoSupportEngine> engine, std::function<void()> rest,
                                           int restAfterPageLoadMs)
    : tried_(true), engine_(std::move(engine)) {
  rest_->give = std::move(rest);
  rest_->afterPageLoadMs = restAfterPageLoadMs;
}

LibrarySupportEngine::Rest::Rest() {
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [this] { give(); });
}

bool LibrarySupportEngine::available() {
  if (!tried_) {
    tried_ = true;
    // Decided before any engine is made: the engine's own refusal ends the process.
    refusal_ = supportEngineRefusal(platform::runsAsSuperuserOrWithMixedIds(),
                                    qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                                    qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"));
    if (!refusal_.isEmpty()) {
      logWarning(refusal_);
      return true;
    }
    // What the program's start left goes first, so that it does not rest on top of what the
    // engine's start adds (the engine often starts before the program has settled).
    rest_->give();
    // Never unloaded: the engine's objects and their code stay until the process ends. The
    // engine's libraries set themselves up as they load and say so (that it was loaded as a
    // plug-in, which graphics back end it missed): into the program's log with its other lines.
    QLibrary library(library_);
    const QtMessageHandler previous = qInstallMessageHandler(engineLoadMessage);
    const auto entry = reinterpret_cast<SupportEngineEntry>(library.resolve(kSupportEngineEntry));
    qInstallMessageHandler(previous);
    if (entry) {
      SupportEngineStart start;
      start.darkScheme = darkScheme_ && darkScheme_();
      start.engineLine = [](QString line) { commonPrint().record(QStringLiteral("web engine: ") + line); };
      engine_.reset(entry(start));
      // The engine's start runs much of the program's code again (the first page load comes
      // with it): given back once that has settled, as after the program's start.
      QTimer::singleShot(platform::RestingMemorySchedule::afterEngineStartMs, [rest = std::weak_ptr<Rest>(rest_)] {
        if (auto r = rest.lock()) r->give();
      });
    } else
      logWarning(QStringLiteral("The support web engine cannot be loaded: ") + library.errorString());
  }
  if (!refusal_.isEmpty()) return true;  // the runtime is there: each view fails as unavailable
  return engine_ && engine_->available();
}

std::shared_ptr<ZAvedoSupportView> LibrarySupportEngine::createView(ZAvedoSupportPageSetup setup,
                                                                    ZAvedoSupportViewEvents events) {
  if (!available()) throw AppException(QStringLiteral("The support web engine is not available"));
  if (!refusal_.isEmpty()) throw AppException(QStringLiteral("The support web engine cannot start here"));
  events.loadFinished = [rest = std::weak_ptr<Rest>(rest_), finished = std::move(events.loadFinished)](bool ok, QUrl url) {
    if (auto pending = rest.lock()) pending->afterPageLoad();
    if (finished) finished(ok, std::move(url));
  };
  const bool first = !viewMade_;
  viewMade_ = true;
  auto view = engine_->createView(std::move(setup), std::move(events));
  // The first view starts the engine: its start-up code, run once, goes before the page loads.
  if (first) rest_->give();
  if (!view) return view;
  return std::make_shared<ClosingView>(std::move(view), [rest = std::weak_ptr<Rest>(rest_)] {
    if (auto pending = rest.lock()) pending->afterPageLoad();
  });
}

void LibrarySupportEngine::shutdown() {
  rest_->timer.stop();
  if (engine_) engine_->shutdown();
}

}  // namespace veldra
