/*
 * Chooses how content is presented from the width class of the caller: mobile gets a bottom sheet
 * or a full page, wider windows a side sheet, a form sheet or, when forced, a full page. The plain
 * operations choose once, push one route and hand back its future. `showSnapSheet` instead keeps a
 * `SnapSheetShow` that may open several routes in turn for one result, since `SnapSheetHome`
 * reports a width class change or the loss of its content. Each opening has its own flags, which
 * decide whether the end of its route reaches the caller.
 */
#include "orvia_ui/sheets/sheet_presentation.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/sheets/side_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {

QColor alertScrimOf(QWidget* context) { return Theme::of(WidgetThemeContext(context))->colorScheme().alertScrim().toQColor(); }

RouteFuture<QVariant> pushBottomSheet(SheetBuilder builder, QWidget* context, const SheetProps& props) {
  Navigator* nav = sheetNavigatorOf(context);
  // With no navigator there is nothing to push on; the caller gets a finished future with a null
  // value instead of waiting.
  if (!nav) return RouteFuture<QVariant>::ready(QVariant());
  SnapSheetOptions o;
  o.detents = props.detents;
  o.initiallyExpanded = props.initiallyExpanded;
  o.resizeContentForKeyboard = props.resizeContentForKeyboard;
  o.fitsContent = true;
  auto route = std::make_unique<SnapSheetRoute>(
      [builder = std::move(builder)](QWidget* parent, SheetScrollController*) { return builder(parent); },
      alertScrimOf(context), sheetCloseText(context), o);
  route->setOrigin(context);
  return nav->push(std::move(route));
}

RouteFuture<QVariant> pushSideSheet(SheetBuilder builder, QWidget* context, std::optional<QColor> background) {
  return showModalSideSheet(context, std::move(builder), background, alertScrimOf(context));
}

// A full page: the content learns that it is shown as a page.
RouteFuture<QVariant> pushFullPage(SheetBuilder builder, QWidget* context) {
  return BaseNavigator::push(context, [builder = std::move(builder)](QWidget* parent) {
    auto* host = new QWidget(parent);
    SheetProvider::provide(host, SheetProvider{SheetType::page, {}, {}, nullptr});
    QWidget* content = builder(host);
    if (content) content->setParent(host);
    // No layout manages `content`, so this filter copies the host's size to it on each resize. It
    // is a child of the host and goes away with it; returning false lets the host handle the event
    // too.
    struct Fill : QObject {
      QWidget* host;
      QWidget* content;
      Fill(QWidget* h, QWidget* c) : QObject(h), host(h), content(c) { h->installEventFilter(this); }
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize && content) content->setGeometry(host->rect());
        return false;
      }
    };
    if (content) new Fill(host, content);
    return host;
  });
}

}  // namespace

RouteFuture<QVariant> showSheet(SheetBuilder builder, QWidget* context, SheetProps props) {
  if (ViewScope::isMobileOf(context)) return pushBottomSheet(std::move(builder), context, props);
  return pushSideSheet(std::move(builder), context, props.backgroundColor);
}

RouteFuture<QVariant> showFormSheet(SheetBuilder builder, QWidget* context, FormSheetLayout layout,
                                    SheetProps props) {
  if (ViewScope::isMobileOf(context)) return pushBottomSheet(std::move(builder), context, props);
  Navigator* nav = sheetNavigatorOf(context);
  if (!nav) return RouteFuture<QVariant>::ready(QVariant());
  auto route = std::make_unique<FormSheetRoute>(alertScrimOf(context), sheetCloseText(context), std::move(builder),
                                                layout, props.backgroundColor);
  route->setOrigin(context);
  return nav->push(std::move(route));
}

RouteFuture<QVariant> showExtend(QWidget* context, SheetBuilder builder, ExtendProps props) {
  if (ViewScope::isMobileOf(context) || props.forceFull) return pushFullPage(std::move(builder), context);
  return pushSideSheet(std::move(builder), context, std::nullopt);
}

namespace {

// One call of `showSnapSheet`: a single result for the caller across the openings it makes
// when the window's width class changes or when the sheet's content is dropped.
struct SnapSheetShow : std::enable_shared_from_this<SnapSheetShow> {
  // The flags of one opening; an old opening's flags keep its route's completion away from the
  // caller once a newer opening took over.
  struct Opening {
    bool switched = false;
    bool closed = false;
  };
  QPointer<QWidget> context;
  SnapSheetBuilder builder;
  double initialScrollOffset = 0;
  RouteFuture<QVariant> result;

  void open(bool mobile);
  QWidget* home(QWidget* parent, SheetScrollController* controller, bool mobile, const std::shared_ptr<Opening>& flags);
};

// Wraps the caller's content; watches the width class and notices when it is dropped.
class SnapSheetHome : public QWidget {
 public:
  SnapSheetHome(QWidget* parent, bool mobile) : QWidget(parent), mobile_(mobile) {
    watch_ = Scope<ViewFacts>::watch(
        this, [this](const ViewFacts* facts, AspectMask) { widthClassChanged(facts && facts->isMobile); }, kViewIsMobile);
  }
  ~SnapSheetHome() override {
    // The watch ends first so that no width change is reported while the widget is being torn
    // down.
    watch_ = Subscription();
    if (onDropped_) onDropped_();
  }
  void setCallbacks(std::function<void()> onSwitch, std::function<void()> onDropped) {
    onSwitch_ = std::move(onSwitch);
    onDropped_ = std::move(onDropped);
  }
  void setContent(QWidget* content) {
    content_ = content;
    if (content_) {
      content_->setParent(this);
      content_->setGeometry(rect());
      content_->show();
    }
  }
  QSize sizeHint() const override { return content_ ? content_->sizeHint() : QWidget::sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (content_) content_->setGeometry(rect());
  }

 private:
  void widthClassChanged(bool mobile) {
    if (mobile == mobile_) return;
    // After the frame: the switch pops this very route.
    FrameClock& clock = FrameClock::of(this);
    // The widget may be deleted before the callback runs, hence the guarded pointer. Asking for a
    // frame below makes sure the callback gets its turn even if nothing else needs painting.
    QPointer<SnapSheetHome> self(this);
    clock.addPostFrameCallback([self] {
      if (self && self->onSwitch_) self->onSwitch_();
    });
    clock.scheduleFrame();
  }

  bool mobile_;
  std::function<void()> onSwitch_;
  std::function<void()> onDropped_;
  QPointer<QWidget> content_;
  Subscription watch_;
};

QWidget* SnapSheetShow::home(QWidget* parent, SheetScrollController* controller, bool mobile,
                             const std::shared_ptr<Opening>& flags) {
  // A weak reference lets the home's callbacks find the show without keeping it alive; the
  // closures made in `open` hold the strong ones.
  std::weak_ptr<SnapSheetShow> weak = weak_from_this();
  auto* home = new SnapSheetHome(parent, mobile);
  QPointer<SnapSheetHome> guard(home);
  auto onSwitch = [weak, flags, guard, mobile] {
    auto show = weak.lock();
    if (!show || flags->switched || !guard || !show->context) return;
    Route* route = Route::of(guard);
    // `pop` is not told which route to close, so a sheet covered by another route is left in its
    // present form.
    if (!route || !route->navigator() || !route->isCurrent()) return;
    // Set before `pop`: ending this route may complete its future and destroy its home, and both
    // paths must see that a newer opening takes over. When a mobile window becomes wide, the
    // bottom sheet's result is thus dropped and a side sheet opens for the same caller's future.
    flags->switched = true;
    route->navigator()->pop();
    show->open(!mobile);
  };
  auto onDropped = [weak, flags, clockOwner = QPointer<QWidget>(parent)] {
    // A normal end has set `closed` through the future, and a switch has set `switched`; other
    // destruction counts as a loss. This needs the future to complete before the home widget is
    // destroyed.
    if (flags->switched || flags->closed) return;
    // The content vanished while its route was still open: open it again after the frame.
    flags->switched = true;
    auto show = weak.lock();
    if (!show) return;
    // The strong reference carries the show over to the next frame, by which time the old route
    // and its builder may be gone. If the caller's widget is gone too, there is nothing to open
    // from and the result ends as null.
    auto reopen = [show] {
      if (!show->context) {
        show->result.complete(QVariant());
        return;
      }
      show->open(ViewScope::isMobileOf(show->context));
    };
    QWidget* anchor = show->context ? show->context.data() : clockOwner.data();
    FrameClock& clock = anchor ? FrameClock::of(anchor) : FrameClock::instance();
    clock.addPostFrameCallback(reopen);
    clock.scheduleFrame();
  };
  home->setCallbacks(std::move(onSwitch), std::move(onDropped));
  home->setContent(builder(home, controller));
  return home;
}

void SnapSheetShow::open(bool mobile) {
  auto flags = std::make_shared<Opening>();
  auto self = shared_from_this();
  RouteFuture<QVariant> shown;
  if (!mobile) {
    // The side sheet passes a null scroll controller, so the caller's builder must accept null.
    shown = showModalSideSheet(
        context, [self, flags](QWidget* parent) { return self->home(parent, nullptr, false, flags); }, std::nullopt,
        alertScrimOf(context));
  } else {
    Navigator* nav = sheetNavigatorOf(context);
    if (!nav) {
      result.complete(QVariant());
      return;
    }
    SnapSheetOptions o;
    // Each mobile opening starts at this offset again, also after a switch back from the side
    // sheet; the position scrolled to in between is not carried over.
    o.initialScrollOffset = initialScrollOffset;
    auto route = std::make_unique<SnapSheetRoute>(
        [self, flags](QWidget* parent, SheetScrollController* controller) {
          return self->home(parent, controller, true, flags);
        },
        alertScrimOf(context), sheetCloseText(context), o);
    route->setOrigin(context);
    shown = nav->push(std::move(route));
  }
  shown.then([self, flags](const QVariant& value) {
    flags->closed = true;
    // A superseded opening still ends here, but its value is discarded; the caller's result waits
    // for the opening that replaced it.
    if (!flags->switched) self->result.complete(value);
  });
}

}  // namespace

RouteFuture<QVariant> showSnapSheet(QWidget* context, SnapSheetBuilder builder, double initialScrollOffset) {
  auto show = std::make_shared<SnapSheetShow>();
  show->context = context;
  show->builder = std::move(builder);
  show->initialScrollOffset = initialScrollOffset;
  RouteFuture<QVariant> result = show->result;
  show->open(ViewScope::isMobileOf(context));
  return result;
}

// The caller owns the controller. Inside a sheet that publishes a factory the controller comes
// from that sheet; elsewhere one is built directly with a null first argument, so the same content
// can ask for a controller wherever it is shown.
std::unique_ptr<SheetScrollController> sheetScrollController(QWidget* context, double initialOffset) {
  if (const SheetScrollScope* scope = SheetScrollScope::of(context); scope && scope->createController) {
    return scope->createController(initialOffset);
  }
  return std::make_unique<SheetScrollController>(nullptr, initialOffset);
}

}  // namespace orvia
