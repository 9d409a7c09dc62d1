/*
 * Supplies what the store's pages share: line-drawn glyphs, small layout helpers, an order's
 * status line, a grid of tiles and the opening of purchase forms. A request to the platform (a
 * question, an address to open, the clipboard, a file to save, a banner, support) goes first to
 * the matching member of one process-wide hooks object, and reaches the application's own service
 * only when that member is empty. The hooks are read at each call, so a replacement counts from
 * the next call on. Purchase forms come from a builder that is given its parent, so one builder
 * serves both the sheet and the desktop form.
 */
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "base/async.h"
#include "base/clock.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"
#include "components/zavedo_desktop_form.h"
#include "pages/zavedo_live_support_page.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_payment.h"
#include "system/url_launch_platform.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"
#include "views/zavedo/zavedo_text.h"

namespace veldra {

namespace {

namespace g = orvia::glyph;
using R = orvia::GlyphRole;

orvia::GlyphPtr makeStoreGlyph(std::vector<orvia::GlyphShapePtr> shapes) {
  return std::make_shared<const orvia::Glyph>(orvia::Glyph{std::move(shapes), false});
}

}  // namespace

// The object is built at the first call and lives as long as the process. Callers get it by
// mutable reference, so a hook once set stays in force for later callers until it is emptied
// again.
ZAvedoStoreHooks& zavedoStoreHooks() {
  static ZAvedoStoreHooks hooks;
  return hooks;
}

namespace store {

// Like the glyphs below, built once and then kept: the reference stays valid for the rest of the
// process, and repeated renders share one immutable glyph.
const orvia::GlyphPtr& calendarGlyph() {
  static const orvia::GlyphPtr glyph = makeStoreGlyph({g::box(R::body, 3.5, 5, 20.5, 20.5, 2.5), g::link(R::line, {3.5, 10}, {20.5, 10}),
                                                       g::link(R::line, {8, 3}, {8, 7}), g::link(R::line, {16, 3}, {16, 7})});
  return glyph;
}
const orvia::GlyphPtr& resetGlyph() {
  // The polyline's corner at (12, 4.5) sits on the top of the circle: centre 12 less radius 7.5.
  // Moving or resizing the arc means moving the corner with it.
  static const orvia::GlyphPtr glyph = makeStoreGlyph(
      {g::arc(R::line, 12, 12, 7.5, -M_PI / 2, M_PI * 1.6), g::polyline(R::line, {{12, 1.5, 0}, {12, 4.5, 0}, {15, 4.5, 0}})});
  return glyph;
}
const orvia::GlyphPtr& copyGlyph() {
  // The rear sheet is an open line that ends at x 5.5 and y 5.5, three units short of the front
  // box at 8.5, so the two outlines do not touch.
  static const orvia::GlyphPtr glyph =
      makeStoreGlyph({g::box(R::body, 8.5, 8.5, 20.5, 20.5, 2.5), g::polyline(R::line, {{15.5, 5.5, 0}, {15.5, 3.5, 0}, {3.5, 3.5, 0}, {3.5, 15.5, 0}, {5.5, 15.5, 0}})});
  return glyph;
}
const orvia::GlyphPtr& downloadGlyph() {
  static const orvia::GlyphPtr glyph =
      makeStoreGlyph({g::link(R::line, {12, 3.5}, {12, 15}), g::polyline(R::line, {{7, 10.5, 0}, {12, 15.5, 0}, {17, 10.5, 0}}),
                      g::polyline(R::line, {{4, 16, 0}, {4, 20.5, 0}, {20, 20.5, 0}, {20, 16, 0}})});
  return glyph;
}
const orvia::GlyphPtr& checkGlyph() {
  static const orvia::GlyphPtr glyph = makeStoreGlyph({g::polyline(R::line, {{5, 12.5, 0}, {10, 17.5, 0}, {19.5, 7, 0}})});
  return glyph;
}
const orvia::GlyphPtr& crossGlyph() {
  static const orvia::GlyphPtr glyph = makeStoreGlyph({g::link(R::line, {6.5, 6.5}, {17.5, 17.5}), g::link(R::line, {17.5, 6.5}, {6.5, 17.5})});
  return glyph;
}

// The content has the only stretch factor, so it takes the full width until it reaches maxWidth;
// the two spacers then share the rest. With a maximum of 560 in a box 800 wide, 120 are left on
// each side.
QWidget* bounded(QWidget* content, int maxWidth) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(0);
  content->setMaximumWidth(maxWidth);
  row->addWidget(content, 1);
  row->addStretch(0);
  return box;
}

QWidget* column(std::vector<QWidget*> widgets, int spacing, QMargins margins) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  for (QWidget* w : widgets) {
    // A null entry adds neither a row nor spacing, so a caller may list a widget that is absent.
    if (w) layout->addWidget(w);
  }
  return box;
}

std::optional<QColor> orderStatusColor(const orvia::ColorScheme& scheme, ZAvedoOrderStatus status) {
  switch (status) {
    case ZAvedoOrderStatus::unreadable:  // read as awaiting payment, as its label is
    case ZAvedoOrderStatus::pending:
    case ZAvedoOrderStatus::cancelled: return scheme.error.shiftTone(6).toQColor();
    case ZAvedoOrderStatus::completed: return scheme.success().toQColor();
    // No colour of its own: the status line then leaves the label in the surrounding text's
    // colour. A status later added to the enum ends up here too.
    default: return std::nullopt;
  }
}

namespace {
// Rich text over the theme: the status in its colour, the rest in the row's subtitle colour.
// One line: the status in its colour, " · " and the creation time, cut with an ellipsis at
// the row's width.
class OrderStatusLine : public QLabel {
 public:
  OrderStatusLine(ZAvedoOrderStatus status, std::optional<QString> time)
      : status_(status), time_(std::move(time)), theme_(this, [this] { apply(); }) {
    setTextFormat(Qt::RichText);
    setWordWrap(false);
    // The text is cut to the label's width, so the width must not be derived from the text: the
    // row decides it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setObjectName(QStringLiteral("zavedo-order-status-line"));
    apply();
  }
  // A minimum width of zero lets the row become narrower than the text now shown.
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    apply();
  }

 private:
  void apply() {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const QString label = zavedoOrderStatus(AppLocalizations(), status_);
    const QString full = label + (time_ ? QStringLiteral(" · ") + *time_ : QString());
    // The cut is made on plain text, before escaping. Cutting the markup could split a tag or an
    // entity, and would measure characters that are never drawn.
    const QString shown = width() > 0 ? fontMetrics().elidedText(full, Qt::ElideRight, width()) : full;
    // The coloured part is what is left of the status label.
    const int statusEnd = std::min<int>(label.size(), shown.endsWith(QChar(0x2026)) ? shown.size() - 1 : shown.size());
    // For a label of 9 characters, a shown text of 20 gives 9 coloured ones. Cut to 6 with the
    // ellipsis it gives 5, and the ellipsis keeps the plain colour.
    const QString status = shown.left(statusEnd).toHtmlEscaped();
    const std::optional<QColor> colour = orderStatusColor(theme->colorScheme(), status_);
    // Both values go in through one arg call, so a percent sequence in the status text is not
    // taken for a place marker.
    const QString html = (colour ? QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour->name(), status) : status) +
                         shown.mid(statusEnd).toHtmlEscaped();
    // Setting an equal text again would ask for another layout from within a resize.
    if (html != text()) setText(html);
    // Assistive tools get the uncut text, whatever the width.
    setAccessibleName(full);
  }
  ZAvedoOrderStatus status_;
  std::optional<QString> time_;
  // Declared after status_ and time_ because its callback runs apply(), which reads both.
  orvia::WidgetThemeContext theme_;
};
}  // namespace

QWidget* orderStatusLine(ZAvedoOrderStatus status, const std::optional<QString>& time) { return new OrderStatusLine(status, time); }

QWidget* centredText(const QString& text) {
  auto* label = new ZAvedoText(text, orvia::AppTextStyle::body, false, ZAvedoText::Ink::secondary);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setContentsMargins(0, orvia::space::xl, 0, orvia::space::xl);
  return label;
}

QDateTime now() { return appClock().now(); }

// The answer has three states: an empty optional is a dismissed question, not a "no", so test it
// before reading its value. The strings are taken by value because the coroutine outlives the call
// that started it.
QCoro::Task<std::optional<bool>> ask(QString message, std::optional<QString> title, QWidget* context) {
  if (zavedoStoreHooks().confirm) {
    const std::optional<bool> answer = co_await zavedoStoreHooks().confirm({message, title, context});
    co_return answer;
  }
  const std::optional<bool> answer =
      co_await manager::dialogs().showMessage(
          message, manager::MessageOptions{.title = title, .context = manager::dialogs().dialogContextFrom(context)});
  co_return answer;
}

namespace {
// How long the desktop's opener may run before it counts as having started the browser.
constexpr int kUrlLaunchSettleMs = 4000;
}  // namespace

QCoro::Task<bool> openUrl(QUrl url) {
  if (zavedoStoreHooks().openUrl) co_return zavedoStoreHooks().openUrl(url);
  // Qt's opener reports a launch once the desktop's opener has started, even when no browser
  // comes of it: the opener's own outcome is waited for, off the UI thread.
  const platform::UrlLaunch launch =
      co_await runInWorker([text = url.toString(QUrl::FullyEncoded).toStdString()] { return platform::launchUrl(text, kUrlLaunchSettleMs); });
  // The failure is only logged here; a caller learns of it from the false result.
  if (!launch.launched) logWarning(QStringLiteral("the payment page did not open: ") + QString::fromStdString(launch.detail));
  co_return launch.launched;
}

void copy(const QString& text) {
  if (zavedoStoreHooks().copy) return zavedoStoreHooks().copy(text);
  QApplication::clipboard()->setText(text);
}

QCoro::Task<std::optional<QUrl>> saveFile(QString fileName, QByteArray bytes) {
  if (zavedoStoreHooks().saveFile) {
    const std::optional<QUrl> url = co_await zavedoStoreHooks().saveFile(fileName, bytes);
    co_return url;
  }
  const std::optional<QUrl> url = co_await manager::Picker::instance().saveFile(fileName, bytes);
  co_return url;
}

void successBanner(const QString& text) {
  if (zavedoStoreHooks().successBanner) return zavedoStoreHooks().successBanner(text);
  manager::dialogs().showBanner(text, manager::BannerLevel::success);
}

void openSupport(std::shared_ptr<ZAvedoController> controller, QWidget* context, state::Container& container) {
  if (zavedoStoreHooks().openSupport) return zavedoStoreHooks().openSupport(std::move(controller), context);
  // A hook is called even without a controller or a context; the application's own support page
  // needs both.
  if (!controller || !context) return;
  (void)Completion<>::from([](QPointer<QWidget> page, state::Container* c, std::shared_ptr<ZAvedoController> controller) -> QCoro::Task<void> {
    // The coroutine receives its values as parameters, which live in its frame; captures would die
    // with the temporary lambda at the first suspension. The controller is therefore held while
    // support is open, but the container is a bare pointer and must outlive it.
    if (page) co_await showZAvedoLiveSupport(page, *c, *controller);
  }(context, &container, std::move(controller)));
}

}  // namespace store

// ---- the tile grid

TileGrid::TileGrid(std::vector<QWidget*> tiles, QWidget* parent) : QWidget(parent), tiles_(std::move(tiles)) {
  // The grid becomes the tiles' parent and deletes them with itself. Unlike column(), it accepts
  // no null entry.
  for (QWidget* t : tiles_) t->setParent(this);
}

// Larger text needs wider tiles, so the width is divided by the text scale. A width of 320 gives
// two columns at scale 1, but at 1.3 it counts as 246 and gives one. The floor of 0.1 keeps a zero
// scale from dividing.
int TileGrid::columnsFor(int width) const {
  const double scale = orvia::Scope<orvia::TextScale>::of(this, orvia::TextScale{}).factor;
  return width / std::max(scale, 0.1) >= 300 ? 2 : 1;
}

int TileGrid::columns() const { return columnsFor(width()); }

// Must follow the same steps as resizeEvent, or the height asked for and the tiles' places drift
// apart. At 320 wide and scale 1, tiles are 154 wide; heights of 80, 100 and 60 give rows of 100
// and 60, so 172 with the gap.
int TileGrid::heightForWidth(int width) const {
  const int cols = columnsFor(width);
  const int tileWidth = (width - 12 * (cols - 1)) / cols;
  int total = 0;
  for (std::size_t i = 0; i < tiles_.size(); i += std::size_t(cols)) {
    int row = 0;
    for (std::size_t j = i; j < std::min(tiles_.size(), i + std::size_t(cols)); ++j) {
      const int h = tiles_[j]->hasHeightForWidth() ? tiles_[j]->heightForWidth(tileWidth) : tiles_[j]->sizeHint().height();
      row = std::max(row, h);
    }
    total += row + (i ? 12 : 0);
  }
  return total;
}

QSize TileGrid::sizeHint() const { return QSize(320, heightForWidth(320)); }

void TileGrid::resizeEvent(QResizeEvent*) {
  const int cols = columns();
  const int tileWidth = (width() - 12 * (cols - 1)) / cols;
  int y = 0;
  for (std::size_t i = 0; i < tiles_.size(); i += std::size_t(cols)) {
    int row = 0;
    for (std::size_t j = i; j < std::min(tiles_.size(), i + std::size_t(cols)); ++j) {
      const int h = tiles_[j]->hasHeightForWidth() ? tiles_[j]->heightForWidth(tileWidth) : tiles_[j]->sizeHint().height();
      row = std::max(row, h);
    }
    for (std::size_t j = i; j < std::min(tiles_.size(), i + std::size_t(cols)); ++j) {
      // Each tile gets the height of its row's tallest, so neighbours end level.
      tiles_[j]->setGeometry(int(j - i) * (tileWidth + 12), y, tileWidth, row);
    }
    y += row + 12;
  }
  // The right height is known only for the width just given. If the parent gave another, it is
  // asked to lay out again; equal heights end the exchange.
  if (heightForWidth(width()) != height()) updateGeometry();
}

// ---- the purchase form

QCoro::Task<void> showZAvedoPurchaseForm(QWidget* context, state::Container& container,
                                         std::function<QWidget*(QWidget* parent)> builder) {
  if (orvia::isMobileView(context)) {
    orvia::SheetProps props;
    props.detents = {0.9};
    props.resizeContentForKeyboard = true;
    co_await orvia::showFormSheet(std::move(builder), context, orvia::FormSheetLayout::centered, props);
    co_return;
  }
  // The shared pointer sits in this coroutine's frame and so holds the form until show()
  // completes.
  std::shared_ptr<ZAvedoDesktopForm> form = ZAvedoDesktopForm::create(container, context, std::move(builder));
  co_await form->show();
}

QCoro::Task<void> showZAvedoPlanPurchase(QWidget* context, state::Container& container,
                                         std::shared_ptr<ZAvedoController> controller, bool trafficReset,
                                         bool shopWhenUnavailable, bool skipExpiredRenewal) {
  // Capturing the reference by value would copy the container itself, so the builder captures a
  // pointer. The container has to outlive the form.
  state::Container* c = &container;
  co_await showZAvedoPurchaseForm(context, container, [=](QWidget* parent) -> QWidget* {
    return new ZAvedoPlanPurchaseSheet(*c, controller, trafficReset, shopWhenUnavailable, skipExpiredRenewal, parent);
  });
}

}  // namespace veldra
