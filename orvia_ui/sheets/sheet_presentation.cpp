#include "orvia_ui/sheets/sheet_presentation.h"

#include <QEvent>
#include <QWidget>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/sheets/side_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {

QColor alertScrimOf(QWidget* context) { return Theme::of(WidgetThemeContext(context))->colorScheme().alertScrim().toQColor(); }

RouteFuture<QVariant> pushBottomSheet(SheetBuilder builder, QWidget* context, const SheetProps& props) {
  Navigator* nav = sheetNavigatorOf(context);
  if (!nav) return RouteFuture<QVariant>::ready(QVariant());
  SnapSheetOptions o;
  o.detents = props.detents;
  o.initiallyExpanded = props.initiallyExpanded;
  o.resizeContentForKeyboard = props.resizeContentForKeyboard;
  o.fitsContent = true;
  return nav->push(std::make_unique<SnapSheetRoute>(
      [builder = std::move(builder)](QWidget* parent, SheetScrollController*) { return builder(parent); },
      alertScrimOf(context), sheetCloseText(context), o));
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
  return nav->push(std::make_unique<FormSheetRoute>(alertScrimOf(context), sheetCloseText(context),
                                                    std::move(builder), layout, props.backgroundColor));
}

RouteFuture<QVariant> showExtend(QWidget* context, SheetBuilder builder, ExtendProps props) {
  if (ViewScope::isMobileOf(context) || props.forceFull) return pushFullPage(std::move(builder), context);
  return pushSideSheet(std::move(builder), context, std::nullopt);
}

RouteFuture<QVariant> showSnapSheet(QWidget* context, SnapSheetBuilder builder, double initialScrollOffset) {
  if (!ViewScope::isMobileOf(context)) {
    return pushSideSheet([builder = std::move(builder)](QWidget* parent) { return builder(parent, nullptr); },
                         context, std::nullopt);
  }
  Navigator* nav = sheetNavigatorOf(context);
  if (!nav) return RouteFuture<QVariant>::ready(QVariant());
  SnapSheetOptions o;
  o.initialScrollOffset = initialScrollOffset;
  return nav->push(std::make_unique<SnapSheetRoute>(std::move(builder), alertScrimOf(context),
                                                    sheetCloseText(context), o));
}

std::unique_ptr<SheetScrollController> sheetScrollController(QWidget* context, double initialOffset) {
  if (const SheetScrollScope* scope = SheetScrollScope::of(context); scope && scope->createController) {
    return scope->createController(initialOffset);
  }
  return std::make_unique<SheetScrollController>(nullptr, initialOffset);
}

}  // namespace orvia
