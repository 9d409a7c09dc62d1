#pragma once
// The touch selection handles of a text field's shown core (one line or several): on touch platforms a focused field
// with a selection shows a handle at each end (the start's knob above the line, the end's
// below), and one with a caret an invisible handle over it; dragging a handle moves its end of
// the selection (or the caret) while the other end stays. Desktop platforms show none.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>

#include "orvia_ui/textinput/text_selection_menu.h"

namespace orvia {

class TextField;

class SelectionHandles : public QObject {
 public:
  explicit SelectionHandles(TextField* field);
  ~SelectionHandles() override;

  // Shows, hides and places the handles for the field's selection now.
  void sync();
  QWidget* handle(SelectionHandleType type) const { return handles_[std::size_t(type)]; }
  // A handle dragged to `editorPoint` (in the shown core's coordinates: the line core, or the
  // multi-line core's viewport).
  void dragTo(SelectionHandleType type, QPointF editorPoint);
  // The point of the selection a handle stands on (line bottom), in the shown core's coordinates.
  QPointF anchorPointOf(SelectionHandleType type) const;
  // The widget those coordinates belong to.
  QWidget* coreSurface() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool wanted() const;
  TextField* field_;
  std::array<QWidget*, 3> handles_{};
};

}  // namespace orvia
