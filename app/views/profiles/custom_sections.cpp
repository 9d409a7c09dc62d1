/*
 * Builds the dialer and provider pages of a custom profile, plus the picker that chooses one
 * proxy's dialer. The pages share one cycle: the constructor subscribes to providers and calls
 * rebuild(), and each change calls rebuild() again, which reads the state afresh and swaps the
 * body through RebuiltPage::setBody. DialersPage avoids most of that work by keeping its list and
 * updating built rows in place, while ProvidersPage builds its rows anew and keeps file times
 * between builds. A pick in DialerCandidates is written to proxyDialersProvider and comes back to
 * the page through its listeners.
 */
#include "views/profiles/custom_sections.h"

#include <QFileInfo>
#include <QPointer>
#include <QResizeEvent>
#include <QSet>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/async.h"
#include "components/active_polling.h"
#include "components/app_glyphs.h"
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "components/page_activity.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/selection_sheet.h"
#include "components/settings_rows.h"
#include "compile/custom_loops.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/lists/widget_list_view.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/custom_section_pages.h"
#include "views/profiles/provider_options_view.h"

namespace veldra {

// ---- Rules ----

std::vector<SelectionSection> dialerCandidateSections(const QString& proxyName, const std::optional<CustomProfileData>& data,
                                                      const QList<CustomProxy>& proxies, const AppLocalizations& l10n) {
  // The leading section holds one empty string, the entry for no dialer; the page's labelOf gives
  // it a readable name. Without profile data loops can't be ruled out, so nothing else is offered.
  std::vector<SelectionSection> out{SelectionSection{.items = {QString()}}};
  if (!data) return out;
  DialLinks links;
  for (auto it = data->dialers.begin(); it != data->dialers.end(); ++it) links.push_back({it.key(), it.value()});
  // Answers, for a candidate's name, the loops that would arise if proxyName dialled through it;
  // an empty answer means it may be offered. For example, when B already dials through A, B is
  // left out of A's candidates.
  const auto loops = dialerLoopsOf(data->proxyGroups, links, proxyName);
  const QStringList& namedList = data->namedProxies();
  // A set, because it is asked once per stored proxy. The order shown comes from `proxies`, not
  // from the list of names.
  const QSet<QString> named(namedList.begin(), namedList.end());
  std::vector<QString> local;
  QHash<QString, QString> types;
  for (const CustomProxy& p : proxies) {
    const QString name = p.name();
    if (!named.contains(name) || !loops(name).isEmpty()) continue;
    local.push_back(name);
    types.insert(name, p.type());
  }
  std::vector<QString> groups;
  for (const ProxyGroup& g : data->proxyGroups) {
    if (!loops(g.name).isEmpty()) continue;
    groups.push_back(g.name);
    types.insert(g.name, wireNameQ(g.type));
  }
  // Captures the map by value because the sections outlive this call; QHash shares its data, so
  // the copies held by the two sections are cheap.
  auto typeOf = [types](const QString& v) { return std::optional<QString>(types.value(v)); };
  out.push_back(SelectionSection{.title = l10n.localProxies(), .items = local, .subtitleOf = typeOf});
  out.push_back(SelectionSection{.title = l10n.proxyGroup(), .items = groups, .subtitleOf = typeOf});
  return out;
}

QList<CustomProxy> dialerListedProxies(const std::optional<CustomProfileData>& data, const std::optional<QList<CustomProxy>>& proxies) {
  QList<CustomProxy> out;
  // Loading and "no proxy is used" both give an empty list here. DialersPage::rebuild therefore
  // tests for loading itself before it calls this.
  if (!data || !proxies) return out;
  const QStringList& namedList = data->namedProxies();
  const QSet<QString> named(namedList.begin(), namedList.end());
  for (const CustomProxy& p : *proxies)
    if (named.contains(p.name())) out.push_back(p);
  return out;
}

namespace {

// A page of grouped rows that is built again from the state on every change.
class RebuiltPage : public QWidget {
 public:
  RebuiltPage(QString objectName, QString title, qint64 profileId, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    ProfileIdProvider::provide(this, profileId);
    // The scaffold stays for the page's whole life; later changes replace just the body in its
    // configuration, and resizeEvent keeps it at the page's size.
    scaffold_ = new Scaffold(ScaffoldConfig{.title = std::move(title)}, this);
  }
  // Ends the subscriptions that the derived pages add through lifetime(). Their listeners hold a
  // plain `this`, so none may run after the page is gone.
  ~RebuiltPage() override { lifetime_.end(); }
  // `body` is the content, or none for the empty state with `emptyText`.
  void setBody(QWidget* body, const QString& emptyText, NullStatusIllustration illustration = NullStatusIllustration::data) {
    // Starts from the current configuration so that the title and other settings survive the swap.
    ScaffoldConfig config = scaffold_->config();
    if (body) {
      config.body = body;
    } else {
      auto* empty = new orvia::NullStatus(illustrationOf(illustration));
      empty->setTitle(emptyText);
      config.body = empty;
    }
    // Has to be read before setConfig, after which the configuration names the new body. The old
    // one is deleted later and not at once, because the change may have been started by a control
    // inside it that is still handling its event. Callers must drop their own pointers to it.
    QWidget* old = scaffold_->config().body;
    scaffold_->setConfig(std::move(config));
    if (old) old->deleteLater();
  }
  // The kit's loading state while the page's data loads.
  void setLoading() {
    auto* loading = new orvia::NullStatusSwitcher(orvia::NullStatusSwitcher::State{.isLoading = true}, false, {});
    loading->setObjectName(QStringLiteral("loadingState"));
    setBody(loading, QString());
  }
  Lifetime& lifetime() { return lifetime_; }

 protected:
  void resizeEvent(QResizeEvent*) override { scaffold_->setGeometry(rect()); }

 private:
  Scaffold* scaffold_;
  Lifetime lifetime_;
};

QWidget* column(std::vector<QWidget*> sections) {
  auto* col = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
  for (QWidget* s : sections) col->add(s);
  return col;
}

// ---- Dialer proxies ----

// What a candidate list shows: its sections' titles, entries and the entries' subtitles.
std::vector<std::pair<std::optional<QString>, std::vector<std::pair<QString, std::optional<QString>>>>> shownSections(
    const std::vector<SelectionSection>& sections) {
  // Reduces the sections to plain values that can be compared. A SelectionSection carries
  // subtitleOf, a function, and functions have no equality; the subtitles it gives are compared
  // instead.
  std::vector<std::pair<std::optional<QString>, std::vector<std::pair<QString, std::optional<QString>>>>> out;
  for (const SelectionSection& s : sections) {
    out.emplace_back(s.title, std::vector<std::pair<QString, std::optional<QString>>>{});
    for (const QString& v : s.items) out.back().second.emplace_back(v, s.subtitleOf ? s.subtitleOf(v) : std::nullopt);
  }
  return out;
}

// The dialer picker of one proxy, kept up to date while it is open: a change of the profile's
// groups and dialers, or of the local proxies, offers the candidates again.
class DialerCandidates : public QWidget {
 public:
  DialerCandidates(state::Container& c, qint64 profileId, QString proxyName, SelectionSheetConfig config, QWidget* parent)
      : QWidget(parent), c_(c), id_(profileId), name_(std::move(proxyName)), config_(std::move(config)) {
    setObjectName(QStringLiteral("dialerCandidates"));
    // Holds a plain `this`, which is sound because the destructor ends both listeners. The closing
    // refresh() builds the first sheet.
    auto react = [this](const auto&, const auto&) { refresh(); };
    lifetime_ += c_.listen(state::customProfileDataProvider(id_), react, false);
    lifetime_ += c_.listen(state::customProxiesProvider, react, false);
    refresh();
  }
  ~DialerCandidates() override { lifetime_.end(); }
  SelectionSheet* sheet() const { return sheet_; }
  // Takes the size from the sheet, since this widget draws nothing of its own and just wraps it.
  QSize sizeHint() const override { return sheet_ ? sheet_->sizeHint() : QWidget::sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (sheet_) sheet_->setGeometry(rect());
  }

 private:
  void refresh() {
    const AppLocalizations t;
    // Local proxies that aren't loaded count as none, so the groups can be offered already; the
    // listener brings the proxies in once they arrive.
    auto sections = dialerCandidateSections(name_, c_.read(state::customProfileDataProvider(id_)),
                                            c_.read(state::customProxiesProvider).valueOrNull().value_or(QList<CustomProxy>{}), t);
    auto shown = shownSections(sections);
    // The profile's data can change without touching the candidates. Comparing what would be shown
    // keeps the open sheet untouched in that case.
    if (sheet_ && shown == shown_) return;
    shown_ = std::move(shown);
    if (sheet_) {
      // In place: the search typed so far and the scroll position stay.
      sheet_->setSections(std::move(sections));
      return;
    }
    // Reached once, for the first sheet. Later sections go straight to the sheet, so config_ keeps
    // the first ones and shouldn't be read as the current state.
    config_.sections = std::move(sections);
    sheet_ = new SelectionSheet(config_, this);
    sheet_->setGeometry(rect());
    // A child created after its parent is visible stays hidden until it is shown.
    sheet_->show();
  }

  state::Container& c_;
  qint64 id_;
  QString name_;
  SelectionSheetConfig config_;
  // Takes its type from shownSections so that the two can't drift apart; the call inside decltype
  // is not executed.
  decltype(shownSections({})) shown_;
  SelectionSheet* sheet_ = nullptr;
  Lifetime lifetime_;
};

// One proxy's row of the dialer page: its name, its dialer below it and its issues. Built again
// in place when the dialer or the issues change; the list keeps it under the proxy's id.
class DialerRow : public QWidget {
 public:
  // Leaves the row without an item. setState must be called before the row is used; until then
  // heightForWidth answers 0 and the size hint is invalid.
  DialerRow(CustomProxy proxy, orvia::ItemPosition position, std::function<void(const CustomProxy&)> onTap)
      : proxy_(std::move(proxy)), position_(position), onTap_(std::move(onTap)) {}
  qint64 proxyId() const { return proxy_.id; }
  ListItem* item() const { return item_; }
  void setState(const std::optional<QString>& dialer, const QList<CustomIssue>& issues) {
    // The test of item_ lets the first call through even when there is no dialer and no issue,
    // which would otherwise look like no change and leave the row empty.
    if (item_ && dialer == dialer_ && issues == issues_) return;
    dialer_ = dialer;
    issues_ = issues;
    // Copies for the tap handler, so that it doesn't reach into this row: the tap may lead to a
    // state change that replaces the item or removes the row.
    const CustomProxy p = proxy_;
    const auto tap = onTap_;
    auto* item = ListItem::plain(ListItemParts{.title = p.name(),
                                               .subtitle = dialer,
                                               .titleLines = 1,
                                               .subtitleLines = 1,
                                               .trailing = issues.isEmpty() ? nullptr : customIssueButton(issues)},
                                 [tap, p] {
                                   if (tap) tap(p);
                                 });
    auto config = item->config();
    // Set through the configuration afterwards, as ListItemParts is given just the texts and the
    // trailing button here.
    config.error = !issues.isEmpty();
    config.position = position_;
    item->setConfig(config);
    item->setObjectName(QStringLiteral("dialerRow"));
    // The row with the keyboard keeps it: the same control of the new row takes it.
    const std::optional<std::size_t> focusedAt = item_ ? focusPlaceIn(item_) : std::nullopt;
    if (item_) {
      item_->hide();
      // Deferred, as the old item may be the one whose tap or button led here.
      item_->deleteLater();
    }
    item_ = item;
    item_->setParent(this);
    item_->setGeometry(rect());
    item_->show();
    restoreFocusPlace(item_, focusedAt);
    // Tells whoever lays out the row to ask for its size again, since a dialer gained or lost
    // changes the number of text lines.
    updateGeometry();
  }
  QSize sizeHint() const override { return item_ ? item_->sizeHint() : QSize(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return item_ ? item_->heightForWidth(width) : 0; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (item_) item_->setGeometry(rect());
  }

 private:
  CustomProxy proxy_;
  orvia::ItemPosition position_;
  std::function<void(const CustomProxy&)> onTap_;
  std::optional<QString> dialer_;
  QList<CustomIssue> issues_;
  ListItem* item_ = nullptr;
};

// Moves between a loading, an empty and a list body. `list_` is set just while the list is the
// body, and the data that rows need (listed_, dialers_, issues_) is kept in members because the
// list view asks for rows later, while scrolling.
class DialersPage : public RebuiltPage {
 public:
  DialersPage(state::Container& c, qint64 profileId, QWidget* parent)
      : RebuiltPage(QStringLiteral("customProxyDialersView"), AppLocalizations().dialerProxy(), profileId, parent),
        c_(c),
        id_(profileId) {
    // Changes to the four sources lead to the same rebuild(), which works out by itself how much
    // has to be done.
    auto react = [this](const auto&, const auto&) { rebuild(); };
    lifetime() += c_.listen(state::customProxiesProvider, react, false);
    lifetime() += c_.listen(state::customProfileDataProvider(id_), react, false);
    lifetime() += c_.listen(state::proxyDialersProvider(id_), react, false);
    lifetime() += c_.listen(state::customProfileIssuesProvider(id_), react, false);
    rebuild();
  }
  orvia::WidgetListView* list() const { return list_; }

 private:
  // Which body stands now. It spares replacing a loading or empty body with an equal one when
  // several sources change in a row.
  enum class Shows { nothing, loading, empty, list };

  // A proxy without an entry gives none, which leaves its row without a subtitle.
  std::optional<QString> dialerOf(qint64 proxyId) const {
    const auto it = dialers_.constFind(proxyId);
    return it == dialers_.constEnd() ? std::nullopt : std::optional<QString>(*it);
  }

  void rebuild() {
    const AppLocalizations t;
    const auto data = c_.read(state::customProfileDataProvider(id_));
    const auto proxies = c_.read(state::customProxiesProvider).valueOrNull();
    if (!data || !proxies) {
      if (shows_ != Shows::loading) setLoading();
      shows_ = Shows::loading;
      // setBody has just scheduled the old list for deletion, so the pointer must go too; a later
      // rebuild then makes a new list.
      list_ = nullptr;
      return;
    }
    // The listed proxies change with the local proxies or the names the groups use, not with a
    // pick (which changes the profile's data too): the last list stands while both are the same.
    const bool sameList = listedValid_ && proxies->isSharedWith(listedProxies_) && data->namedProxies() == listedNames_;
    QList<CustomProxy> listed = sameList ? listed_ : dialerListedProxies(data, proxies);
    if (!sameList) {
      listedProxies_ = *proxies;
      listedNames_ = data->namedProxies();
      listedValid_ = true;
    }
    listed_ = listed;
    if (listed.isEmpty()) {
      if (shows_ != Shows::empty) setBody(nullptr, t.appProxiesEmpty());
      shows_ = Shows::empty;
      list_ = nullptr;
      return;
    }
    // Stored before any row is made or updated, because the row builder and the loop at the end
    // both read these members.
    dialers_ = c_.read(state::proxyDialersProvider(id_)).valueOrNull().value_or(state::DialerMap{});
    issues_ = c_.read(state::customProfileIssuesProvider(id_)).dialers;
    std::vector<qint64> ids;
    // The old ids stand just while their list does. After a loading or empty spell list_ is null,
    // and the ids are collected again even if the proxies are the same.
    if (sameList && list_) {
      ids = ids_;
    } else {
      ids.reserve(std::size_t(listed.size()));
      for (const CustomProxy& p : listed) ids.push_back(p.id);
    }
    if (!list_) {
      // Only the rows near the view exist: thousands of proxies hold a screenful of rows.
      list_ = new orvia::WidgetListView;
      list_->setObjectName(QStringLiteral("dialerList"));
      list_->followInsets(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
      setBody(list_, QString());
      shows_ = Shows::list;
      // Forces the rows to be set on the new list: `listed` isn't empty at this point, so `ids`
      // differs from the cleared member.
      ids_.clear();
    }
    if (ids != ids_) {
      ids_ = std::move(ids);
      // The builder is kept by the list view and runs whenever a row comes near the visible part,
      // so it must check that the page still lives.
      QPointer<DialersPage> self = this;
      list_->setRows(
          listed_.size(),
          [self](std::size_t i) -> QWidget* {
            // Rows are looked up at the time of building, so an index that no longer fits the
            // current list gives no row.
            if (!self || i >= std::size_t(self->listed_.size())) return nullptr;
            const CustomProxy& p = self->listed_[qsizetype(i)];
            // The position is taken within the full list, not the rows built so far: of 500
            // proxies, index 0 is the first and index 499 the last, whatever is on screen.
            auto* row = new DialerRow(p, orvia::itemPositionIn(int(i), int(self->listed_.size())), [self](const CustomProxy& picked) {
              if (self) self->select(picked);
            });
            // A new row has no item yet, so its state is filled in before it is handed over. Rows
            // that were away during a change also get current values this way.
            row->setState(self->dialerOf(p.id), self->issues_.value(p.id));
            return row;
          },
          kDialerRowEstimate);
      return;
    }
    // The same proxies: the rows built now follow their proxy's dialer and issues in place.
    for (QWidget* w : list_->builtRows()) {
      // Matched by proxy id, not by place, because the built rows are just a part of the list.
      // setState returns early for rows whose facts are the same, so a single pick redraws a
      // single row unless issues change too.
      if (auto* row = dynamic_cast<DialerRow*>(w)) row->setState(dialerOf(row->proxyId()), issues_.value(row->proxyId()));
    }
  }

  void select(const CustomProxy& proxy) {
    const AppLocalizations t;
    state::Container* c = &c_;
    const qint64 id = id_;
    const QString name = proxy.name();
    const qint64 proxyId = proxy.id;
    // Solves a circle: onSelected has to close the picker, but the picker is created later, from
    // this very configuration. The shared holder is empty at first and filled by the sheet's
    // builder; its QPointer clears itself when the picker is deleted.
    auto page = std::make_shared<QPointer<QWidget>>();
    SelectionSheetConfig config{
        .title = t.dialerProxy(),
        .labelOf = [](const QString& v) { return v.isEmpty() ? AppLocalizations().none() : v; },
        .selected = [c, id, proxyId]() -> std::optional<QString> {
          const auto map = c->read(state::proxyDialersProvider(id)).valueOrNull().value_or(state::DialerMap{});
          return map.value(proxyId, QString());
        },
        .onSelected = [c, id, proxyId, page](const QString& v) {
          // The reverse step: the empty string is stored as no dialer, a name such as "B" as that
          // name. Storing comes first, then the sheet closes.
          c->notifier(state::proxyDialersProvider(id)).set(proxyId, v.isEmpty() ? std::nullopt : std::optional<QString>(v));
          if (*page) orvia::closeSheetOf(*page);
        }};
    (void)orvia::showSheet(
        [c, id, name, config, page](QWidget* parent) -> QWidget* {
          auto* sheet = new DialerCandidates(*c, id, name, config, parent);
          *page = sheet;
          return sheet;
        },
        this);
  }

  static constexpr double kDialerRowEstimate = 64;
  state::Container& c_;
  qint64 id_;
  Shows shows_ = Shows::nothing;
  orvia::WidgetListView* list_ = nullptr;
  QList<CustomProxy> listed_;
  // What `listed_` was taken from.
  QList<CustomProxy> listedProxies_;
  QStringList listedNames_;
  bool listedValid_ = false;
  // The ids the list's rows were last set from, in row order; rebuild() compares against them to
  // choose between setting rows and updating them.
  std::vector<qint64> ids_;
  state::DialerMap dialers_;
  QMap<qint64, QList<CustomIssue>> issues_;
};

// ---- Providers ----

class ProvidersPage : public RebuiltPage {
 public:
  ProvidersPage(state::Container& c, qint64 profileId, QWidget* parent)
      : RebuiltPage(QStringLiteral("customProvidersView"), AppLocalizations().providers(), profileId, parent), c_(c), id_(profileId) {
    // Several of these sources can change for one edit, and each change builds the whole body
    // again; times_ keeps that from reading files again.
    auto react = [this](const auto&, const auto&) { rebuild(); };
    lifetime() += c_.listen(state::customReferencedProvidersProvider(id_), react, false);
    lifetime() += c_.listen(state::customProfileDataProvider(id_), react, false);
    lifetime() += c_.listen(state::profilesProvider, react, false);
    lifetime() += c_.listen(state::clashProvidersProvider, react, false);
    rebuild();
  }

 private:
  void rebuild() {
    const AppLocalizations t;
    const auto referenced = c_.read(state::customReferencedProvidersProvider(id_));
    const auto data = c_.read(state::customProfileDataProvider(id_));
    // Profiles by label, used just for the update time under a provider's name. Custom profiles
    // are left out, and of two profiles with the same label the later one counts.
    QHash<QString, Profile> sources;
    for (const Profile& p : c_.read(state::profilesProvider)) {
      if (p.type == ProfileType::custom) continue;
      sources.insert(p.realLabel(), p);
    }
    QHash<QString, ClashProvider> stored;
    for (const ClashProvider& p : c_.read(state::clashProvidersProvider).valueOrNull().value_or(QList<ClashProvider>{}))
      stored.insert(p.label, p);
    if (referenced.proxy.isEmpty() && referenced.rule.isEmpty()) {
      setBody(nullptr, t.nullTip(t.providers()));
      return;
    }
    std::vector<QWidget*> proxyRows;
    for (const QString& name : referenced.proxy) {
      // A name counts as invalid just when the profile's data is there and lacks it; while the
      // data loads, rows show no error. Invalid rows get a message button and no edit action, so
      // `edit` stays empty for them.
      const bool invalid = data && !data->proxyProviders.contains(name);
      QWidget* trailing = nullptr;
      std::function<void()> edit;
      if (invalid) {
        trailing = new InfoMessageButton(t.invalidProxyProvider(name));
      } else {
        // The action is shared by the row's tap and the pencil button. It holds the page weakly,
        // as the editor needs a living widget to open from.
        QPointer<QWidget> anchor = this;
        state::Container* c = &c_;
        const qint64 id = id_;
        edit = [anchor, c, id, name] {
          if (anchor) openProviderOptionsEditor(anchor, *c, id, name);
        };
        auto* button = new orvia::IconButton(orvia::IconButtonConfig{.onPressed = edit, .icon = AppGlyphs::pencil(), .tooltip = t.edit()});
        button->setObjectName(QStringLiteral("editProviderOptions"));
        trailing = button;
      }
      auto* row = ListItem::plain(ListItemParts{.title = name, .titleLines = 1, .trailing = trailing}, edit);
      if (!invalid && sources.contains(name) && sources.value(name).lastUpdateDate) {
        row->row()->setSubtitle(new LastUpdateTimeText(LastUpdateTimeText::Config{.time = sources.value(name).lastUpdateDate}));
      }
      if (invalid) {
        auto config = row->config();
        config.error = true;
        row->setConfig(config);
      }
      row->setObjectName(QStringLiteral("proxyProviderRow"));
      proxyRows.push_back(row);
    }
    std::vector<QWidget*> ruleRows;
    // Filled from scratch and put in place of times_ below, so names that are no longer referenced
    // lose their entry.
    QHash<QString, FileTime> times;
    std::vector<std::pair<QString, ClashProvider>> reads;
    for (const QString& name : referenced.rule) {
      const bool invalid = data && !data->ruleProviders.contains(name);
      auto* row = ListItem::plain(ListItemParts{.title = name, .titleLines = 1, .trailing = invalid ? new InfoMessageButton(t.invalidRuleSet(name)) : nullptr});
      if (invalid) {
        auto config = row->config();
        config.error = true;
        row->setConfig(config);
      }
      row->setObjectName(QStringLiteral("ruleProviderRow"));
      // The file's time is read once per row and provider value, not on every rebuild.
      const std::optional<ClashProvider> provider = stored.contains(name) ? std::optional(stored.value(name)) : std::nullopt;
      FileTime time = times_.value(name);
      if (!times_.contains(name) || time.provider != provider) {
        // The time starts empty so that one read for an older provider value isn't shown under the
        // new one. First build: entry {P, none} and a queued read. When the time arrives,
        // rebuild() finds {P, time}, queues nothing and shows the subtitle.
        time = FileTime{provider, std::nullopt};
        if (provider) reads.emplace_back(name, *provider);
      }
      times.insert(name, time);
      if (time.time) row->row()->setSubtitle(new LastUpdateTimeText(LastUpdateTimeText::Config{.time = time.time}));
      ruleRows.push_back(row);
    }
    // Has to happen before the reads start, since readTime looks its result's place up in times_.
    times_ = std::move(times);
    std::vector<QWidget*> sections;
    // A group without rows gets no heading; at least one has rows here, because the case with
    // neither returned above.
    if (!proxyRows.empty()) sections.push_back(orvia::generateSection({settingsGroup(std::move(proxyRows))}, t.proxies()));
    if (!ruleRows.empty()) sections.push_back(orvia::generateSection({settingsGroup(std::move(ruleRows))}, t.rules()));
    setBody(column(std::move(sections)), QString());
    // Started once the page stands as built: a read that is done at once (its worker finished
    // before it was awaited) goes on here and must find this build's entry.
    for (auto& [name, provider] : reads) readTime(name, std::move(provider));
  }

  // The cached file's time, read off the UI thread; the rows are built again once it is known,
  // when the row still shows that provider.
  void readTime(const QString& name, ClashProvider provider) {
    QPointer<QWidget> self = this;
    // Captures nothing and takes all it needs as parameters: the coroutine's frame keeps those,
    // while the lambda is gone after readTime returns. `page` may be touched just after `self` has
    // been checked.
    auto run = [](QPointer<QWidget> self, ProvidersPage* page, QString name, ClashProvider provider) -> QCoro::Task<void> {
      const QString path = co_await provider.path();
      // The file system is asked in a worker, so a slow disk doesn't hold up the UI. The closure
      // owns a copy of the path and touches no widget.
      const std::optional<QDateTime> time = co_await runInWorker([path]() -> std::optional<QDateTime> {
        const QFileInfo info(path);
        if (!info.exists()) return std::nullopt;
        return info.lastModified();
      });
      if (!self) co_return;
      // Looked up again after the waits, because rebuilds in between may have replaced the whole
      // map.
      const auto it = page->times_.find(name);
      // Drops a result that came too late: if the row moved from provider P to Q, P's time is
      // ignored and Q has its own read. A missing file gives no time and no rebuild, and is not
      // tried again until the provider value changes or the entry is made anew.
      if (it == page->times_.end() || it->provider != provider || !time) co_return;
      it->time = time;
      // Doesn't loop: the entry now matches its provider, so this build queues no further read for
      // that name.
      page->rebuild();
    };
    (void)run(self, this, name, std::move(provider));
  }

  // The provider is kept beside the time as the key of its validity. A provider without a time
  // means the read is still running or found no file.
  struct FileTime {
    std::optional<ClashProvider> provider;
    std::optional<QDateTime> time;
  };
  QHash<QString, FileTime> times_;  // by rule-set name
  state::Container& c_;
  qint64 id_;
};

}  // namespace

// The page classes stay private to this file; callers get a plain QWidget whose lifetime follows
// `parent`, and the container must outlive it because it is held by reference.
QWidget* makeDialerCandidates(state::Container& container, qint64 profileId, const QString& proxyName,
                              SelectionSheetConfig config, QWidget* parent) {
  return new DialerCandidates(container, profileId, proxyName, std::move(config), parent);
}

QWidget* makeCustomDialersView(state::Container& container, qint64 profileId, QWidget* parent) {
  return new DialersPage(container, profileId, parent);
}

QWidget* makeCustomProvidersView(state::Container& container, qint64 profileId, QWidget* parent) {
  return new ProvidersPage(container, profileId, parent);
}

}  // namespace veldra
