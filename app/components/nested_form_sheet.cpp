#include "components/nested_form_sheet.h"

#include <QPointer>

#include "base/completion.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/navigator_resizable.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"

namespace veldra {

NestedFormGuard::NestedFormGuard(std::function<bool()> changed, Env env)
    : state_(std::make_shared<State>(State{.changed = std::move(changed), .env = std::move(env)})) {}

QCoro::Task<void> NestedFormGuard::handleDismiss(bool hasPushedPages) { return dismiss(state_, hasPushedPages); }

QCoro::Task<void> NestedFormGuard::dismiss(std::shared_ptr<State> s, bool hasPushedPages) {
  if (s->busy) co_return;
  s->busy = true;
  try {
    bool go = true;
    if (hasPushedPages && !(s->changed && s->changed())) go = s->env.confirmExit ? co_await s->env.confirmExit() : true;
    if (go && (!s->env.alive || s->env.alive())) co_await handleExit(s);
  } catch (...) {
    s->busy = false;
    throw;
  }
  s->busy = false;
}

QCoro::Task<void> NestedFormGuard::handleExit(std::shared_ptr<State> s) {
  if (s->changed && s->changed()) {
    const std::optional<bool> answer = s->env.saveChanges ? co_await s->env.saveChanges() : std::nullopt;
    if (!answer || (s->env.alive && !s->env.alive())) co_return;  // dismissed: the sheet stays
    if (*answer) {
      // The page's save closes the sheet when it succeeds; without one the sheet stays.
      if (s->save) co_await s->save();
      co_return;
    }
  }
  if (s->env.close) s->env.close();
}

NestedFormSheet::NestedFormSheet(std::function<bool()> changed, PageBuilder firstPage, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("nestedFormSheet"));
  QPointer<NestedFormSheet> self = this;
  const LifeWatch alive = lifetime_.watch();
  NestedFormGuard::Env env{
      .confirmExit = []() -> QCoro::Task<bool> {
        const AppLocalizations t;
        const auto answer = co_await manager::dialogs().showMessage(t.confirmExitWindow(),
                                                                    manager::MessageOptions{.confirmText = t.confirm()});
        co_return answer == std::optional<bool>(true);
      },
      .saveChanges = []() -> QCoro::Task<std::optional<bool>> { co_return co_await manager::dialogs().showSaveChanges(); },
      .close =
          [self] {
            if (!self) return;
            if (auto* nav = orvia::Navigator::of(self)) (void)nav->pop();
          },
      .alive = [alive] { return alive.alive(); }};
  guard_ = std::make_unique<NestedFormGuard>(std::move(changed), std::move(env));
  auto run = [self](bool pushed) {
    if (!self) return;
    (void)Completion<>::from(self->guard_->handleDismiss(pushed));
  };
  pages_ = new orvia::NestedPagedSheet(
      std::move(firstPage), [run] { run(false); },
      [run](bool pushed) {
        run(pushed);
        return orvia::RouteFuture<bool>::ready(false);  // the guard closes the sheet itself
      },
      this);
}

NestedFormSheet::~NestedFormSheet() { lifetime_.end(); }

bool NestedFormSheet::bindSave(QWidget* context, std::function<QCoro::Task<void>()> save) {
  for (QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* sheet = dynamic_cast<NestedFormSheet*>(w)) {
      sheet->guard_->bindSave(std::move(save));
      return true;
    }
  }
  return false;
}

QSize NestedFormSheet::sizeHint() const { return pages_->sizeHint(); }

void NestedFormSheet::resizeEvent(QResizeEvent*) { pages_->setGeometry(rect()); }

bool NestedFormSheet::event(QEvent* e) {
  if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) boundPages();
  return QWidget::event(e);
}

bool NestedFormSheet::eventFilter(QObject* watched, QEvent* e) {
  // Before the viewport places its card: the card is measured within the new bounds.
  if (watched == viewport_ && e->type() == QEvent::Resize) boundPages();
  return QWidget::eventFilter(watched, e);
}

// On a desktop form sheet the pages are measured within the largest card the window allows.
// Bounded by their own box instead, whose size follows what they measured, a page that takes
// all the room there is kept the height the card had when it opened (a sliver).
void NestedFormSheet::boundPages() {
  orvia::FormSheetViewport* viewport = nullptr;
  for (QWidget* w = parentWidget(); w && !viewport; w = w->parentWidget()) viewport = dynamic_cast<orvia::FormSheetViewport*>(w);
  if (!viewport) return;
  if (viewport_ != viewport) {
    if (viewport_) viewport_->removeEventFilter(this);
    viewport_ = viewport;
    viewport->installEventFilter(this);
  }
  const QSizeF largest = orvia::FormSheetRoute::cardRect(viewport->size(), orvia::FormSheetLayout::centered, QSizeF(440, 720)).size();
  if (pages_->resizable()->bounds() == largest.toSize()) return;
  pages_->resizable()->setBounds(largest.toSize());
  updateGeometry();
}

QCoro::Task<void> showNestedFormSheet(QWidget* context, std::function<bool()> changed, NestedFormSheet::PageBuilder firstPage) {
  // The pages paint their own surfaces; the card behind them stays clear.
  orvia::SheetProps props;
  props.backgroundColor = QColor(Qt::transparent);
  co_await orvia::showFormSheet(
      [changed, firstPage](QWidget* parent) -> QWidget* { return new NestedFormSheet(changed, firstPage, parent); }, context,
      orvia::FormSheetLayout::centered, props);
}

}  // namespace veldra
