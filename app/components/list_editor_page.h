#pragma once
// The page over a list of items that live in the application state (a custom profile's rules):
// reorderable rows, search, selection with delete and select all, and the add action. Unlike
// the edit views it keeps no copy: it reads the items on every build and reports each change
// to its owner at once. Rows are painted items of the virtualised list, built by the owner.
#include <QHash>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/completion.h"
#include "base/search.h"
#include "lifetime/lifetime.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/widgets/null_status.h"

namespace veldra {

// The add action: a plain "Add" button, or, with quick edit or extra items, a menu with "Add"
// first, the extra items, then "Quick edit".
struct ListEditorAddAction {
  std::function<void()> onAdd;
  std::function<void()> onQuickEdit;
  std::vector<orvia::PopupMenuItemPtr> extraItems;
  bool isMenu() const { return static_cast<bool>(onQuickEdit) || !extraItems.empty(); }
  std::vector<orvia::PopupMenuItemPtr> menuItems() const;
  orvia::IconButtonData button() const;
  // The bar widget: the button, anchoring the menu when there is one.
  std::function<QWidget*(QWidget* parent)> builder() const;
};

// An item's prepared search text, valid while the item is the one it was made from.
template <typename Item>
struct ListEditorSearchText {
  Item item;
  QString text;
};

// Visible items: the matching ones while searching. Texts are prepared once per item value: an
// edit keeps its id, so an entry made from the old value is made again, and entries of items
// that left the list are dropped.
template <typename Item, typename Id>
QList<Item> listEditorVisible(const QList<Item>& all, const SearchQuery& query, const std::function<QStringList(const Item&)>& texts,
                              const std::function<Id(const Item&)>& idOf, QHash<Id, ListEditorSearchText<Item>>& cache) {
  if (!texts || !query.isNotEmpty()) return all;
  QList<Item> out;
  QHash<Id, ListEditorSearchText<Item>> next;
  next.reserve(all.size());
  for (const auto& item : all) {
    const Id id = idOf(item);
    auto it = cache.find(id);
    QString text = it != cache.end() && it->item == item ? it->text : SearchQuery::textOf(texts(item));
    if (query.matchesText(text)) out.push_back(item);
    next.insert(id, ListEditorSearchText<Item>{item, std::move(text)});
  }
  cache = std::move(next);
  return out;
}

// The selected ids among `items`, in list order.
template <typename Item, typename Id>
QList<Id> listEditorLiveSelection(const QList<Item>& items, const QSet<Id>& selection, const std::function<Id(const Item&)>& idOf) {
  QList<Id> out;
  if (selection.isEmpty()) return out;
  for (const auto& item : items) {
    if (selection.contains(idOf(item))) out.push_back(idOf(item));
  }
  return out;
}

template <typename Item, typename Id>
struct ListEditorConfig {
  QString title;
  std::function<std::optional<QList<Item>>()> items;              // none while loading
  std::function<Subscription(std::function<void()>)> watch;       // calls back when the items change
  // The row for an item: index, selecting, selected, its place in the group, a recycled row.
  std::function<std::unique_ptr<orvia::ListItem>(const Item&, std::size_t, bool, bool, orvia::ItemPosition,
                                                 std::unique_ptr<orvia::ListItem>)>
      itemBuilder;
  std::function<void(std::size_t, std::size_t)> onReorder;
  std::function<void()> onAdd;
  std::function<void()> onQuickEdit;
  std::vector<orvia::PopupMenuItemPtr> addMenuItems;
  QString emptyText;
  std::optional<double> itemExtent;
  // The rows mark their own changes: a changed list repaints only the rows whose facts changed.
  bool rowsMarkChanges = false;
  std::function<Id(const Item&)> idOf;
  std::function<void(const QSet<Id>&)> onDelete;
  std::function<QStringList(const Item&)> searchTexts;  // none: no search
  std::function<void(const Item&)> onOpen;               // a tap while nothing is selected
  // Asks before deleting; the page deletes only on true (a dialog in the application).
  std::function<QCoro::Task<bool>(QString title)> confirmDelete;
  // A row's context menu (right click or the menu key); none while rows are selected.
  std::function<std::vector<orvia::PopupMenuItemPtr>(const Item&)> rowMenu;
};

template <typename Item, typename Id>
class ListEditorPage : public QWidget {
 public:
  using Config = ListEditorConfig<Item, Id>;
  explicit ListEditorPage(Config config, QWidget* parent = nullptr) : QWidget(parent), config_(std::move(config)) {
    orvia::OrviaReorderableListView::Options options;
    options.padding = QMarginsF(16, 8, 16, 24);
    options.sorting = true;
    list_ = new orvia::OrviaReorderableListView(options);
    QPointer<ListEditorPage> self = this;
    list_->view().onTap = [self](std::size_t index) {
      if (self) self->handleTap(index);
    };
    auto* empty = new orvia::NullStatus(illustrationOf(NullStatusIllustration::data));
    empty->setTitle(config_.emptyText);
    QWidget* content = list_;
    if (config_.rowMenu) {
      // The region opens the menu; the filter (installed after the region's, so it runs
      // first) puts the items of the row under the pointer in place.
      region_ = new orvia::ContextMenuRegion({}, list_);
      content = region_;
      list_->view().installEventFilter(this);
    }
    // Items already read start the page on them (no fade from an empty loading state).
    const auto initial = config_.items ? config_.items() : std::optional<QList<Item>>(QList<Item>{});
    switcher_ = new orvia::NullStatusSwitcher(
        orvia::NullStatusSwitcher::State{.isLoading = !initial.has_value(), .isEmpty = initial && initial->isEmpty()}, false,
                                              orvia::NullStatusSwitcher::Views{.emptyState = empty, .content = content});
    ScaffoldConfig sc{.body = switcher_, .title = config_.title};
    if (config_.searchTexts) {
      sc.searchState = AppBarSearchState{.onChanged = [self](const QString& text) {
        if (self) self->handleSearch(text);
      }};
    }
    scaffold_ = new Scaffold(std::move(sc), this);
    if (config_.watch) watching_ = config_.watch([self] {
      if (self) self->rebuild();
    });
    rebuild();
  }
  ~ListEditorPage() override { lifetime_.end(); }

  bool searching() const { return config_.searchTexts && query_.isNotEmpty(); }
  const QList<Item>& visible() const { return visible_; }
  QList<Id> liveSelection() const { return listEditorLiveSelection<Item, Id>(all_, selection_, config_.idOf); }
  const QSet<Id>& selection() const { return selection_; }
  Scaffold* scaffold() const { return scaffold_; }
  orvia::OrviaReorderableListView* list() const { return list_; }
  orvia::NullStatusSwitcher* switcher() const { return switcher_; }
  orvia::ContextMenuRegion* menuRegion() const { return region_; }

  // Rows of a new fixed height (the text scale changed): laid out again.
  void setItemExtent(std::optional<double> extent) {
    if (extent == config_.itemExtent) return;
    config_.itemExtent = extent;
    rebuild();
  }
  void handleSearch(const QString& text) {
    query_ = SearchQuery(text);
    rebuild();
  }
  void handleToggleSelected(const Item& item) {
    const Id id = config_.idOf(item);
    if (selection_.contains(id)) selection_.remove(id);
    else selection_.insert(id);
    rebuild();
  }
  void handleSelectAll() {
    QSet<Id> ids;
    for (const auto& item : visible_) ids.insert(config_.idOf(item));
    selection_ = (!ids.isEmpty() && selection_.contains(ids)) ? QSet<Id>{} : ids;
    rebuild();
  }
  // Deletes the selected visible items once confirmed; hidden selected ones stay selected.
  void handleDelete() {
    const QList<Id> deletable = listEditorLiveSelection<Item, Id>(visible_, selection_, config_.idOf);
    QSet<Id> ids(deletable.begin(), deletable.end());
    QSet<Id> remaining;
    for (const Id& id : liveSelection()) {
      if (!ids.contains(id)) remaining.insert(id);
    }
    auto task = [](QPointer<ListEditorPage> self, LifeWatch alive, QSet<Id> ids, QSet<Id> remaining) -> QCoro::Task<void> {
      bool confirmed = true;
      if (self->config_.confirmDelete) confirmed = co_await self->config_.confirmDelete(self->config_.title);
      if (!alive || !self || !confirmed) co_return;
      if (self->config_.onDelete) self->config_.onDelete(ids);
      self->selection_ = remaining;
      self->rebuild();
    };
    (void)Completion<>::from(task(this, lifetime_.watch(), ids, remaining));
  }
  void handleTap(std::size_t index) {
    if (index >= std::size_t(visible_.size())) return;
    const Item& item = visible_[qsizetype(index)];
    if (!liveSelection().isEmpty()) handleToggleSelected(item);
    else if (config_.onOpen) config_.onOpen(item);
  }
  void rebuild() {
    const auto read = config_.items ? config_.items() : std::optional<QList<Item>>(QList<Item>{});
    all_ = read.value_or(QList<Item>{});
    visible_ = listEditorVisible<Item, Id>(all_, query_, config_.searchTexts, config_.idOf, cache_);
    const QList<Id> selected = liveSelection();
    const bool selecting = !selected.isEmpty();
    QPointer<ListEditorPage> self = this;
    const bool deletable = selecting && !listEditorLiveSelection<Item, Id>(visible_, selection_, config_.idOf).isEmpty();
    // Sort mode needs something to sort, and rows with a menu keep the plain press for it.
    const bool sortable = config_.rowMenu && !selecting && all_.size() > 1;
    // The bar depends only on the selection's state and the sort offer: a change of the items
    // alone rebuilds no frame (with thousands of rules the frame's rebuild was most of an edit's turn).
    const BarState bar{selecting, deletable, sortable};
    if (bar_ != bar) {
      bar_ = bar;
      setBar(bar);
    }

    const QSet<Id> selectedSet(selected.begin(), selected.end());
    const QList<Item> rows = visible_;
    const std::size_t count = std::size_t(rows.size());
    auto options = list_->options();
    options.itemCount = count;
    options.itemExtent = config_.itemExtent;
    options.rowsMarkChanges = config_.rowsMarkChanges;
    if (config_.itemExtent) options.estimatedItemExtent = *config_.itemExtent;
    // Rows with a menu drag in the scaffold's sort mode; the others on a plain press.
    options.sorting = searching() ? std::optional<bool>(false) : config_.rowMenu ? std::nullopt : std::optional<bool>(true);
    options.padding = QMarginsF(16, orvia::contentTopPaddingOf(list_), 16, orvia::bottomInsetWithPaddingOf(list_) + 24);
    auto builder = config_.itemBuilder;
    auto idOf = config_.idOf;
    options.itemBuilder = [rows, builder, idOf, selectedSet, selecting, count](std::size_t i, std::unique_ptr<orvia::ListItem> recycled) {
      const Item& item = rows[qsizetype(i)];
      return builder(item, i, selecting, selectedSet.contains(idOf(item)), orvia::itemPositionIn(int(i), int(count)), std::move(recycled));
    };
    options.keyOf = [rows, idOf](std::size_t i) { return orvia::ItemKey(qHash(idOf(rows[qsizetype(i)]))); };
    // A key's place in the new rows, so a row that stays keeps its built item and its look
    // (looked up on first use: most changes ask for the built rows only).
    auto places = std::make_shared<std::optional<QHash<orvia::ItemKey, std::size_t>>>();
    options.indexOfKey = [rows, idOf, places](orvia::ItemKey key) -> std::optional<std::size_t> {
      if (!*places) {
        QHash<orvia::ItemKey, std::size_t> found;
        found.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) found.insert(orvia::ItemKey(qHash(idOf(rows[i]))), std::size_t(i));
        *places = std::move(found);
      }
      const auto it = (*places)->constFind(key);
      return it == (*places)->constEnd() ? std::nullopt : std::optional<std::size_t>(*it);
    };
    options.onReorderItem = [self](std::size_t from, std::size_t to) {
      if (self && !self->searching() && self->config_.onReorder) self->config_.onReorder(from, to);
    };
    list_->setOptions(std::move(options));
    switcher_->setState(!read.has_value(), visible_.isEmpty(), searching());
  }

 protected:
  void resizeEvent(QResizeEvent*) override { scaffold_->setGeometry(rect()); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (region_ && list_ && watched == &list_->view() && event->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::RightButton) {
        const auto index = list_->view().indexAt(me->position());
        std::vector<orvia::PopupMenuItemPtr> items;
        if (index && *index < std::size_t(visible_.size()) && liveSelection().isEmpty())
          items = config_.rowMenu(visible_[qsizetype(*index)]);
        region_->setItems(std::move(items));
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    bar_.reset();  // shown in its place: the frame is built again for it
    rebuild();
  }

 private:
  struct BarState {
    bool selecting = false;
    bool deletable = false;
    bool sortable = false;
    bool operator==(const BarState&) const = default;
  };
  void setBar(const BarState& bar) {
    QPointer<ListEditorPage> self = this;
    ScaffoldConfig c = scaffold_->config();
    c.selectionActions.clear();
    c.extraActions.clear();
    c.sortable = bar.sortable;
    const bool deletable = bar.deletable;
    if (bar.selecting) {
      c.selectionActions = {
          orvia::IconButtonData{.glyph = binGlyph(), .onPressed = deletable ? std::function<void()>([self] { if (self) self->handleDelete(); }) : std::function<void()>(), .tooltip = deleteText()},
          orvia::IconButtonData{.glyph = checkGlyph(), .onPressed = [self] { if (self) self->handleSelectAll(); }, .tooltip = selectAllText()}};
    } else {
      c.extraActions = {ListEditorAddAction{config_.onAdd, config_.onQuickEdit, config_.addMenuItems}.builder()};
    }
    scaffold_->setConfig(std::move(c));
  }
  static orvia::GlyphPtr binGlyph();
  static orvia::GlyphPtr checkGlyph();
  static QString deleteText();
  static QString selectAllText();
  Config config_;
  SearchQuery query_;
  QHash<Id, ListEditorSearchText<Item>> cache_;
  QSet<Id> selection_;
  QList<Item> all_;
  QList<Item> visible_;
  Scaffold* scaffold_ = nullptr;
  orvia::NullStatusSwitcher* switcher_ = nullptr;
  orvia::OrviaReorderableListView* list_ = nullptr;
  orvia::ContextMenuRegion* region_ = nullptr;
  Subscription watching_;
  std::optional<BarState> bar_;  // what the bar was built for
  Lifetime lifetime_;
};

// The texts and glyphs the page's selection actions use (defined once, not per instantiation).
orvia::GlyphPtr listEditorBinGlyph();
orvia::GlyphPtr listEditorCheckGlyph();
QString listEditorDeleteText();
QString listEditorSelectAllText();

template <typename Item, typename Id>
orvia::GlyphPtr ListEditorPage<Item, Id>::binGlyph() { return listEditorBinGlyph(); }
template <typename Item, typename Id>
orvia::GlyphPtr ListEditorPage<Item, Id>::checkGlyph() { return listEditorCheckGlyph(); }
template <typename Item, typename Id>
QString ListEditorPage<Item, Id>::deleteText() { return listEditorDeleteText(); }
template <typename Item, typename Id>
QString ListEditorPage<Item, Id>::selectAllText() { return listEditorSelectAllText(); }

// The application's delete question: "Are you sure you want to delete the selected {title}?".
QCoro::Task<bool> confirmListEditorDelete(QString title);

}  // namespace veldra
