#pragma once
// The kit's floating scrollbar over a code editor: a scroll position that mirrors the editor's
// own vertical bar (which it hides), so the thumb can be dragged and scrubbed like a list's,
// and a pill that names the line at the top of the view and the line count ("120 / 2048").

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "lifetime/lifetime.h"

namespace orvia {

class CodeEditor;
class FloatingScrollbar;
class ScrubbableScrollPosition;

class CodeScrollbar : public QObject {
 public:
  // Lives as long as `editor`, over its viewport.
  explicit CodeScrollbar(CodeEditor* editor);
  ~CodeScrollbar() override;

  FloatingScrollbar* bar() const { return bar_; }
  ScrubbableScrollPosition& position() { return *position_; }
  // The pill's text: the line at the top of the view (from 1), " / " and the line count.
  QString label() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void pull();
  void push();

  CodeEditor* editor_;
  std::unique_ptr<ScrubbableScrollPosition> position_;
  FloatingScrollbar* bar_ = nullptr;
  bool syncing_ = false;
  Subscription listening_;
};

}  // namespace orvia
