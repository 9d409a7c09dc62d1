/*
 * Builds a page's frame, bar, body, foot and search from a config and follows changes around the
 * page. rebuild() replaces the frame around a kept body, while lighter changes such as sorting or
 * opening the search go through barChanged_, which has buildBar() run again. A query present in
 * appBarState_ marks the search as open; the typed text lives apart in searchText_. While the
 * search animates, the appliers in channelApplies_ move the bar's existing widgets frame by frame,
 * and the bar is built afresh once an opening has settled. A shared key filter offers Control+F to
 * the registered scaffolds.
 */
#include "components/page_scaffold.h"

#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/activity_indicator.h"

#include <QApplication>
#include <QPointer>
#include <QKeyEvent>
#include <QPainter>

#include "components/app_glyphs.h"
#include "components/scaffold_search.h"
#include "components/search_motion.h"
#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/controls/hover_mark.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/paint_transform.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/sheets/sheet.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace veldra {

using orvia::IconButtonData;
using orvia::PopupMenuItem;
using orvia::PopupMenuItemPtr;

// ---- folding

int selectionSlots(int buttons) { return buttons <= 0 ? 0 : 1 + std::max(0, buttons - 2); }

// Splits the actions between the bar and the "More" menu on a budget of three slots. The search
// button, the confirmation and otherSlots count against the budget but are not in the list being
// folded, so the caller must still place the search button and its other items itself.
FoldedActions foldBarActions(bool hasSearch, const std::vector<IconButtonData>& actions, int otherSlots,
                             const std::optional<IconButtonData>& primary, const std::optional<IconButtonData>& confirmation,
                             const std::vector<PopupMenuItemPtr>& menuItems) {
  // The primary action goes first, so it is the last of the list to be folded away.
  std::vector<IconButtonData> list;
  if (primary) list.push_back(*primary);
  list.insert(list.end(), actions.begin(), actions.end());
  const int taken = otherSlots + (hasSearch ? 1 : 0) + (confirmation ? 1 : 0);
  FoldedActions out;
  // A non-empty page menu costs one slot, because it needs the "More" button even when nothing is
  // folded. Search, one action and a menu make 1 + 1 + 1 = 3 and fit as they are.
  if (int(list.size()) + taken + (menuItems.empty() ? 0 : 1) <= 3) {
    out.menu = menuItems;
    out.bar = list;
    if (confirmation) out.bar.push_back(*confirmation);
    return out;
  }
  // Once folding starts, one of the three slots belongs to "More", which leaves two to share. With
  // search and three actions, 3 + 1 = 4 is over the budget, taken is 1 and kept is 1: one action
  // stays and two move to the menu. The clamp covers taken above 2, where nothing is kept.
  const int kept = std::max(0, 2 - taken);
  for (int i = 0; i < int(list.size()); ++i) {
    const IconButtonData& action = list[std::size_t(i)];
    if (i < kept) {
      out.bar.push_back(action);
      continue;
    }
    // A folded action keeps its state in menu form: its tooltip becomes the label, a loading
    // action gets an empty callback so it can't be run a second time, and an unselected one has no
    // checked value at all rather than false.
    out.menu.push_back(PopupMenuItem::make(PopupMenuItem{
        .label = action.tooltip.value_or(QString()),
        .glyph = action.glyph,
        .onSelected = action.isLoading ? std::function<void()>() : action.onPressed,
        .checked = action.isSelected ? std::optional<bool>(true) : std::nullopt,
    }));
  }
  // The confirmation stays in the bar even when it forces the others out. With search,
  // confirmation and two actions, taken is 2 and kept is 0, so both actions fold and the
  // confirmation remains.
  if (confirmation) out.bar.push_back(*confirmation);
  // Folded actions come before the page's own menu items. The menu can still be empty here, for
  // instance when otherSlots alone exceeds three, so callers must test it before making a "More"
  // button.
  out.menu.insert(out.menu.end(), menuItems.begin(), menuItems.end());
  return out;
}

// ---- sheet form

namespace {

// True when another route lies below this one in its navigator. A widget that is not under a
// route, or whose route has no navigator yet, counts as unable to pop.
bool routeCanPop(const QWidget* context) {
  orvia::Route* route = orvia::Route::of(context);
  if (!route || !route->navigator()) return false;
  return route->navigator()->below(route) != nullptr;
}

}  // namespace

// Derives the page's layout from where the widget sits in the tree, so the result goes stale when
// the page is moved; rebuild() asks for it again each time.
SheetForm SheetForm::of(const QWidget* context, bool hasConfirm, bool keepSearchInBar, bool hasSearch) {
  const orvia::ScaffoldSurface surface = orvia::ScaffoldSurface::of(context);
  SheetForm form;
  form.inBottomOrFormSheet = surface.inCompactSheet;
  if (hasSearch) {
    // A compact sheet docks the search whatever keepSearchInBar says. Outside sheets, docking
    // needs a mobile view and a page that was pushed over another one, so a root page keeps its
    // search in the bar.
    if (surface.inCompactSheet) {
      form.docked = true;
    } else if (!keepSearchInBar && !surface.inSheet && orvia::ViewScope::isMobileOf(context) && routeCanPop(context)) {
      form.docked = true;
    }
  }
  if (surface.inSheet) {
    const orvia::SheetProvider* provider = orvia::SheetProvider::of(context);
    SheetPop pop;
    // The leading button goes back only if the sheet offers popPage and there is a page below in
    // it; in the other cases leaving this page means closing the sheet.
    pop.closesSheet = !provider || !provider->popPage || !routeCanPop(context);
    // Foot actions replace both the close button and the bar's confirmation. They need a form
    // sheet, a confirm action and no search, and a page that would go back instead of closing does
    // not get them. buildFoot() relies on hasConfirm having been tested here.
    pop.showsFootActions = pop.closesSheet && hasConfirm && !hasSearch && provider &&
                           provider->type == orvia::SheetType::formSheet;
    form.sheetPop = pop;
  }
  return form;
}

IconButtonData sortModeAction(const QWidget* context, std::function<void()> onPressed, bool selected) {
  orvia::WidgetThemeContext theme(const_cast<QWidget*>(context));
  return IconButtonData{.glyph = AppGlyphs::sort(),
                        .onPressed = std::move(onPressed),
                        .tooltip = orvia::UiLocalizations::of(theme).sort(),
                        .isSelected = selected};
}

// ---- pieces

namespace {

// A bar item faded (and made inert) by a channel of the search motion.
class UnderBarSearch : public orvia::PaintTransformBox {
 public:
  UnderBarSearch(QWidget* child, QWidget* parent) : orvia::PaintTransformBox(parent) { setContent(child); }
  QSize sizeHint() const override { return content() ? content()->sizeHint() : QSize(); }
  // The two switches differ on purpose of timing: the content is disabled as soon as a search is
  // open, even at full opacity, while the mouse passes through this box only when it has also
  // begun to fade.
  void apply(double opacity, bool searching) {
    setContentOpacity(opacity);
    const bool inert = searching && opacity < 1;
    setAttribute(Qt::WA_TransparentForMouseEvents, inert);
    if (content()) content()->setEnabled(!searching);
  }
};

// The search action (or its group) swelling by the motion and pulled toward the field.
class SearchSwell : public orvia::PaintTransformBox {
 public:
  SearchSwell(QWidget* child, QWidget* parent) : orvia::PaintTransformBox(parent) { setContent(child); }
  QSize sizeHint() const override { return content() ? content()->sizeHint() : QSize(); }
  void apply(const SearchFrame& f, double extent, double collapse, const std::optional<SearchOrigin>& origin) {
    const double w = std::max(1.0, width() - collapse * f.travel);
    // Dividing 16 by the width makes a swell of 1 add about 16 pixels whatever the size of the
    // item, up to a quarter of its width. At 100 pixels k is 0.16; at 40 pixels 16 / 40 = 0.4 is
    // capped to 0.25, so the item grows by 10. The cap applies below 64 pixels.
    const double k = std::min(16.0 / std::max(1.0, w > 0 ? w : extent), 0.25);
    double scale = 1 + (f.swell + f.actionSwell) * k;
    double dx = 0;
    // Without a measured origin the direction to the field is unknown, so the item swells in place
    // and is not shifted.
    if (origin) {
      scale *= f.swellScale;
      dx = origin->toField() * f.shift;
    }
    const QPointF c = rect().center();
    // QTransform applies the last call to a point first: the centre moves to zero, the scale acts
    // there, and the point is moved back with dx added. The item therefore grows around its own
    // centre and dx is not scaled.
    QTransform t;
    t.translate(c.x() + dx, c.y());
    t.scale(scale, scale);
    t.translate(-c.x(), -c.y());
    setPaintTransform(t);
    setContentOpacity(f.lead);
  }
};

// A title the page puts in the bar itself, laid out as the bar lays out its own: at the text
// scale, never past the bar's cap.
orvia::TextStyle barTitleLaidOut(const orvia::ThemeContext& context, orvia::TextStyle style) {
  // The cap is on the scale and not on the size: a user scale above kTitleMaxTextScale is cut to
  // it, a smaller one is used unchanged.
  return orvia::scaledTextStyle(std::move(style), std::min(context.textScale(), orvia::AppBar::kTitleMaxTextScale));
}

// The title followed by a down chevron in a press region with corners of 8.
class TitleMenuButton : public QWidget {
 public:
  TitleMenuButton(QString title, bool compact, std::function<void()> open, QWidget* parent)
      : QWidget(parent), title_(std::move(title)), compact_(compact), theme_(this, [this] {
          updateGeometry();
          update();
        }) {
    setObjectName(QStringLiteral("titleMenuButton"));
    // The region lies over the whole widget and takes the presses, while the title is painted by
    // the widget beneath it. The text is not a label of its own, so the accessible name is set on
    // the region by hand.
    auto* region = new orvia::PressRegion(orvia::PressRegionConfig{.onPressed = std::move(open)}, nullptr, this);
    region_ = region;
    region->setAccessibleName(title_);
  }
  QSize sizeHint() const override {
    const orvia::TextStyle style = textStyle();
    const double chevron = compact_ ? 16 : 20;
    // The 8 is 4 pixels of inset on either side, matching the x of 4 in paintEvent(). A title 100
    // wide needs 100 + 2 + 16 + 8 = 126 when compact and 100 + 4 + 20 + 8 = 132 otherwise. Change
    // the gap or chevron size in both methods together.
    return QSize(int(std::ceil(orvia::textLineWidth(title_, style) + (compact_ ? 2 : 4) + chevron + 8)),
                 int(std::ceil(std::max(style.lineHeight(), chevron) + 4)));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { region_->setGeometry(rect()); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const orvia::TextStyle style = textStyle();
    const double y = (height() - style.lineHeight()) / 2;
    const double w = orvia::drawTextLine(p, QPointF(4, y), title_, style);
    const double chevron = compact_ ? 16 : 20;
    const auto scheme = orvia::colorSchemeOf(theme_);
    // The chevron starts after the drawn width of the text, not at the right edge, so it stays
    // beside the title when the button is wider than its hint.
    p.translate(4 + w + (compact_ ? 2 : 4), (height() - chevron) / 2);
    orvia::paintGlyph(p, QSizeF(chevron, chevron), *orvia::Glyphs::chevronDown(), 0, scheme.onSurfaceVariant.toQColor());
  }

 private:
  // Worked out on every call instead of stored, so the size hint and the painting both follow a
  // theme or text scale change after the theme callback has asked for a new layout.
  orvia::TextStyle textStyle() const {
    const auto theme = orvia::Theme::of(theme_);
    orvia::TextStyle s = orvia::themeTextStyle(*theme, compact_ ? orvia::AppTextStyle::headline : orvia::AppTextStyle::pageTitle);
    s.color = theme->colorScheme().onSurface.toQColor();
    return barTitleLaidOut(theme_, std::move(s));
  }
  QString title_;
  bool compact_;
  QWidget* region_;
  orvia::WidgetThemeContext theme_;
};

// A plain page title as a widget, so that the bar search can fade it like the other bar items.
class PlainTitle : public QWidget {
 public:
  PlainTitle(QString text, orvia::TextStyle style, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), style_(std::move(style)), theme_(this, [this] {
          updateGeometry();
          update();
        }) {
    // The title has nothing to press, so mouse events go through to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text_);
  }
  QSize sizeHint() const override {
    const orvia::TextStyle style = laidOut();
    const QFontMetricsF m(style.toFont());
    // The extra pixel keeps the hinted width above the text's advance, so a title given its full
    // hint is not elided through rounding.
    return QSize(int(std::ceil(m.horizontalAdvance(text_))) + 1, int(std::ceil(std::max(m.height(), style.lineHeight()))));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const orvia::TextStyle style = laidOut();
    const QFont font = style.toFont();
    p.setFont(font);
    // A colour set in the style wins; otherwise the scheme's colour is read at paint time and so
    // follows theme changes.
    p.setPen(style.color.value_or(orvia::colorSchemeOf(theme_).onSurface.toQColor()));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width()));
  }

 private:
  orvia::TextStyle laidOut() const { return barTitleLaidOut(theme_, style_); }
  QString text_;
  orvia::TextStyle style_;
  orvia::WidgetThemeContext theme_;
};

QWidget* barButton(const IconButtonData& data, QWidget* parent) {
  // Built in place, so the button sees its theme from the start.
  return new orvia::AppBarActionButton(data, nullptr, parent);
}

// Two actions as one tonal group of bar size.
QWidget* buttonGroup(const std::vector<IconButtonData>& pair, QWidget* parent) {
  // The buttons are made with the group as their parent, so they live and die with it.
  auto* group = new orvia::TonalButtonGroup(orvia::TonalButtonSize::bar, parent);
  for (const IconButtonData& data : pair) {
    auto* button = new orvia::AppBarActionButton(data, nullptr, group);
    group->addButton(button);
  }
  return group;
}

// Takes the items by value and lets the menu factory hold its own copy, because the popup is built
// after this call has returned and folded lists are locals of the caller.
QWidget* overflowMenuButton(std::vector<PopupMenuItemPtr> items, QWidget* parent) {
  return new orvia::PopupAnchor(
      [](std::function<void()> open, QWidget* host) -> QWidget* {
        // The theme is looked up from the host the anchor hands in, since the button's text is
        // needed while the button is being made.
        orvia::WidgetThemeContext theme(host);
        return new orvia::AppBarActionButton(
            IconButtonData{.glyph = AppGlyphs::more(), .onPressed = std::move(open),
                           .tooltip = orvia::UiLocalizations::of(theme).more()},
            nullptr, host);
      },
      [items](QWidget* host) -> QWidget* { return new orvia::PopupMenu(items, std::nullopt, host); },
      orvia::PopupPlacement::overAnchorEnd, false, parent);
}

// The foot actions padded 16, 8, 16, 16.
class FootRow : public QWidget {
 public:
  // Takes ownership by reparenting, which is why buildFoot() can create the actions without a
  // parent.
  FootRow(QWidget* actions, QWidget* parent) : QWidget(parent), actions_(actions) { actions->setParent(this); }
  QSize sizeHint() const override {
    // Before the first layout the width may be 0, and asking for a height at a negative width
    // would be meaningless. The floor of 320 makes the first hint ask for 320 - 32 = 288. The 32
    // is 16 on each side and the 24 is 8 above and 16 below.
    const int w = std::max(width(), 320);
    return QSize(w, actions_->heightForWidth(w - 32) + 24);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return actions_->heightForWidth(w - 32) + 24; }

 protected:
  void resizeEvent(QResizeEvent*) override { actions_->setGeometry(16, 8, std::max(0, width() - 32), std::max(0, height() - 24)); }

 private:
  QWidget* actions_;
};

}  // namespace

namespace {

// The application's keyboard handler for Control+F, one for every scaffold: it sees each key
// before the focused control does and asks the scaffolds in turn (only the frontmost searchable
// page answers).
class SearchShortcutHandler : public QObject {
 public:
  static SearchShortcutHandler& instance() {
    static SearchShortcutHandler* shared = new SearchShortcutHandler();  // lives until the process ends
    return *shared;
  }
  // The first scaffold installs the application filter and the last one to leave removes it, so
  // keys are not inspected when no scaffold exists. Pointers are stored raw: each scaffold has to
  // remove itself before it is destroyed.
  void add(Scaffold* scaffold) {
    if (scaffolds_.empty() && qApp) qApp->installEventFilter(this);
    scaffolds_.push_back(scaffold);
  }
  void remove(Scaffold* scaffold) {
    std::erase(scaffolds_, scaffold);
    if (scaffolds_.empty() && qApp) qApp->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F) return false;
    // A scaffold's answer may make or remove scaffolds.
    const std::vector<Scaffold*> asked = scaffolds_;
    // The loop runs over a copy, and each entry is looked up in the live list before it is
    // touched, because an earlier answer may have destroyed it. The first scaffold to accept ends
    // the search and the key goes no further.
    for (Scaffold* scaffold : asked) {
      if (std::find(scaffolds_.begin(), scaffolds_.end(), scaffold) != scaffolds_.end() && scaffold->handleSearchShortcut(key))
        return true;
    }
    return false;
  }

 private:
  SearchShortcutHandler() = default;
  std::vector<Scaffold*> scaffolds_;
};

}  // namespace

// ---- Scaffold

Scaffold::Scaffold(ScaffoldConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), theme_(this, [this] { barChanged_.notify(); }) {
  // A query in the initial config opens the page with its search already open and its text filled
  // in. An empty but present query also counts as open.
  appBarState_ = config_.searchState;
  if (appBarState_ && appBarState_->query) searchText_ = *appBarState_->query;
  // These watches cover what the layout depends on outside the config: the mobile breakpoint and
  // the sheet change the structure and need a full rebuild, while page activity affects just the
  // back layer.
  lifetime_.add(orvia::ViewScope::watch(this, [this] { rebuild(); }, orvia::kViewIsMobile));
  lifetime_.add(orvia::Scope<orvia::SheetProvider>::watch(this, [this](const orvia::SheetProvider*, orvia::AspectMask) {
    rebuild();
  }));
  lifetime_.add(orvia::Scope<orvia::PageActivity>::watch(this, [this](const orvia::PageActivity*, orvia::AspectMask) {
    refreshBackLayer();
  }));
  SearchShortcutHandler::instance().add(this);
  QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // The field is fetched at each change of focus because rebuild() replaces it. A docked search
    // has no barSearch_, so leaving it does nothing here.
    orvia::SearchField* field = barSearch_ ? barSearch_->field() : nullptr;
    if (!field) return;
    // Focus may sit on the search field or on a widget inside it, so both are tested; moving
    // between two parts of the same field is not leaving it.
    const bool wasIn = old && (old == field || field->isAncestorOf(old));
    const bool isIn = now && (now == field || field->isAncestorOf(now));
    // A window that stops being active (another window, or this one closing) keeps its focus
    // for when it comes back: only a move inside the active window leaves the search.
    if (wasIn && !isIn && field->window()->isActiveWindow()) onSearchFocusChanged(false);
  });
  rebuild();
}

Scaffold::~Scaffold() {
  // The shared handler outlives the scaffold and keeps raw pointers, so the entry must go before
  // the object does.
  SearchShortcutHandler::instance().remove(this);
  // Dropped here, while the scaffold is still whole, as the layer was registered against this
  // widget.
  backLayer_.reset();
}

// Made on first use, so a page whose search is not used has no motion. Code that only reads the
// state must test motion_ and fall back to SearchFrame::closed().
SearchMotion& Scaffold::searchMotion() {
  if (!motion_) {
    motion_ = std::make_unique<SearchMotion>(&orvia::FrameClock::of(this));
    lifetime_.add(motion_->listen([this] {
      if (barSearch_) barSearch_->sync();
      // Each frame moves the bar items it drives; the bar itself is built again only when the
      // search opens, settles or closes.
      const SearchFrame frame = motion_->frame();
      // The appliers may point at widgets of a bar that has been replaced; each one holds a
      // QPointer and does nothing once its widget is gone.
      for (const auto& apply : channelApplies_) apply(frame);
    }));
    lifetime_.add(motion_->listenStopped([this] { onMotionStopped(); }));
  }
  return *motion_;
}

orvia::AppBar* Scaffold::appBar() const { return frame_ ? frame_->appBar() : nullptr; }

// Null when the page has no search. The docked and the bar form exclude each other, as rebuild()
// makes one or the other.
orvia::SearchField* Scaffold::searchField() const {
  if (docked_) return docked_->field();
  return barSearch_ ? barSearch_->field() : nullptr;
}

QString Scaffold::searchText() const { return searchText_; }

void Scaffold::setConfig(ScaffoldConfig config) {
  // Read before the move below overwrites the old config.
  const bool wasSortable = config_.sortable;
  const bool wasLoading = config_.isLoading;
  QWidget* oldBody = config_.body;
  config_ = std::move(config);
  if (config_.searchState) {
    // The page's new search state takes over its callbacks but keeps the running query, so a
    // config update neither opens nor closes the search. A query inside the new config is not
    // used; that happens in the constructor alone.
    const std::optional<QString> query = appBarState_ ? appBarState_->query : std::nullopt;
    appBarState_ = config_.searchState->withQuery(query);
  } else if (appBarState_) {
    // The page has dropped its search: the motion jumps to closed without animating, since the
    // widgets it would move are about to go.
    appBarState_.reset();
    if (motion_) motion_->jumpTo(false);
    searchSettled_ = false;
  }
  // Without this the page would stay in sort mode with no button left to leave it.
  if (wasSortable && !config_.sortable) sorting_ = false;
  // The scaffold owns the body and disposes of a replaced one. Passing the same pointer again
  // keeps the widget and its state. The deletion is deferred, so rebuild() can still take the old
  // frame apart first.
  if (oldBody && oldBody != config_.body) oldBody->deleteLater();
  (void)wasLoading;
  rebuild();
}

// Replaces the frame, the bar and the search widgets while the body, the sort mode and the search
// state carry over. It is safe to think of the pointers to bar parts as invalid after this call.
void Scaffold::rebuild() {
  // A kept body keeps the keyboard focus: hiding it while the frame is replaced moves the
  // focus away, so it is given back once the body shows again.
  QPointer<QWidget> focused;
  if (QWidget* focus = QApplication::focusWidget(); focus && config_.body && config_.body->isAncestorOf(focus)) focused = focus;
  if (QWidget* body = config_.body) {
    // Moved out of the old frame before that frame is dropped, so the body is not destroyed as its
    // child.
    body->setParent(this);
    body->hide();
  }
  // Form and compactness are fixed first: the steps below, and buildBar() with them, read both.
  form_ = SheetForm::of(this, config_.confirmAction.has_value(), config_.keepSearchInBar, config_.searchState.has_value());
  compactBar_ = orvia::ViewScope::isMobileOf(this) || orvia::ScaffoldSurface::of(this).inSheet;
  if (frame_) {
    // The body moves to the new frame; the old one, until its deferred delete, must not place it.
    frame_->releaseBody();
    // Hidden at once: a deferred delete may wait for the next turn of the event loop.
    frame_->hide();
    frame_->deleteLater();
  }
  frame_ = nullptr;
  // The layer is this page's child, not the frame's: it goes with the bar it covered.
  if (barSearch_) {
    barSearch_->hide();
    barSearch_->deleteLater();
  }
  barSearch_ = nullptr;
  docked_ = nullptr;

  orvia::ScaffoldBar::Config bar;
  bar.compact = form_.inBottomOrFormSheet;
  bar.listenable = &barChanged_;
  // The bar calls this builder for its content, so a notify on barChanged_ refreshes the bar
  // without touching the body or the search layer.
  bar.builder = [this](QWidget* host) { return buildBar(host); };
  bar_ = new orvia::ScaffoldBar(bar);
  frame_ = new orvia::OrviaScaffold(bar_, this);
  frame_->setGeometry(rect());
  frame_->setBackgroundColor(config_.backgroundColor);
  frame_->setResizeToAvoidBottomInset(config_.resizeToAvoidBottomInset);
  bar_->setLoading(config_.isLoading);
  if (config_.body) {
    // The sort mode is provided before the body enters the frame, so it is laid out in the right
    // mode from the start.
    orvia::SortModeScope::provide(config_.body, sorting_);
    frame_->setBody(config_.body);
    config_.body->show();
  }
  if (config_.keywords) {
    frame_->setHeaderListenable(config_.keywords.get());
    frame_->setHeaderBuilder([this](QWidget* parent) { return buildKeywordStrip(parent); });
  }
  if (form_.docked && config_.searchState) {
    docked_ = new DockedSearch(this, this);  // inside the page from the start: it reads the page's texts
    docked_->setText(searchText_);
    // Text and visibility are restored from the scaffold's own fields, because the docked search
    // is a new widget after every rebuild. It is hidden while sorting.
    frame_->setFootItem(docked_);
    frame_->setHideFoot(sorting_);
  }
  if (form_.sheetPop && form_.sheetPop->showsFootActions) frame_->setFootActions(buildFoot(frame_));
  if (config_.searchState && !form_.docked) {
    // buildSearchTrailing() reports the width its widgets need, which the layer takes along with
    // the widgets.
    double trailingWidth = 0;
    std::vector<QWidget*> trailing = buildSearchTrailing(this, &trailingWidth);
    barSearch_ = new BarSearchLayer(this, std::move(trailing), trailingWidth, this);
    barSearch_->setText(searchText_);
    // The layer is the scaffold's child and lies over the bar at the bar's height, so it needs
    // raising above the frame and has to be resized by hand in resizeEvent().
    barSearch_->setGeometry(0, 0, width(), int(bar_->sizeHint().height()));
    barSearch_->raise();
    barSearch_->sync();
  }
  frame_->show();
  refreshBackLayer();
  // Focus is returned only if it was really lost: the QPointer covers a widget destroyed
  // meanwhile, and a hidden one is left alone.
  if (focused && focused->isVisible() && !focused->hasFocus()) focused->setFocus(Qt::OtherFocusReason);
}

void Scaffold::resizeEvent(QResizeEvent*) {
  if (frame_) frame_->setGeometry(rect());
  if (barSearch_ && bar_) {
    barSearch_->setGeometry(0, 0, width(), bar_->sizeHint().height());
    // Synced after the new geometry is set, so the layer lays itself out for the current width.
    barSearch_->sync();
  }
}

bool Scaffold::event(QEvent* e) {
  // Route, sheet and view are found through the ancestors, so a new parent can change the back
  // button, the docking and the bar style.
  if (e->type() == QEvent::ParentChange) rebuild();
  return QWidget::event(e);
}

QWidget* Scaffold::buildBar(QWidget* host) {
  // The old appliers belong to the previous bar's widgets; those made below register again.
  // Without this the list would grow with each build.
  channelApplies_.clear();
  auto* app = new orvia::AppBar(host);
  const bool compactSheet = form_.inBottomOrFormSheet;
  // The smaller headline style is for compact sheets and for compact pages that can go back; a
  // compact root page keeps the page title style.
  const bool headline = compactSheet || (!orvia::ScaffoldSurface::of(this).inSheet && compactBar_ && routeCanPop(this));
  const auto theme = orvia::Theme::of(theme_);
  app->setTitleTextStyle(orvia::themeTextStyle(*theme, headline ? orvia::AppTextStyle::headline : orvia::AppTextStyle::pageTitle));
  if (compactSheet) {
    app->setCenterTitle(true);
    app->setToolbarHeight(orvia::AppBar::kCompactHeight);
  }
  const bool searching = appBarState_ && appBarState_->query.has_value();
  // Open and done moving. Until then leading, title and actions stay in the bar so that they can
  // fade; afterwards the actions are left out, and in a compact bar the leading button and title
  // as well, since the field takes their place.
  const bool settledOpen = searching && searchSettled_ && !form_.docked;
  const SearchFrame frame = motion_ ? motion_->frame() : SearchFrame::closed();
  const bool barSearch = config_.searchState && !form_.docked;

  QWidget* leading = (settledOpen && compactBar_) ? nullptr : buildLeading(app);
  if (leading) {
    if (barSearch && compactBar_) {
      auto* fade = new UnderBarSearch(leading, app);
      // Set to the current frame at once, so a bar rebuilt in the middle of the motion does not
      // flash at full opacity. In a wide bar the leading button and title are not wrapped and stay
      // put.
      fade->apply(frame.leading, searching);
      QPointer<UnderBarSearch> guard = fade;
      // Whether a search is open is read anew on each frame, not captured, because the state may
      // change while this bar is still in use.
      channelApplies_.push_back([guard, this](const SearchFrame& f) {
        if (guard) guard->apply(f.leading, appBarState_ && appBarState_->query.has_value());
      });
      leading = fade;
    }
    app->setLeading(leading);
    app->setTitleSpacing(0);
  }
  if (!(settledOpen && compactBar_)) {
    QWidget* title = buildTitle(app);
    // A plain title becomes a widget only where it has to fade. Custom content and a title menu
    // come first; in other bars the AppBar draws the text itself.
    if (!title && config_.title && barSearch && compactBar_) {
      title = new PlainTitle(*config_.title,
                             orvia::themeTextStyle(*theme, headline ? orvia::AppTextStyle::headline : orvia::AppTextStyle::pageTitle), app);
    }
    if (title) {
      if (barSearch && compactBar_) {
        auto* fade = new UnderBarSearch(title, app);
        fade->apply(frame.title, searching);
        QPointer<UnderBarSearch> guard = fade;
        channelApplies_.push_back([guard, this](const SearchFrame& f) {
          if (guard) guard->apply(f.title, appBarState_ && appBarState_->query.has_value());
        });
        title = fade;
      }
      app->setTitleWidget(title);
    } else if (config_.title) {
      app->setTitle(*config_.title);
    }
  }
  // Skipping buildActions() also leaves searchAction_ as it was, so it may be null once the old
  // bar is gone; measureOrigin() checks for that.
  if (!settledOpen) app->setActions(buildActions(app));
  return app;
}

// Chooses between back, close and nothing. A root page outside sheets has no button, nor does a
// sheet with foot actions, whose first foot button already closes it.
QWidget* Scaffold::buildLeading(QWidget* host) {
  // Looked up only once a button is needed: a page built before it joins the tree has none.
  orvia::WidgetThemeContext theme(host);
  auto texts = [&theme]() -> const orvia::UiLocalizations& { return orvia::UiLocalizations::of(theme); };
  IconButtonData data;
  const orvia::ScaffoldSurface surface = orvia::ScaffoldSurface::of(this);
  if (!surface.inSheet) {
    if (!routeCanPop(this)) return nullptr;
    // The callback holds a guarded pointer because a press can arrive after the page has been
    // destroyed.
    QPointer<Scaffold> self = this;
    data = IconButtonData{.glyph = AppGlyphs::back(), .onPressed = [self] {
                            if (!self) return;
                            if (auto* nav = orvia::Navigator::of(self)) (void)nav->maybePop();
                          },
                          .tooltip = texts().back()};
  } else {
    if (!form_.sheetPop || form_.sheetPop->showsFootActions) return nullptr;
    if (form_.sheetPop->closesSheet) {
      data = IconButtonData{.glyph = AppGlyphs::close(), .onPressed = closeSheet(), .tooltip = texts().close()};
    } else {
      QPointer<Scaffold> self = this;
      data = IconButtonData{.glyph = AppGlyphs::back(), .onPressed = [self] {
                              if (!self) return;
                              if (auto* nav = orvia::Navigator::of(self)) (void)nav->maybePop();
                            },
                            .tooltip = texts().back()};
    }
  }
  QWidget* button = barButton(data, host);
  // While sorting, the button is made invisible and inert but still takes its place, so the title
  // does not jump sideways.
  if (sorting_) {
    auto* fade = new UnderBarSearch(button, host);
    fade->apply(0, true);
    return fade;
  }
  return button;
}

QWidget* Scaffold::buildTitle(QWidget* host) {
  // The page's own content wins over the menu. A null result tells buildBar() to use the plain
  // title instead.
  if (config_.titleContent) return config_.titleContent(host);
  if (config_.titleMenu.empty()) return nullptr;
  const bool compact = form_.inBottomOrFormSheet || compactBar_;
  const QString title = config_.title.value_or(QString());
  auto items = config_.titleMenu;
  return new orvia::PopupAnchor(
      [title, compact](std::function<void()> open, QWidget* parent) -> QWidget* {
        return new TitleMenuButton(title, compact, std::move(open), parent);
      },
      [items](QWidget* parent) -> QWidget* { return new orvia::PopupMenu(items, std::nullopt, parent); },
      orvia::PopupPlacement::overAnchorStart, false, host);
}

std::vector<QWidget*> Scaffold::buildActions(QWidget* host) {
  std::vector<QWidget*> items;
  // Cleared before the early return for sorting, so no later code takes a button of the previous
  // bar for the current one.
  searchAction_ = nullptr;
  overflow_ = nullptr;
  QPointer<Scaffold> self = this;
  if (sorting_) {
    // In sort mode the bar holds just the selected sort button, which switches the mode off again.
    if (config_.sortable) {
      items.push_back(barButton(sortModeAction(host, [self] { if (self) self->toggleSorting(); }, true), host));
    }
    return orvia::genActions(items);
  }
  const bool searching = appBarState_ && appBarState_->query.has_value();
  const SearchFrame frame = motion_ ? motion_->frame() : SearchFrame::closed();
  const bool hasSearchButton = config_.searchState && !form_.docked;
  orvia::WidgetThemeContext theme(host);
  std::optional<IconButtonData> searchButton;
  if (hasSearchButton) {
    searchButton = IconButtonData{.glyph = orvia::Glyphs::search(), .onPressed = [self] {
                                    if (self) self->handleToSearch();
                                  },
                                  .tooltip = orvia::UiLocalizations::of(theme).search()};
  }
  std::vector<IconButtonData> candidates;
  // Sorting leads the page's actions, yet foldBarActions() still puts the primary action before
  // it.
  if (config_.sortable) candidates.push_back(sortModeAction(host, [self] { if (self) self->toggleSorting(); }, false));
  candidates.insert(candidates.end(), config_.actions.begin(), config_.actions.end());
  const bool foot = form_.sheetPop && form_.sheetPop->showsFootActions;
  // A confirmation shown at the foot is not repeated in the bar and takes no slot there.
  const std::optional<IconButtonData> confirm = foot ? std::nullopt : config_.confirmAction;
  const int selection = int(config_.selectionActions.size());
  // Selection and extra items are not folded; they only reduce the room for the others. Three
  // selection actions count as 1 + max(0, 3 - 2) = 2 slots, because the first two share a group.
  const FoldedActions folded = foldBarActions(hasSearchButton, candidates, selectionSlots(selection) + int(config_.extraActions.size()),
                                              config_.primaryAction, confirm, config_.menuItems);
  std::vector<IconButtonData> bar;
  if (searchButton) bar.push_back(*searchButton);
  bar.insert(bar.end(), folded.bar.begin(), folded.bar.end());

  // Without a search button in the bar there is nothing to fade under, so widgets pass through
  // unwrapped. The search item is disabled while searching but not registered with the actions
  // channel, as the swell below drives its opacity.
  const auto fadeUnder = [&](QWidget* w, bool isSearch) -> QWidget* {
    if (!hasSearchButton) return w;
    auto* fade = new UnderBarSearch(w, host);
    fade->apply(isSearch ? 1.0 : frame.actions, searching);
    if (!isSearch) {
      QPointer<UnderBarSearch> guard = fade;
      channelApplies_.push_back([guard, this](const SearchFrame& f) {
        if (guard) guard->apply(f.actions, appBarState_ && appBarState_->query.has_value());
      });
    }
    return fade;
  };
  std::size_t next = 0;
  // The first two bar items become one group. If one of them is the search button, the whole group
  // counts as the search action, which is what measureOrigin() later tells apart.
  if (config_.groupFirstActions && bar.size() > 1) {
    QWidget* group = buttonGroup({bar[0], bar[1]}, host);
    items.push_back(fadeUnder(group, searchButton.has_value()));
    if (searchButton) searchAction_ = group;
    next = 2;
  }
  for (; next < bar.size(); ++next) {
    QWidget* button = barButton(bar[next], host);
    // Search is at index 0 if present, so this holds only when grouping did not already use it.
    const bool isSearch = searchButton && next == 0;
    if (isSearch) searchAction_ = button;
    items.push_back(fadeUnder(button, isSearch));
  }
  if (selection > 0) {
    const auto& sel = config_.selectionActions;
    // This grouping must agree with selectionSlots(): two or more start with one group for one
    // slot, and the rest take a slot each.
    if (selection >= 2) {
      items.push_back(fadeUnder(buttonGroup({sel[0], sel[1]}, host), false));
    } else {
      items.push_back(fadeUnder(barButton(sel[0], host), false));
    }
    for (int i = 2; i < selection; ++i) items.push_back(fadeUnder(barButton(sel[std::size_t(i)], host), false));
  }
  for (const auto& extra : config_.extraActions) {
    // A builder may return null to leave its item out.
    if (QWidget* w = extra(host)) items.push_back(fadeUnder(new orvia::ElasticPress(w, {}, host), false));
  }
  if (!folded.menu.empty()) {
    QWidget* more = overflowMenuButton(folded.menu, host);
    overflow_ = more;
    items.push_back(fadeUnder(more, false));
  }
  // With searchAction_ set, the search item was pushed first, so the front of the list is its
  // wrapper.
  if (searchAction_ && !items.empty()) {
    // The search action swells under the motion and leans toward the field.
    QWidget* first = items.front();
    auto* swell = new SearchSwell(first, host);
    const double extent = orvia::extentOf(orvia::TonalButtonSize::bar);
    const double collapse = searchAction_ == first && dynamic_cast<orvia::TonalButtonGroup*>(searchAction_.data()) ? extent : 0;
    // The first bar may be built before rebuild() has made the search layer; the origin is then
    // unknown and the item starts unshifted.
    swell->apply(frame, extent, collapse, barSearch_ ? barSearch_->origin() : std::nullopt);
    QPointer<SearchSwell> guard = swell;
    // The origin is asked for on each frame, because it is measured after this bar is built, when
    // the search opens.
    channelApplies_.push_back([guard, this, extent, collapse](const SearchFrame& f) {
      if (guard) guard->apply(f, extent, collapse, barSearch_ ? barSearch_->origin() : std::nullopt);
    });
    items.front() = swell;
  }
  return orvia::genActions(items);
}

// Returns the widgets and writes their total width through width, which must not be null.
std::vector<QWidget*> Scaffold::buildSearchTrailing(QWidget* host, double* width) {
  // Beside the open field: the selection buttons, the page's search actions that fit (the
  // cancel button takes the search button's slot in a compact bar) and "More" for the rest.
  const int selection = int(config_.selectionActions.size());
  // compactBar_ stands in the hasSearch position. In a compact bar with three search actions and
  // no selection, taken is 1 and 3 + 1 = 4 exceeds three, so one action stays and two go under
  // "More".
  const FoldedActions folded = foldBarActions(compactBar_, config_.searchActions, selectionSlots(selection));
  std::vector<QWidget*> items;
  for (const IconButtonData& data : config_.selectionActions) items.push_back(barButton(data, host));
  for (const IconButtonData& data : folded.bar) items.push_back(barButton(data, host));
  if (!folded.menu.empty()) items.push_back(overflowMenuButton(folded.menu, host));
  // Items are counted as equal squares with gaps of 8: three need 3 * extent + 16, and none need
  // 0.
  const double extent = orvia::extentOf(orvia::TonalButtonSize::bar);
  *width = double(items.size()) * extent + std::max(0.0, double(items.size()) - 1) * 8;
  return items;
}

QWidget* Scaffold::buildFoot(QWidget* host) {
  orvia::WidgetThemeContext theme(host);
  // Requires a confirm action. rebuild() calls this only under showsFootActions, which
  // SheetForm::of() sets only when there is one.
  const IconButtonData confirm = *config_.confirmAction;
  std::vector<orvia::AlertActionItem> items{
      {orvia::UiLocalizations::of(theme).cancel(), closeSheet()},
      {confirm.tooltip.value_or(QString()), confirm.isLoading ? std::function<void()>() : confirm.onPressed}};
  auto* actions = new orvia::AlertActions(std::move(items), std::nullopt, false);
  // The confirm item is the second and last of the list, hence back(). Its callback was already
  // emptied above, so a press during the work does nothing.
  if (confirm.isLoading && !actions->buttons().empty()) {
    // Disabled, its label turned into the bar's activity indicator until the work ends.
    auto* indicator = new orvia::ActivityIndicator;
    indicator->setIndicatorSize(orvia::AppBarActionButton::kIndicatorSize);
    indicator->setObjectName(QStringLiteral("footConfirmIndicator"));
    actions->buttons().back()->setChild(indicator);
  }
  return new FootRow(actions, host);
}

QWidget* Scaffold::buildKeywordStrip(QWidget* host) {
  // No header for a missing or empty list. The frame also listens to the same keywords, so the
  // strip can appear when the list is filled.
  if (!config_.keywords || config_.keywords->value().empty()) return nullptr;
  auto* strip = new KeywordStrip(config_.keywords->value(), host);
  strip->setContentsMargins(0, orvia::space::xs, 0, orvia::space::lg);
  return strip;
}

// Switches the mode without a rebuild, so the body keeps its state. The body, the foot, the back
// layer and the bar each have to be told, since none of them reads sorting_ by itself.
void Scaffold::toggleSorting() {
  sorting_ = !sorting_;
  if (config_.body) orvia::SortModeScope::provide(config_.body, sorting_);
  if (frame_ && docked_) frame_->setHideFoot(sorting_);
  refreshBackLayer();
  notifyBar();
}

// Changes the state and refreshes what depends on it, but starts no motion; the caller runs
// moveSearch() afterwards.
void Scaffold::setAppBarState(std::optional<AppBarSearchState> state) {
  appBarState_ = std::move(state);
  refreshBackLayer();
  notifyBar();
}

void Scaffold::notifyBar() {
  barChanged_.notify();
}

// Records where the search button sits, in the scaffold's coordinates, so the field can grow out
// of it and shrink back.
void Scaffold::measureOrigin() {
  if (!barSearch_ || !searchAction_ || !bar_) return;
  QWidget* action = searchAction_;
  // A hidden or not yet laid out button has no useful place, so the last measured origin is kept.
  if (!action->isVisible() || action->width() <= 0) return;
  const QRectF actionRect(action->mapTo(this, QPoint(0, 0)), action->size());
  std::optional<QRectF> group;
  QRectF single = actionRect;
  // In a group, group is the outline of the whole and single that of its first button, which is
  // the search button. A lone button leaves group empty.
  if (auto* g = dynamic_cast<orvia::TonalButtonGroup*>(action); g && !g->buttons().empty()) {
    group = actionRect;
    QWidget* first = g->buttons().front();
    single = QRectF(first->mapTo(this, QPoint(0, 0)), first->size());
  }
  std::optional<QRectF> leading;
  if (orvia::AppBar* app = appBar(); app && app->leading() && app->leading()->isVisible()) {
    leading = QRectF(app->leading()->mapTo(this, QPoint(0, 0)), app->leading()->size());
  }
  // The field's rectangle is not measured here, so it is carried over from the earlier origin
  // instead of being lost.
  const std::optional<QRectF> field = barSearch_->origin() ? barSearch_->origin()->field : std::nullopt;
  barSearch_->setOrigin(SearchOrigin::of(single, group, leading, orvia::extentOf(orvia::TonalButtonSize::bar)).withField(field));
}

void Scaffold::handleToSearch() {
  if (!config_.searchState) return;
  // Measured first, while the button is still in its resting place in the bar.
  measureOrigin();
  // An empty string, not a missing query, means open with nothing typed. It is set before
  // moveSearch(), which reads it when animations are off.
  appBarState_ = appBarState_ ? appBarState_->withQuery(QString()) : config_.searchState->withQuery(QString());
  moveSearch(true);
  if (barSearch_) barSearch_->sync();
  if (orvia::SearchField* field = searchField()) field->field()->setFocus(Qt::ShortcutFocusReason);
  refreshBackLayer();
  barChanged_.notify();
}

void Scaffold::handleExitSearching() {
  // Does nothing unless a search is open, so callers such as the back layer need not check.
  if (!appBarState_ || !appBarState_->query) return;
  // Stores the field's target rectangle in the origin while the search still counts as open, for
  // the way back.
  if (barSearch_ && barSearch_->origin()) barSearch_->setOrigin(barSearch_->origin()->withField(barSearch_->fieldTarget()));
  // Cleared before the fields are emptied, so if setText() reports the change, onSearchEdited()
  // finds equal text and stops. The page is then told about the empty text directly.
  searchText_.clear();
  if (barSearch_) barSearch_->setText(QString());
  if (docked_) docked_->setText(QString());
  if (appBarState_->onChanged) appBarState_->onChanged(QString());
  if (orvia::SearchField* field = searchField(); field && field->field()->hasFocus()) field->field()->clearFocus();
  // The query goes before the motion starts, so that the frames see the search as closed and the
  // bar items come back enabled.
  setAppBarState(appBarState_->withQuery(std::nullopt));
  moveSearch(false);
  QPointer<Scaffold> self = this;
  // The bar has just been asked to build anew, so its buttons have no final places until the frame
  // has passed.
  orvia::FrameClock::of(this).addPostFrameCallback([self] {
    if (self) self->measureOrigin();
  });
}

// One back step leaves both layers; either part does nothing if its mode is off.
void Scaffold::handleExitAppBarLayer() {
  handleExitSearching();
  if (sorting_) toggleSorting();
}

void Scaffold::moveSearch(bool opening) {
  searchSettled_ = false;
  SearchMotion& motion = searchMotion();
  orvia::WidgetThemeContext theme(this);
  // With animations off the motion jumps, the settled flag is set at once and the bar is rebuilt
  // here.
  if (theme.disableAnimations()) {
    motion.jumpTo(opening);
    searchSettled_ = appBarState_ && appBarState_->query.has_value();
    notifyBar();
    return;
  }
  // The shape of the movement depends on what was measured: group without a single button, pinch
  // in a compact bar with a leading button, droplet in one without, morph in a wide bar.
  SearchReturn kind = SearchReturn::group;
  const std::optional<SearchOrigin> origin = barSearch_ ? barSearch_->origin() : std::nullopt;
  if (origin && origin->single) {
    if (compactBar_) {
      kind = origin->leading ? SearchReturn::pinch : SearchReturn::droplet;
    } else {
      kind = SearchReturn::morph;
    }
  }
  motion.moveTo(opening, kind);
}

void Scaffold::onMotionStopped() {
  const bool open = appBarState_ && appBarState_->query.has_value();
  // After an opening, false becomes true and the bar is rebuilt without the covered items. After a
  // closing, moveSearch() has already set false and open is false too, so no rebuild is needed.
  if (searchSettled_ == open) return;
  searchSettled_ = open;
  notifyBar();
}

void Scaffold::onSearchEdited(const QString& text) {
  // Equal text is ignored, which stops echoes when the scaffold itself fills or empties the field.
  if (text == searchText_) return;
  searchText_ = text;
  // A docked field can be typed in without a query marking it open, so its callback comes from the
  // config. The query is not updated with the text in either form.
  if (form_.docked) {
    if (config_.searchState && config_.searchState->onChanged) config_.searchState->onChanged(text);
    return;
  }
  if (appBarState_ && appBarState_->onChanged) appBarState_->onChanged(text);
}

void Scaffold::onSearchFocusChanged(bool focused) {
  // Only a wide bar closes its search when focus leaves, and only with nothing typed; otherwise
  // clicking a result would throw the text away.
  if (focused || compactBar_ || form_.docked) return;
  if (!searchText_.isEmpty()) return;
  handleExitSearching();
}

void Scaffold::refreshBackLayer() {
  // The layer catches the back action while there is a mode to leave. A docked search is a fixed
  // part of the page and does not count.
  const bool layer = sorting_ || (appBarState_ && appBarState_->query.has_value() && !form_.docked);
  if (!layer) {
    backLayer_.reset();
    return;
  }
  if (!backLayer_) {
    QPointer<Scaffold> self = this;
    backLayer_ = std::make_unique<orvia::BackLayerScope>(this, [self] {
      if (self) self->handleExitAppBarLayer();
    });
  } else {
    // An existing layer is kept and told to look at its surroundings again, so it is not
    // registered a second time.
    backLayer_->didChangeDependencies();
  }
}

std::function<void()> Scaffold::closeSheet() const {
  const orvia::SheetProvider* provider = orvia::SheetProvider::of(this);
  // The sheet's own handler is preferred and is fixed when this function is called, not when the
  // button is pressed. The fallback looks up its navigator at the press and pops only if it can.
  if (provider && provider->onCloseSheet) return provider->onCloseSheet;
  QPointer<const Scaffold> self = this;
  return [self] {
    if (!self) return;
    if (auto* nav = orvia::Navigator::of(self)) {
      if (nav->canPop()) (void)nav->maybePop();
    }
  };
}

// Climbs from the page's route to its navigator, then to the route holding that navigator, and so
// on. A page on top of an inner navigator is still refused if an outer route covers it. A visible,
// active page under no route counts as frontmost.
bool Scaffold::isFrontmost() const {
  if (!isVisible() || !orvia::isPageActive(this)) return false;
  const QWidget* at = this;
  while (at) {
    orvia::Route* route = orvia::Route::of(at);
    if (!route) break;
    orvia::Navigator* nav = route->navigator();
    if (!nav || nav->current() != route) return false;
    at = nav;
  }
  return true;
}

bool Scaffold::handleSearchShortcut(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || !config_.searchState || sorting_) return false;
  // The keypad flag is masked out and the rest must be Control alone, so Control+Shift+F is left
  // for others.
  if (event->key() != Qt::Key_F || (event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
  if (!isFrontmost()) return false;
  // An open or docked search is not opened again: focus returns to the field with its text
  // selected, ready to be typed over. The key is consumed in both branches.
  if ((appBarState_ && appBarState_->query) || form_.docked) {
    if (orvia::SearchField* field = searchField()) {
      field->field()->setFocus(Qt::ShortcutFocusReason);
      field->field()->setActiveSelection(0, int(field->field()->text().size()));
    }
  } else {
    handleToSearch();
  }
  return true;
}

}  // namespace veldra
