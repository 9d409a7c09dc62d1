#pragma once
// The kit's context menu for text and the look of text selection: which actions a field offers
// (with the kit's labels and glyphs), how the menu is shown (a popup at the pointer on desktop
// platforms, the edit-menu bar on touch platforms), the selection colour, the handle metrics of
// touch controls and the loupe's geometry.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/runtime/target_platform.h"
#include "orvia_ui/theme/color_scheme.h"

namespace orvia {

class UiLocalizations;

// ---- Selection look ----

// primary at alpha 0.35 on dark schemes and 0.2 on light ones.
QColor textSelectionColorOf(const ColorScheme& scheme);

enum class SelectionHandleType { start, end, collapsed };
enum class SelectionControlsKind { touch, pointer };
// Touch controls on touch platforms, pointer controls (nothing drawn, nothing to grab) on desktop.
SelectionControlsKind textSelectionControlsFor(TargetPlatform platform);
QSizeF selectionHandleSize(SelectionControlsKind kind, double textLineHeight);
QPointF selectionHandleAnchor(SelectionControlsKind kind, SelectionHandleType type, double textLineHeight);
// Paints a touch handle into a box of selectionHandleSize (start handle; end turned by π).
void paintSelectionHandle(QPainter& painter, SelectionHandleType type, double textLineHeight, const QColor& colour);

// ---- Menu items ----

enum class TextMenuAction { cut, copy, paste, select, selectAll };

struct TextMenuItem {
  TextMenuAction kind = TextMenuAction::copy;
  QString label;
  GlyphPtr glyph;
  bool enabled = true;
  std::function<void()> action;
};

// What the menu of an editable text depends on.
struct EditableMenuState {
  bool interactiveSelection = true;
  bool readOnly = false;
  bool obscured = false;
  QString text;
  int selectionStart = 0;  // in UTF-16 units, start <= end
  int selectionEnd = 0;
  bool clipboardHasText = false;
  TargetPlatform platform = TargetPlatform::windows;
};

// The actions offered, in order: cut, copy, paste as the selection and clipboard allow, then on
// touch platforms "Select" for a collapsed selection, then select all when it would change
// anything.
std::vector<TextMenuAction> editableTextMenuActions(const EditableMenuState& state);
bool canSelectAll(const EditableMenuState& state);

QString textMenuLabel(TextMenuAction action, const UiLocalizations* texts);
GlyphPtr textMenuGlyph(TextMenuAction action);

// English texts used when no localisations are installed above a widget.
const UiLocalizations& fallbackUiLocalizations();
const UiLocalizations& uiLocalizationsOrFallback(const QWidget* widget);

// ---- Presentation seam ----

struct TextMenuRequest {
  QWidget* host = nullptr;              // the field or region that asked
  QPoint globalAnchor;                  // the pointer on desktop, the selection on touch
  std::optional<QRect> globalAvoid;     // the selection rectangle the menu must not cover
  TargetPlatform platform = TargetPlatform::windows;
  std::vector<TextMenuItem> items;
};
// The popups fill this in (answering whether they showed the menu); otherwise the kit shows
// the touch edit bar, or a plain menu at the anchor.
using TextMenuPresenter = std::function<bool(const TextMenuRequest&)>;
void setTextMenuPresenter(TextMenuPresenter presenter);
// Nothing is shown for an empty item list.
void presentTextMenu(const TextMenuRequest& request);

// ---- Edit menu (touch) layout ----

struct EditMenuLayout {
  int fittingCount = 0;
  bool allFit = true;
  QRectF bar;
  QRectF card;
  bool above = true;
};
// cellWidths: each label's width rounded up plus 32. bounds: the screen minus safe paddings
// and keyboard (left/right margins of 16 are applied here).
int editMenuFittingCells(const std::vector<double>& widths, double available);
EditMenuLayout editMenuLayout(const std::vector<double>& cellWidths, const QSizeF& screen, double topPadding,
                              double bottomPadding, double keyboardInset, const QRectF& selection);

// ---- Loupe (touch) ----

// The loupe exists only on touch platforms.
bool textLoupeAvailable(TargetPlatform platform);
// The lens centre's horizontal target for a gesture at x on a screen w wide.
double textLoupeTargetX(double x, double screenWidth);
struct TextLoupeGeometry {
  QRectF lens;
  QPointF focalOffset;
  double opacity = 0.0;
};
// g: growth (1 = full size, may overshoot), lensX: the followed horizontal position.
TextLoupeGeometry textLoupeGeometry(const QRectF& caret, double g, double lensX);

}  // namespace orvia
