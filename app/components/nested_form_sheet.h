#pragma once
// A form sheet holding a small stack of pages that edit one value of the application state in
// place; the sheet only guards leaving: closing compares the value with the one it had when the
// sheet opened and asks before changes are lost. Pages register their save with `bindSave`.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvia {
class NestedPagedSheet;
}

namespace veldra {

// The leave decision, apart from the widgets: `changed` compares the value with its origin.
// What a request reads after its dialogs lives in a block the request holds, so the sheet may
// go (and the guard with it) while a question is open.
class NestedFormGuard {
 public:
  struct Env {
    std::function<QCoro::Task<bool>()> confirmExit;                  // "Are you sure you want to exit…"
    std::function<QCoro::Task<std::optional<bool>>()> saveChanges;   // confirm, cancel or dismissed
    std::function<void()> close;                                     // pops the sheet
    std::function<bool()> alive;                                     // the sheet still exists
  };
  NestedFormGuard(std::function<bool()> changed, Env env);
  void bindSave(std::function<QCoro::Task<void>()> save) { state_->save = std::move(save); }
  bool busy() const { return state_->busy; }
  bool changed() const { return state_->changed && state_->changed(); }
  // A second request while one is being handled is ignored.
  QCoro::Task<void> handleDismiss(bool hasPushedPages);

 private:
  struct State {
    std::function<bool()> changed;
    Env env;
    std::function<QCoro::Task<void>()> save;
    bool busy = false;
  };
  static QCoro::Task<void> dismiss(std::shared_ptr<State> state, bool hasPushedPages);
  static QCoro::Task<void> handleExit(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// The changed check of a value read by `snapshot`: equal to the value at the time of the call.
template <typename T>
std::function<bool()> changedSince(std::function<T()> snapshot) {
  auto origin = std::make_shared<T>(snapshot());
  return [origin, snapshot] { return !(*origin == snapshot()); };
}

class NestedFormSheet : public QWidget {
 public:
  using PageBuilder = std::function<QWidget*(QWidget* parent)>;
  NestedFormSheet(std::function<bool()> changed, PageBuilder firstPage, QWidget* parent = nullptr);
  ~NestedFormSheet() override;
  NestedFormGuard& guard() { return *guard_; }
  orvia::NestedPagedSheet* pages() const { return pages_; }
  // Registers the save of the nearest enclosing nested form sheet; nothing outside one.
  static bool bindSave(QWidget* context, std::function<QCoro::Task<void>()> save);
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void boundPages();
  std::unique_ptr<NestedFormGuard> guard_;
  QPointer<QWidget> viewport_;
  orvia::NestedPagedSheet* pages_ = nullptr;
  Lifetime lifetime_;
};

// Opens the sheet (detents of 0.5625 and 0.9 of the height on phones; a form sheet elsewhere).
QCoro::Task<void> showNestedFormSheet(QWidget* context, std::function<bool()> changed, NestedFormSheet::PageBuilder firstPage);

}  // namespace veldra
