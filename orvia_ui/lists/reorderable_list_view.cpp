/*
 * Joins a reorderable list's rows and an optional footnote into one delegate and hosts it in a
 * padded scroll view. The delegate leaves the rows to an inner SliverOrviaList and answers itself
 * for the one child after them. The widget derives the delegate's options from its own and the
 * current theme, so a theme change runs through setOptions just as new data does. The view is told
 * the number of rows without the footnote, and its drops are forwarded to the owner.
 */
#include "orvia_ui/lists/reorderable_list_view.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/surfaces/card.h"

namespace orvia {
namespace {

// The footnote's key, apart from every row key.
constexpr ItemKey kFooterKey = ~ItemKey{0};

// Spacing keeps its default of 0, so the inner list makes no gaps and its child numbers equal row
// indexes, which the delegate relies on.
SliverOrviaList::Options rowOptions(const SliverOrviaReorderableList::Options& o) {
  SliverOrviaList::Options r;
  r.itemCount = o.itemCount;
  r.itemBuilder = o.itemBuilder;
  r.itemExtent = o.itemExtent;
  r.estimatedExtent = o.estimatedItemExtent;
  r.keyOf = o.keyOf;
  r.indexOfKey = o.indexOfKey;
  return r;
}

}  // namespace

SliverOrviaReorderableList::SliverOrviaReorderableList(Options options)
    : o_(std::move(options)), rows_(rowOptions(o_)) {}

void SliverOrviaReorderableList::setOptions(Options options) {
  o_ = std::move(options);
  rows_.setOptions(rowOptions(o_));
}

std::size_t SliverOrviaReorderableList::itemCount() const { return o_.itemCount + (hasFooter() ? 1 : 0); }

ItemKey SliverOrviaReorderableList::keyOf(std::size_t index) const {
  if (index >= o_.itemCount) return kFooterKey;
  return rows_.keyOf(index);
}

std::optional<std::size_t> SliverOrviaReorderableList::indexOfKey(ItemKey key) const {
  // Tested before the rows are asked, so no row key may equal it. A footnote key kept from earlier
  // options gives none once the footnote is gone.
  if (key == kFooterKey) return hasFooter() ? std::optional<std::size_t>(o_.itemCount) : std::nullopt;
  return rows_.indexOfKey(key);
}

std::unique_ptr<ListItem> SliverOrviaReorderableList::build(std::size_t index, std::unique_ptr<ListItem> recycled) {
  if (index >= o_.itemCount) {
    return ListFooterItem::reuse(recycled, o_.footer.value_or(QString()), o_.footerStyle);
  }
  // A recycled footnote is no row.
  if (dynamic_cast<ListFooterItem*>(recycled.get())) recycled.reset();
  return rows_.build(index, std::move(recycled));
}

double SliverOrviaReorderableList::estimateExtent(std::optional<std::size_t> index, double crossAxisExtent) {
  if (!hasFooter()) return rows_.estimateExtent(index, crossAxisExtent);
  if (!index) return 0;  // the footnote differs from the rows
  if (*index >= o_.itemCount) return ListFooterItem::extentFor(o_.footerStyle);
  return rows_.estimateExtent(index, crossAxisExtent);
}

OrviaReorderableListView::OrviaReorderableListView(Options options, QWidget* parent)
    : QWidget(parent), o_(std::move(options)), theme_(this, [this]() { setOptions(o_); }) {
  sliver_ = std::make_unique<SliverOrviaReorderableList>(sliverOptions());
  view_ = std::make_unique<OrviaListView>(*sliver_, this);
  view_->setPadding(o_.padding);
  view_->setCacheExtent(o_.cacheExtent);
  view_->setReorderableCount(o_.itemCount);
  view_->proxyDecorator = o_.proxyDecorator;
  // Looks the callback up at the time of the drop, so one replaced by setOptions takes effect
  // without wiring it again. The proxy decorator is assigned instead and has to be set on each
  // change.
  view_->onReorderItem = [this](std::size_t from, std::size_t to) {
    if (o_.onReorderItem) o_.onReorderItem(from, to);
  };
  sortMode_ = SortModeScope::watch(this, [this](std::optional<bool>) { applySorting(); });
  applySorting();
}

OrviaReorderableListView::~OrviaReorderableListView() {
  // The view's rows belong to the delegate; the view goes first.
  view_.reset();
}

SliverOrviaReorderableList::Options OrviaReorderableListView::sliverOptions() const {
  SliverOrviaReorderableList::Options s;
  s.itemCount = o_.itemCount;
  s.itemBuilder = o_.itemBuilder;
  s.keyOf = o_.keyOf;
  s.indexOfKey = o_.indexOfKey;
  s.itemExtent = o_.itemExtent;
  s.estimatedItemExtent = o_.estimatedItemExtent;
  s.footer = o_.footer;
  s.rowsMarkChanges = o_.rowsMarkChanges;
  // Without a theme the footnote keeps the default style.
  if (const ThemeDataPtr theme = Theme::of(theme_)) {
    s.footerStyle = laidOutTextStyle(theme_, themeTextStyle(*theme, AppTextStyle::footnote));
    s.footerStyle.color = theme->colorScheme().onSurfaceVariant.toQColor();
  }
  return s;
}

void OrviaReorderableListView::setOptions(Options options) {
  // The parameter is a copy, which lets the theme callback pass `o_` itself.
  o_ = std::move(options);
  // `theme_` is constructed before the view and its callback leads here; until the view exists,
  // storing the options is enough.
  if (!view_) return;
  sliver_->setOptions(sliverOptions());
  view_->setPadding(o_.padding);
  view_->setCacheExtent(o_.cacheExtent);
  view_->setReorderableCount(o_.itemCount);
  view_->proxyDecorator = o_.proxyDecorator;
  applySorting();
  // Comes last, when the delegate, the row count and the sorting already describe the new rows.
  view_->dataChanged();
}

void OrviaReorderableListView::applySorting() {
  // A list told to sort keeps its rows' taps on Enter; the page's sort mode makes rows handles.
  view_->setSorting(o_.sorting.value_or(SortModeScope::maybeOf(this).value_or(false)), !o_.sorting.has_value());
}

void OrviaReorderableListView::resizeEvent(QResizeEvent*) { view_->setGeometry(rect()); }

}  // namespace orvia
