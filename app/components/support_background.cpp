/*
 * Holds a support client's view in a box outside the visible area while the client loads in the
 * background, and hands it back afterwards. Setting a client subscribes to it, queues its start
 * for the event loop and runs `rebuild()`, which then follows each report of the client. The box,
 * its view and the generation noted with them are taken together, and a view is detached before it
 * is released to the client. The outer widget passes on whichever client the provider currently
 * gives.
 */
#include "components/support_background.h"

#include <QResizeEvent>
#include <QTimer>

#include "base/completion.h"
#include "panel/zavedo_live_support.h"

namespace veldra {

QWidget* attachSupportView(const std::shared_ptr<ZAvedoSupportView>& view, QWidget* parent, SupportViewInput input) {
  auto* screen = dynamic_cast<SupportViewScreen*>(view.get());
  // Null when the view is missing or is not a `SupportViewScreen`, so callers must check the
  // result.
  return screen ? screen->attach(parent, input) : nullptr;
}

void detachSupportView(const std::shared_ptr<ZAvedoSupportView>& view, const QWidget* holder) {
  auto* screen = dynamic_cast<SupportViewScreen*>(view.get());
  if (!screen || !holder) return;
  // Another screen may have taken the view already; that one keeps it.
  const QWidget* shown = screen->attachedWidget();
  if (shown && (shown == holder || holder->isAncestorOf(shown))) screen->detach();
}

SupportBackgroundHost::SupportBackgroundHost(std::shared_ptr<ZAvedoLiveSupport> client, QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child) {
  if (child) {
    child->setParent(this);
    child->show();
  }
  setClient(std::move(client));
}

SupportBackgroundHost::~SupportBackgroundHost() {
  // Listening ends first: `dropBox()` calls into the client, and a report from there must not
  // start a rebuild in a host being destroyed.
  listening_ = {};
  dropBox();
}

void SupportBackgroundHost::setClient(std::shared_ptr<ZAvedoLiveSupport> client) {
  if (client == client_) return;
  listening_ = {};
  // Must come before `client_` is replaced, because the box's view is released through the client
  // it came from.
  dropBox();
  client_ = std::move(client);
  if (!client_) return;
  listening_ = client_->listen([this] { rebuild(); });
  scheduleStart();
  rebuild();
}

void SupportBackgroundHost::scheduleStart() {
  // Held weakly, so a queued start does not keep a dropped client alive. If the client is
  // exchanged before the timer fires, the old one is not started.
  std::weak_ptr<ZAvedoLiveSupport> meant = client_;
  QPointer<SupportBackgroundHost> self = this;
  QTimer::singleShot(0, this, [self, meant] {
    const auto client = meant.lock();
    if (!self || !client || self->client_ != client) return;
    (void)Completion<>::from(client->startBackground());
  });
}

void SupportBackgroundHost::rebuild() {
  const bool hold = client_ && client_->heldByBackground() && client_->loading() && client_->view();
  if (!hold) {
    dropBox();
    return;
  }
  // Repeated reports about the same view leave the box alone.
  if (box_ && boxView_ == client_->view()) return;
  dropBox();
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("supportOffStage"));
  box->setFocusPolicy(Qt::NoFocus);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Laid out but outside the host: clipped away, so never painted nor hit.
  box->setGeometry(QRect(QPoint(-kOffStageSize.width() - 64, -kOffStageSize.height() - 64), kOffStageSize));
  box_ = box;
  boxView_ = client_->view();
  // Noted when the view is taken, so that the later release names this generation and not whatever
  // the client has reached by then.
  boxGeneration_ = client_->generation();
  if (QWidget* view = attachSupportView(boxView_, box, SupportViewInput::none)) {
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setGeometry(QRect(QPoint(), kOffStageSize));
    view->show();
  }
  box->show();
  box->raise();
}

void SupportBackgroundHost::dropBox() {
  if (!box_ && !boxView_) return;
  // The members are emptied before any call outside: if detaching or releasing triggers another
  // `rebuild()`, it finds no half-dropped box.
  QPointer<QWidget> box = box_;
  auto view = std::move(boxView_);
  boxView_.reset();
  box_.clear();
  if (view) detachSupportView(view, box);
  if (box) box->deleteLater();
  // The element is gone: the visible page may show the view now.
  if (client_ && view) client_->releaseFromBackground(boxGeneration_);
}

void SupportBackgroundHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (child_) child_->setGeometry(rect());
}

ZAvedoSupportBackground::ZAvedoSupportBackground(state::Container& container, ZAvedoController& controller,
                                                 QWidget* child, QWidget* parent)
    : QWidget(parent) {
  const auto& provider = zavedoLiveSupportProvider(&controller);
  host_ = new SupportBackgroundHost(container.read(provider), child, this);
  watching_ = container.listen(provider, [this](const auto&, const std::shared_ptr<ZAvedoLiveSupport>& client) {
    // A report with the same client changes nothing, as `setClient` returns early.
    host_->setClient(client);
  });
}

// The callback uses `host_`, which the base class deletes as a child, so the watch ends before
// that.
ZAvedoSupportBackground::~ZAvedoSupportBackground() { watching_ = {}; }

void ZAvedoSupportBackground::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  host_->setGeometry(rect());
}

}  // namespace veldra
