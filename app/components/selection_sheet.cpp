#include "components/selection_sheet.h"

#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/page_bits.h"
#include "components/settings_rows.h"
#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/entry_transitions.h"
#include "orvia_ui/lists/lazy_entry.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"

namespace veldra {

namespace {
constexpr int kRowEstimate = 64;
}  // namespace

std::vector<SelectionSection> matchingSections(const std::vector<SelectionSection>& sections, const SearchQuery& query,
                                               const std::function<QString(const QString&)>& labelOf,
                                               const QSet<QString>& removed) {
  std::vector<SelectionSection> out;
  for (const auto& section : sections) {
    SelectionSection kept{section.title, {}, section.subtitleOf};
    for (const auto& item : section.items) {
      if (removed.contains(item)) continue;
      if (query.isNotEmpty()) {
        std::vector<std::optional<QString>> texts{labelOf ? labelOf(item) : item};
        if (section.subtitleOf) texts.push_back(section.subtitleOf(item));
        if (!query.matches(texts)) continue;
      }
      kept.items.push_back(item);
    }
    if (!kept.items.empty()) out.push_back(std::move(kept));
  }
  return out;
}

SelectionSheet::SelectionSheet(SelectionSheetConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  setObjectName(QStringLiteral("selectionSheet"));
  scaffold_ = new Scaffold(ScaffoldConfig{.body = buildBody(), .title = config_.title}, this);
  if (offersSearch()) {
    ScaffoldConfig c = scaffold_->config();
    QPointer<SelectionSheet> self = this;
    c.searchState = AppBarSearchState{.onChanged = [self](const QString& text) {
      if (self) self->handleSearch(text);
    }};
    scaffold_->setConfig(std::move(c));
  }
}

SelectionSheet::~SelectionSheet() {
  if (transitions_) transitions_->dispose();
}

bool SelectionSheet::isLeaving(const QString& value) const { return transitions_ && transitions_->isLeaving(value); }

void SelectionSheet::handleSelected(const QString& value) {
  QPointer<SelectionSheet> self = this;
  if (config_.onSelected) config_.onSelected(value);
  if (!self) return;
  if (!config_.removePicked) {
    // The sheet may stay open: the check mark moves to the choice as it now reads.
    refresh();
    return;
  }
  bool nothingLeft = true;
  for (const auto& section : config_.sections) {
    for (const auto& item : section.items) {
      if (item != value && !removed_.contains(item) && !isLeaving(item)) nothingLeft = false;
    }
  }
  if (nothingLeft) {
    if (auto* nav = orvia::Navigator::of(this)) (void)nav->pop();
    return;
  }
  if (isLeaving(value)) return;
  if (!transitions_) {
    transitions_ = std::make_unique<orvia::EntryTransitions<QString>>(orvia::FrameClock::of(this), [self](const QString& left) {
      if (self) self->handleLeft(left);
    });
  }
  orvia::WidgetThemeContext context(this);
  transitions_->leave(value, orvia::motionDuration(context, orvia::milliseconds(300)));
  leaveOrder_.push_back(value);
  rebuild();
}

void SelectionSheet::handleLeft(const QString& value) {
  removed_.insert(value);
  rebuild();
}

bool SelectionSheet::offersSearch() const {
  std::size_t count = 0;
  for (const auto& s : config_.sections) count += s.items.size();
  return query_.isNotEmpty() || count > 9;
}

void SelectionSheet::handleSearch(const QString& text) {
  const SearchQuery next(text);
  if (next == query_) return;
  query_ = next;
  rebuild();
}

void SelectionSheet::setStatus(QWidget* status) {
  if (status == config_.status) return;
  config_.status = status;
  rebuild();
}

void SelectionSheet::setSections(std::vector<SelectionSection> sections) {
  const bool searched = offersSearch();
  config_.sections = std::move(sections);
  if (offersSearch() != searched) {
    ScaffoldConfig c = scaffold_->config();
    if (offersSearch()) {
      QPointer<SelectionSheet> self = this;
      c.searchState = AppBarSearchState{.onChanged = [self](const QString& text) {
        if (self) self->handleSearch(text);
      }};
    } else {
      c.searchState.reset();
    }
    scaffold_->setConfig(std::move(c));
  }
  // The first row in view and its place there: the new rows' heights are estimates until they
  // are built, so the old offset alone would not show the same rows.
  std::optional<std::pair<QString, int>> anchor;
  if (QScrollArea* area = list()) {
    for (const QPointer<QWidget>& row : rows_) {
      if (!row || !row->isVisible()) continue;
      const int top = row->mapTo(area->viewport(), QPoint(0, 0)).y();
      if (top + row->height() <= 0) continue;
      if (!anchor || top < anchor->second) anchor = std::make_pair(row->property("selectionValue").toString(), top);
    }
  }
  rebuild();
  QScrollArea* area = list();
  if (!anchor || !area) return;
  QPointer<SelectionSheet> self = this;
  QTimer::singleShot(0, area, [self, anchor] {
    if (!self || !self->list()) return;
    QWidget* entry = self->entries_.value(anchor->first);
    if (!entry) return;  // gone: the old offset stands
    self->buildAround(entry);
    QScrollArea* area = self->list();
    QScrollBar* bar = area->verticalScrollBar();
    const int top = entry->mapTo(area->widget(), QPoint(0, 0)).y();
    bar->setValue(std::clamp(top - anchor->second, bar->minimum(), bar->maximum()));
  });
}

std::vector<QWidget*> SelectionSheet::rows() const {
  std::vector<QWidget*> out;
  for (const QPointer<QWidget>& row : rows_)
    if (row) out.push_back(row);
  return out;
}

QScrollArea* SelectionSheet::list() const { return qobject_cast<QScrollArea*>(scaffold_->config().body); }

void SelectionSheet::refresh() {
  current_ = config_.selected ? config_.selected() : std::nullopt;
  // Built rows change in place (no new body: the list keeps its offset); rows built later read
  // the choice as they are made.
  for (const QPointer<QWidget>& w : rows_) {
    auto* row = static_cast<ListItem*>(w.data());
    if (!row) continue;
    const bool on = current_ && *current_ == row->property("selectionValue").toString();
    if (row->config().selected == on) continue;
    orvia::DecorationListItemConfig c = row->config();
    c.selected = on;
    row->setConfig(c);
    row->row()->setTrailing(on ? new orvia::SelectionCheck : nullptr);
  }
}

void SelectionSheet::rebuild() {
  ScaffoldConfig c = scaffold_->config();
  QWidget* old = c.body;
  // The rows are built again; the list stays where it was scrolled to.
  auto* oldArea = qobject_cast<QScrollArea*>(old);
  const int scrolled = oldArea ? oldArea->verticalScrollBar()->value() : 0;
  QWidget* fresh = buildBody();
  c.body = fresh;
  scaffold_->setConfig(std::move(c));
  if (auto* area = qobject_cast<QScrollArea*>(fresh); area && scrolled > 0) {
    QPointer<QScrollArea> target = area;
    QTimer::singleShot(0, area, [target, scrolled] {
      if (target) target->verticalScrollBar()->setValue(scrolled);
    });
  }
  if (old && old != fresh) old->deleteLater();
}

QWidget* SelectionSheet::buildRow(const SelectionSection& section, std::size_t index) {
  const auto labelOf = config_.labelOf ? config_.labelOf : [](const QString& v) { return v; };
  const QString item = section.items[index];
  const bool selected = current_ && *current_ == item;
  ListItemParts parts{.title = labelOf(item), .selected = selected};
  if (section.subtitleOf) parts.subtitle = section.subtitleOf(item);
  if (selected) parts.trailing = new orvia::SelectionCheck;
  if (config_.titleBuilder) {
    parts.titleBuilder = [builder = config_.titleBuilder, item](QWidget* label) { return builder(item, label); };
  }
  QPointer<SelectionSheet> self = this;
  auto* row = ListItem::plain(std::move(parts), [self, item] {
    if (self) self->handleSelected(item);
  });
  row->setAccessibleName(labelOf(item));
  row->setProperty("selectionValue", item);
  rows_.push_back(row);
  return row;
}

QWidget* SelectionSheet::buildBody() {
  rows_.clear();
  entries_.clear();
  ++generation_;
  current_ = config_.selected ? config_.selected() : std::nullopt;
  if (config_.status) return config_.status;
  const auto labelOf = config_.labelOf ? config_.labelOf : [](const QString& v) { return v; };
  auto sections = std::make_shared<const std::vector<SelectionSection>>(matchingSections(config_.sections, query_, labelOf, removed_));
  const bool removing = config_.removePicked && transitions_;
  if (sections->empty()) {
    auto* status = new orvia::NullStatus(query_.isNotEmpty() ? orvia::Illustration::search()
                                                             : illustrationOf(NullStatusIllustration::data));
    status->setTitle(query_.isNotEmpty() ? std::optional<QString>(AppLocalizations().noSearchResults()) : config_.emptyText);
    return status;
  }
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  QWidget* located = nullptr;
  QPointer<SelectionSheet> self = this;
  for (std::size_t s = 0; s < sections->size(); ++s) {
    const SelectionSection& section = (*sections)[s];
    QWidget* header = section.title ? static_cast<QWidget*>(new orvia::ListHeader(*section.title))
                                    : static_cast<QWidget*>(new orvia::ListSectionGap);
    if (!removing) {
      column->add(header);
      // Each row is built as it comes near the view: a sheet of thousands of options builds
      // what is seen.
      const int n = int(section.items.size());
      for (int i = 0; i < n; ++i) {
        auto* entry = new orvia::LazyEntry(
            [self, sections, s, i, n, generation = generation_]() -> QWidget* {
              // A body already replaced builds nothing of its own.
              if (!self || self->generation_ != generation) return nullptr;
              auto* row = static_cast<ListItem*>(self->buildRow((*sections)[s], std::size_t(i)));
              orvia::DecorationListItemConfig rc = row->config();
              rc.position = orvia::itemPositionIn(i, n);
              row->setConfig(rc);
              return row;
            },
            kRowEstimate);
        if (!located && current_ && *current_ == section.items[std::size_t(i)]) located = entry;
        if (!entries_.contains(section.items[std::size_t(i)])) entries_.insert(section.items[std::size_t(i)], entry);
        column->add(entry);
      }
      continue;
    }
    transitions_->place(std::vector<QString>(section.items.begin(), section.items.end()));
    // The header folds with the section's last option.
    bool allLeaving = true;
    for (const auto& item : section.items) allLeaving = allLeaving && transitions_->isLeaving(item);
    orvia::AnimationController* fold = nullptr;
    for (auto it = leaveOrder_.rbegin(); allLeaving && it != leaveOrder_.rend() && !fold; ++it) {
      if (std::find(section.items.begin(), section.items.end(), *it) != section.items.end()) fold = transitions_->animationOf(*it);
    }
    if (fold) {
      auto* wrapped = new orvia::EntryTransition(header);
      wrapped->setAnimation(fold, true);
      header = wrapped;
    }
    column->add(header);
    auto* group = new QWidget;
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < section.items.size(); ++i) {
      const QString& item = section.items[i];
      auto* row = static_cast<ListItem*>(buildRow(section, i));
      if (!located && current_ && *current_ == item) located = row;
      orvia::DecorationListItemConfig rc = row->config();
      rc.position = transitions_->positionOf(item);
      row->setConfig(rc);
      if (transitions_->isLeaving(item)) {
        auto* wrapped = new orvia::EntryTransition(row);
        wrapped->setAnimation(transitions_->animationOf(item), true);
        layout->addWidget(wrapped);
      } else {
        layout->addWidget(row);
      }
    }
    column->add(group);
  }
  if (located && !revealed_) {
    revealed_ = true;
    QPointer<QWidget> target = located;
    QTimer::singleShot(0, column, [self, target] {
      if (self && target) self->reveal(target);
    });
  }
  return column;
}

void SelectionSheet::reveal(QWidget* entry) {
  QScrollArea* area = list();
  if (!area || !area->widget() || !area->widget()->isAncestorOf(entry)) return;
  // The choice and the rows that will show around it are built first: their estimates would
  // otherwise give way to their real heights after the jump and move the choice off centre.
  buildAround(entry);
  QScrollBar* bar = area->verticalScrollBar();
  const int top = entry->mapTo(area->widget(), QPoint(0, 0)).y();
  const int height = entry->height();
  const int view = area->viewport()->height();
  const int offset = bar->value();
  if (top >= offset && top + height <= offset + view) return;  // fully visible: no movement
  bar->setValue(std::clamp(top + height / 2 - view / 2, bar->minimum(), bar->maximum()));
}

void SelectionSheet::buildAround(QWidget* entry) {
  QScrollArea* area = list();
  if (!area || !area->widget() || !area->widget()->isAncestorOf(entry)) return;
  if (QLayout* layout = area->widget()->layout()) {
    const int around = area->viewport()->height() / 40 + 2;
    const int at = layout->indexOf(entry);
    for (int i = std::max(0, at - around); at >= 0 && i < std::min(layout->count(), at + around + 1); ++i) {
      if (auto* lazy = dynamic_cast<orvia::LazyEntry*>(layout->itemAt(i)->widget())) lazy->build();
    }
    layout->activate();
  }
  area->setWidgetResizable(area->widgetResizable());
}

void SelectionSheet::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
