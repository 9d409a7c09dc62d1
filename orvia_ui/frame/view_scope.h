#pragma once
// Facts about the view and the page, published down the widget tree (runtime/scope.h):
// `ViewFacts` (view size, mobile-sized flag, caption-control space; watched per aspect, so a
// resize that keeps the mobile flag does not disturb widgets that only ask for it), whether the
// page is the one shown (`PageActivity`), and explicit top and bottom content insets.
#include <QMarginsF>
#include <QSizeF>
#include <optional>

#include "orvia_ui/runtime/scope.h"

namespace orvia {

// The view's mode from its width: up to 600 is mobile-sized.
inline bool isMobileWidth(double width) { return width <= 600; }

enum ViewAspect : AspectMask { kViewSize = 1u << 0, kViewIsMobile = 1u << 1, kViewWindowControls = 1u << 2 };

struct ViewFacts {
  QSizeF size;
  bool isMobile = false;
  QSizeF windowControls;
  bool operator==(const ViewFacts&) const = default;
};

template <>
struct ScopeAspects<ViewFacts> {
  static AspectMask changed(const ViewFacts& a, const ViewFacts& b) {
    AspectMask m = 0;
    if (a.size != b.size) m |= kViewSize;
    if (a.isMobile != b.isMobile) m |= kViewIsMobile;
    if (a.windowControls != b.windowControls) m |= kViewWindowControls;
    return m;
  }
};

struct ViewScope {
  static void provide(QWidget* host, ViewFacts facts) { Scope<ViewFacts>::provide(host, facts); }
  // Every reader needs a view scope above it; a missing one counts as a desktop view.
  static bool isMobileOf(const QWidget* w) {
    const ViewFacts* f = Scope<ViewFacts>::find(w);
    return f && f->isMobile;
  }
  static QSizeF sizeOf(const QWidget* w) {
    const ViewFacts* f = Scope<ViewFacts>::find(w);
    return f ? f->size : QSizeF();
  }
  static QSizeF windowControlsOf(const QWidget* w) {
    const ViewFacts* f = Scope<ViewFacts>::find(w);
    return f ? f->windowControls : QSizeF();
  }
  static Subscription watch(QWidget* w, std::function<void()> onChange, AspectMask aspects) {
    return Scope<ViewFacts>::watch(w, [onChange = std::move(onChange)](const ViewFacts*, AspectMask) { onChange(); },
                                   aspects);
  }
};

struct PageActivity {
  bool isActive = true;
  bool operator==(const PageActivity&) const = default;
};
// True outside any navigation page.
inline bool isPageActive(const QWidget* w) { return Scope<PageActivity>::of(w, PageActivity{}).isActive; }

struct TopInset {
  std::optional<double> inset;
  bool operator==(const TopInset&) const = default;
};
inline std::optional<double> topInsetOf(const QWidget* w) { return Scope<TopInset>::of(w).inset; }

struct BottomInset {
  double inset = 0;
  bool operator==(const BottomInset&) const = default;
};
inline double bottomInsetOf(const QWidget* w) { return Scope<BottomInset>::of(w).inset; }

// Icons of the platform's status area: light icons over dark colours and the reverse. A desktop
// window has no status area; the value is kept for the platforms that have one.
enum class StatusBarStyle { light, dark };

// The view's padding (the parts the system covers) and its bottom inset (an on-screen keyboard),
// as a subtree sees them. Frames and scaffolds republish changed copies below themselves; a
// desktop window has none of either.
struct ViewPadding {
  QMarginsF padding;
  double bottomInset = 0;
  bool operator==(const ViewPadding&) const = default;
};
inline ViewPadding viewPaddingOf(const QWidget* w) { return Scope<ViewPadding>::of(w); }

}  // namespace orvia
