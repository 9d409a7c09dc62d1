/*
 * Builds the grouped card that holds override rows, the row that opens a list editor, and the
 * checks and texts which number and list rows share. The group box hands its rows to an animated
 * list by key and replaces its footer when the text differs. The list row is built from a shared
 * config: one closure draws it from the current value, another listens to the source and asks for
 * a redraw once the list really differs. An edit goes the other way, from the editor through a
 * comparison with the current list into the config's write function.
 */
#include "views/config/override_fields.h"

#include <QVBoxLayout>

#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_sections.h"
#include "pages/edit_views.h"

namespace veldra {

OverrideGroupBox::OverrideGroupBox(const QString& heading, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new orvia::ListHeader(heading));
  entries_ = new orvia::AnimatedEntries(true);
  // The entries take the group's width; their natural width must not widen the page.
  entries_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Rows built again later (a bound row) find their place in the card through the scope.
  entries_->applyPosition = [](QWidget* row, orvia::ItemPosition position) {
    if (auto* item = dynamic_cast<orvia::DecorationListItem*>(row)) {
      orvia::DecorationListItemConfig c = item->config();
      // An unchanged position ends here, so setConfig runs just for a row that moved, for example
      // from the middle of the card to its end.
      if (c.position == position) return;
      c.position = position;
      item->setConfig(c);
    } else {
      orvia::ItemPositionProvider::provide(row, position);
    }
  };
  column->addWidget(entries_);
}

void OverrideGroupBox::setEntries(std::vector<std::pair<QString, QWidget*>> rows, const std::optional<QString>& footer) {
  std::vector<orvia::AnimatedEntries::Entry> entries;
  for (auto& [key, row] : rows) entries.push_back({key, row});
  entries_->setEntries(std::move(entries));
  // The footer is compared by text, where none equals none, so an equal footer keeps its widget.
  // Otherwise the old widget is deleted, which also takes it out of the layout, and the new one is
  // appended below the entries.
  if (footer == footerText_) return;
  footerText_ = footer;
  delete footer_;
  footer_ = footer ? new orvia::ListFooter(*footer) : nullptr;
  if (footer_) layout()->addWidget(footer_);
}

orvia::AnimatedEntries* newOverrideGroups() {
  auto* groups = new orvia::AnimatedEntries(false);
  groups->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  groups->setObjectName(QStringLiteral("overrideGroups"));
  return groups;
}

std::optional<QString> validateOverrideNumber(const QString& text, const QString& label, qint64 min, qint64 max,
                                              const AppLocalizations& l10n) {
  const QString t = text.trimmed();
  bool ok = !t.isEmpty();
  // A minus counts only in first place with something after it: "-5" passes, while "-", "5-" and
  // "1.5" fail.
  for (int i = 0; ok && i < t.size(); ++i) ok = t[i].isDigit() || (i == 0 && t[i] == u'-' && t.size() > 1);
  // Digits too many for 64 bits clear ok here, so they get the "must be a number" text and not the
  // range text.
  const qint64 value = ok ? t.toLongLong(&ok) : 0;
  if (!ok) return l10n.numberTip(label);
  if (value >= min && value <= max) return std::nullopt;
  return l10n.numberRangeTip(label, QString::number(min), QString::number(max));
}

std::optional<QString> listOverrideIssue(
    const QStringList& items, const std::function<std::optional<QString>(const QString&, const AppLocalizations&)>& validator,
    const AppLocalizations& l10n) {
  if (!validator) return std::nullopt;
  for (const QString& item : items) {
    if (auto issue = validator(item, l10n)) return issue;
  }
  return std::nullopt;
}

QString listItemsSubtitle(const QStringList& items, const AppLocalizations& l10n) {
  return items.isEmpty() ? l10n.none() : l10n.itemsCount(items.size());
}

std::optional<QStringList> listEditResult(const QStringList& current, const QStringList& edited) {
  if (edited == current) return std::nullopt;
  return edited;
}

BoundRow* ConfigListEditItem(state::Container& container, ConfigListEditConfig config) {
  state::Container* c = &container;
  // The closures below outlive this call, so they share one config on the heap. The container is
  // held by plain pointer and must outlive the row.
  auto cfg = std::make_shared<ConfigListEditConfig>(std::move(config));
  return new BoundRow(
      [c, cfg]() -> QWidget* {
        const AppLocalizations t;
        const QStringList items = cfg->value();
        const QString title = cfg->label(t);
        const QString subtitle = cfg->subtitle ? cfg->subtitle(t) : listItemsSubtitle(items, t);
        auto* row = ListItem::open(
            ListItemParts{.title = title, .subtitle = subtitle, .leading = cfg->leading ? cfg->leading() : nullptr},
            [c, cfg, title, items](QWidget* parent) -> QWidget* {
              const AppLocalizations t;
              ItemValidator validator;
              // The wrapper is made only for a set check; wrapping an empty function would yield a
              // validator that looks set and throws when called.
              if (cfg->itemValidator) {
                validator = [cfg](const QString& item) { return cfg->itemValidator(item, AppLocalizations()); };
              }
              return ListEditView(*c, title, cfg->editorDescription ? std::optional<QString>(cfg->editorDescription(t)) : std::nullopt,
                                  items, cfg->itemMaxLength, validator,
                                  [cfg](const QStringList& edited) {
                                    // The edit is compared with the value at save time, not with
                                    // the items the editor was opened on.
                                    if (auto next = listEditResult(cfg->value(), edited)) cfg->write(*next);
                                  },
                                  parent);
            });
        return row;
      },
      [cfg](std::function<void()> onChange) {
        auto last = std::make_shared<QStringList>(cfg->value());
        return cfg->watch([cfg, last, onChange] {
          QStringList now = cfg->value();
          // The source may report changes that leave this list alone; comparing with the last seen
          // copy keeps the row from being rebuilt for them.
          if (now == *last) return;
          *last = std::move(now);
          onChange();
        });
      });
}

}  // namespace veldra
