/*
 * Keeps a floating scrollbar and the editor's own hidden vertical bar in step, in both directions.
 * A change of the editor's bar runs pull(), which turns rows into pixels for the scroll position;
 * a change of that position runs push(), which turns pixels back into rows. The two share
 * syncing_, so that what one writes does not start the other. Resizes come in through the event
 * filter, which places the bar and then pulls.
 */
#include "orvia_ui/codeedit/code_scrollbar.h"

#include <QEvent>
#include <QScrollBar>

#include <cmath>

#include "orvia_ui/codeedit/code_edit_controller.h"
#include "orvia_ui/codeedit/code_editor.h"
#include "orvia_ui/lists/scroll_mixins.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/scroll_physics.h"

namespace orvia {

CodeScrollbar::CodeScrollbar(CodeEditor* editor) : QObject(editor), editor_(editor) {
  position_ = std::make_unique<ScrubbableScrollPosition>(FrameClock::of(editor), std::make_shared<ClampingScrollPhysics>());
  editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  bar_ = new FloatingScrollbar(*position_, editor);
  bar_->scrollbar().setScrubbable(position_.get());
  bar_->labelBuilder = [this](double) -> std::optional<QString> { return label(); };
  QScrollBar* own = editor->verticalScrollBar();
  connect(own, &QScrollBar::rangeChanged, this, [this] { pull(); });
  connect(own, &QScrollBar::valueChanged, this, [this] { pull(); });
  listening_ = position_->listen([this] { push(); });
  editor->installEventFilter(this);
  // The viewport takes its size after the editor's own resize: its resize places the bar.
  editor->viewport()->installEventFilter(this);
  // The signals report later changes only, so the first state is fetched by hand.
  pull();
  place();
  // Over the text, under what the editor shows later (the completion popup, the find panel).
  bar_->raise();
}

CodeScrollbar::~CodeScrollbar() {
  // The bar holds the position: it goes first.
  listening_ = {};
  delete bar_;
}

QString CodeScrollbar::label() const {
  return QStringLiteral("%1 / %2").arg(editor_->topLine() + 1).arg(editor_->controller()->lineCount());
}

// The editor's bar counts rows; the position counts pixels.
void CodeScrollbar::pull() {
  // setValue() in push() emits valueChanged at once, which leads here; without the guard a drag
  // would snap to whole rows.
  if (syncing_) return;
  syncing_ = true;
  const QScrollBar* own = editor_->verticalScrollBar();
  const double row = std::max(1, editor_->lineHeight());
  // With 18-pixel rows, a maximum of 100 becomes 1800 pixels and a value of 7 becomes 126.
  position_->applyDimensions(editor_->viewport()->height(), 0, own->maximum() * row);
  position_->correctPixels(own->value() * row);
  bar_->update();
  bar_->scrollbar().update();
  syncing_ = false;
}

void CodeScrollbar::push() {
  if (syncing_) return;
  syncing_ = true;
  const double row = std::max(1, editor_->lineHeight());
  // Rounds to the nearest row: at 18 pixels a row, 130 gives row 7 and 136 gives row 8.
  editor_->verticalScrollBar()->setValue(int(std::lround(position_->pixels() / row)));
  syncing_ = false;
}

void CodeScrollbar::place() {
  const QRect area = editor_->viewport()->geometry();
  bar_->setGeometry(area);
  bar_->scrollbar().setGeometry(bar_->rect());
}

bool CodeScrollbar::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == editor_ || watched == editor_->viewport()) &&
      (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    place();
    pull();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orvia
