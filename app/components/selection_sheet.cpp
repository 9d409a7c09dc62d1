#include "components/selection_sheet.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/page_bits.h"
#include "components/settings_rows.h"
#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/entry_transitions.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/lists/widget_list_view.h"
#include "orvia_ui/navigation/deferred_push.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"

namespace veldra {

namespace {
constexpr int kRowEstimate = 64;

// Calls `done` once `target` is shown with a size (a child of it): a page built ahead of the
// route that shows it is laid out at its real size only then.
class OnceShown : public QObject {
 public:
  OnceShown(QWidget* target, std::function<void()> done) : QObject(target), target_(target), done_(std::move(done)) {
    target->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type t = event->type();
    if ((t == QEvent::Show || t == QEvent::Resize) && target_->isVisible() && !target_->size().isEmpty() && done_ && !pending_) {
      pending_ = true;
      // After the event has been taken in (the rows placed at the new size).
      QTimer::singleShot(0, this, [this] {
        if (auto done = std::exchange(done_, nullptr)) done();
        deleteLater();
      });
    }
    return false;
  }

 private:
  QWidget* target_;
  std::function<void()> done_;
  bool pending_ = false;
};

struct Slot {
  std::size_t section = 0;
  std::optional<std::size_t> item;  // none: the section's header
};
}  // namespace

// The matching sections as the list shows them: per section its header row, then its options.
struct SelectionSheet::Shown {
  std::vector<SelectionSection> sections;
  std::vector<Slot> entries;
  bool removing = false;
  // In pick-to-remove mode, per section: the fold its header follows, or none.
  std::vector<orvia::AnimationController*> folds;
};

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
  // While a status shows (the options still loading), a route that waits for its content
  // holds its arrival for them.
  arrival_ = new orvia::ArrivalHold(this, config_.status == nullptr);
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
  arrival_->setReady(status == nullptr);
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
  std::optional<std::pair<QString, double>> anchor;
  if (orvia::WidgetListView* view = list()) {
    for (QWidget* row : rows()) {
      if (!row->isVisible()) continue;
      const int top = row->mapTo(view, QPoint(0, 0)).y();
      if (top + row->height() <= 0) continue;
      if (!anchor || top < anchor->second) anchor = std::make_pair(row->property("selectionValue").toString(), double(top));
    }
  }
  rebuild();
  orvia::WidgetListView* view = list();
  if (!anchor || !view || !shown_) return;
  std::optional<std::size_t> slot;
  for (std::size_t i = 0; i < shown_->entries.size() && !slot; ++i) {
    const Slot& at = shown_->entries[i];
    if (at.item && shown_->sections[at.section].items[*at.item] == anchor->first) slot = i;
  }
  if (!slot) return;  // gone: the old offset stands
  QPointer<SelectionSheet> self = this;
  QTimer::singleShot(0, view, [self, slot = *slot, top = anchor->second, shown = shown_] {
    if (!self || self->shown_ != shown || !self->list()) return;
    self->moveTo(slot, [top](const QRectF& r) { return r.top() - top; });
  });
}

std::vector<QWidget*> SelectionSheet::rows() const {
  std::vector<QWidget*> out;
  orvia::WidgetListView* view = list();
  if (!view) return out;
  for (QWidget* w : view->builtRows()) {
    if (auto* fold = dynamic_cast<orvia::EntryTransition*>(w)) w = fold->child();
    if (w && w->property("selectionValue").isValid()) out.push_back(w);
  }
  return out;
}

orvia::WidgetListView* SelectionSheet::list() const { return dynamic_cast<orvia::WidgetListView*>(scaffold_->config().body); }

void SelectionSheet::refresh() {
  current_ = config_.selected ? config_.selected() : std::nullopt;
  // Built rows change in place (no new body: the list keeps its offset); rows built later read
  // the choice as they are made.
  for (QWidget* w : rows()) {
    auto* row = static_cast<ListItem*>(w);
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
  auto* oldView = dynamic_cast<orvia::WidgetListView*>(old);
  const double scrolled = oldView ? oldView->position().pixels() : 0;
  QWidget* fresh = buildBody();
  c.body = fresh;
  scaffold_->setConfig(std::move(c));
  if (auto* view = dynamic_cast<orvia::WidgetListView*>(fresh); view && scrolled > 0) {
    // Laid out at the old body's size, so that fewer rows than before end at the list's end
    // at once instead of springing back from beyond it.
    if (view->size().isEmpty() && old) view->setGeometry(old->geometry());
    view->position().jumpTo(scrolled);
    view->placeNow();
    const orvia::ScrollMetrics& m = view->position().metrics();
    if (view->position().hasContentDimensions() && view->position().pixels() > m.maxScrollExtent) view->position().jumpTo(m.maxScrollExtent);
  }
  if (old && old != fresh) old->deleteLater();
}

QWidget* SelectionSheet::buildRow(const SelectionSection& section, std::size_t index) {
  const auto labelOf = config_.labelOf ? config_.labelOf : [](const QString& v) { return v; };
  const QString item = section.items[index];
  const bool selected = current_ && *current_ == item;
  ListItemParts parts{.title = labelOf(item), .titleLines = 1, .subtitleLines = 2, .selected = selected};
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
  return row;
}

QWidget* SelectionSheet::buildSlot(const Shown& shown, std::size_t slot) {
  const Slot& at = shown.entries[slot];
  const SelectionSection& section = shown.sections[at.section];
  if (!at.item) {
    QWidget* header = section.title ? static_cast<QWidget*>(new orvia::ListHeader(*section.title))
                                    : static_cast<QWidget*>(new orvia::ListSectionGap);
    orvia::AnimationController* fold = shown.folds.empty() ? nullptr : shown.folds[at.section];
    if (!fold) return header;
    auto* wrapped = new orvia::EntryTransition(header);
    wrapped->setAnimation(fold, true);
    return wrapped;
  }
  const std::size_t i = *at.item;
  const QString& item = section.items[i];
  auto* row = static_cast<ListItem*>(buildRow(section, i));
  orvia::DecorationListItemConfig rc = row->config();
  rc.position = shown.removing ? transitions_->positionOf(item) : orvia::itemPositionIn(int(i), int(section.items.size()));
  row->setConfig(rc);
  if (!shown.removing || !transitions_->isLeaving(item)) return row;
  auto* wrapped = new orvia::EntryTransition(row);
  wrapped->setAnimation(transitions_->animationOf(item), true);
  return wrapped;
}

QWidget* SelectionSheet::buildBody() {
  shown_.reset();
  current_ = config_.selected ? config_.selected() : std::nullopt;
  if (config_.status) return config_.status;
  const auto labelOf = config_.labelOf ? config_.labelOf : [](const QString& v) { return v; };
  auto shown = std::make_shared<Shown>();
  shown->sections = matchingSections(config_.sections, query_, labelOf, removed_);
  shown->removing = config_.removePicked && transitions_;
  if (shown->sections.empty() && !query_.isNotEmpty() && !config_.emptyText) {
    // Nothing to offer and nothing to say about it: an empty list.
    auto* view = new orvia::WidgetListView;
    view->setObjectName(QStringLiteral("selectionSheetList"));
    view->followInsets(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
    return view;
  }
  if (shown->sections.empty()) {
    auto* status = new orvia::NullStatus(query_.isNotEmpty() ? orvia::Illustration::search()
                                                             : illustrationOf(NullStatusIllustration::data));
    status->setTitle(query_.isNotEmpty() ? std::optional<QString>(AppLocalizations().noSearchResults()) : config_.emptyText);
    return status;
  }
  std::optional<std::size_t> located;
  for (std::size_t s = 0; s < shown->sections.size(); ++s) {
    const SelectionSection& section = shown->sections[s];
    shown->entries.push_back({s, std::nullopt});
    for (std::size_t i = 0; i < section.items.size(); ++i) {
      if (!located && current_ && *current_ == section.items[i]) located = shown->entries.size();
      shown->entries.push_back({s, i});
    }
    if (!shown->removing) continue;
    transitions_->place(section.items);
    // The header folds with the section's last option.
    bool allLeaving = true;
    for (const auto& item : section.items) allLeaving = allLeaving && transitions_->isLeaving(item);
    orvia::AnimationController* fold = nullptr;
    for (auto it = leaveOrder_.rbegin(); allLeaving && it != leaveOrder_.rend() && !fold; ++it) {
      if (std::find(section.items.begin(), section.items.end(), *it) != section.items.end()) fold = transitions_->animationOf(*it);
    }
    shown->folds.push_back(fold);
  }
  shown_ = shown;
  auto* view = new orvia::WidgetListView;
  view->setObjectName(QStringLiteral("selectionSheetList"));
  view->followInsets(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  QPointer<SelectionSheet> self = this;
  // Each row is built as it comes near the view and dropped once it leaves: a sheet of
  // thousands of options holds what is seen.
  view->setRows(
      shown->entries.size(),
      [self, shown = std::weak_ptr<const Shown>(shown)](std::size_t slot) -> QWidget* {
        // A body already replaced builds nothing of its own.
        const std::shared_ptr<const Shown> now = shown.lock();
        if (!self || !now || self->shown_ != now) return nullptr;
        return self->buildSlot(*now, slot);
      },
      kRowEstimate);
  if (located && !revealed_) {
    revealed_ = true;
    QTimer::singleShot(0, view, [self, slot = *located, shown = shown_] {
      if (self && self->shown_ == shown) self->reveal(slot);
    });
  }
  return view;
}

void SelectionSheet::reveal(std::size_t slot, bool waited) {
  orvia::WidgetListView* view = list();
  if (!view) return;
  if (view->height() <= 0 || !view->isVisible()) {
    // Not shown yet: once it is (the watch goes with the list).
    if (waited) return;
    QPointer<SelectionSheet> self = this;
    new OnceShown(view, [self, slot, shown = shown_] {
      if (self && self->shown_ == shown) self->reveal(slot, true);
    });
    return;
  }
  view->placeNow();
  if (const std::optional<QRectF> r = view->itemRect(slot)) {
    if (r->top() >= 0 && r->bottom() <= view->height()) return;  // fully visible: no movement
  } else {
    // Not built: centred by estimate first, never beyond the end.
    view->controller().jumpToItem(slot, view->position());
    const orvia::ScrollMetrics& m = view->position().metrics();
    if (view->position().pixels() > m.maxScrollExtent) view->position().jumpTo(m.maxScrollExtent);
  }
  const double middle = view->height() / 2.0;
  moveTo(slot, [middle](const QRectF& r) { return r.center().y() - middle; });
}

void SelectionSheet::moveTo(std::size_t slot, const std::function<double(const QRectF&)>& shift) {
  orvia::WidgetListView* view = list();
  if (!view) return;
  // Rows measured around the target replace their estimates and may move it: a few rounds.
  for (int round = 0; round < 4; ++round) {
    view->placeNow();
    const std::optional<QRectF> r = view->itemRect(slot);
    if (!r) {
      view->controller().jumpToItem(slot, view->position());
      continue;
    }
    const orvia::ScrollMetrics& m = view->position().metrics();
    const double pixels = view->position().pixels();
    const double target = std::clamp(pixels + shift(*r), m.minScrollExtent, m.maxScrollExtent);
    if (std::abs(target - pixels) < 0.5) break;
    view->position().jumpTo(target);
  }
  view->placeNow();
}

void SelectionSheet::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
