#pragma once
// On the wide layout, panel screens that are bottom sheets on the narrow one open as a desktop
// form: a modal, bottom-aligned form sheet on the content area's navigator, remembered as
// belonging to the page shown when it opened and listed while open, so the sidebar can close a
// page's form instead of navigating away from it.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "enum/page_label.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "state/container/provider.h"

namespace orvia {
class Navigator;
}

namespace veldra {

// The element of a navigation page by its label (the home page answers; none while no home page
// is shown or the page is not built).
using PageElementLookup = std::function<QWidget*(PageLabel)>;
void setPageElementLookup(PageElementLookup lookup);
QWidget* pageElementOf(PageLabel label);

class DesktopFormRoute;

// The desktop form's vertical offset as a share of its height at animation value `t`: none
// for the form sheet's own alert motion (no slide asked); 0 at once with reduced motion;
// otherwise from 1 (one height below) to 0 along an ease-out cubic curve.
std::optional<double> zavedoDesktopFormOffset(bool slideFromBottom, bool reducedMotion, double t);

class ZAvedoDesktopForm : public std::enable_shared_from_this<ZAvedoDesktopForm> {
 public:
  using ContentBuilder = orvia::FormSheetRoute::ContentBuilder;
  // Takes the navigator and the shown page from `context` now; nothing is shown yet.
  static std::shared_ptr<ZAvedoDesktopForm> create(state::Container& container, QWidget* context,
                                                   ContentBuilder builder, bool slideFromBottom = false);
  ~ZAvedoDesktopForm();

  orvia::Navigator* navigator() const { return navigator_; }
  const std::optional<PageLabel>& pageLabel() const { return pageLabel_; }
  bool slideFromBottom() const { return slideFromBottom_; }
  // The route while it exists (pushed or not yet).
  orvia::FormSheetRoute* route() const;
  // Shows the form; completes once its route has gone (popped and finished its exit).
  QCoro::Task<void> show();
  // Closes the form through the sheet's own dismissal when its route is the current one.
  void dismiss();

  // Open forms in the order they were shown.
  static const std::vector<std::shared_ptr<ZAvedoDesktopForm>>& openForms();
  static Subscription listenOpenForms(std::function<void()> listener);
  // The page's open form: the last listed one with that label.
  static std::shared_ptr<ZAvedoDesktopForm> openFormOf(PageLabel label);

 private:
  ZAvedoDesktopForm() = default;

  orvia::Navigator* navigator_ = nullptr;
  std::optional<PageLabel> pageLabel_;
  bool slideFromBottom_ = false;
  std::unique_ptr<DesktopFormRoute> pending_;
  DesktopFormRoute* route_ = nullptr;
};

}  // namespace veldra
