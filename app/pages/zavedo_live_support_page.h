#pragma once
// The visible side of live support: `showZAvedoLiveSupport` opens the support page of a panel
// controller (a bottom sheet on the narrow layout, a desktop form on the wide one), the page
// shows the client's chat view with its loading and failure states, and pictures in the chat
// open in `SupportImagePreview`.

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "enum/page_label.h"
#include "panel/zavedo_support_client.h"
#include "state/container/provider.h"

class QLabel;
class QNetworkReply;

namespace orvia {
class ActivityIndicator;
class LabelButton;
}  // namespace orvia

namespace veldra {

class Scaffold;
class ZAvedoController;

// Open support pages: each controller with one maps to the page label of its desktop form
// (none: a bottom sheet, or a form that belongs to no page).
using SupportRoutes = std::map<const ZAvedoController*, std::optional<PageLabel>>;
const SupportRoutes& supportRoutes();
Subscription listenSupportRoutes(std::function<void()> listener);

// Completes when the page has closed, or at once when nothing was opened.
QCoro::Task<void> showZAvedoLiveSupport(QWidget* context, state::Container& container, ZAvedoController& controller);

// The address "Install WebView2" opens (the engine's runtime download page).
inline constexpr const char* kSupportRuntimeDownloadUrl = "https://developer.microsoft.com/microsoft-edge/webview2/";

class ZAvedoLiveSupportPage : public QWidget {
 public:
  explicit ZAvedoLiveSupportPage(std::shared_ptr<ZAvedoLiveSupport> client, QWidget* parent = nullptr);
  ~ZAvedoLiveSupportPage() override;

  Scaffold* scaffold() const { return scaffold_; }
  const std::shared_ptr<ZAvedoLiveSupport>& client() const { return client_; }
  // "Connecting to support…" covers the body.
  bool overlayShown() const;
  bool refreshEnabled() const;
  // The chat's widget while the page shows it.
  QWidget* viewWidget() const { return viewWidget_; }
  // The failure's buttons (none without a failure).
  orvia::LabelButton* retryButton() const;
  orvia::LabelButton* installButton() const;
  bool previewOpen() const { return previewOpen_; }
  // A desktop form's card is as large as the kit allows.
  QSize sizeHint() const override { return QSize(440, 720); }

  // The page's hooks on the client.
  QCoro::Task<bool> confirmExternal(QUrl uri);
  void openImage(QUrl uri);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void placeBody();
  void closePage();

  std::shared_ptr<ZAvedoLiveSupport> client_;
  Scaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* viewHolder_ = nullptr;
  QWidget* overlay_ = nullptr;
  QWidget* failureBox_ = nullptr;
  QPointer<QWidget> viewWidget_;
  std::shared_ptr<ZAvedoSupportView> shownView_;
  QPointer<orvia::LabelButton> retry_;
  QPointer<orvia::LabelButton> install_;
  std::optional<ZAvedoSupportFailure> shownFailure_;
  bool failureBuilt_ = false;
  std::optional<bool> refreshShown_;
  bool previewOpen_ = false;
  // Where the sheet put the keyboard as it opened, until the user moves it: a chat that comes
  // after (it loads) takes it from there.
  QPointer<QWidget> openingFocus_;
  QMetaObject::Connection focusWatch_;
  // The dialogs of the page's "External link" questions, closed with the page.
  std::vector<std::shared_ptr<QPointer<QWidget>>> questions_;
  Subscription listening_;
  Lifetime lifetime_;
};

// A picture of the chat, zoomable between 1 and 5 times, fetched once without a disk cache.
class SupportImagePreview : public QWidget {
 public:
  enum class Phase { loading, shown, failed };
  static constexpr qint64 kMaxImageBytes = 16LL * 1024 * 1024;

  explicit SupportImagePreview(QUrl uri, QWidget* parent = nullptr);
  ~SupportImagePreview() override;
  Phase phase() const { return phase_; }
  const QImage& image() const { return image_; }
  double zoom() const;
  QSize sizeHint() const override { return QSize(440, 720); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void finish(QNetworkReply* reply);
  void place();

  Scaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* viewer_ = nullptr;
  QWidget* spinner_ = nullptr;
  QLabel* error_ = nullptr;
  QImage image_;
  Phase phase_ = Phase::loading;
};

}  // namespace veldra
