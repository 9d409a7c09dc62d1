/*
 * Turns the stored style, the loading flag and the delay-test flag into one scaffold
 * configuration, and does so again whenever one of them changes. Listeners set up in the
 * constructor call rebuild(), which gathers the body, the app bar actions, the menu and the search
 * callback. Menu choices and search text are written to providers, not to widgets, and take effect
 * through the listeners there. The body is cached and replaced only when the layout kind changes.
 * The first scaffold can be built only when the kit's texts are reachable from this widget, so
 * event() retries until then.
 */
#include "views/proxies/proxies_view.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "actions/proxies_action.h"
#include "components/app_glyphs.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/runtime/page_storage.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/providers/group_views.h"
#include "state/providers/progress.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxies_tab_view.h"

namespace veldra {

namespace {

// The submenu works like a radio group: one child per value, with the child equal to `current`
// ticked. The callback and the value are copied into each child, so the items can outlive this
// call.
template <typename T>
orvia::PopupMenuItemPtr optionsMenuItem(const orvia::GlyphPtr& glyph, const QString& title, std::function<void(T)> onSelected,
                                        const std::vector<T>& values, std::function<QString(T)> labelOf, T current,
                                        bool startsSection) {
  std::vector<orvia::PopupMenuItemPtr> children;
  for (T value : values) {
    children.push_back(orvia::PopupMenuItem::make(
        {.label = labelOf(value), .onSelected = [onSelected, value] { onSelected(value); }, .checked = value == current}));
  }
  orvia::PopupMenuItem parent{.label = title, .glyph = glyph, .children = std::move(children)};
  if (startsSection) parent.section = orvia::PopupMenuSection{};
  return orvia::PopupMenuItem::make(std::move(parent));
}

// True when at least one term is left after the split, so "  " gives false and " hk " gives true.
// The trim also drops terms made of other white space, such as a lone tab, which the split on
// spaces keeps.
bool hasSearchTerms(const QString& text) {
  for (const QString& term : text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!term.trimmed().isEmpty()) return true;
  }
  return false;
}

// The body's empty states over the layout: no groups at all, or none matching the search.
class ProxiesBody : public QWidget {
 public:
  ProxiesBody(state::Container& container, QWidget* content, bool tab, QWidget* parent = nullptr)
      : QWidget(parent), container_(container) {
    AppLocalizations l10n;
    auto* empty = new orvia::NullStatus(illustrationOf(NullStatusIllustration::proxies));
    empty->setTitle(l10n.nullTip(l10n.proxies()));
    // The switcher has to exist before the listeners below, because their callbacks end in sync(),
    // which uses it.
    switcher_ = new orvia::NullStatusSwitcher({}, false, {.emptyState = empty, .content = content}, this);
    // Only the provider of the layout on show is followed. The choice is fixed for the life of
    // this widget, so a change of layout needs a new ProxiesBody.
    if (tab) {
      lifetime_ += container_.listen(
          state::proxiesTabStateProvider,
          [this](const std::optional<ProxiesTabState>&, const ProxiesTabState& s) {
            empty_ = s.groups.isEmpty();
            sync();
          },
          true);
    } else {
      lifetime_ += container_.listen(
          state::proxiesListStateProvider,
          [this](const std::optional<ProxiesListState>&, const ProxiesListState& s) {
            empty_ = s.groups.isEmpty();
            sync();
          },
          true);
    }
    lifetime_ += container_.listen(
        state::queryProvider(QueryTag::proxies),
        [this](const std::optional<QString>&, const QString& q) {
          searching_ = hasSearchTerms(q);
          sync();
        },
        true);
  }
  orvia::NullStatusSwitcher* switcher() const { return switcher_; }

 protected:
  void resizeEvent(QResizeEvent*) override { switcher_->setGeometry(rect()); }

 private:
  // Both flags are passed on together, so the listeners may fire in any order. Loading stays false
  // here because the page shows it through the scaffold's isLoading.
  void sync() { switcher_->setState(false, empty_, searching_); }
  state::Container& container_;
  orvia::NullStatusSwitcher* switcher_;
  bool empty_ = false;
  bool searching_ = false;
  // Declared last and so destroyed first, while the flags that the callbacks write still exist.
  Lifetime lifetime_;
};

}  // namespace

ProxiesView::ProxiesView(state::Container& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
  setObjectName(QStringLiteral("proxiesView"));
  orvia::PageStorage::provide(this);
  lifetime_ += container_.listen(
      state::proxiesStyleSettingProvider,
      [this](const std::optional<ProxiesStyleProps>& prev, const ProxiesStyleProps& next) {
        const bool tab = next.type == ProxiesType::tab;
        // Switching from tab to list makes `tab` differ from isTab_, so the body is replaced. A
        // new sort order or card size alone gives false, and the current body stays.
        const bool changed = !prev || tab != isTab_ || !built_;
        isTab_ = tab;
        if (changed) {
          // Deletion waits for the event loop, so the QPointer would still hold the old body here.
          // It is cleared by hand, or body() would return the widget that is about to go.
          if (bodyHost_) bodyHost_->deleteLater();
          bodyHost_ = nullptr;
        }
        rebuild();
      },
      true);
  lifetime_ += container_.listen(
      state::loadingProvider(LoadingTag::proxies), [this](const std::optional<bool>&, const bool&) {
        // Without a scaffold there is nothing to refresh: the first rebuild() reads the current
        // value itself.
        if (scaffold_) rebuild();
      });
  lifetime_ += container_.listen(
      state::currentGroupDelayTestingProvider, [this](const std::optional<bool>&, const bool&) {
        if (scaffold_) rebuild();
      });
}

// Ends the listeners before the members and child widgets go, so no callback runs rebuild() on a
// page that is half destroyed.
ProxiesView::~ProxiesView() { lifetime_.end(); }

// Checks isTab_ first, because after a switch list_ can still point at the old list until its
// deletion runs. The result is also null in the list layout before the first body is built.
ProxiesListView* ProxiesView::listView() const { return isTab_ ? nullptr : list_.data(); }

ProxiesTabView* ProxiesView::tabView() const { return isTab_ ? tab_.data() : nullptr; }

// The callback looks up tabView() when pressed, so a button left from before a layout switch does
// nothing. The loading flag is a snapshot, which is why the delay-test listener has to rebuild the
// page.
std::optional<orvia::IconButtonData> ProxiesView::delayTestAction() {
  if (!isTab_) return std::nullopt;
  QPointer<ProxiesView> self(this);
  return orvia::IconButtonData{.glyph = orvia::Glyphs::bolt(),
                               .onPressed =
                                   [self] {
                                     if (self && self->tabView()) self->tabView()->delayTestCurrentGroup();
                                   },
                               .tooltip = AppLocalizations().delayTest(),
                               .isLoading = container_.read(state::currentGroupDelayTestingProvider)};
}

std::vector<orvia::PopupMenuItemPtr> ProxiesView::menuItems() {
  if (options_.isSheet) return {};
  AppLocalizations l10n;
  // The ticks show the style read at this moment. A choice writes the style provider, whose
  // listener rebuilds the page and with it the ticks.
  const ProxiesStyleProps style = container_.read(state::proxiesStyleSettingProvider);
  state::Container* c = &container_;
  // Changes one field of the style as it is when the entry is clicked, not of the `style` read
  // above, so a menu that stayed open does not write back old values of the other fields. It holds
  // the container and not the page, so the container must outlive the menu.
  auto update = [c](std::function<void(ProxiesStyleProps&)> change) {
    c->notifier(state::proxiesStyleSettingProvider).update([change](ProxiesStyleProps p) {
      change(p);
      return p;
    });
  };
  std::vector<orvia::PopupMenuItemPtr> items;
  items.push_back(optionsMenuItem<ProxiesType>(
      AppGlyphs::layers(), l10n.style(), [update](ProxiesType v) { update([v](ProxiesStyleProps& p) { p.type = v; }); },
      {ProxiesType::tab, ProxiesType::list},
      [](ProxiesType v) { return v == ProxiesType::tab ? AppLocalizations().tab() : AppLocalizations().list(); }, style.type, true));
  items.push_back(optionsMenuItem<ProxiesSortType>(
      AppGlyphs::sort(), l10n.sort(), [update](ProxiesSortType v) { update([v](ProxiesStyleProps& p) { p.sortType = v; }); },
      {ProxiesSortType::none, ProxiesSortType::delay, ProxiesSortType::name},
      [](ProxiesSortType v) {
        AppLocalizations l;
        return v == ProxiesSortType::none ? l.defaultText() : v == ProxiesSortType::delay ? l.delay() : l.name();
      },
      style.sortType, false));
  items.push_back(optionsMenuItem<ProxiesLayout>(
      AppGlyphs::dotGrid(), l10n.layout(), [update](ProxiesLayout v) { update([v](ProxiesStyleProps& p) { p.layout = v; }); },
      {ProxiesLayout::loose, ProxiesLayout::standard, ProxiesLayout::tight},
      [](ProxiesLayout v) {
        AppLocalizations l;
        return v == ProxiesLayout::loose ? l.loose() : v == ProxiesLayout::standard ? l.standard() : l.tight();
      },
      style.layout, false));
  items.push_back(optionsMenuItem<ProxyCardType>(
      AppGlyphs::textSize(), l10n.size(), [update](ProxyCardType v) { update([v](ProxiesStyleProps& p) { p.cardType = v; }); },
      {ProxyCardType::loose, ProxyCardType::standard, ProxyCardType::compact},
      [](ProxyCardType v) {
        AppLocalizations l;
        return v == ProxyCardType::loose ? l.loose() : v == ProxyCardType::standard ? l.standard() : l.compact();
      },
      style.cardType, false));
  // The style listener sets isTab_ before it rebuilds, so this entry comes and goes with the very
  // choice that switches the layout.
  if (!isTab_) {
    items.push_back(optionsMenuItem<ProxiesIconStyle>(
        AppGlyphs::palette(), l10n.iconStyle(),
        [update](ProxiesIconStyle v) { update([v](ProxiesStyleProps& p) { p.iconStyle = v; }); },
        {ProxiesIconStyle::filled, ProxiesIconStyle::plain, ProxiesIconStyle::hidden},
        [](ProxiesIconStyle v) {
          AppLocalizations l;
          return v == ProxiesIconStyle::filled ? l.iconStyleFilled()
                 : v == ProxiesIconStyle::plain ? l.iconStylePlain()
                                                : l.iconStyleHidden();
        },
        style.iconStyle, false));
  }
  return items;
}

// Returns the same widget for as long as it lives, so the many calls of rebuild() keep the
// layout's own state. A new one is made only after the style listener has cleared bodyHost_ or the
// widget was deleted.
QWidget* ProxiesView::body() {
  if (bodyHost_) return bodyHost_;
  QWidget* content = nullptr;
  if (isTab_) {
    tab_ = new ProxiesTabView(container_);
    content = tab_;
  } else {
    auto* list = new ProxiesListView(
        container_, ProxiesListView::Options{.groupName = options_.groupName, .storageKey = QStringLiteral("proxies_list")});
    list_ = list;
    region_ = new orvia::ContextMenuRegion({}, list);
    // The list owns this callback and may call it when the region is already gone, so the region
    // is held weakly and such a call is dropped.
    list->onContextItems = [region = QPointer<orvia::ContextMenuRegion>(region_)](std::vector<orvia::PopupMenuItemPtr> items) {
      if (region) region->setItems(std::move(items));
    };
    content = region_;
  }
  // isTab_ also picks the provider that the empty state follows, so it must match the content
  // built above.
  bodyHost_ = new ProxiesBody(container_, content, isTab_);
  return bodyHost_;
}

void ProxiesView::rebuild() {
  // built_ stays false on this path, so the next style notice still counts as a change.
  if (!orvia::WidgetThemeContext(this).uiLocalizations()) return;
  built_ = true;
  AppLocalizations l10n;
  ScaffoldConfig config;
  config.title = l10n.nodeList();
  config.body = body();
  config.isLoading = container_.read(state::loadingProvider(LoadingTag::proxies));
  const auto delayTest = delayTestAction();
  // A primary action from the caller takes the main slot and moves the delay test among the other
  // actions. Without one the delay test is the primary action, which is empty in the list layout.
  if (options_.primaryAction) {
    config.primaryAction = options_.primaryAction;
    if (delayTest) config.actions.push_back(*delayTest);
    config.groupFirstActions = false;
  } else {
    config.primaryAction = delayTest;
  }
  if (isTab_ && !options_.isSheet) {
    QPointer<ProxiesView> self(this);
    config.actions.push_back(orvia::IconButtonData{.glyph = AppGlyphs::crosshair(),
                                                   .onPressed =
                                                       [self] {
                                                         if (self && self->tabView()) self->tabView()->scrollToGroupSelected();
                                                       },
                                                   .tooltip = l10n.scrollToSelected()});
  }
  config.menuItems = menuItems();
  state::Container* c = &container_;
  config.searchState = AppBarSearchState{
      .onChanged = [c](const QString& text) { c->notifier(state::queryProvider(QueryTag::proxies)).setState(text); }};
  // A scaffold made after the page got its size receives no resize from it, so its geometry is set
  // here once. Later rebuilds only swap the configuration and keep the widget.
  if (!scaffold_) {
    scaffold_ = new Scaffold(std::move(config), this);
    scaffold_->setGeometry(rect());
  } else {
    scaffold_->setConfig(std::move(config));
  }
}

bool ProxiesView::event(QEvent* event) {
  // The page's pieces read the kit's texts from above: built once they are reachable.
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Polish:
    case QEvent::Resize:
    case QEvent::Show:
      if (!scaffold_) rebuild();
      break;
    default:
      break;
  }
  // The base class must still get the event, since it is what dispatches a resize to
  // resizeEvent().
  return QWidget::event(event);
}

void ProxiesView::resizeEvent(QResizeEvent*) {
  // The scaffold is still null when a resize comes before the texts are reachable.
  if (scaffold_) scaffold_->setGeometry(rect());
}

}  // namespace veldra
