#include "components/selection_sheet.h"

#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/page_bits.h"
#include "components/settings_rows.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"

namespace veldra {

std::vector<SelectionSection> matchingSections(const std::vector<SelectionSection>& sections, const SearchQuery& query,
                                               const std::function<QString(const QString&)>& labelOf) {
  std::vector<SelectionSection> out;
  for (const auto& section : sections) {
    SelectionSection kept{section.title, {}, section.subtitleOf};
    for (const auto& item : section.items) {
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
  c.body = buildBody();
  scaffold_->setConfig(std::move(c));
  if (old) old->deleteLater();
}

QWidget* SelectionSheet::buildBody() {
  rows_.clear();
  const auto labelOf = config_.labelOf ? config_.labelOf : [](const QString& v) { return v; };
  const auto sections = matchingSections(config_.sections, query_, labelOf);
  const std::optional<QString> current = config_.selected ? config_.selected() : std::nullopt;
  if (sections.empty()) {
    auto* status = new orvia::NullStatus(query_.isNotEmpty() ? orvia::Illustration::search()
                                                             : illustrationOf(NullStatusIllustration::data));
    status->setTitle(query_.isNotEmpty() ? std::optional<QString>(AppLocalizations().noSearchResults()) : config_.emptyText);
    return status;
  }
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  QWidget* located = nullptr;
  for (const auto& section : sections) {
    if (section.title) column->add(new orvia::ListHeader(*section.title));
    else column->add(new orvia::ListSectionGap);
    std::vector<QWidget*> rows;
    for (const auto& item : section.items) {
      const bool selected = current && *current == item;
      ListItemParts parts{.title = labelOf(item), .selected = selected};
      if (section.subtitleOf) parts.subtitle = section.subtitleOf(item);
      if (selected) parts.trailing = new orvia::SelectionCheck;
      const auto onSelected = config_.onSelected;
      auto* row = ListItem::plain(std::move(parts), [onSelected, item] {
        if (onSelected) onSelected(item);
      });
      row->setAccessibleName(labelOf(item));
      if (selected && !located) located = row;
      rows.push_back(row);
      rows_.push_back(row);
    }
    column->add(settingsGroup(rows));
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
