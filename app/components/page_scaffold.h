#pragma once
// The application's page frame over the kit's `OrviaScaffold`: a declarative description
// (title, body, actions, search, selection, sort mode, confirm action) becomes the app bar with
// its leading button, title and actions folded under a budget of three bar slots (the rest go
// to "More"), the bar or docked search, the keyword strip, the sort mode and, in form sheets,
// foot actions. Control+F opens or focuses the search of the frontmost searchable page.
//
//   auto* page = new Scaffold({.body = list, .title = l10n.theme(), .actions = {...}});
//   page->setConfig(next);  // a rebuild: the typed query survives, sort mode ends if unsortable
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/popups/popup_menu.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class BackLayerScope;
class OrviaScaffold;
class ScaffoldBar;
class SearchField;
}  // namespace orvia

namespace veldra {

class SearchMotion;
struct SearchFrame;
enum class SearchReturn;
class BarSearchLayer;
class DockedSearch;

// A page's search: the change callback and the query (none: closed; empty: open, nothing typed).
struct AppBarSearchState {
  std::function<void(const QString&)> onChanged;
  std::optional<QString> query;
  AppBarSearchState withQuery(std::optional<QString> next) const {
    AppBarSearchState copy = *this;
    copy.query = std::move(next);
    return copy;
  }
};

struct ScaffoldKeyword {
  QString value;
  QString label;
  std::function<void()> onRemove;
  std::function<void()> onToggle;
  bool selected = false;
  bool startsSection = false;
};

// An observable list of keywords (the record screens' active filters).
class KeywordList : public ChangeNotifier {
 public:
  const std::vector<ScaffoldKeyword>& value() const { return value_; }
  void set(std::vector<ScaffoldKeyword> value) {
    value_ = std::move(value);
    notify();
  }

 private:
  std::vector<ScaffoldKeyword> value_;
};

struct ScaffoldConfig {
  QWidget* body = nullptr;
  std::optional<QColor> backgroundColor;
  std::optional<QString> title;
  // Replaces the title (an editable title field); built for each bar.
  std::function<QWidget*(QWidget* parent)> titleContent;
  std::vector<orvia::PopupMenuItemPtr> titleMenu;
  bool isLoading = false;
  // Ready-made actions after the selection buttons; built for each bar.
  std::vector<std::function<QWidget*(QWidget* parent)>> extraActions;
  std::optional<orvia::IconButtonData> primaryAction;
  std::vector<orvia::IconButtonData> actions;
  bool groupFirstActions = true;
  std::vector<orvia::PopupMenuItemPtr> menuItems;
  std::optional<orvia::IconButtonData> confirmAction;
  std::optional<AppBarSearchState> searchState;
  std::vector<orvia::IconButtonData> searchActions;
  bool keepSearchInBar = false;
  std::vector<orvia::IconButtonData> selectionActions;
  std::shared_ptr<KeywordList> keywords;
  std::optional<bool> resizeToAvoidBottomInset;
  bool sortable = false;
};

// The bar's slots after folding: what stays in the bar, what goes to "More".
struct FoldedActions {
  std::vector<orvia::PopupMenuItemPtr> menu;
  std::vector<orvia::IconButtonData> bar;
};
// Three bar slots: the search button, the confirm action and `otherSlots` take theirs first;
// one slot is kept for "More" once anything folds; a primary action folds last.
FoldedActions foldBarActions(bool hasSearch, const std::vector<orvia::IconButtonData>& actions, int otherSlots,
                             const std::optional<orvia::IconButtonData>& primary = std::nullopt,
                             const std::optional<orvia::IconButtonData>& confirmation = std::nullopt,
                             const std::vector<orvia::PopupMenuItemPtr>& menuItems = {});

// Bar slots the selection buttons take: one for the first two, one for each after.
int selectionSlots(int buttons);

// How the page sits in its container.
struct SheetPop {
  bool closesSheet = false;
  bool showsFootActions = false;
};
struct SheetForm {
  bool inBottomOrFormSheet = false;
  bool docked = false;
  std::optional<SheetPop> sheetPop;
  static SheetForm of(const QWidget* context, bool hasConfirm, bool keepSearchInBar, bool hasSearch);
};

// The sort toggle: three-line glyph, the kit's "sort" text.
orvia::IconButtonData sortModeAction(const QWidget* context, std::function<void()> onPressed, bool selected);

class Scaffold : public QWidget {
 public:
  explicit Scaffold(ScaffoldConfig config, QWidget* parent = nullptr);
  ~Scaffold() override;

  void setConfig(ScaffoldConfig config);
  const ScaffoldConfig& config() const { return config_; }

  // The search state in force (the page's with the current query).
  const std::optional<AppBarSearchState>& appBarState() const { return appBarState_; }
  bool searchSettled() const { return searchSettled_; }
  bool sorting() const { return sorting_; }
  bool compactBar() const { return compactBar_; }
  bool hasDockedSearch() const { return form_.docked; }
  const SheetForm& form() const { return form_; }

  void toggleSorting();
  void handleToSearch();
  void handleExitSearching();
  // Leaves the search and, when sorting, sort mode.
  void handleExitAppBarLayer();
  // The close callback of the enclosing sheet, else a pop of the nearest navigator.
  std::function<void()> closeSheet() const;
  // Whether this page is the one the user sees (active page scope, top of every navigator).
  bool isFrontmost() const;
  // Control+F: answers whether it was handled.
  bool handleSearchShortcut(QKeyEvent* event);

  orvia::OrviaScaffold* frame() const { return frame_; }
  orvia::AppBar* appBar() const;
  SearchMotion& searchMotion();
  orvia::SearchField* searchField() const;
  QWidget* searchActionWidget() const { return searchAction_; }
  QWidget* overflowButton() const { return overflow_; }
  BarSearchLayer* barSearch() const { return barSearch_; }
  DockedSearch* dockedSearch() const { return docked_; }
  // The bar's search field or the docked one, the shared text.
  QString searchText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class BarSearchLayer;
  friend class DockedSearch;
  friend class KeywordStrip;
  void rebuild();
  QWidget* buildBar(QWidget* host);
  QWidget* buildLeading(QWidget* host);
  QWidget* buildTitle(QWidget* host);
  std::vector<QWidget*> buildActions(QWidget* host);
  QWidget* buildFoot(QWidget* host);
  std::vector<QWidget*> buildSearchTrailing(QWidget* host, double* width);
  QWidget* buildKeywordStrip(QWidget* host);
  void setAppBarState(std::optional<AppBarSearchState> state);
  void notifyBar();
  void moveSearch(bool opening);
  void measureOrigin();
  void onSearchFocusChanged(bool focused);
  void onSearchEdited(const QString& text);
  void onMotionStopped();
  void refreshBackLayer();

  ScaffoldConfig config_;
  std::optional<AppBarSearchState> appBarState_;
  bool searchSettled_ = false;
  bool sorting_ = false;
  bool compactBar_ = true;
  SheetForm form_;
  QString searchText_;
  orvia::OrviaScaffold* frame_ = nullptr;
  orvia::ScaffoldBar* bar_ = nullptr;
  ChangeNotifier barChanged_;
  QPointer<QWidget> searchAction_;
  QPointer<QWidget> overflow_;
  BarSearchLayer* barSearch_ = nullptr;
  DockedSearch* docked_ = nullptr;
  std::unique_ptr<SearchMotion> motion_;
  std::vector<std::function<void(const SearchFrame&)>> channelApplies_;
  std::unique_ptr<orvia::BackLayerScope> backLayer_;
  orvia::WidgetThemeContext theme_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra
