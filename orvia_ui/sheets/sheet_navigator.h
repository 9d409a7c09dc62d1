#pragma once
// How sheets sit among pages: the navigator a new sheet opens on (never a sheet's own page
// navigator), whether a context is a page inside a sheet, how far a sheet covers a page, and the
// parts of a sheet's header (drag handle, floating header with its fading scrim).
#include <QColor>
#include <QGradientStops>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/sheets/sheet.h"

namespace orvia {

// The base of every sheet route: it covers the page below (which stays visible under it),
// and its dismissal (barrier tap, fling, close button, Escape) goes through a replaceable
// dismiss handler, else through the navigator's back action so that pop guards can refuse.
class SheetCoverRoute : public Route {
 public:
  SheetCoverRoute(Builder builder, Duration duration, Duration reverseDuration, QColor barrierColor,
                  QString barrierLabel);
  ~SheetCoverRoute() override;

  const std::shared_ptr<DismissSlot>& dismissSlot() const { return dismissSlot_; }
  QColor barrierColor() const { return barrierColor_; }
  const QString& barrierLabel() const { return barrierLabel_; }
  bool supportsDragBack() const override { return false; }
  // The page below stays in sight under a sheet.
  bool opaque() const override { return false; }

  // Completes with whether the sheet was asked to close and did.
  virtual RouteFuture<bool> dismiss();

 private:
  std::shared_ptr<DismissSlot> dismissSlot_ = std::make_shared<DismissSlot>();
  QColor barrierColor_;
  QString barrierLabel_;
};

// The navigator on which sheets opened from `context` are pushed.
Navigator* sheetNavigatorOf(const QWidget* context);
// Whether the nearest navigator is the page navigator of a sheet.
bool isSheetPage(const QWidget* context);
// How far (0..1) a sheet covers the page that shows `context`.
double sheetCoverOf(const QWidget* context);

// The gradient stops of a floating header's scrim of height `height`: solid (90 %) over the
// solid fraction of the header and easing out to the end of the extension.
QGradientStops floatingHeaderScrim(QColor colour, double solidFraction, double extension, double height);

// A 28 × 4 bar centred 6 px below the top of its slot.
class SheetDragHandle : public QWidget {
 public:
  explicit SheetDragHandle(QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(28, 16); }
  static QRectF barRect(double width);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A header whose scrim (below its content) fades out `scrimExtension` px below it.
class FloatingHeader : public QWidget {
 public:
  FloatingHeader(QColor colour, double solidFraction, double scrimExtension, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  double solid_, extension_;
};

}  // namespace orvia
