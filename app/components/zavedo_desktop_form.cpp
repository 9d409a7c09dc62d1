/*
 * Opens a form sheet on a navigator and tracks it in a process-wide list until its route is
 * destroyed. create() prepares the route without showing it, show() lists the form, hands the
 * route to the navigator and waits for its end, and dismiss() asks an already shown route to
 * close. The optional slide is done in the route's box, which turns the animation value into a
 * paint offset. Listeners hear about each change of the list.
 */
#include "components/zavedo_desktop_form.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

#include "base/completion.h"
#include "base/exceptions.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/paint_transform.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/sheets/side_sheet.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/navigation.h"

namespace veldra {

std::optional<double> zavedoDesktopFormOffset(bool slideFromBottom, bool reducedMotion, double t) {
  // No value and 0 differ: no value means the slide was not asked for, 0 means it was but the page
  // stands in place. With the slide, t = 0 gives 1 and t = 1 gives 0; values outside that range
  // are clamped first.
  if (!slideFromBottom) return std::nullopt;
  if (reducedMotion) return 0.0;
  return 1.0 - orvia::curves::easeOutCubic().transform(std::clamp(t, 0.0, 1.0));
}

class DesktopFormRoute : public orvia::FormSheetRoute {
 public:
  DesktopFormRoute(QColor barrier, QString label, ContentBuilder builder, bool slideFromBottom)
      : FormSheetRoute(std::move(barrier), std::move(label), std::move(builder), orvia::FormSheetLayout::bottomAligned),
        slideFromBottom_(slideFromBottom) {}
  // Completing in the destructor ties the wait in show() to the route's real end, after any exit
  // animation, rather than to the start of the pop.
  ~DesktopFormRoute() override { gone.complete(); }
  bool slideFromBottom() const { return slideFromBottom_; }
  Completion<> gone;

 protected:
  orvia::RouteBox* createBox(QWidget* host) override;

 private:
  bool slideFromBottom_;
};

namespace {

// The route's box: with the slide, the page moves up from one full height below its place as
// the route's animation runs (and back down as it pops), clipped to the route's area. While it
// moves, the box paints the scrim in place and only the card of the moving page, so the scrim
// fades where it stands rather than rising with the card.
class DesktopFormBox : public orvia::RouteBox {
 public:
  DesktopFormBox(DesktopFormRoute* route, QWidget* host) : RouteBox(route, host), route_(route) {}

  void refresh() override {
    const std::optional<double> offset = zavedoDesktopFormOffset(
        route_->slideFromBottom(), orvia::WidgetThemeContext(this).disableAnimations(), route_->animation().value());
    // An offset of 0.25 in a box 800 high paints the page 200 lower. No offset and 0 both give the
    // identity transform.
    setPaintTransform(offset && *offset > 0 ? QTransform::fromTranslate(0, *offset * height()) : QTransform());
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    RouteBox::resizeEvent(event);
    // The shift is a share of the height, so a resize in the middle of the slide needs a new one.
    refresh();
  }
  void paintBelow(QPainter& painter) override {
    if (!isTransformed()) return;
    QColor scrim = route_->barrierColor();
    // A scrim alpha of 0.4 at animation value 0.5 is painted at 0.2. The clamp keeps the alpha in
    // range if the value overshoots.
    scrim.setAlphaF(float(scrim.alphaF() * std::clamp(route_->animation().value(), 0.0, 1.0)));
    orvia::fillRectInBands(painter, QRectF(rect()), scrim);
  }
  QPainterPath contentClip() const override {
    QPainterPath path;
    const orvia::FormSheetViewport* viewport = route_->viewport();
    if (!viewport || !content()) return path;
    const QWidget* card = viewport->card();
    const QRectF at(card->mapTo(content(), QPoint()), card->size());
    path.addRoundedRect(at, orvia::kFormSheetRadius, orvia::kFormSheetRadius);
    // The card's rectangle is taken in content coordinates, at rest. Without the mapping the clip
    // would stay there and cut the card while it slides.
    return paintTransform().map(path);
  }

 private:
  DesktopFormRoute* route_;
};

}  // namespace

orvia::RouteBox* DesktopFormRoute::createBox(QWidget* host) { return new DesktopFormBox(this, host); }

namespace {

PageElementLookup& lookupSlot() {
  // Built on first use, so setting the lookup does not depend on the order in which globals are
  // initialised.
  static PageElementLookup lookup;
  return lookup;
}

struct OpenForms {
  std::vector<std::shared_ptr<ZAvedoDesktopForm>> list;
  Broadcast<int> changes;
  // The new list is in place before the change is published, so a listener that calls openForms()
  // reads the current state.
  void assign(std::vector<std::shared_ptr<ZAvedoDesktopForm>> next) {
    list = std::move(next);
    changes.publish(0);
  }
};
OpenForms& openFormsState() {
  static OpenForms state;
  return state;
}

}  // namespace

void setPageElementLookup(PageElementLookup lookup) { lookupSlot() = std::move(lookup); }

QWidget* pageElementOf(PageLabel label) { return lookupSlot() ? lookupSlot()(label) : nullptr; }

std::shared_ptr<ZAvedoDesktopForm> ZAvedoDesktopForm::create(state::Container& container, QWidget* context,
                                                             ContentBuilder builder, bool slideFromBottom) {
  std::shared_ptr<ZAvedoDesktopForm> form(new ZAvedoDesktopForm());
  form->navigator_ = orvia::sheetNavigatorOf(context);
  form->slideFromBottom_ = slideFromBottom;
  // The form belongs to the shown page only when that page is mounted over the same navigator.
  const PageLabel shown = container.read(state::shownPageLabelProvider);
  if (QWidget* page = pageElementOf(shown); page && orvia::sheetNavigatorOf(page) == form->navigator_) {
    // Otherwise pageLabel_ stays empty and openFormOf() finds this form under no label.
    form->pageLabel_ = shown;
  }
  const QColor scrim = orvia::Theme::of(orvia::WidgetThemeContext(context))->colorScheme().alertScrim().toQColor();
  form->pending_ = std::make_unique<DesktopFormRoute>(scrim, orvia::sheetCloseText(context), std::move(builder), slideFromBottom);
  // Remains usable after show() moves pending_ into the navigator; it is cleared when the route
  // goes.
  form->route_ = form->pending_.get();
  return form;
}

ZAvedoDesktopForm::~ZAvedoDesktopForm() = default;

orvia::FormSheetRoute* ZAvedoDesktopForm::route() const { return route_; }

QCoro::Task<void> ZAvedoDesktopForm::show() {
  // Held in the coroutine frame, this keeps the form alive for the whole wait even if the caller
  // drops its pointer.
  auto self = shared_from_this();
  auto& forms = openFormsState();
  auto listed = forms.list;
  listed.push_back(self);
  forms.assign(std::move(listed));
  auto unlist = [self] {
    auto& state = openFormsState();
    // Reads the list afresh instead of reusing the copy from the start, because other forms may
    // have opened or closed during the wait.
    auto rest = state.list;
    std::erase(rest, self);
    state.assign(std::move(rest));
  };
  try {
    // The form is listed by now, so this leaves through the catch block, which takes it off the
    // list before passing the exception on.
    if (!pending_ || !navigator_) throw AppException(QStringLiteral("The form has nowhere to show"));
    // Copied before the push because the route, and its member with it, is destroyed by the time
    // the wait ends.
    Completion<> gone = pending_->gone;
    gone.onDone([self] { self->route_ = nullptr; });
    (void)navigator_->push(std::move(pending_));
    co_await gone.wait();
  } catch (...) {
    unlist();
    throw;
  }
  unlist();
}

void ZAvedoDesktopForm::dismiss() {
  // Does nothing for a route that is not pushed yet, has gone, or has another route on top of it.
  if (route_ && route_->navigator() && route_->isCurrent()) (void)route_->dismiss();
}

const std::vector<std::shared_ptr<ZAvedoDesktopForm>>& ZAvedoDesktopForm::openForms() { return openFormsState().list; }

Subscription ZAvedoDesktopForm::listenOpenForms(std::function<void()> listener) {
  return openFormsState().changes.subscribe([listener = std::move(listener)](const int&) { listener(); });
}

std::shared_ptr<ZAvedoDesktopForm> ZAvedoDesktopForm::openFormOf(PageLabel label) {
  const auto& list = openFormsState().list;
  // Searched from the back: if two forms of one page are listed, the one shown later is returned.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if ((*it)->pageLabel_ == label) return *it;
  }
  return nullptr;
}

}  // namespace veldra
