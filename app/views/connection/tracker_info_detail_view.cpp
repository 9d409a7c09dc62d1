/*
 * Shows one connection record in a sheet as a set of tabs. The constructor builds the tabs and the
 * scaffold and then listens to the configuration; a change reaches rebuild, which replaces the tab
 * list only when the exchanges tab has to come or go. The tab builders hold copies of the record,
 * but only a pointer to the container, which must outlive the sheet.
 */
#include "views/connection/tracker_info_detail_view.h"

#include "components/page_scaffold.h"
#include "components/record/detail_tabs.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "state/providers/settings.h"
#include "views/mitm/mitm_exchanges_view.h"

namespace veldra {

// Declared here by hand, so the signature has to follow the definition.
std::vector<QWidget*> trackerInfoDetailSections(const TrackerInfo& r);

namespace {

bool captureOn(const PatchClashConfig& c) { return c.mitm.enable && c.mitm.capture; }

}  // namespace

TrackerInfoDetailView::TrackerInfoDetailView(state::Container& container, TrackerInfo record, QString title,
                                             QWidget* parent)
    : QWidget(parent), container_(container), record_(std::move(record)) {
  tabs_ = new DetailTabs({});
  scaffold_ = new Scaffold(ScaffoldConfig{.body = tabs_, .title = title}, this);
  capture_ = container_.listen(
      state::select(state::patchClashConfigProvider, [](const PatchClashConfig& c) { return captureOn(c); }),
      [this](const auto&, const auto& on) { rebuild(record_.metadata->mitm && bool(on)); }, true);
  // Makes sure the overview is there even if the listener has not filled the tabs yet.
  if (tabs_->tabCount() == 0) rebuild(false);
}

// The listener captures `this`, so it is ended before the members it uses are destroyed.
TrackerInfoDetailView::~TrackerInfoDetailView() { capture_.reset(); }

void TrackerInfoDetailView::rebuild(bool exchanges) {
  // exchanges_ starts as false, so without the tab count a first rebuild(false) would return and
  // leave no tabs.
  if (exchanges == exchanges_ && tabs_->tabCount() > 0) return;
  exchanges_ = exchanges;
  const AppLocalizations l10n;
  const TrackerInfo record = record_;
  std::vector<DetailTab> tabs{{l10n.overview(), [record](QWidget* parent) -> QWidget* {
                                 auto* column = new orvia::ScrollColumn(
                                     orvia::ScrollColumn::Padding{.top = 16.0, .bottom = 20, .sides = 16}, parent);
                                 for (QWidget* s : trackerInfoDetailSections(record)) {
                                   if (s != nullptr) column->add(s, 8);
                                 }
                                 return column;
                               }}};
  if (exchanges) {
    state::Container* c = &container_;
    tabs.push_back({l10n.httpRequests(), [c, record](QWidget* parent) -> QWidget* { return new MitmExchangesView(*c, record, parent); }});
  }
  tabs_->setTabs(std::move(tabs));
}

void TrackerInfoDetailView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

void showTrackerInfoDetail(QWidget* context, state::Container& container, const TrackerInfo& record, const QString& title) {
  state::Container* c = &container;
  orvia::showSheet([c, record, title](QWidget* parent) -> QWidget* {
    return new TrackerInfoDetailView(*c, record, title, parent);
  }, context);
}

}  // namespace veldra
