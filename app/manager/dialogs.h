#pragma once
// The application's one service for modal messages, confirmations, small input dialogs,
// banners, failure summaries and external links, for screens and for code without a screen
// (batch updates, the TUN authorisation). Dialogs take turns: a dialog waits until the one
// before it has closed, unless it is asked for from inside an open dialog (its context lies in
// it, or the ask comes while the user's click or key reaches that dialog), in which case it
// stacks above that dialog at once.

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "lifetime/lifetime.h"
#include "l10n/app_localizations.h"
#include "models/updating_message.h"
#include "orvia_ui/navigation/route_future.h"
#include "orvia_ui/overlays/banner.h"

namespace orvia {
class Navigator;
class Route;
}  // namespace orvia

namespace veldra::manager {

using orvia::BannerLevel;

// The longest address the address input takes.
inline constexpr int kUrlInputLimit = 2048;

// Everything the service reaches outside itself; the defaults are the process's own.
struct DialogsEnv {
  // The root navigator of the interface, none before it exists or after it is gone.
  std::function<orvia::Navigator*()> rootNavigator;
  std::function<QCoro::Task<bool>()> hasConfirmedTunAuthorization;
  std::function<QCoro::Task<void>()> recordTunAuthorization;
  // Brings the main window to the front; none while there is no window handle.
  std::function<QCoro::Task<void>()> bringWindowToFront;
  // The platform's URL opener.
  std::function<bool(const QUrl&)> openExternalUrl;
  // The messages of the current language.
  std::function<AppLocalizations()> localizations;

  static DialogsEnv processDefaults();
};

struct MessageOptions {
  std::optional<QString> title;
  std::optional<QString> confirmText;
  std::optional<QString> cancelText;
  QWidget* context = nullptr;  // none: the dialog context
  bool destructive = false;
  std::function<QWidget*(QWidget* parent)> trailing;  // stands at the end of the title row
  std::function<QWidget*()> content;                   // in place of the message's own label
  std::optional<bool> answer;  // closes with this answer once shown, as a click would (test runs)
};

class Dialogs {
 public:
  using Builder = std::function<QWidget*(QWidget* parent)>;

  explicit Dialogs(DialogsEnv env);
  ~Dialogs();
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  // The value the dialog closes with; a null value when dismissed or when there is nowhere
  // to show it. Its content pops its route with the value (`closeDialogOf`).
  QCoro::Task<QVariant> showCommonDialog(Builder builder, QWidget* context = nullptr, bool dismissible = true);
  // True (confirm), false (cancel) or none (dismissed).
  QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options = {});
  // True (confirm) or none (dismissed).
  QCoro::Task<std::optional<bool>> showAlert(QString message, std::optional<QString> title = std::nullopt,
                                             bool dismissible = true);
  QCoro::Task<std::optional<bool>> showSaveChanges(std::optional<QString> title = std::nullopt);
  // True once the user has confirmed the explanation, now or earlier.
  QCoro::Task<bool> confirmTunAuthorization();
  QCoro::Task<std::optional<QString>> showUrlInput(QString title, QString value = {},
                                                   std::function<bool(const QString&)> accepts = {});
  QCoro::Task<std::optional<QString>> showAgeSecretKeyInput();
  void showBanner(const QString& text, BannerLevel level = BannerLevel::info, std::function<void()> onTap = {});
  void showFailures(const QList<UpdatingMessage>& failures);
  QCoro::Task<void> showFailureDetails(QList<UpdatingMessage> failures);
  // Asks before opening an http or https address with the platform's opener; anything else is
  // refused without asking. An address that is no URI at all fails with an `AppException`.
  QCoro::Task<void> openUrl(QString url, std::optional<QString> title = std::nullopt);
  // The data as a QR code of 240 logical pixels with the caption below it, or the too-long
  // message when it does not fit a symbol; one "close" action.
  QCoro::Task<void> showQrCode(QString data, QString caption, QString title);

  // Where a dialog opened now would stand: the navigator of the innermost alert-hosting route
  // around the focus, else the root navigator (none without one).
  QWidget* dialogContext() const;
  // The same search from `start` instead of the focused control: a screen's question goes above
  // the sheet or dialog that holds it, else on the root navigator, never on a page's own one.
  QWidget* dialogContextFrom(const QWidget* start) const;
  // Dialogs shown and not yet closed (stacked ones included), and asks waiting for their turn.
  int openCount() const { return static_cast<int>(open_.size()); }
  int waitingCount() const { return static_cast<int>(waiting_.size()); }

 private:
  // Shows the dialog from `context` and names the box of the route it pushed.
  using Opener = std::function<orvia::RouteFuture<QVariant>(QWidget* context, QWidget*& box)>;
  struct OpenDialog {
    int id = 0;
    QPointer<QWidget> box;
    bool holdsTurn = false;
  };
  QCoro::Task<QVariant> present(QWidget* context, Opener open);
  QCoro::Task<std::optional<bool>> showMessageDialog(QString message, MessageOptions options, bool withCancel,
                                                     bool dismissible);
  bool insideOpenDialog(const QWidget* widget) const;
  void passTurn();
  void watchInput();

  DialogsEnv env_;
  std::vector<OpenDialog> open_;
  bool turnTaken_ = false;
  std::deque<Completion<>> waiting_;
  int nextId_ = 0;
  // The widget of an open dialog that a click or key is being delivered to, until the event
  // loop turns.
  QPointer<QWidget> interacting_;
  std::unique_ptr<QObject> inputWatch_;
  Lifetime lifetime_;
};

// The process-wide instance, created on first use.
Dialogs& dialogs();

// Closes the dialog that holds `content` with `value` (a null value: dismissed), when that
// dialog is the top route of its navigator.
void closeDialogOf(QWidget* content, const QVariant& value = QVariant());

// Read-only text the user can select and copy, wrapped, in the dialogs' message style.
QWidget* selectableText(const QString& text, QWidget* parent = nullptr);

// The text with every address in it shown without user information, query or fragment.
QString withRedactedUrls(const QString& text);

// The failures grouped by message, groups in the order each message first occurs, labels in
// list order within a group.
struct FailureGroup {
  QString message;
  QStringList labels;
  bool operator==(const FailureGroup&) const = default;
};
QList<FailureGroup> groupFailures(const QList<UpdatingMessage>& failures);

// The details sheet's content: a page titled "errorDetails" with one section per group.
class FailureDetailsSheet : public QWidget {
 public:
  FailureDetailsSheet(QList<UpdatingMessage> failures, const AppLocalizations& texts, QWidget* parent = nullptr);
  const QList<FailureGroup>& groups() const { return groups_; }

 private:
  QList<FailureGroup> groups_;
};

}  // namespace veldra::manager
