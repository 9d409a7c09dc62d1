/*
 * Shows the application's dialogs, sheets and banners and returns the users' answers to waiting
 * coroutines. Dialogs and sheets all pass through Dialogs::present, which takes a turn, opens the
 * route, waits for the result and hands the turn on; one asked for from inside an open dialog
 * skips the queue and is stacked on it. The show methods supply a builder and translate the
 * result, where an invalid QVariant means no answer. Buttons close their dialog through
 * closeDialogOf. Banners do not queue here and go straight to the banner host.
 */
#include "manager/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTimer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "base/common_print.h"
#include "base/exceptions.h"
#include "base/text_utils.h"
#include "manager/qr_code_view.h"
#include "manager/text_input_limits.h"
#include "manager/window_control.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/theme/theme.h"
#include "settings/preferences.h"
#include "system/error_texts.h"
#include "system/url_launch.h"

namespace veldra::manager {

using namespace orvia;

// The entries are functions asked at the time of use, so a navigator created later or a changed
// language is picked up.
DialogsEnv DialogsEnv::processDefaults() {
  DialogsEnv env;
  env.rootNavigator = [] { return OrviaApp::rootNavigator(); };
  env.hasConfirmedTunAuthorization = [] { return Preferences::instance().hasConfirmedTunAuthorization(); };
  env.recordTunAuthorization = [] { return Preferences::instance().confirmTunAuthorization(); };
  env.bringWindowToFront = []() -> QCoro::Task<void> {
    Window& window = Window::instance();
    // Before the window is initialised there is nothing to raise, and the step is skipped.
    if (window.initialised()) co_await window.show();
  };
  env.openExternalUrl = openUrlOutside;
  env.localizations = [] { return currentAppLocalizations(); };
  return env;
}

Dialogs& dialogs() {
  static Dialogs instance(DialogsEnv::processDefaults());
  return instance;
}

// Pops only if the content's own route is on top. Otherwise the pop would take away whatever lies
// there, for instance on a second quick click on a button. Null content is accepted, which covers
// a dialog that is already destroyed.
void closeDialogOf(QWidget* content, const QVariant& value) {
  Route* route = content ? Route::of(content) : nullptr;
  if (route && route->navigator() && route->isCurrent()) route->navigator()->pop(value);
}

QString withRedactedUrls(const QString& text) {
  // A match runs to the next white space, so a comma or bracket directly behind an address is
  // handed to redactedUrl with it.
  static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://\\S+"));
  QString out;
  qsizetype from = 0;
  for (auto it = address.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += text.mid(from, m.capturedStart() - from);
    out += redactedUrl(m.captured());
    // The next piece of plain text starts behind this match; the remainder after the last match is
    // added below. Text without an address comes back unchanged.
    from = m.capturedEnd();
  }
  out += text.mid(from);
  return out;
}

// Groups and labels keep their order of appearance. A with "timeout", B with "refused" and C with
// "timeout" give "timeout" with A and C, then "refused" with B.
QList<FailureGroup> groupFailures(const QList<UpdatingMessage>& failures) {
  QList<FailureGroup> groups;
  for (const UpdatingMessage& f : failures) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const FailureGroup& g) { return g.message == f.message; });
    if (it == groups.end()) groups.push_back({f.message, {f.label}});
    else it->labels.push_back(f.label);
  }
  return groups;
}

namespace {

// Read-only text the user can select and copy, with the kit's selection menu. An elided
// label shows its full text as a tooltip and copies it whole when all of it is selected.
class SelectableLabel : public QLabel {
 public:
  SelectableLabel(QString text, AppTextStyle style, bool variant, bool elided, QWidget* parent)
      : QLabel(parent), full_(std::move(text)), style_(style), variant_(variant), elided_(elided),
        theme_(this, [this] { restyle(); }) {
    // QLabel would otherwise guess the format and render markup found in a message.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    if (elided_) {
      // With the width ignored, a layout may make the label narrower than its text, which is what
      // leaves room for eliding.
      setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      setToolTip(full_);
    } else {
      setWordWrap(true);
    }
    setText(full_);
    restyle();
  }
  const QString& fullText() const { return full_; }
  // If a label shows "Long na…" for "Long name", selecting all of it copies "Long name", while
  // selecting just "Long" copies "Long".
  QString copiedText() const { return elided_ && selectedText() == text() ? full_ : selectedText(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Shortened from the full text each time, not from the text shown, so widening the label
    // brings characters back.
    if (elided_) setText(fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width()));
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Taken over from QLabel, whose own copy would put the shortened text with its ellipsis on the
    // clipboard.
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
      QApplication::clipboard()->setText(copiedText());
      return;
    }
    QLabel::keyPressEvent(event);
  }
  // Copy is offered only with a selection, and Select all only while part of the text is
  // unselected.
  void contextMenuEvent(QContextMenuEvent* event) override {
    const UiLocalizations& texts = uiLocalizationsOrFallback(this);
    TextMenuRequest request;
    request.host = this;
    request.globalAnchor = event->globalPos();
    if (hasSelectedText()) {
      request.items.push_back({TextMenuAction::copy, textMenuLabel(TextMenuAction::copy, &texts),
                               textMenuGlyph(TextMenuAction::copy), true,
                               [self = QPointer<SelectableLabel>(this)] {
                                 // The label may be destroyed while the menu is open, hence the
                                 // guarded pointer.
                                 if (self) QApplication::clipboard()->setText(self->copiedText());
                               }});
    }
    if (selectedText() != text()) {
      request.items.push_back({TextMenuAction::selectAll, textMenuLabel(TextMenuAction::selectAll, &texts),
                               textMenuGlyph(TextMenuAction::selectAll), true,
                               [self = QPointer<SelectableLabel>(this)] {
                                 if (self) self->setSelection(0, static_cast<int>(self->text().size()));
                               }});
    }
    presentTextMenu(request);
  }

 private:
  // Fonts and palette are copies of theme values, so they have to be set again when the theme
  // changes.
  void restyle() {
    const ThemeDataPtr theme = Theme::of(theme_);
    const ColorScheme& scheme = theme->colorScheme();
    setFont(laidOutTextStyle(theme_, themeTextStyle(*theme, style_)).toFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, (variant_ ? scheme.onSurfaceVariant : scheme.onSurface).toQColor());
    pal.setColor(QPalette::Highlight, textSelectionColorOf(scheme));
    pal.setColor(QPalette::HighlightedText, scheme.onSurface.toQColor());
    setPalette(pal);
  }

  QString full_;
  AppTextStyle style_;
  bool variant_;
  bool elided_;
  WidgetThemeContext theme_;
};

}  // namespace

// The caller gets a plain pointer; ownership lies with the parent, as usual for Qt widgets.
QWidget* selectableText(const QString& text, QWidget* parent) {
  return new SelectableLabel(text, AppTextStyle::subheadline, true, false, parent);
}

namespace {

// Holds a dialog's content on its route: the escape key dismisses a dismissible dialog, and
// content that does not centre itself (anything but the kit's alert dialog) is centred here,
// with presses beside it counting as taps on the barrier.
class DialogFrame : public QWidget {
 public:
  DialogFrame(bool dismissible, QWidget* parent) : QWidget(parent), dismissible_(dismissible) {
    setObjectName(QStringLiteral("dialog-frame"));
    // It holds the focus only while nothing in the dialog takes it; Tab never stops on it, since
    // it shows no ring.
    setFocusPolicy(Qt::ClickFocus);
  }
  // The child should have the frame as its parent: place() positions it in the frame's
  // coordinates. Whether it centres itself is decided once, here.
  void setChild(QWidget* child) {
    child_ = child;
    centres_ = child_ && !dynamic_cast<AlertDialog*>(child_);
    place();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  void showEvent(QShowEvent*) override {
    // The dialog takes the focus, so that the dialog context and the keys find it: its field, else
    // the action it opens on (a question's default, a destructive one's Cancel), else the frame.
    QWidget* target = this;
    QWidget* opening = nullptr;
    for (QWidget* w : findChildren<QWidget*>()) {
      // isVisibleTo looks only as far up as the frame, so a control on a hidden page inside the
      // dialog is passed over.
      if (!w->isVisibleTo(this) || !(w->focusPolicy() & Qt::TabFocus)) continue;
      // The first text field ends the search, even if an autofocus control was met before it.
      if (dynamic_cast<QLineEdit*>(w)) {
        target = w;
        break;
      }
      // Only remembered, because a text field may still follow; the first such control wins.
      if (!opening && orvia::isAutofocus(w, this)) opening = w;
    }
    if (target == this && opening) target = opening;
    target->setFocus(Qt::PopupFocusReason);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Escape is consumed even when the dialog cannot be dismissed, so it does not travel on to the
    // widgets behind. Dismissing passes no value.
    if (event->key() == Qt::Key_Escape) {
      if (dismissible_) closeDialogOf(this);
      return;
    }
    // The frame holds the focus while no control in the dialog has it: Return still confirms.
    if (orvia::isConfirmKey(event)) {
      // The content itself when it is an alert (findChild<AlertDialog*> would take any widget).
      if (auto* alert = dynamic_cast<AlertDialog*>(child_); alert && alert->actions() && alert->actions()->pressDefault())
        return;
    }
    QWidget::keyPressEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The frame covers the area around the content, so presses there arrive here. They are
    // accepted even if nothing closes, which keeps them from reaching the parent.
    if (centres_ && child_ && !child_->geometry().contains(event->position().toPoint())) {
      if (dismissible_) closeDialogOf(this);
      event->accept();
      return;
    }
    // Presses on the content, and those with an alert dialog as child, are left to the parent.
    event->ignore();
  }

 private:
  void place() {
    if (!child_) return;
    if (!centres_) {
      // An alert dialog gets the whole area and finds its own place in it.
      child_->setGeometry(rect());
      return;
    }
    // At most 400 wide with 40 free on each side, but not below 280 unless the frame is narrower.
    // A frame of 1000 gives 400, one of 340 gives 280 and one of 200 gives 200.
    const int w = std::max(std::min(width() - 80, 400), std::min(280, width()));
    int h = child_->hasHeightForWidth() ? child_->heightForWidth(w) : child_->sizeHint().height();
    // Leaves at least 24 above and below; the inner maximum keeps the limit from going negative in
    // a very low frame.
    h = std::min(h, std::max(0, height() - 48));
    child_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
  }

  bool dismissible_;
  bool centres_ = false;
  QWidget* child_ = nullptr;
};

// The two kinds of route at which dialogContextFrom stops climbing, so that a new dialog opens on
// their navigator and not on the root.
bool isAlertHost(const Route* route) {
  return dynamic_cast<const AlertRoute*>(route) || dynamic_cast<const SheetCoverRoute*>(route);
}

// The route a push from `navigator` just made, to follow the dialog it shows.
QWidget* topBoxOf(const Navigator* navigator) {
  // Null without a navigator or a current route; present() then has no widget to follow.
  return navigator && navigator->current() ? navigator->current()->box() : nullptr;
}

// A section of the details sheet: the labels as rows of one grouped card.
class FailureSection : public QWidget {
 public:
  FailureSection(const QStringList& labels, QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(0);
    for (const QString& label : labels) {
      auto* row = new SelectableLabel(label, AppTextStyle::body, false, true, this);
      row->setContentsMargins(16, 14, 16, 14);
      row->setObjectName(QStringLiteral("failure-label"));
      column->addWidget(row);
      rows_.push_back(row);
    }
  }

 protected:
  // A parent paints before its children, so the cards end up behind the labels, at the places the
  // layout gave the rows.
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& scheme = Theme::of(theme_)->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int count = static_cast<int>(rows_.size());
    for (int j = 0; j < count; ++j) {
      const QRectF r = QRectF(rows_[j]->geometry());
      // The place in the group decides which corners are rounded and whether a line follows the
      // row.
      const ItemPosition position = itemPositionIn(j, count);
      p.fillPath(roundedItemPath(r, listItemRadiusOf(position)), colorOf(SurfaceLevel::card, scheme).toQColor());
      if (itemDrawsSeparator(position)) {
        const double t = separatorThickness(devicePixelRatioF());
        // Runs from 16 inside the left edge to 14 inside the right one: in a row 300 wide, from 16
        // to 286. It lies within the row, against its bottom edge.
        p.fillRect(QRectF(r.left() + 16, r.bottom() - t, r.width() - 30, t), scheme.outlineVariant.toQColor());
      }
    }
  }

 private:
  WidgetThemeContext theme_;
  // Not owned; the rows are children of this widget and are kept here for painting.
  std::vector<QWidget*> rows_;
};

}  // namespace

FailureDetailsSheet::FailureDetailsSheet(QList<UpdatingMessage> failures, const AppLocalizations& texts,
                                         QWidget* parent)
    : QWidget(parent) {
  // Addresses in the texts lose their secrets before they are grouped and shown.
  for (UpdatingMessage& f : failures) {
    f.label = withRedactedUrls(f.label);
    f.message = withRedactedUrls(f.message);
  }
  // Grouping follows the redaction, so messages that differ only in a part it removes can share
  // one group.
  groups_ = groupFailures(failures);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 16, 0, 0);
  page->setSpacing(8);
  auto* title = new SelectableLabel(texts.errorDetails(), AppTextStyle::title3, false, false, this);
  title->setObjectName(QStringLiteral("failure-title"));
  title->setContentsMargins(24, 0, 24, 0);
  page->addWidget(title);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content takes the width of the viewport, so long messages wrap and long labels are elided
  // instead of running off sideways, where no scroll bar exists.
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("background: transparent"));
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 24);
  column->setSpacing(0);
  for (const FailureGroup& group : groups_) {
    column->addWidget(new FailureSection(group.labels, body));
    auto* footer = new SelectableLabel(group.message, AppTextStyle::footnote, true, false, body);
    footer->setObjectName(QStringLiteral("failure-message"));
    footer->setContentsMargins(32, 8, 32, 20);
    column->addWidget(footer);
  }
  // Takes up spare height, so that a few sections stay at the top instead of spreading out.
  column->addStretch(1);
  scroll->setWidget(body);
  // The stretch gives the list all the remaining height, and the title stays in place while it
  // scrolls.
  page->addWidget(scroll, 1);
}

Dialogs::Dialogs(DialogsEnv env) : env_(std::move(env)) {}

Dialogs::~Dialogs() = default;

// Relies on DialogFrame taking the focus when shown, since the climb starts at the focused widget.
QWidget* Dialogs::dialogContext() const { return dialogContextFrom(QApplication::focusWidget()); }

// Climbs from the widget through nested navigators and returns the navigator of the first alert or
// sheet route. A widget outside any route, or a null start, leads to the root navigator, which may
// itself be null.
QWidget* Dialogs::dialogContextFrom(const QWidget* start) const {
  Navigator* root = env_.rootNavigator ? env_.rootNavigator() : nullptr;
  const QWidget* current = start;
  while (current) {
    Route* route = Route::of(current);
    if (!route || !route->navigator()) break;
    if (isAlertHost(route)) return route->navigator();
    // Climb to the route that holds this navigator.
    current = route->navigator();
  }
  return root;
}

bool Dialogs::insideOpenDialog(const QWidget* widget) const {
  if (!widget) return false;
  // Entries without a widget to follow never match.
  return std::any_of(open_.begin(), open_.end(), [widget](const OpenDialog& d) {
    return d.box && (d.box == widget || d.box->isAncestorOf(widget));
  });
}

void Dialogs::passTurn() {
  turnTaken_ = false;
  if (waiting_.empty()) return;
  // Marked as taken again before the waiter wakes, so a request arriving in between queues up
  // instead of slipping ahead.
  turnTaken_ = true;
  Completion<> next = waiting_.front();
  // Removed before completing, because completing may resume the waiter at once and lead back into
  // this queue.
  waiting_.pop_front();
  next.complete();
}

namespace {
// Notes the user's clicks and keys on open dialogs (the application's filter sees every event
// before its widget does), while any is open.
class InputWatch : public QObject {
 public:
  explicit InputWatch(std::function<void(QWidget*)> onInput) : onInput_(std::move(onInput)) {
    // Qt removes the filter by itself when this object is destroyed, so resetting the owner's
    // pointer ends the watch.
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::KeyPress:
      // Sent before a key is matched against shortcuts, so a dialog opened by a shortcut is noted
      // too.
      case QEvent::ShortcutOverride:
        // The application filter also sees events on their way to windows and other objects that
        // are not widgets.
        if (watched->isWidgetType()) onInput_(static_cast<QWidget*>(watched));
        break;
      default:
        break;
    }
    // Only observes; the event goes on to its receiver.
    return false;
  }

 private:
  std::function<void(QWidget*)> onInput_;
};
}  // namespace

void Dialogs::watchInput() {
  if (inputWatch_) return;
  inputWatch_ = std::make_unique<InputWatch>([this](QWidget* target) {
    // Input elsewhere leaves the note untouched, so only presses and keys in open dialogs count.
    if (!insideOpenDialog(target)) return;
    interacting_ = target;
    // The event is delivered before the loop turns; asks made after that come from elsewhere.
    QMetaObject::invokeMethod(
        qApp, [this, alive = lifetime_.watch(), target = QPointer<QWidget>(target)] {
          // Later input may have replaced the note by then, and that newer one must stay.
          if (alive && interacting_ == target) interacting_.clear();
        },
        Qt::QueuedConnection);
  });
}

QCoro::Task<QVariant> Dialogs::present(QWidget* context, Opener open) {
  // The context may be destroyed while the request waits, and this pointer then turns null.
  const QPointer<QWidget> given = context;
  // Without a context, a request made while a click or key in an open dialog is being handled
  // counts as coming from that dialog. Queuing it could block both: the outer dialog may wait for
  // this answer, while this one would wait for the outer dialog to close.
  const bool stacked = context ? insideOpenDialog(context) : insideOpenDialog(interacting_);
  const LifeWatch alive = lifetime_.watch();
  if (!stacked) {
    // With no navigator there is nowhere to show it; the answer is empty and no turn is taken.
    if (!env_.rootNavigator || !env_.rootNavigator()) co_return QVariant();
    if (turnTaken_ || !waiting_.empty()) {
      Completion<> turn;
      // The queue and this coroutine hold copies of one completion, so completing the queue's copy
      // ends the wait here.
      waiting_.push_back(turn);
      co_await turn.wait();
      // With the object gone, no member may be touched, not even to pass the turn. Otherwise
      // passTurn has already marked the turn as taken for this request.
      if (!alive) co_return QVariant();
    } else {
      turnTaken_ = true;
    }
  }
  // A screen that went away while its dialog waited gets none.
  QWidget* where = context ? given.data() : dialogContext();
  if (!where) {
    // Every early exit has to give the turn back, or the requests behind it would wait forever.
    if (!stacked) passTurn();
    co_return QVariant();
  }
  QWidget* box = nullptr;
  std::optional<orvia::RouteFuture<QVariant>> shown;
  try {
    shown = open(where, box);
  } catch (...) {
    // A dialog that could not be built must not keep the others waiting.
    if (!stacked) passTurn();
    throw;
  }
  const orvia::RouteFuture<QVariant> result = *shown;
  // The widget is null if the result was already there when the opener returned, and there is then
  // nothing to follow.
  if (box) {
    // A route that goes without a result (its navigator torn down) answers none.
    QObject::connect(box, &QObject::destroyed, [result] { result.complete(QVariant()); });
  }
  // The entry is later removed by this number, since the widget may be gone by then.
  const int id = ++nextId_;
  open_.push_back({id, box, !stacked});
  watchInput();
  // The answer goes on once the event loop turns: the route completes it in the middle of the
  // navigator's pop, where the next dialog must not be pushed yet.
  Completion<QVariant> closed;
  // The wait below is completed only while this object lives, which is why the code after it uses
  // members without checking the watch again.
  result.then([closed, alive](const QVariant& value) mutable {
    QMetaObject::invokeMethod(
        qApp, [closed, value, alive]() mutable { if (alive) closed.complete(value); }, Qt::QueuedConnection);
  });
  const QVariant value = co_await closed.wait();
  std::erase_if(open_, [id](const OpenDialog& d) { return d.id == id; });
  // Input is watched only while a dialog is open.
  if (open_.empty()) inputWatch_.reset();
  // A stacked dialog never took the turn. Passing it on would bring up a waiting dialog while the
  // outer one is still open.
  if (!stacked) passTurn();
  co_return value;
}

QCoro::Task<QVariant> Dialogs::showCommonDialog(Builder builder, QWidget* context, bool dismissible) {
  // The builder runs only when the dialog's turn comes, not at the time of the request.
  Opener open = [builder = std::move(builder), dismissible](QWidget* where, QWidget*& box) {
    Navigator* navigator = Navigator::of(where);
    orvia::RouteFuture<QVariant> result = showFloatingDialog(
        where,
        [builder, dismissible](QWidget* parent) -> QWidget* {
          auto* frame = new DialogFrame(dismissible, parent);
          frame->setChild(builder(frame));
          return frame;
        },
        dismissible);
    // A finished result means no dialog is up, so the route on top belongs to something else and
    // must not be followed.
    if (!result.isDone()) box = topBoxOf(navigator);
    return result;
  };
  co_return co_await present(context, std::move(open));
}

QCoro::Task<std::optional<bool>> Dialogs::showMessageDialog(QString message, MessageOptions options, bool withCancel,
                                                            bool dismissible) {
  // The texts and options are copied into locals because the builder captures them by value and
  // may run much later, after a wait in the queue.
  const AppLocalizations texts = env_.localizations();
  const QString title = options.title.value_or(texts.tip());
  const QString cancel = options.cancelText.value_or(texts.cancel());
  const QString confirm = options.confirmText.value_or(texts.confirm());
  const bool destructive = options.destructive;
  auto trailing = options.trailing;
  auto content = options.content;
  const std::optional<bool> answer = options.answer;
  Builder builder = [=](QWidget* parent) -> QWidget* {
    // The button callbacks are made before the dialog exists, so they share this slot, which is
    // filled after construction. It turns null when the dialog is destroyed.
    auto dialog = std::make_shared<QPointer<QWidget>>();
    AlertDialogConfig config;
    config.title = title;
    config.trailing = trailing ? trailing(nullptr) : nullptr;
    // Content supplied by the caller takes the place of the message, which is then not shown.
    if (content) {
      config.content = content();
    } else {
      config.content = new SelectableLabel(message, AppTextStyle::subheadline, true, false, nullptr);
      config.content->setObjectName(QStringLiteral("dialog-message"));
    }
    // Cancel answers false, unlike a dismissal, which carries no value and becomes an empty
    // optional.
    if (withCancel) config.actions.push_back({cancel, [dialog] { closeDialogOf(*dialog, QVariant(false)); }});
    config.actions.push_back({confirm, [dialog] { closeDialogOf(*dialog, QVariant(true)); }});
    config.destructive = destructive;
    auto* alert = new AlertDialog(std::move(config), parent);
    *dialog = alert;
    // A preset answer makes the dialog close itself with that value, without waiting for the user.
    if (answer) {
      // Once its route is on top (after this turn of the event loop).
      const bool yes = *answer;
      // With the alert as context object, the call is dropped if the alert is destroyed first.
      QTimer::singleShot(0, alert, [alert, yes] { closeDialogOf(alert, QVariant(yes)); });
    }
    return alert;
  };
  const QVariant value = co_await showCommonDialog(std::move(builder), options.context, dismissible);
  if (!value.isValid()) co_return std::nullopt;
  co_return value.toBool();
}

QCoro::Task<std::optional<bool>> Dialogs::showMessage(QString message, MessageOptions options) {
  co_return co_await showMessageDialog(std::move(message), std::move(options), true, true);
}

// Has no Cancel button, so the answer is true after the confirmation or empty after a dismissal.
QCoro::Task<std::optional<bool>> Dialogs::showAlert(QString message, std::optional<QString> title, bool dismissible) {
  MessageOptions options;
  options.title = std::move(title);
  co_return co_await showMessageDialog(std::move(message), std::move(options), false, dismissible);
}

QCoro::Task<std::optional<bool>> Dialogs::showSaveChanges(std::optional<QString> title) {
  MessageOptions options;
  options.title = std::move(title);
  co_return co_await showMessage(env_.localizations().saveChanges(), std::move(options));
}

QCoro::Task<bool> Dialogs::confirmTunAuthorization() {
  // Given once, the consent is remembered and no dialog appears again.
  if (co_await env_.hasConfirmedTunAuthorization()) co_return true;
  if (!env_.rootNavigator || !env_.rootNavigator()) co_return false;
  // The window may be hidden at this point, and the question would then go unseen.
  if (env_.bringWindowToFront) co_await env_.bringWindowToFront();
  // Asked a second time because the navigator may have gone during the wait above.
  if (!env_.rootNavigator()) co_return false;
  const AppLocalizations texts = env_.localizations();
  MessageOptions options;
  options.title = texts.tunAuthorizationTitle();
  options.confirmText = texts.tunAuthorizationContinue();
  const std::optional<bool> answer = co_await showMessage(
      texts.tunAuthorizationWindowsMessage() + QStringLiteral("\n\n") + texts.tunAuthorizationPrompt(), options);
  // Only an explicit confirmation counts. Cancel and dismissal both refuse, and since nothing is
  // recorded, the next call asks again.
  if (answer != true) co_return false;
  // Awaited before answering, so a failure to record reaches the caller instead of a yes.
  co_await env_.recordTunAuthorization();
  co_return true;
}

namespace {
Dialogs::Builder inputDialogBuilder(InputDialogConfig config) {
  return [config](QWidget* parent) -> QWidget* {
    auto dialog = std::make_shared<QPointer<QWidget>>();
    auto* input = new InputDialog(config, [dialog](std::optional<QString> text) {
      // A cancelled input becomes an invalid QVariant, while an empty text stays a valid one, so
      // the two remain distinguishable.
      closeDialogOf(*dialog, text ? QVariant(*text) : QVariant());
    }, parent);
    *dialog = input;
    return input;
  };
}
}  // namespace

QCoro::Task<std::optional<QString>> Dialogs::showUrlInput(QString title, QString value,
                                                          std::function<bool(const QString&)> accepts) {
  const AppLocalizations texts = env_.localizations();
  InputDialogConfig config;
  config.title = std::move(title);
  config.value = std::move(value);
  config.labelText = texts.url();
  config.inputFormatters = TextInputLimits::limit(kUrlInputLimit);
  config.selectAll = false;
  config.validator = [texts, accepts](const QString& text) -> std::optional<QString> {
    // Tested first, so that an empty field gets its own hint and not the one about a malformed
    // address.
    if (text.isEmpty()) return texts.emptyTip(texts.value());
    // A test given by the caller replaces the general one; it is not applied on top of it.
    const bool valid = accepts ? accepts(text) : isUrl(text);
    if (!valid) return texts.urlTip(texts.value());
    return std::nullopt;
  };
  const QVariant result = co_await showCommonDialog(inputDialogBuilder(std::move(config)));
  if (!result.isValid()) co_return std::nullopt;
  co_return result.toString();
}

QCoro::Task<std::optional<QString>> Dialogs::showAgeSecretKeyInput() {
  const AppLocalizations texts = env_.localizations();
  InputDialogConfig config;
  config.title = texts.ageEncryptedProfile();
  config.labelText = texts.ageSecretKey();
  config.obscureText = true;
  config.validator = [texts](const QString& text) -> std::optional<QString> {
    // Trimming serves only this test: blanks alone count as empty, but the key check and the
    // caller get the text as typed.
    if (text.trimmed().isEmpty()) return texts.emptyTip(texts.ageSecretKey());
    // Refused here, not later by a decryption that cannot start.
    if (!isAgeSecretKey(text)) return texts.ageSecretKeyInvalidTip();
    return std::nullopt;
  };
  const QVariant result = co_await showCommonDialog(inputDialogBuilder(std::move(config)));
  if (!result.isValid()) co_return std::nullopt;
  co_return result.toString();
}

void Dialogs::showBanner(const QString& text, BannerLevel level, std::function<void()> onTap) {
  if (text.isEmpty()) return;
  // Redacted once, before both the log line and the banner, so neither holds the original
  // addresses.
  const QString shown = withRedactedUrls(text);
  logInfo(QStringLiteral("banner: ") + shown);
  // Without a navigator or a banner host, the log line above is the only trace.
  Navigator* root = env_.rootNavigator ? env_.rootNavigator() : nullptr;
  if (!root) return;
  if (BannerHost* host = BannerHost::maybeOf(root)) host->show(shown, level, std::move(onTap));
}

void Dialogs::showFailures(const QList<UpdatingMessage>& failures) {
  if (failures.isEmpty()) return;
  const AppLocalizations texts = env_.localizations();
  // A single failure fits into the banner with its label and message, so there is no list to open.
  // Several are only counted, and a tap leads to the details.
  if (failures.size() == 1) {
    showBanner(texts.failedItem(failures.front().label, failures.front().message), BannerLevel::error);
    return;
  }
  // The closure keeps its own copy of the list, since the tap may come long after the caller's
  // list is gone.
  showBanner(texts.failedCount(failures.size()), BannerLevel::error, [this, alive = lifetime_.watch(), failures] {
    if (alive) showFailureDetails(failures);  // runs on by itself; the banner has nothing to wait for
  });
}

QCoro::Task<void> Dialogs::showFailureDetails(QList<UpdatingMessage> failures) {
  const AppLocalizations texts = env_.localizations();
  Opener open = [failures, texts](QWidget* where, QWidget*& box) {
    // Fetched before the sheet is pushed, to read the sheet's own widget from the top of that
    // navigator afterwards.
    Navigator* navigator = sheetNavigatorOf(where);
    orvia::RouteFuture<QVariant> result = showSheet(
        [failures, texts](QWidget* parent) -> QWidget* { return new FailureDetailsSheet(failures, texts, parent); },
        where);
    if (!result.isDone()) box = topBoxOf(navigator);
    return result;
  };
  // No context is given, so the sheet waits its turn unless the request comes from input in an
  // open dialog. Its result is not needed.
  co_await present(nullptr, std::move(open));
}

QCoro::Task<void> Dialogs::openUrl(QString url, std::optional<QString> title) {
  // Strict parsing rejects a malformed address, where the tolerant mode would quietly repair it
  // into something else.
  const QUrl parsed(url, QUrl::StrictMode);
  // A malformed address is an error for the caller, whereas a well-formed one of another kind is
  // merely logged and refused below.
  if (!parsed.isValid()) throw AppException(QStringLiteral("Not a valid address: ") + redactedUrl(url));
  const QString scheme = parsed.scheme().toLower();
  // Other schemes could be passed to whatever program handles them on the system, and without a
  // host there would be nothing to show for confirmation.
  if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || parsed.host().isEmpty()) {
    logWarning(QStringLiteral("Refused to open a link that is not a web address: ") + redactedUrl(url));
    co_return;
  }
  const AppLocalizations texts = env_.localizations();
  // The host the opener will really reach, decoded, so that a link cannot hide where it leads.
  const QString host = parsed.host(QUrl::FullyDecoded);
  MessageOptions options;
  options.title = title.value_or(texts.externalLink());
  options.confirmText = texts.go();
  const std::optional<bool> answer =
      co_await showMessage(url + QStringLiteral("\n\n") + texts.host() + QStringLiteral(": ") + host, options);
  // The parsed address that was checked is opened, not the raw text. Cancel and dismissal both
  // open nothing.
  if (answer == true && env_.openExternalUrl) env_.openExternalUrl(parsed);
}

QCoro::Task<void> Dialogs::showQrCode(QString data, QString caption, QString title) {
  const AppLocalizations texts = env_.localizations();
  const QString tooLong = texts.qrcodeTooLongTip();
  const QString close = texts.close();
  Builder builder = [=](QWidget* parent) -> QWidget* {
    auto dialog = std::make_shared<QPointer<QWidget>>();
    AlertDialogConfig config;
    config.title = title;
    // Created without a parent; it is handed to the alert dialog through the configuration.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("qr-dialog-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Decided before the view is made: data that does not fit gets an explanation in place of the
    // code, and its caption is left out.
    if (QrCodeView::fits(data)) {
      auto* code = new QrCodeView(data, 240, content);
      // Matches the size passed to the view, and the fixed size keeps the layout from stretching
      // the code.
      code->setFixedSize(240, 240);
      column->addWidget(code, 0, Qt::AlignHCenter);
      if (!caption.isEmpty()) {
        auto* label = new SelectableLabel(caption, AppTextStyle::subheadline, true, false, content);
        label->setObjectName(QStringLiteral("qr-dialog-caption"));
        // Overrides the leading alignment set by the label's constructor, so the caption sits
        // centred under the code.
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(label);
      }
    } else {
      auto* label = new SelectableLabel(tooLong, AppTextStyle::subheadline, true, false, content);
      label->setObjectName(QStringLiteral("qr-dialog-too-long"));
      label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      column->addWidget(label);
    }
    config.content = content;
    config.actions.push_back({close, [dialog] { closeDialogOf(*dialog, QVariant(true)); }});
    auto* alert = new AlertDialog(std::move(config), parent);
    *dialog = alert;
    return alert;
  };
  // Waits until the dialog closes; the value set by the button is not used.
  co_await showCommonDialog(std::move(builder));
}

}  // namespace veldra::manager
