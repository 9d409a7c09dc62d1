/*
 * Lays out and paints one list row: a title with optional subtitle, leading and trailing widgets,
 * set in a card whose corners follow the row's place in its group, with a divider laid over it.
 * The item merges its config, provided position and drag progress in one apply step, which feeds
 * the row, the card and the divider. The row measures its children, computes a geometry and places
 * them by hand, and the divider reads that geometry to start its line at the title. Dividers of
 * adjacent items also read each other's highlight, so a state change in one item can repaint
 * another.
 */
#include "orvia_ui/lists/decoration_list_item.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>

#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace orvia {
namespace {

// Gives the position a type of its own, because Scope looks values up by type.
struct ProvidedPosition {
  ItemPosition position;
  bool operator==(const ProvidedPosition&) const = default;
};

// A hidden widget counts as absent, so the layout gets no size for it. isHidden() is true only for
// a widget hidden explicitly, so children of a row not yet on screen are still measured.
std::optional<QSizeF> hintOf(const QWidget* w) {
  if (!w || w->isHidden()) return std::nullopt;
  // As a Qt layout takes it: a widget of fixed or minimum size without a size hint of its own
  // (whose hint is invalid) still gets its size.
  const QSize hint = w->sizeHint().expandedTo(QSize(0, 0));
  // With an invalid hint of (-1, -1), a widget fixed at 48 × 48 goes from (0, 0) up to its minimum
  // (48, 48), and the maximum leaves it there.
  return QSizeF(hint.expandedTo(w->minimumSize()).boundedTo(w->maximumSize()));
}

// The width is floored so that text is never measured wider than its room: 200.7 is measured at
// 200.
double heightAt(const QWidget* w, double width) {
  if (w->hasHeightForWidth()) return w->heightForWidth(int(std::floor(width)));
  return w->sizeHint().height();
}

constexpr std::size_t kLabelWidthsKept = 8;

}  // namespace

// Remembered heights of one label, good only while everything in State stays equal. A new property
// that affects text height must join State, or stale heights would be returned.
struct ListRow::LabelHeights {
  // What a plain label's height for a width depends on.
  struct State {
    QString text;
    QFont font;
    Qt::TextFormat format = Qt::AutoText;
    int alignment = 0;
    bool wordWrap = false;
    int indent = 0, margin = 0, frame = 0;
    QMargins contents;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int dpi = 0;
    bool operator==(const State&) const = default;
  };
  static State of(const QLabel& l) {
    // Aggregate initialisation: the values must stand in the order in which State declares its
    // fields.
    return State{l.text(),   l.font(),       l.textFormat(),      int(l.alignment()),  l.wordWrap(),   l.indent(),
                 l.margin(), l.frameWidth(), l.contentsMargins(), l.layoutDirection(), l.logicalDpiY()};
  }
  // Only compared as an address, never dereferenced, so it may outlive the label.
  const QLabel* label = nullptr;
  State state;
  std::vector<std::pair<int, double>> heights;  // width → height
};

double ListRow::heightOf(const QWidget* w, double width, std::unique_ptr<LabelHeights>& kept) const {
  // A subclass may measure itself otherwise; a label without text may show a picture.
  const auto* label = typeid(*w) == typeid(QLabel) ? static_cast<const QLabel*>(w) : nullptr;
  // Only a plain text label that wraps to its width is remembered; anything else is measured
  // afresh on each call.
  if (!label || !label->hasHeightForWidth() || label->text().isEmpty()) return heightAt(w, width);
  LabelHeights::State state = LabelHeights::of(*label);
  // A different label or one changed property drops all kept widths at once, since each of them
  // was measured under the old state.
  if (!kept || kept->label != label || !(kept->state == state)) {
    kept = std::make_unique<LabelHeights>();
    kept->label = label;
    kept->state = std::move(state);
  }
  // Floored just as heightAt does, so 200.2 and 200.9 share one entry.
  const int at = int(std::floor(width));
  for (const auto& [keptWidth, height] : kept->heights) {
    if (keptWidth == at) return height;
  }
  const double height = heightAt(w, width);
  // The ninth distinct width pushes out the one stored first; a hit does not move an entry back.
  if (kept->heights.size() == kLabelWidthsKept) kept->heights.erase(kept->heights.begin());
  kept->heights.emplace_back(at, height);
  return height;
}

ListRow::ListRow(QWidget* title, ListRowConfig config, QWidget* parent)
    : QWidget(parent), theme_(this, [this]() { applyTextStyles(); }), title_(title), config_(config) {
  // The row takes the title as its child. Unlike the other slots the title may not be null: it is
  // used here and in layoutFor without a check.
  title_->setParent(this);
  title_->show();
  applyTextStyles();
  // In a sortable row the trailing content gives way to the sort handle in sort mode.
  sortableSub_ = SortableItem::watch(this, [this](std::optional<SortableItemState> s) { applySortable(s); });
  // Applies the state already in force at construction. Applying a state twice is harmless, as the
  // second pass only hands it to the existing wrapper.
  applySortable(SortableItem::maybeOf(this));
}

// Defined here, where LabelHeights is complete, because the unique_ptr members need the full type
// to delete it.
ListRow::~ListRow() = default;

QWidget* ListRow::shownTrailing() const { return sortable_ ? sortable_ : trailing_; }

// Four cases: a new state updates an existing wrapper in place, no state without a wrapper does
// nothing, a first state wraps the trailing widget, and a lost state unwraps it. Only the last two
// lay the row out again here.
void ListRow::applySortable(std::optional<SortableItemState> state) {
  if (state && sortable_) {
    sortable_->setItem(*state);
    return;
  }
  if (!state && !sortable_) return;
  if (state) {
    sortable_ = new SortableTrailing(*state, trailing_, this);
    sortable_->show();
  } else {
    unwrapTrailing();
  }
  updateGeometry();
  place();
}

// Puts the trailing widget back as a direct child in its plain form, with no graphics effect and
// with mouse input restored.
void ListRow::unwrapTrailing() {
  if (!sortable_) return;
  if (trailing_) {
    trailing_->setGraphicsEffect(nullptr);
    trailing_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Must come before the wrapper is deleted, since Qt deletes a widget's children with it.
    // setParent also hides the widget, hence the show() after it.
    trailing_->setParent(this);
    trailing_->show();
  }
  delete sortable_;
  sortable_ = nullptr;
}

bool ListRow::event(QEvent* e) {
  // The sortable slot's width moves while it animates.
  if (e->type() == QEvent::LayoutRequest) {
    updateGeometry();
    place();
  }
  return QWidget::event(e);
}

void ListRow::applyTextStyles() {
  const ThemeDataPtr theme = Theme::of(theme_);
  // Without a theme the children keep their fonts and colours, and no layout is done here either.
  if (!theme) return;
  const double scale = theme_.textScale();
  const ColorScheme& scheme = theme->colorScheme();
  const auto style = [&](QWidget* w, AppTextStyle textStyle, const Color& colour, bool emphasized) {
    if (!w) return;
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, colour.toQColor());
    palette.setColor(QPalette::Text, colour.toQColor());
    w->setPalette(palette);
    w->setFont(scaledTextStyle(themeTextStyle(*theme, textStyle, emphasized), scale).toFont());
  };
  style(title_, AppTextStyle::body, scheme.onSurface, false);
  style(subtitle_, AppTextStyle::subheadline, scheme.onSurfaceVariant, false);
  style(leading_, AppTextStyle::caption2, scheme.onSurfaceVariant, true);
  style(trailing_, AppTextStyle::caption2, scheme.onSurfaceVariant, true);
  // New fonts change the measured sizes, so the parent layout is told and the children are placed
  // again.
  updateGeometry();
  place();
}

void ListRow::adopt(QWidget*& slot, QWidget* widget) {
  // Setting the same widget again must stop here; otherwise the line below would schedule the
  // widget still in use for deletion.
  if (slot == widget) return;
  // Deferred deletion lets a widget be replaced from within its own event handler.
  if (slot) slot->deleteLater();
  slot = widget;
  if (slot) {
    slot->setParent(this);
    slot->show();
  }
  applyTextStyles();
  // Repeated here because applyTextStyles returns before its own layout when there is no theme.
  updateGeometry();
  place();
}

void ListRow::setLeading(QWidget* leading) { adopt(leading_, leading); }
void ListRow::setSubtitle(QWidget* subtitle) { adopt(subtitle_, subtitle); }
void ListRow::setTrailing(QWidget* trailing) {
  if (trailing == trailing_) return;
  // Copied out before unwrapTrailing deletes the wrapper that holds it; the new trailing widget is
  // then wrapped with the same state.
  const std::optional<SortableItemState> state = sortable_ ? std::optional(sortable_->item()) : std::nullopt;
  unwrapTrailing();
  adopt(trailing_, trailing);
  if (state) applySortable(state);
}

void ListRow::setConfig(ListRowConfig config) {
  config_ = config;
  updateGeometry();
  place();
}

// Runs the layout twice: the first pass, with the title's size hint, serves only to learn the
// title width, and the second uses the real text heights at that width. It moves nothing, so size
// queries can call it freely.
ListRowGeometry ListRow::layoutFor(double width) const {
  ListRowInput in;
  in.leading = hintOf(leading_);
  in.trailing = hintOf(shownTrailing());
  in.subtitle = hintOf(subtitle_);
  in.padding = config_.padding;
  in.horizontalTitleGap = config_.horizontalTitleGap.value_or(16);
  in.minVerticalPadding = config_.minVerticalPadding;
  in.minHeight = config_.minHeight;
  in.alignment = config_.alignment;
  in.rightToLeft = layoutDirection() == Qt::RightToLeft;
  in.width = width;
  in.title = QSizeF(title_->sizeHint());
  // The title's height depends on the width it gets: measure, then lay out again.
  const double titleWidth = computeListRowLayout(in).titleWidth;
  in.title = QSizeF(titleWidth, heightOf(title_, titleWidth, titleHeights_));
  in.titleBaseline = QFontMetricsF(title_->font()).ascent();
  // A subtitle that is set but hidden has no hint, and must not gain a size here.
  if (subtitle_ && in.subtitle) {
    in.subtitle = QSizeF(titleWidth, heightOf(subtitle_, titleWidth, subtitleHeights_));
    in.subtitleBaseline = QFontMetricsF(subtitle_->font()).ascent();
  }
  return computeListRowLayout(in);
}

QSize ListRow::sizeHint() const {
  // Before the row has a width, 320 stands in for it so that a height can be computed.
  const ListRowGeometry g = layoutFor(width() > 0 ? width() : 320);
  // Rounded up so that no fraction of the content is cut: a height of 56.2 asks for 57.
  return QSize(int(std::ceil(g.size.width())), int(std::ceil(g.size.height())));
}

int ListRow::heightForWidth(int width) const { return int(std::ceil(layoutFor(width).size.height())); }

void ListRow::resizeEvent(QResizeEvent*) { place(); }

void ListRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) place();
  QWidget::changeEvent(event);
}

void ListRow::showEvent(QShowEvent*) {
  if (placePending_) placeNow();
}

// While the row is not visible, requests only set a flag, so several setters in a row cost one
// layout, done by showEvent. Until then geometry_ keeps its former values.
void ListRow::place() {
  if (!isVisible()) {
    placePending_ = true;
    return;
  }
  placeNow();
}

void ListRow::placeNow() {
  placePending_ = false;
  geometry_ = layoutFor(width());
  const auto put = [&](QWidget* w, QPointF at, QSizeF size) {
    // Rounds outward to whole pixels: x 16.5 with width 100 becomes 16 to 117, so the content
    // never loses a fraction.
    if (w) w->setGeometry(QRectF(at, size).toAlignedRect());
  };
  put(title_, geometry_.title, QSizeF(geometry_.titleWidth, heightOf(title_, geometry_.titleWidth, titleHeights_)));
  if (subtitle_) {
    put(subtitle_, geometry_.subtitle,
        QSizeF(geometry_.titleWidth, heightOf(subtitle_, geometry_.titleWidth, subtitleHeights_)));
  }
  if (leading_) put(leading_, geometry_.leading, hintOf(leading_).value_or(QSizeF()));
  if (QWidget* t = shownTrailing()) put(t, geometry_.trailing, hintOf(t).value_or(QSizeF()));
}

DisclosureIndicator::DisclosureIndicator(QWidget* parent) : QWidget(parent) {
  auto* icon = new GlyphIcon(chevronGlyph(), this);
  const QSize s = icon->sizeHint();
  // Centres the icon by hand: a 24 pixel glyph gets (48 - 24) / 2 = 12 on each side.
  icon->setGeometry((48 - s.width()) / 2, (48 - s.height()) / 2, s.width(), s.height());
  setFixedSize(48, 48);
}

// Separator ---------------------------------------------------------------------------------

ListRowSeparator::ListRowSeparator(DecorationListItem* item)
    : QWidget(item), item_(item), theme_(this, [this]() { update(); }) {
  // The separator covers the whole item, so clicks have to pass through it to the card below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

ListRowSeparator::~ListRowSeparator() {
  // The callback captures this, so it must not outlive the separator. An id of 0 means none is
  // registered.
  if (checkId_) FrameClock::of(this).cancelPostFrameCallback(checkId_);
}

void ListRowSeparator::resolveHighlight() {
  const auto& states = item_->states();
  bool h = item_->config().error;
  if (!h) h = states.has(InteractionState::pressed);
  // Focus highlights the row only when the card shows its focus ring.
  if (!h && states.has(InteractionState::focused)) h = item_->keyboardFocused();
  if (h == highlighted_) return;
  highlighted_ = h;
  update();
  // The line above this row is drawn by the previous item, whose lineShown reads this highlight.
  if (ListRowSeparator* previous = neighbour(false)) previous->update();
}

namespace {

// A widget's children in the order they stand: its layout's order when it has one.
std::vector<QWidget*> standingChildrenOf(QWidget* parent) {
  std::vector<QWidget*> out;
  // The order of children() is stacking order and changes with raise(), so the layout's order is
  // preferred when there is one.
  if (QLayout* layout = parent->layout()) {
    for (int i = 0; i < layout->count(); ++i) {
      // Spacers and nested layouts have no widget and are skipped.
      if (QWidget* w = layout->itemAt(i)->widget()) out.push_back(w);
    }
  } else {
    for (QObject* o : parent->children()) {
      if (auto* w = qobject_cast<QWidget*>(o)) out.push_back(w);
    }
  }
  return out;
}

constexpr int kNeighbourSearchDepth = 32;

}  // namespace

// Finds the separator of the item before or after this one by climbing to the first ancestor with
// siblings, stepping sideways, then descending. Returns null at either end of the list, or when
// the adjacent widget does not lead to a decorated item.
ListRowSeparator* ListRowSeparator::neighbour(bool next) const {
  // Up through single-child wrappers (a sortable item, a context menu region) to the ancestor
  // that stands among siblings, such as the list's item slot.
  QWidget* at = item_;
  QWidget* other = nullptr;
  for (int up = 0; at && up < kNeighbourSearchDepth; ++up) {
    QWidget* parent = at->parentWidget();
    if (!parent || at->isWindow()) return nullptr;
    const std::vector<QWidget*> siblings = standingChildrenOf(parent);
    if (siblings.size() < 2) {
      at = parent;
      continue;
    }
    auto it = std::find(siblings.begin(), siblings.end(), at);
    if (it == siblings.end()) return nullptr;
    if (next && it + 1 != siblings.end()) other = *(it + 1);
    if (!next && it != siblings.begin()) other = *(it - 1);
    break;
  }
  // Down through the neighbour's single-child wrappers to its item.
  for (int depth = 0; other && depth < kNeighbourSearchDepth; ++depth) {
    if (auto* d = dynamic_cast<DecorationListItem*>(other)) return d->separator();
    QWidget* only = nullptr;
    int count = 0;
    for (QObject* o : other->children()) {
      if (auto* w = qobject_cast<QWidget*>(o)) {
        only = w;
        ++count;
      }
    }
    // A widget with no children or several is no plain wrapper, so the descent ends without a
    // result.
    other = count == 1 ? only : nullptr;
  }
  return nullptr;
}

bool ListRowSeparator::lineShown() const {
  const ListRowSeparator* next = neighbour(true);
  return separatorShown(itemDrawsSeparator(item_->position(), item_->dragProgress().has_value()), highlighted_,
                        next && next->highlighted());
}

std::optional<double> ListRowSeparator::currentOverhang() const {
  if (!isVisible()) return std::nullopt;
  const double dpr = devicePixelRatioF();
  // The bottom edge is taken in global coordinates and scaled to device pixels: 100.4 at a ratio
  // of 1.25 gives 125.5.
  const QPointF bottom = mapToGlobal(QPointF(0, height()));
  if (!std::isfinite(bottom.y())) return std::nullopt;
  return separatorPixelOverhang(bottom.y() * dpr);
}

QRectF ListRowSeparator::lineRect() const {
  const ListRow* row = item_->row();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // geometry() here is the row's computed layout, not its widget rectangle. The title's place goes
  // through global coordinates into the separator's own.
  const QPointF titleAt = mapFromGlobal(row->mapToGlobal(row->geometry().title));
  // The line starts at the title's leading edge: for a title at 72 with width 200 that is 72 left
  // to right, and 272 right to left.
  const double start = rtl ? titleAt.x() + row->geometry().titleWidth : titleAt.x();
  return separatorRect(QSizeF(width(), height()), start, devicePixelRatioF(), paintedOverhang_.value_or(0), rtl);
}

void ListRowSeparator::paintEvent(QPaintEvent*) {
  paintedOverhang_.reset();
  repaintRequested_ = false;
  if (!lineShown()) return;
  // Stored before lineRect reads it, and kept as the reference that realign compares later
  // positions with. When no line is drawn it stays empty, which turns realign off.
  paintedOverhang_ = currentOverhang().value_or(0);
  QPainter p(this);
  const ThemeDataPtr theme = Theme::of(theme_);
  // The divider: on-surface at alpha 0.14.
  QColor colour = theme ? theme->colorScheme().onSurface.toQColor() : QColor(Qt::black);
  colour.setAlphaF(0.14);
  p.fillRect(lineRect(), colour);
}

bool ListRowSeparator::realign() {
  const auto current = currentOverhang();
  if (!paintedOverhang_ || !current) return false;
  if (std::abs(*current - *paintedOverhang_) < 0.01) {
    pendingOverhang_.reset();
    return false;
  }
  if (pendingOverhang_ && std::abs(*current - *pendingOverhang_) < 0.01) {
    // One repaint request is enough; paintEvent clears the flag.
    if (repaintRequested_) return false;
    repaintRequested_ = true;
    update();
    return true;
  }
  pendingOverhang_ = current;
  return true;
}

void ListRowSeparator::arm() {
  // After every frame, while shown: a separator moved by a fraction of a pixel without a
  // repaint is repainted once its place has been stable for one frame.
  FrameClock& clock = FrameClock::of(this);
  checkId_ = clock.addPostFrameCallback([this, &clock]() {
    // This callback has been used up, so its id is cleared before arm registers the next one.
    checkId_ = 0;
    if (!watching_) return;
    // With a frame already scheduled the row may still be moving, so the check waits for a later
    // frame.
    if (!clock.hasScheduledFrame() && realign()) clock.scheduleFrame();
    arm();
  });
}

void ListRowSeparator::showEvent(QShowEvent*) {
  watching_ = true;
  resolveHighlight();
  if (!checkId_) arm();
}

void ListRowSeparator::hideEvent(QHideEvent*) {
  watching_ = false;
  // Clears the id while cancelling, so the destructor does not cancel it again and the next show
  // arms afresh.
  if (checkId_) FrameClock::of(this).cancelPostFrameCallback(std::exchange(checkId_, 0));
}

// Decorated item ----------------------------------------------------------------------------

void ItemPositionProvider::provide(QWidget* host, ItemPosition position) {
  Scope<ProvidedPosition>::provide(host, ProvidedPosition{position});
}

void ItemPositionProvider::remove(QWidget* host) { Scope<ProvidedPosition>::remove(host); }

std::optional<ItemPosition> ItemPositionProvider::of(const QWidget* widget) {
  if (const ProvidedPosition* p = Scope<ProvidedPosition>::find(widget)) return p->position;
  return std::nullopt;
}

Subscription ItemPositionProvider::watch(QWidget* widget, std::function<void(std::optional<ItemPosition>)> onChange) {
  return Scope<ProvidedPosition>::watch(widget, [onChange = std::move(onChange)](const ProvidedPosition* p, AspectMask) {
    onChange(p ? std::optional(p->position) : std::nullopt);
  });
}

DecorationListItem::DecorationListItem(QWidget* title, DecorationListItemConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  row_ = new ListRow(title);
  CardConfig cc;
  cc.padding = QMarginsF();
  cc.childFills = true;
  // The card and the separator share one set of states, so the divider's highlight follows the
  // card's interaction.
  cc.statesController = &states_;
  card_ = new Card(cc, row_, this);
  separator_ = new ListRowSeparator(this);
  // Keeps the line above the card, which fills the same rectangle.
  separator_->raise();
  statesSub_ = states_.listen([this]() { separator_->resolveHighlight(); });
  // Reads the current position first; the watch below then follows changes and removal.
  provided_ = ItemPositionProvider::of(this);
  positionSub_ = ItemPositionProvider::watch(this, [this](std::optional<ItemPosition> p) {
    provided_ = p;
    apply();
  });
  if (const ProxyDecoration* d = Scope<ProxyDecoration>::find(this)) drag_ = d->progress;
  dragSub_ = Scope<ProxyDecoration>::watch(this, [this](const ProxyDecoration* d, AspectMask) {
    drag_ = d ? std::optional(d->progress) : std::nullopt;
    apply();
  });
  apply();
}

void DecorationListItem::setConfig(DecorationListItemConfig config) {
  config_ = std::move(config);
  apply();
}

bool DecorationListItem::keyboardFocused() const { return card_->focusRingShown(); }

void DecorationListItem::apply() {
  ListRowConfig rc;
  rc.padding = config_.padding.value_or(QMarginsF(16, 0, 16, 0));
  rc.horizontalTitleGap = config_.horizontalTitleGap;
  rc.minVerticalPadding = config_.minVerticalPadding.value_or(10);
  rc.minHeight = 56;
  rc.alignment = ListRowAlignment::center;
  row_->setConfig(rc);
  ListItemRadius r = listItemRadiusOf(position());
  if (drag_) {
    // Cut to 24 × the lift on top of the group corners: each corner takes the rounder of both.
    const double lifted = 24 * std::clamp(*drag_, 0.0, 1.0);
    // At a lift of 0.5 the floor is 12: a corner of 16 stays 16, and one of 0 becomes 12.
    for (double* corner : {&r.topLeft, &r.topRight, &r.bottomLeft, &r.bottomRight}) *corner = std::max(*corner, lifted);
  }
  // Starts from the card's present config so that the padding, fill and states controller set in
  // the constructor survive.
  CardConfig cc = card_->cardConfig();
  cc.shape = AppShape::of(shapes::CornerRadii{r.topLeft, r.topRight, r.bottomLeft, r.bottomRight});
  cc.selected = config_.selected;
  cc.hasError = config_.error;
  // During a drag the card gets an empty handler, so a release does not count as a tap.
  cc.onPressed = drag_ ? std::function<void()>() : config_.onTap;
  card_->setCardConfig(cc);
  separator_->resolveHighlight();
  // Position and drag also decide whether the line shows, and they can change while the highlight
  // stays the same, so a repaint is requested regardless.
  separator_->update();
  updateGeometry();
}

QSize DecorationListItem::sizeHint() const { return row_->sizeHint(); }

int DecorationListItem::heightForWidth(int width) const { return row_->heightForWidth(width); }

// The card and its row are placed by hand: a row that asks for a new size (its texts laid out
// at a new scale) makes the item ask its own layout.
bool DecorationListItem::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    // Places the children at once, since the item's own size may not change and no resize would
    // then arrive. The handler ignores its argument, so null is fine.
    resizeEvent(nullptr);
  }
  return QWidget::event(event);
}

void DecorationListItem::resizeEvent(QResizeEvent*) {
  card_->setGeometry(rect());
  row_->setGeometry(card_->rect());
  separator_->setGeometry(rect());
}

}  // namespace orvia
