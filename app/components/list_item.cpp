/*
 * Builds the rows of a settings list on top of the kit's decorated list item. The constructor lays
 * out title, subtitle, leading and trailing parts; a static factory then adds one kind of action
 * by choosing the trailing control and passing a closure to setTap(), which puts it into the row's
 * config. Switch state and option index are captured when the row is built, so a tap reports a
 * change through the caller's callback and leaves the row's own values as they were. Closures that
 * need the row hold it through a QPointer.
 */
#include "components/list_item.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "components/app_glyphs.h"
#include "components/tooltip_text.h"
#include "base/completion.h"
#include "manager/dialogs.h"
#include "orvia_ui/containers/open_container.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/focus/focus_coordinator.h"

namespace veldra {

namespace {

// A positive line count is handed to TooltipText; otherwise a label that wraps freely. Plain text
// format matters there: QLabel detects markup by default, so a title containing "<b>" would be
// rendered instead of shown as typed.
QLabel* textLabel(const QString& text, int lines = 0) {
  if (lines > 0) return new TooltipText(text, lines);
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// The value of an options row: its label (at most 160 wide, end-aligned) and an up-down chevron.
class OptionsValueButton : public QWidget {
 public:
  OptionsValueButton(QString text, std::function<void()> open, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), theme_(this, [this] {
          // The text width depends on the theme's font, so a change has to ask for a new layout as
          // well as a repaint.
          updateGeometry();
          update();
        }) {
    // The row is the keyboard's stop (its ring shows, its Return opens the menu); this press
    // area only takes the pointer, or it would be a second stop with no ring.
    region_ = new orvia::PressRegion(orvia::PressRegionConfig{.onPressed = std::move(open),
                                                              .shape = orvia::AppShape::all(10),
                                                              .focusable = false},
                                     nullptr, this);
    region_->setAccessibleName(text_);
  }
  QSize sizeHint() const override {
    // The fixed parts are 8 + 4 + 20 + 8 = 40, so the widest button is 200. A text of 50.3 needs
    // 90.3 and is rounded up to 91; rounding down would leave paintEvent() too little room and
    // elide a label that should fit.
    const double w = std::min(160.0, orvia::textLineWidth(text_, style()));
    return QSize(int(std::ceil(8 + w + 4 + 20 + 8)), 40);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { region_->setGeometry(rect()); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const orvia::TextStyle s = style();
    // The text gets the width less the same 40, and 0 when the button is narrower than that. The
    // elided string is measured again to align its end: at width 200 the room is 160, a text of
    // 100 starts at 68 and ends at 168, and the glyph starts at 172 after the gap of 4.
    const double textWidth = std::max(0.0, width() - 8 - 4 - 20 - 8.0);
    const QString shown = QFontMetricsF(s.toFont()).elidedText(text_, Qt::ElideRight, textWidth);
    const double w = orvia::textLineWidth(shown, s);
    orvia::drawTextLine(p, QPointF(8 + textWidth - w, (height() - s.lineHeight()) / 2), shown, s);
    p.translate(width() - 8 - 20, (height() - 20) / 2.0);
    orvia::paintGlyph(p, QSizeF(20, 20), *AppGlyphs::upDown(), 0, *s.color);
  }

 private:
  // Worked out afresh on each call, so sizeHint() and paintEvent() measure with the same style and
  // follow the current theme.
  orvia::TextStyle style() const {
    const auto theme = orvia::Theme::of(theme_);
    orvia::TextStyle s = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::body));
    // paintEvent() dereferences this colour for the chevron, so it must be set here.
    s.color = theme->colorScheme().onSurfaceVariant.toQColor();
    return s;
  }
  QString text_;
  orvia::PressRegion* region_;
  orvia::WidgetThemeContext theme_;
};

QWidget* chevron() {
  auto* icon = new orvia::GlyphIcon(AppGlyphs::chevronRight());
  icon->setIconSize(20);
  icon->setFixedSize(24, 24);
  return icon;
}

}  // namespace

// The label has no parent yet, so a builder has to place it in the widget it returns or delete it
// itself.
static QWidget* titleOf(const ListItemParts& parts) {
  QLabel* label = textLabel(parts.title, parts.titleLines);
  return parts.titleBuilder ? parts.titleBuilder(label) : label;
}

// Runs before a factory sets its action, so a trailing part given by the caller is already in
// place when the factory decides whether to add its own.
ListItem::ListItem(ListItemParts parts, QWidget* parent) : orvia::DecorationListItem(titleOf(parts), {}, parent) {
  setObjectName(parts.title);
  if (!parts.id.isEmpty()) orvia::setFocusId(this, parts.id);
  if (parts.subtitle) row()->setSubtitle(textLabel(*parts.subtitle, parts.subtitleLines));
  if (parts.leading) {
    row()->setLeading(parts.leading);
  } else if (parts.leadingGlyph) {
    auto* icon = new orvia::GlyphIcon(parts.leadingGlyph);
    icon->setIconSize(24);
    icon->setFixedSize(24, 24);
    row()->setLeading(icon);
  }
  if (parts.trailing) row()->setTrailing(parts.trailing);
  // The config is read, changed and written back whole, which keeps the settings not touched here.
  // setTap() and the factories do the same.
  orvia::DecorationListItemConfig c = config();
  c.selected = parts.selected;
  setConfig(c);
  setAccessibleName(parts.title);
  // The card is the button a screen reader presses: it carries the row's title as its name.
  card()->setAccessibleName(parts.title);
}

// Keeps the action in tap_ and gives the base a small closure that looks tap_ up at tap time, so
// tap() and a real press run the same action. An empty action gives an empty onTap, not a closure
// that does nothing, so the base can tell that the row has no tap.
void ListItem::setTap(std::function<void()> tap) {
  tap_ = std::move(tap);
  orvia::DecorationListItemConfig c = config();
  QPointer<ListItem> self = this;
  c.onTap = tap_ ? std::function<void()>([self] {
    if (self && self->tap_) self->tap_();
  })
                 : std::function<void()>();
  setConfig(c);
}

ListItem* ListItem::plain(ListItemParts parts, std::function<void()> onTap, QWidget* parent) {
  auto* item = new ListItem(std::move(parts), parent);
  item->setTap(std::move(onTap));
  return item;
}

ListItem* ListItem::open(ListItemParts parts, std::function<QWidget*(QWidget*)> page,
                         std::function<void(const QVariant&)> onChanged, bool forceFull, QWidget* parent) {
  // Has to be read before parts is moved into the constructor.
  const bool ownTrailing = parts.trailing != nullptr;
  auto* item = new ListItem(std::move(parts), parent);
  if (!ownTrailing) item->row()->setTrailing(chevron());
  QPointer<ListItem> self = item;
  // page and onChanged are copies held by the closure, so each tap builds a new page.
  item->setTap([self, page, onChanged, forceFull] {
    if (!self) return;
    // On a phone the row opens into its page as the kit's open container does; wider views
    // push the page (or a side sheet) through the extend sheet.
    orvia::RouteFuture<QVariant> result =
        orvia::ViewScope::isMobileOf(self)
            ? orvia::OpenContainer::pushPage(self, [page](QWidget* p, std::function<void(QVariant)>) { return page(p); })
            : orvia::showExtend(self, [page](QWidget* p) { return page(p); }, orvia::ExtendProps{forceFull});
    // Captures the callback alone, so delivering the result does not need the row to exist still.
    // The value is passed on unchecked, whatever the page closed with.
    result.then([onChanged](const QVariant& value) {
      if (onChanged) onChanged(value);
    });
  });
  return item;
}

ListItem* ListItem::toggle(ListItemParts parts, bool value, std::function<void(bool)> onChanged, QWidget* parent) {
  auto* item = new ListItem(std::move(parts), parent);
  orvia::DecorationListItemConfig c = item->config();
  c.padding = QMarginsF(16, 0, 8, 0);
  item->setConfig(c);
  // parts has been moved from by now, so the title is read back from the accessible name the
  // constructor set.
  item->switch_ = new orvia::Switch(orvia::SwitchConfig{.value = value, .onChanged = onChanged,
                                                        .semanticLabel = item->accessibleName()});
  item->switch_->setEnabled(bool(onChanged));
  item->row()->setTrailing(item->switch_);
  // The row reports the opposite of the value it was built with: built with true, a tap calls
  // onChanged(false), and does so again until the caller builds a new row.
  if (onChanged) item->setTap([onChanged, value] { onChanged(!value); });
  return item;
}

ListItem* ListItem::options(ListItemParts parts, std::vector<QString> labels, std::optional<int> current,
                            QString valueLabel, std::function<void(int)> onChanged, QWidget* parent) {
  auto* item = new ListItem(std::move(parts), parent);
  orvia::DecorationListItemConfig c = item->config();
  // The value button draws its chevron 8 in from its own end, so an end padding of 8 adds up to
  // the 16 used at the start.
  c.padding = QMarginsF(16, 0, 8, 0);
  item->setConfig(c);
  for (int i = 0; i < int(labels.size()); ++i) {
    // checked is true for the current index and unset, not false, for the others; with no current
    // index, no item is marked.
    item->optionItems_.push_back(orvia::PopupMenuItem::make(orvia::PopupMenuItem{
        .label = labels[std::size_t(i)],
        .onSelected = [onChanged, i] { if (onChanged) onChanged(i); },
        .checked = current && *current == i ? std::optional<bool>(true) : std::nullopt,
    }));
  }
  // The popup builder gets its own copy of the list, so it does not have to reach back into the
  // row.
  auto items = item->optionItems_;
  // A shared cell links the row's tap to the anchor: the button builder stores the anchor's open
  // function in it, and the tap calls that. It is empty until the builder has run, hence the check
  // in the tap.
  auto opener = std::make_shared<std::function<void()>>();
  item->anchor_ = new orvia::PopupAnchor(
      [valueLabel, opener](std::function<void()> open, QWidget* host) -> QWidget* {
        *opener = open;
        return new OptionsValueButton(valueLabel, open, host);
      },
      [items](QWidget* host) -> QWidget* { return new orvia::PopupMenu(items, std::nullopt, host); },
      orvia::PopupPlacement::overAnchorEnd);
  item->row()->setTrailing(item->anchor_);
  item->setTap([opener] {
    if (*opener) (*opener)();
  });
  return item;
}

void showInputDialog(QWidget* context, orvia::InputDialogConfig config, std::function<void(std::optional<QString>)> done) {
  // The coroutine lambda captures nothing and takes its inputs as parameters. Parameters are
  // copied into the coroutine frame, while captures would live in the lambda object, which is gone
  // once this function returns and the dialog is still open.
  auto task = [](QWidget* context, orvia::InputDialogConfig config,
                 std::function<void(std::optional<QString>)> done) -> QCoro::Task<void> {
    const QVariant result = co_await manager::dialogs().showCommonDialog(
        [config](QWidget* parent) -> QWidget* {
          // The answer callback must name the dialog, which does not exist until its constructor
          // returns, so the callback holds a box that is filled just afterwards.
          auto box = std::make_shared<QPointer<QWidget>>();
          auto* input = new orvia::InputDialog(config, [box](std::optional<QString> text) {
            manager::closeDialogOf(*box, text ? QVariant(*text) : QVariant());
          }, parent);
          *box = input;
          return input;
        },
        context);
    // An answered text, even an empty one, arrives as a valid QVariant; no answer arrives as an
    // invalid one. So "" is passed on as an empty string and a cancel as none.
    done(result.isValid() ? std::optional<QString>(result.toString()) : std::nullopt);
  };
  (void)Completion<>::from(task(context, std::move(config), std::move(done)));
}

ListItem* ListItem::input(ListItemParts parts, InputAction action, QWidget* parent) {
  auto* item = new ListItem(std::move(parts), parent);
  QPointer<ListItem> self = item;
  // The dialog config is made on each tap from the action captured at build time, so the dialog
  // starts from that value until the row is built again.
  item->setTap([self, action] {
    if (!self) return;
    orvia::InputDialogConfig config;
    config.title = action.dialogTitle;
    config.value = action.value;
    config.suffixText = action.suffixText;
    config.resetValue = action.resetValue;
    config.validator = action.validator;
    config.keyboardType = action.keyboardType;
    config.maxLength = action.maxLength;
    config.obscureText = action.secret;
    config.selectAll = false;
    showInputDialog(self, std::move(config), action.onChanged);
  });
  return item;
}

}  // namespace veldra
