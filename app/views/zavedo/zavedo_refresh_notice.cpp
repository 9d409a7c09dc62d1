/*
 * Turns the controller's failure state into a widget that is empty, a pill or an error banner. The
 * constructor subscribes to the controller and calls rebuild() once, and later notifications call
 * it again. rebuild() throws the old content away and makes new content from the controller's
 * present state, so nothing is updated in place. look_ and the child pointers are reset there
 * together, and text() relies on them matching.
 */
#include "views/zavedo/zavedo_refresh_notice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "base/completion.h"
#include "components/form_kit.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/theme/spacing.h"
#include "panel/zavedo_controller.h"
#include "views/zavedo/zavedo_text.h"

namespace veldra {

namespace {

// The compact look's rounded pill in the raised surface colour.
class NoticePill : public QWidget {
 public:
  explicit NoticePill(QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    // Nothing is painted until a theme can be found.
    if (!theme) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Qt limits a corner radius to half the side, so the ends are fully round up to a height of
    // 48: a pill 40 high gets a radius of 20.
    path.addRoundedRect(QRectF(rect()), 24, 24);
    p.fillPath(path, theme->colorScheme().surfaceContainerHigh.toQColor());
  }

 private:
  orvia::WidgetThemeContext theme_;
};

}  // namespace

ZAvedoRefreshNotice::ZAvedoRefreshNotice(std::shared_ptr<ZAvedoController> controller, std::optional<QMargins> outerSpacing,
                                         QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), outer_(outerSpacing) {
  setObjectName(QStringLiteral("zavedo-refresh-notice"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // A null controller is allowed: there is nothing to listen to, and rebuild() settles on the
  // empty look.
  if (controller_) listening_ = controller_->listen([this] { rebuild(); });
  rebuild();
}

std::optional<QString> ZAvedoRefreshNotice::text() const {
  if (look_ == Look::banner && banner_) return banner_->message();
  if (look_ == Look::compact && pillText_) return pillText_->text();
  return std::nullopt;
}

void ZAvedoRefreshNotice::rebuild() {
  const AppLocalizations l10n;
  const std::optional<ZAvedoFailure> failure = controller_ ? controller_->failure() : std::nullopt;
  // The failure is tested first, which also covers a null controller, so usingSavedProfile() is
  // not called on null.
  const Look look = !failure ? Look::none : controller_->usingSavedProfile() ? Look::compact : Look::banner;
  if (content_) {
    // Later: the press on its own Retry button that led here may still be running.
    content_->hide();
    content_->deleteLater();
  }
  // Cleared before anything new is made, so the accessors cannot return children of the content
  // that is about to be deleted.
  content_ = nullptr;
  banner_ = nullptr;
  pillText_ = nullptr;
  retry_ = nullptr;
  look_ = look;
  if (look == Look::none) {
    // A maximum height of 0 makes the empty notice take no room in the page around it. The limit
    // is lifted again below when there is something to show.
    setMaximumHeight(0);
    updateGeometry();
    return;
  }
  setMaximumHeight(QWIDGETSIZE_MAX);
  auto makeRetry = [&](QWidget* parent) -> orvia::LabelButton* {
    if (!controller_->session()) return nullptr;
    std::function<void()> press;
    // While the controller is busy or initializing the button is shown without an action. It gets
    // one in a later rebuild() that finds the controller idle.
    if (!controller_->busy() && !controller_->initializing()) {
      // The handler holds the controller weakly, so a button does not keep it alive, and a press
      // after its end does nothing.
      std::weak_ptr<ZAvedoController> weak = controller_;
      press = [weak] {
        if (auto c = weak.lock()) (void)Completion<>::from(c->refresh());
      };
    }
    auto* button = orvia::makeTextButton({.label = l10n.retry(), .onPressed = std::move(press)}, parent);
    button->setObjectName(QStringLiteral("zavedo-retry"));
    return button;
  };
  content_ = new QWidget(this);
  auto* wrap = new QVBoxLayout(content_);
  if (look == Look::compact) {
    // Without spacing from the caller the pill keeps 12 units below it, while the banner keeps
    // none.
    wrap->setContentsMargins(outer_.value_or(QMargins(0, 0, 0, 12)));
    auto* pill = new NoticePill(content_);
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(orvia::space::md, orvia::space::xs, orvia::space::md, orvia::space::xs);
    row->setSpacing(orvia::space::xs);
    pillText_ = new ZAvedoText(l10n.zavedoUsingSavedNodes(), orvia::AppTextStyle::subheadline, false,
                               ZAvedoText::Ink::secondary, pill);
    pillText_->setWordWrap(false);
    // Without wrapping, the text's own width would become the row's minimum. A minimum of 1 lets
    // the pill shrink in a narrow page.
    pillText_->setMinimumWidth(1);
    row->addWidget(pillText_, 1);
    retry_ = makeRetry(pill);
    if (retry_) {
      retry_->holder()->setPadding(QMarginsF(6, 8, 6, 8));
      row->addWidget(retry_);
    }
    wrap->addWidget(pill);
  } else {
    wrap->setContentsMargins(outer_.value_or(QMargins(0, 0, 0, 0)));
    banner_ = new ErrorBanner(zavedoFailureLabel(l10n, *failure), content_);
    retry_ = makeRetry(banner_);
    if (retry_) banner_->setAction(retry_);
    wrap->addWidget(banner_);
  }
  layout()->addWidget(content_);
  updateGeometry();
}

}  // namespace veldra
