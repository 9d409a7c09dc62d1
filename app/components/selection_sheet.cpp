#include "components/selection_sheet.h"

#include <QPointer>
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
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"

namespace veldra {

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
  if (config_.onSelected) config_.onSelected(value);
  if (!config_.removePicked) return;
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
    QPointer<SelectionSheet> self = this;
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
  if (old) old->deleteLater();
}

QWidget* SelectionSheet::buildBody() {
  rows_.clear();
  const auto labelOf = config_.labelOf ? config_.labelOf : [](const QString& v) { return v; };
  const auto sections = matchingSections(config_.sections, query_, labelOf, removed_);
  const bool removing = config_.removePicked && transitions_;
  const std::optional<QString> current = config_.selected ? config_.selected() : std::nullopt;
  if (sections.empty()) {
    auto* status = new orvia::NullStatus(query_.isNotEmpty() ? orvia::Illustration::search()
                                                             : illustrationOf(NullStatusIllustration::data));
    status->setTitle(query_.isNotEmpty() ? std::optional<QString>(AppLocalizations().noSearchResults()) : config_.emptyText);
    return status;
  }
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  QWidget* located = nullptr;
  QPointer<SelectionSheet> self = this;
  for (const auto& section : sections) {
    QWidget* header = section.title ? static_cast<QWidget*>(new orvia::ListHeader(*section.title))
                                    : static_cast<QWidget*>(new orvia::ListSectionGap);
    if (removing) {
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
    }
    column->add(header);
    std::vector<QWidget*> rows;
    for (const auto& item : section.items) {
      const bool selected = current && *current == item;
      ListItemParts parts{.title = labelOf(item), .selected = selected};
      if (section.subtitleOf) parts.subtitle = section.subtitleOf(item);
      if (selected) parts.trailing = new orvia::SelectionCheck;
      auto* row = ListItem::plain(std::move(parts), [self, item] {
        if (self) self->handleSelected(item);
      });
      row->setAccessibleName(labelOf(item));
      if (selected && !located) located = row;
      rows_.push_back(row);
      if (!removing) {
        rows.push_back(row);
        continue;
      }
      orvia::DecorationListItemConfig rc = row->config();
      rc.position = transitions_->positionOf(item);
      row->setConfig(rc);
      if (transitions_->isLeaving(item)) {
        auto* wrapped = new orvia::EntryTransition(row);
        wrapped->setAnimation(transitions_->animationOf(item), true);
        rows.push_back(wrapped);
      } else {
        rows.push_back(row);
      }
    }
    if (!removing) {
      column->add(settingsGroup(rows));
      continue;
    }
    auto* group = new QWidget;
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* row : rows) layout->addWidget(row);
    column->add(group);
  }
  if (located && !revealed_) {
    revealed_ = true;
    QPointer<QWidget> target = located;
    QPointer<orvia::ScrollColumn> view = column;
    QTimer::singleShot(0, column, [target, view] {
      if (target && view) view->ensureWidgetVisible(target, 0, 48);
    });
  }
  return column;
}

void SelectionSheet::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
