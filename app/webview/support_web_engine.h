#pragma once
// The live-support page on Qt WebEngine: one dedicated off-the-record profile (nothing of the
// view reaches the disk), started on first use; one page per page load, served with setHtml
// at the host address; the boot script and the bridge channel only in the application's own
// script world of the main frame; permissions denied, certificate errors refused unless the
// chain ends at one of the configuration's own authorities, new windows and downloads never
// opened by the view.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "components/support_background.h"
#include "panel/zavedo_support_client.h"
#include "webview/support_assets.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

class QWebChannel;

namespace veldra {

// The script world of the application's own scripts in the host page.
inline constexpr quint32 kSupportScriptWorld = 1 + 7;

// Receives bridge messages from the boot script.
class SupportBridgeObject : public QObject {
  Q_OBJECT
 public:
  std::function<void(QString)> onMessage;
 public slots:
  void post(const QString& message) {
    if (onMessage) onMessage(message);
  }
};

class WebEngineSupportView;

class WebEngineSupportEngine : public ZAvedoSupportEngine {
 public:
  // `darkScheme`: the pages prefer the dark colour scheme ("prefers-color-scheme"); the engine
  // takes it once, when it starts, and keeps it.
  explicit WebEngineSupportEngine(bool darkScheme = false);
  ~WebEngineSupportEngine() override;
  bool available() override { return true; }
  std::shared_ptr<ZAvedoSupportView> createView(ZAvedoSupportPageSetup setup, ZAvedoSupportViewEvents events) override;
  void shutdown() override;
  // The profile, made on first use.
  QWebEngineProfile* profile();
  bool started() const { return profile_ != nullptr; }

 private:
  bool darkScheme_ = false;
  QPointer<QWebEngineProfile> profile_;
  std::vector<std::weak_ptr<WebEngineSupportView>> views_;
  // Every page made, also those a disposed view left to be deleted later.
  std::vector<QPointer<QWebEnginePage>> pages_;
};

class WebEngineSupportView : public ZAvedoSupportView, public SupportViewScreen {
 public:
  WebEngineSupportView(QWebEngineProfile* profile, ZAvedoSupportPageSetup setup, ZAvedoSupportViewEvents events);
  ~WebEngineSupportView() override;
  QCoro::Task<Json> evaluate(QString script) override;
  QUrl url() const override;
  QCoro::Task<void> dispose() override;

  QWebEnginePage* page() const { return page_; }
  // Shows the page in a new view widget inside `parent`; the page keeps running without one.
  QWebEngineView* attach(QWidget* parent, SupportViewInput input) override;
  void detach() override;
  QWidget* attachedWidget() const override { return view_; }
  QWebEngineView* attachedView() const { return view_; }
  // Destroys the page and its widget at once (the engine's shutdown, before its profile goes).
  void destroyNow();

 private:
  void park();

  QPointer<QWebEnginePage> page_;
  QPointer<QWebEngineView> view_;
  // Holds the page while no screen shows it.
  QPointer<QWebEngineView> parked_;
  QWebChannel* channel_ = nullptr;
  SupportBridgeObject* bridge_ = nullptr;
  bool disposed_ = false;
};

}  // namespace veldra
