/*
 * Works out which editing actions a text field offers, how they are labelled and drawn, and how
 * their menu reaches the screen. A request goes first to an installed presenter, then to the edit
 * bar on touch platforms, and otherwise to a plain QMenu. The layout and loupe functions are pure
 * arithmetic on the sizes passed in, so they can be called without a widget. The presenter slot is
 * the one piece of shared state that can be changed from outside.
 */
#include "orvia_ui/textinput/text_selection_menu.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orvia_ui/textinput/edit_menu.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {

QColor textSelectionColorOf(const ColorScheme& scheme) {
  return scheme.primary.withAlpha(scheme.brightness == Brightness::dark ? 0.35 : 0.2).toQColor();
}

SelectionControlsKind textSelectionControlsFor(TargetPlatform platform) {
  return isTouchPlatform(platform) ? SelectionControlsKind::touch : SelectionControlsKind::pointer;
}

// The width is the knob's diameter, twice 8.25. The height adds 13.5 to the text line, so a line
// of 20 gives a box 33.5 tall.
QSizeF selectionHandleSize(SelectionControlsKind kind, double textLineHeight) {
  if (kind == SelectionControlsKind::pointer) return {0.0, 0.0};
  return {16.5, textLineHeight + 13.5};
}

// The anchor is a point inside the handle's box. For a line height of 20 it lies at y 33.5 for the
// start handle, 20 for the end handle and 26.75, halfway between, for a collapsed selection.
QPointF selectionHandleAnchor(SelectionControlsKind kind, SelectionHandleType type, double textLineHeight) {
  if (kind == SelectionControlsKind::pointer) return {0.0, 0.0};
  switch (type) {
    case SelectionHandleType::start: return {8.25, textLineHeight + 13.5};
    case SelectionHandleType::end: return {8.25, textLineHeight};
    case SelectionHandleType::collapsed: return {8.25, textLineHeight + 6.75};
  }
  return {};
}

void paintSelectionHandle(QPainter& p, SelectionHandleType type, double textLineHeight, const QColor& colour) {
  if (type == SelectionHandleType::collapsed) return;  // a touch target only
  const double h = textLineHeight + 13.5;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The end handle is the start handle turned half a circle about the centre of its box, which
  // puts the knob at the bottom. With h = 33.5 the knob's centre moves from y 8.25 to 25.25.
  if (type == SelectionHandleType::end) {
    p.translate(8.25, h / 2.0);
    p.rotate(180.0);
    p.translate(-8.25, -h / 2.0);
  }
  // A soft shadow below the knob (approximating the blurred circle with rings).
  for (int i = 4; i >= 1; --i) {
    // Integer division makes this alpha 15. The four discs, with radii from 12.25 down to 9.25,
    // overlap, so the shade builds up inwards.
    QColor shade(0, 0, 0, 0x4D / 5);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(QPointF(8.25, 10.25), 8.25 + i, 8.25 + i);
  }
  QPen stem(colour, 2.0, Qt::SolidLine, Qt::RoundCap);
  p.setPen(stem);
  p.drawLine(QPointF(8.25, 8.25), QPointF(8.25, h - 1.0));
  // The knob is filled after the stem so that it covers the stem's rounded end.
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QPointF(8.25, 8.25), 8.25, 8.25);
  p.restore();
}

// False when the selection already spans the text: for "abc", 0..3 gives false and 0..2 gives
// true. The test relies on start <= end. An obscured text can still be selected as long as it is
// editable.
bool canSelectAll(const EditableMenuState& s) {
  return s.interactiveSelection && !(s.readOnly && s.obscured) && !s.text.isEmpty() &&
         !(s.selectionStart == 0 && s.selectionEnd == s.text.size());
}

std::vector<TextMenuAction> editableTextMenuActions(const EditableMenuState& s) {
  std::vector<TextMenuAction> out;
  const bool collapsed = s.selectionStart == s.selectionEnd;
  if (s.interactiveSelection) {
    // A hidden text is never handed to the clipboard.
    if (!collapsed && !s.readOnly && !s.obscured) out.push_back(TextMenuAction::cut);
    // Copy leaves the text alone, so unlike cut it is offered in read-only fields as well.
    if (!collapsed && !s.obscured) out.push_back(TextMenuAction::copy);
    if (!s.readOnly && s.clipboardHasText) out.push_back(TextMenuAction::paste);
  }
  // This result also carries the interactiveSelection check for the two actions below, which are
  // outside the block above. An editable touch field holding "hello" with the caret at 2 and text
  // on the clipboard gets paste, select and selectAll.
  const bool selectAll = canSelectAll(s);
  if (isTouchPlatform(s.platform) && collapsed && selectAll && !s.obscured) out.push_back(TextMenuAction::select);
  if (selectAll) out.push_back(TextMenuAction::selectAll);
  return out;
}

namespace {

// Has no state of its own, so one static instance can serve all callers.
class EnglishUiTexts final : public UiLocalizations {
 public:
  QString back() const override { return QStringLiteral("Back"); }
  QString cancel() const override { return QStringLiteral("Cancel"); }
  QString clearSearch() const override { return QStringLiteral("Clear search"); }
  QString close() const override { return QStringLiteral("Close"); }
  QString copy() const override { return QStringLiteral("Copy"); }
  QString cut() const override { return QStringLiteral("Cut"); }
  QString dialog() const override { return QStringLiteral("Dialog"); }
  QString hidePassword() const override { return QStringLiteral("Hide password"); }
  QString more() const override { return QStringLiteral("More"); }
  QString noSearchResults() const override { return QStringLiteral("No results"); }
  QString paste() const override { return QStringLiteral("Paste"); }
  QString reset() const override { return QStringLiteral("Reset"); }
  QString search() const override { return QStringLiteral("Search"); }
  QString select() const override { return QStringLiteral("Select"); }
  QString selectAll() const override { return QStringLiteral("Select all"); }
  QString showLess() const override { return QStringLiteral("Show less"); }
  QString showMore() const override { return QStringLiteral("Show more"); }
  QString showPassword() const override { return QStringLiteral("Show password"); }
  QString sort() const override { return QStringLiteral("Sort"); }
  QString submit() const override { return QStringLiteral("Submit"); }
};

GlyphPtr makeGlyph(std::vector<GlyphShapePtr> shapes) {
  auto g = std::make_shared<Glyph>();
  g->shapes = std::move(shapes);
  return g;
}

using glyph::circle;
using glyph::polyline;
using glyph::box;
constexpr auto kBody = GlyphRole::body;
constexpr auto kLine = GlyphRole::line;
constexpr auto kDetail = GlyphRole::detail;

// The function-local static is built on first use, so a presenter can be installed even during
// another file's static initialisation. Until then the slot holds an empty function, which tests
// as false.
TextMenuPresenter& presenterSlot() {
  static TextMenuPresenter presenter;
  return presenter;
}

}  // namespace

const UiLocalizations& fallbackUiLocalizations() {
  static const EnglishUiTexts texts;
  return texts;
}

// Returns a reference to the texts that were found, not a copy, so it must not be kept longer than
// those texts live. The const_cast is there only to build the context from a const widget.
const UiLocalizations& uiLocalizationsOrFallback(const QWidget* widget) {
  WidgetThemeContext context(const_cast<QWidget*>(widget));
  const UiLocalizations* texts = context.uiLocalizations();
  return texts ? *texts : fallbackUiLocalizations();
}

QString textMenuLabel(TextMenuAction action, const UiLocalizations* texts) {
  const UiLocalizations& t = texts ? *texts : fallbackUiLocalizations();
  switch (action) {
    case TextMenuAction::cut: return t.cut();
    case TextMenuAction::copy: return t.copy();
    case TextMenuAction::paste: return t.paste();
    case TextMenuAction::select: return t.select();
    case TextMenuAction::selectAll: return t.selectAll();
  }
  return {};
}

// The first call builds all four glyphs, whichever action is asked for; later calls hand out the
// same shared objects. Select and selectAll have one glyph between them.
GlyphPtr textMenuGlyph(TextMenuAction action) {
  static const GlyphPtr scissors = makeGlyph({circle(kBody, 7, 17.5, 3), circle(kBody, 17, 17.5, 3),
                                              polyline(kLine, {{9.64, 13.73}, {16.8, 3.5}}),
                                              polyline(kLine, {{14.36, 13.73}, {7.2, 3.5}})});
  static const GlyphPtr copy =
      makeGlyph({box(kBody, 8.5, 7.5, 20.5, 21.0, 2.5), polyline(kLine, {{4.0, 16.5}, {4.0, 3.0, 2.5}, {16.0, 3.0}})});
  static const GlyphPtr clipboard = makeGlyph(
      {polyline(kBody,
                {{4.5, 5.2, 2.5}, {8.5, 5.2, 0}, {8.5, 2.9, 1}, {15.5, 2.9, 1}, {15.5, 5.2, 0}, {19.5, 5.2, 2.5},
                 {19.5, 21.0, 2.5}, {4.5, 21.0, 2.5}},
                true),
       polyline(kDetail, {{8.5, 5.2}, {8.5, 7.3, 1}, {15.5, 7.3, 1}, {15.5, 5.2}})});
  static const GlyphPtr selectAll = makeGlyph({
      polyline(kLine, {{3.5, 7.0}, {3.5, 3.5, 2.5}, {7.0, 3.5}}),
      polyline(kLine, {{20.5, 7.0}, {20.5, 3.5, 2.5}, {17.0, 3.5}}),
      polyline(kLine, {{20.5, 17.0}, {20.5, 20.5, 2.5}, {17.0, 20.5}}),
      polyline(kLine, {{3.5, 17.0}, {3.5, 20.5, 2.5}, {7.0, 20.5}}),
      polyline(kLine, {{10.6, 3.5}, {13.4, 3.5}}),
      polyline(kLine, {{20.5, 10.6}, {20.5, 13.4}}),
      polyline(kLine, {{13.4, 20.5}, {10.6, 20.5}}),
      polyline(kLine, {{3.5, 13.4}, {3.5, 10.6}}),
      polyline(kLine, {{8.0, 12.3}, {10.8, 15.1, 0.4}, {16.0, 9.2}}),
  });
  switch (action) {
    case TextMenuAction::cut: return scissors;
    case TextMenuAction::copy: return copy;
    case TextMenuAction::paste: return clipboard;
    case TextMenuAction::select:
    case TextMenuAction::selectAll: return selectAll;
  }
  return {};
}

void setTextMenuPresenter(TextMenuPresenter presenter) { presenterSlot() = std::move(presenter); }

void presentTextMenu(const TextMenuRequest& request) {
  if (request.items.empty() || !request.host) return;
  // The slot is tested before the call because invoking an empty std::function throws. A presenter
  // that answers false passes the request on to the menus below.
  if (presenterSlot() && presenterSlot()(request)) return;
  if (isTouchPlatform(request.platform)) {
    QWidget* window = request.host->window();
    // Without a rectangle to avoid, a 1 by 1 one at the anchor stands in, so the edit menu has
    // something to place itself against.
    const QRect global = request.globalAvoid.value_or(QRect(request.globalAnchor, QSize(1, 1)));
    new EditMenu(window, request.items, QRectF(QRect(window->mapFromGlobal(global.topLeft()), global.size())));
    return;
  }
  // Outside a navigator (no kit popup can be pushed), a plain menu at the anchor.
  auto* menu = new QMenu(request.host);
  // popup() returns at once and no pointer is kept here, so the menu has to delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const TextMenuItem& item : request.items) {
    QAction* a = menu->addAction(item.label);
    a->setEnabled(item.enabled);
    // The callback is copied because the menu outlives this call, while the request is only
    // borrowed.
    auto action = item.action;
    QObject::connect(a, &QAction::triggered, menu, [action] { if (action) action(); });
  }
  menu->popup(request.globalAnchor);
}

// Counts how many leading cells fit. The full row needs 8 besides its cells; a shortened row
// starts from 44, which is that 8 plus 36 for the extra cell that editMenuLayout() adds. Three
// cells of 80 fit in 248, but in 200 only one does, since 44 + 80 + 80 is 204. When the row is
// shortened the answer is at least 1, even if the first cell is too wide.
int editMenuFittingCells(const std::vector<double>& widths, double available) {
  double sum = 8.0;
  for (double w : widths) sum += w;
  if (sum <= available) return int(widths.size());
  double total = 44.0;
  int n = 0;
  for (double w : widths) {
    if (total + w > available) break;
    total += w;
    ++n;
  }
  return std::max(1, n);
}

// Places the one-row bar and the taller card for the same selection. T and B bound the usable
// height, R is the right limit and A the usable width between the margins.
EditMenuLayout editMenuLayout(const std::vector<double>& widths, const QSizeF& screen, double topPadding,
                              double bottomPadding, double keyboardInset, const QRectF& s) {
  EditMenuLayout out;
  const double T = topPadding;
  const double R = std::max(screen.width() - 16.0, 16.0);
  // The larger of padding and keyboard counts, not their sum. B is never less than T, so the
  // usable height cannot turn negative.
  const double B = std::max(screen.height() - std::max(bottomPadding, keyboardInset), T);
  const double A = R - 16.0;
  const int n = editMenuFittingCells(widths, A);
  out.fittingCount = n;
  out.allFit = n == int(widths.size());
  double all = 8.0, first = 8.0;
  for (size_t i = 0; i < widths.size(); ++i) {
    all += widths[i];
    if (int(i) < n) first += widths[i];
  }
  // On a 360-wide screen A is 328. Four cells of 100 would need 408, so two are kept and W is 208
  // + 36 = 244.
  const double W = out.allFit ? all : std::min(A, first + 36.0);
  // The bar is 44 tall and stays 15 clear of the selection. A selection from y 100 to 120 gives 41
  // for the top of a bar above it and 135 for one below.
  const double aboveTop = s.top() - 15.0 - 44.0;
  const double belowTop = s.bottom() + 15.0;
  const bool fitsAbove = aboveTop >= T;
  const bool fitsBelow = belowTop + 44.0 <= B;
  // A selection in the lower half prefers the bar above it, one in the upper half below it. The
  // other side is used only if the preferred one lacks room; if neither has room, the preference
  // stands.
  bool above;
  if (s.center().y() >= (T + B) / 2.0) above = fitsAbove ? true : fitsBelow ? false : true;
  else above = fitsBelow ? false : fitsAbove ? true : false;
  out.above = above;
  double Y = above ? aboveTop : belowTop;
  // Keeps the bar between T and B even if it then covers part of the selection. The inner max lets
  // T win when less than 44 is free.
  Y = std::max(T, std::min(Y, std::max(T, B - 44.0)));
  // Centred on the selection, then pushed inside the margins. With W = 244 and R = 344, a
  // selection centred at 30 gives X = 16 and one at 340 gives X = 100.
  const double X = std::max(16.0, std::min(s.center().x() - W / 2.0, std::max(16.0, R - W)));
  out.bar = QRectF(X, Y, W, 44.0);
  // The card is sized for all the items, not only those that fit the bar: four need 16 + 4 * 42 =
  // 184, cut down if the usable height is smaller.
  const double Hc = std::min(16.0 + 42.0 * double(widths.size()), B - T);
  const double Wc = std::min(A, 250.0);
  const double Xc = std::max(16.0, std::min(s.center().x() - Wc / 2.0, std::max(16.0, R - Wc)));
  // Starts at the bar's top and moves up if the card would pass B. With Y = 500, B = 600 and a
  // height of 184, it starts at 416.
  const double Yc = std::max(T, std::min(Y, std::max(T, B - Hc)));
  out.card = QRectF(Xc, Yc, Wc, Hc);
  return out;
}

bool textLoupeAvailable(TargetPlatform platform) { return isTouchPlatform(platform); }

// 65.5 is half the full lens width, 57.5, plus a gap of 8. A width of 360 allows 65.5 to 294.5.
// The inner max keeps the bounds in order, as std::clamp is undefined when the lower one is
// greater; below a width of 131 the result is always 65.5.
double textLoupeTargetX(double x, double w) { return std::clamp(x, 65.5, std::max(65.5, w - 65.5)); }

// Blends from the caret's rectangle at g = 0 to a 115 by 85 lens centred 75 higher at g = 1. Size
// follows g itself, while position uses it capped at 1, so an overshoot swells the lens without
// lifting it further. For a caret of 2 by 20, g = 0.5 gives 58.5 by 52.5, raised by 37.5.
TextLoupeGeometry textLoupeGeometry(const QRectF& c, double g, double lensX) {
  const double a = std::min(g, 1.0);
  const QSizeF size(c.width() + (115.0 - c.width()) * g, c.height() + (85.0 - c.height()) * g);
  const QPointF centre(c.center().x() + (lensX - c.center().x()) * a, c.center().y() - 75.0 * a);
  TextLoupeGeometry out;
  out.lens = QRectF(centre - QPointF(size.width() / 2.0, size.height() / 2.0), size);
  // Equal and opposite to the lift, so lens centre plus offset stays at the caret's height
  // throughout the growth.
  out.focalOffset = QPointF(0.0, 75.0 * a);
  // Fades in twice as fast as it grows: 0.4 at g = 0.2 and opaque from g = 0.5.
  out.opacity = std::min(2.0 * g, 1.0);
  return out;
}

}  // namespace orvia
