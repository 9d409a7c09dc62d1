/*
 * Works out which members a group or a provider's filters can still gain, and shows them as a
 * searchable list of categories. The free functions turn stored values into validity, chip text,
 * titles and candidates, and hold no state. The picker copies the value it edits once, when it is
 * built: candidates are what that copy lacks, and a toggle writes the copy plus the current
 * selection back to the store. New data, search text or folding runs rebuild, while a toggle
 * alters only the rows of its member.
 */
#include "views/profiles/group_members_view.h"

// The members' rules and the picker: apart from the section, whose rows and transitions are a
// unit's worth of compile time on their own.

#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "components/app_glyphs.h"
#include "components/custom_issue_views.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "models/profile.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/lazy_entry.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "state/providers/custom_profile_providers.h"
#include "state/providers/settings.h"

namespace veldra {

namespace {

const QStringList kBuiltInTargets{QStringLiteral("DIRECT"), QStringLiteral("REJECT"), QStringLiteral("REJECT-DROP"),
                                  QStringLiteral("PASS"), QStringLiteral("PASS-RULE"), QStringLiteral("COMPATIBLE")};

// Adds the selection to a copy of the origin, kind by kind, with Host giving access to the fields.
// Names already there keep their place and new ones go to the end, so a filter "a`b" with "b`c"
// selected becomes "a`b`c". The layout and position fields are not touched here.
template <typename Host>
typename Host::Value picked(const typename Host::Value& origin, const MemberList& selected) {
  typename Host::Value out = origin;
  for (MemberKind kind : Host::kinds()) {
    QStringList gathered;
    for (const GroupMember& m : selected) {
      if (m.kind != kind) continue;
      if (isFilterKind(kind)) gathered.append(m.name.split(QLatin1Char('`'), Qt::SkipEmptyParts));
      else gathered.push_back(m.name);
    }
    // A kind with nothing selected is left alone, so its field keeps its exact stored form instead
    // of passing through namesOf and withNames.
    if (gathered.isEmpty()) continue;
    QStringList names = Host::namesOf(out, kind);
    for (const QString& n : gathered)
      if (!names.contains(n)) names.push_back(n);
    out = Host::withNames(std::move(out), kind, names);
  }
  return out;
}

// Lists the presets that would still add a part. With "a" and "b" present, the preset "b`a" is
// dropped whatever its order, while "a`c" stays because "c" is new.
QList<MemberPickerEntry> presetsMissingFrom(const QStringList& present, MemberKind kind, const std::vector<Filter>& presets) {
  QList<MemberPickerEntry> out;
  const QStringList parts = present.join(QLatin1Char('`')).split(QLatin1Char('`'), Qt::SkipEmptyParts);
  for (const Filter& f : presets) {
    const QStringList own = f.regex.split(QLatin1Char('`'), Qt::SkipEmptyParts);
    bool all = !own.isEmpty();
    for (const QString& p : own) all = all && parts.contains(p);
    if (all) continue;
    out.push_back(MemberPickerEntry{kind, f.regex, f.regex, f.label});
  }
  return out;
}

// A category's header: its title and count, and a chevron that turns as it folds; a tap (or
// Enter and Space) folds or opens it.
class FoldHeader : public QWidget {
 public:
  // The chevron is chosen once from the open flag; a toggle leads to a rebuild, which makes a new
  // header with the other glyph.
  FoldHeader(const QString& title, bool open, std::function<void()> toggle) : toggle_(std::move(toggle)) {
    setObjectName(QStringLiteral("memberCategoryHeader"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    auto* chevron = new orvia::GlyphIcon(open ? orvia::Glyphs::chevronDown() : AppGlyphs::chevronRight());
    chevron->setIconSize(20);
    chevron->setFixedSize(24, 24);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new orvia::ListHeader(title, chevron));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && toggle_) toggle_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // A handled key stops here. QWidget's own handler would ignore the event, and a parent could
    // then act on it too.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && toggle_) {
      toggle_();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> toggle_;
};

}  // namespace

// ---- Rules ----

bool memberIsValid(const GroupMember& m, const std::optional<CustomProfileData>& data) {
  // Without profile data no name can be looked up, so each member passes and no row is marked as
  // an error.
  if (!data) return true;
  if (m.kind == MemberKind::proxy) return data->ruleTargets.contains(m.name) || data->proxies.contains(m.name);
  if (m.kind == MemberKind::provider) return data->proxyProviders.contains(m.name);
  return true;
}

QString memberInvalidMessage(const GroupMember& m, const AppLocalizations& t) {
  if (m.kind == MemberKind::proxy) return t.invalidProxy(m.name);
  if (m.kind == MemberKind::provider) return t.invalidProxyProvider(m.name);
  return QString();
}

// For a proxy member the order of the lookups decides: a group of that name wins over a node, and
// a node over a built-in target. A name found in none of them gets no chip.
std::optional<QString> memberChipText(const GroupMember& m, const std::optional<CustomProfileData>& data,
                                      const QHash<QString, QString>& nodeTypes, const AppLocalizations& t) {
  switch (m.kind) {
    case MemberKind::proxy:
      if (data)
        for (const ProxyGroup& g : data->proxyGroups)
          if (g.name == m.name) return wireNameQ(g.type);
      if (nodeTypes.contains(m.name)) return nodeTypes.value(m.name);
      if (kBuiltInTargets.contains(m.name)) return t.basicStrategy();
      return std::nullopt;
    case MemberKind::provider:
      return t.proxyProviders();
    case MemberKind::allProxies:
    case MemberKind::allProviders:
      return t.autoInclude();
    case MemberKind::filter:
      return t.filters();
    case MemberKind::excludeFilter:
      return t.excludeFilter();
  }
  return std::nullopt;
}

// A label is found by comparing the whole regex, so a member that is one part of a longer preset
// shows its own text: with only the preset "a`b", the member "a" is titled "a".
QString memberTitle(const GroupMember& m, const std::vector<Filter>& presets, const AppLocalizations& t) {
  if (m.kind == MemberKind::allProxies) return t.allReferencedProxies();
  if (m.kind == MemberKind::allProviders) return t.allReferencedProxyProviders();
  if (isFilterKind(m.kind))
    for (const Filter& f : presets)
      if (f.regex == m.name) return f.label;
  return m.name;
}

// Builds the candidates in the order they are shown, without those the origin already has. The
// current selection plays no part, so a picked entry stays in the list and can be unpicked.
std::vector<MemberCategory> memberCategories(const MemberPickerInputs& in, const AppLocalizations& t) {
  std::vector<MemberCategory> out;
  auto push = [&](QString title, QList<MemberPickerEntry> entries) {
    if (!entries.isEmpty()) out.push_back(MemberCategory{std::move(title), std::move(entries)});
  };
  if (in.group) {
    QStringList taken = in.origin.proxies.value_or(QStringList{});
    // The group's own name counts as taken, so the group is not offered as a member of itself.
    taken.push_back(in.origin.name);
    QList<MemberPickerEntry> basic;
    for (const QString& target : kBuiltInTargets)
      if (!taken.contains(target)) basic.push_back(MemberPickerEntry{MemberKind::proxy, target, std::nullopt, target});
    push(t.basicStrategy(), basic);
    QList<MemberPickerEntry> auto_;
    // A switch is offered only while it is off and there is something for it to include. The name
    // "*" is the one GroupMembers::namesOf gives for a switch that is on.
    if (!in.proxies.isEmpty() && !in.origin.includeAllProxies.value_or(false))
      auto_.push_back(MemberPickerEntry{MemberKind::allProxies, QStringLiteral("*"), std::nullopt, t.allReferencedProxies()});
    if (!in.providers.isEmpty() && !in.origin.includeAllProviders.value_or(false))
      auto_.push_back(MemberPickerEntry{MemberKind::allProviders, QStringLiteral("*"), std::nullopt, t.allReferencedProxyProviders()});
    push(t.autoInclude(), auto_);
    QList<MemberPickerEntry> local;
    for (const CustomProxy& p : in.proxies)
      if (!taken.contains(p.name())) local.push_back(MemberPickerEntry{MemberKind::proxy, p.name(), p.type(), p.name()});
    push(t.localProxies(), local);
    QList<MemberPickerEntry> groups;
    for (const ProxyGroup& g : in.groups)
      if (!taken.contains(g.name)) groups.push_back(MemberPickerEntry{MemberKind::proxy, g.name, wireNameQ(g.type), g.name});
    push(t.proxyGroup(), groups);
    QList<MemberPickerEntry> providers;
    const QStringList used = in.origin.use.value_or(QStringList{});
    for (const QString& p : in.providers)
      if (!used.contains(p)) providers.push_back(MemberPickerEntry{MemberKind::provider, p, in.providerTypes.value(p), p});
    push(t.proxyProviders(), providers);
    push(t.filters(), presetsMissingFrom(GroupMembers::namesOf(in.origin, MemberKind::filter), MemberKind::filter, in.presets));
    push(t.excludeFilter(),
         presetsMissingFrom(GroupMembers::namesOf(in.origin, MemberKind::excludeFilter), MemberKind::excludeFilter, in.presets));
  } else {
    push(t.filters(), presetsMissingFrom(ProviderFilters::namesOf(in.originOptions, MemberKind::filter), MemberKind::filter, in.presets));
    push(t.excludeFilter(), presetsMissingFrom(ProviderFilters::namesOf(in.originOptions, MemberKind::excludeFilter),
                                               MemberKind::excludeFilter, in.presets));
  }
  return out;
}

// An entry stays when its title or subtitle matches, so a preset can be found by its regex and a
// node by its type. Categories without a hit are dropped, and the count in a heading becomes the
// count of hits.
std::vector<MemberCategory> searchMemberCategories(const std::vector<MemberCategory>& categories, const SearchQuery& query) {
  if (!query.isNotEmpty()) return categories;
  std::vector<MemberCategory> out;
  for (const MemberCategory& c : categories) {
    MemberCategory kept{c.title, {}};
    for (const MemberPickerEntry& e : c.entries)
      if (query.matches(std::vector<std::optional<QString>>{e.title, e.subtitle})) kept.entries.push_back(e);
    if (!kept.entries.isEmpty()) out.push_back(std::move(kept));
  }
  return out;
}

ProxyGroup pickedGroup(const ProxyGroup& origin, const MemberList& selected) { return picked<GroupMembers>(origin, selected); }
ProxyProviderOptions pickedOptions(const ProxyProviderOptions& origin, const MemberList& selected) {
  return picked<ProviderFilters>(origin, selected);
}

// ---- The picker ----

MemberPicker::MemberPicker(state::Container& scope, qint64 profileId, bool group, QWidget* parent)
    : QWidget(parent), scope_(scope), profileId_(profileId), group_(group) {
  setObjectName(QStringLiteral("memberPicker"));
  if (group_) originGroup_ = scope_.read(state::proxyGroupProvider);
  else originOptions_ = scope_.read(state::proxyProviderOptionsProvider);
  scaffold_ = new Scaffold(ScaffoldConfig{}, this);
  QPointer<MemberPicker> self = this;
  // One generic callback serves the four listeners, whose values differ in type. It drops the
  // cached candidates first, or rebuild would show the old ones. The edited value is not listened
  // to, so a toggle's write does not come back through its own provider.
  auto react = [self](const auto&, const auto&) {
    if (!self) return;
    self->candidates_.reset();
    self->rebuild();
  };
  lifetime_ += scope_.listen(state::customProfileDataProvider(profileId_), react, false);
  lifetime_ += scope_.listen(state::customProxiesProvider, react, false);
  lifetime_ += scope_.listen(state::appProviderNamesProvider(ProviderKind::proxy), react, false);
  lifetime_ += scope_.listen(state::profilesProvider, react, false);
  rebuild();
}

// The QPointer guards turn null only in the base class destructors, after this class's members are
// gone. Ending the listeners here keeps a late notification from reaching those members.
MemberPicker::~MemberPicker() { lifetime_.end(); }

void MemberPicker::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

// The candidates are cached until a listened value changes, so a keystroke filters the cached list
// instead of gathering everything again.
std::vector<MemberCategory> MemberPicker::shownCategories() const {
  if (!candidates_) candidates_ = allCategories();
  return searchMemberCategories(*candidates_, query_);
}

// Gathers what memberCategories needs; the reads that concern groups alone are skipped for
// provider filters. Proxies without a value and absent profile data count as empty lists, which
// just leaves their categories out.
std::vector<MemberCategory> MemberPicker::allCategories() const {
  MemberPickerInputs in;
  in.group = group_;
  in.origin = originGroup_;
  in.originOptions = originOptions_;
  if (group_) {
    in.proxies = scope_.read(state::customProxiesProvider).valueOrNull().value_or(QList<CustomProxy>{});
    if (const auto data = scope_.read(state::customProfileDataProvider(profileId_))) in.groups = data->proxyGroups;
    in.providers = scope_.read(state::appProviderNamesProvider(ProviderKind::proxy));
    const AppLocalizations t;
    // A const list: iterating the temporary would detach it and copy every profile.
    const QList<Profile> profiles = scope_.read(state::profilesProvider);
    for (const Profile& p : profiles) {
      if (p.type == ProfileType::custom) continue;
      in.providerTypes.insert(p.realLabel(), p.type == ProfileType::url ? t.url() : t.file());
    }
  }
  in.presets = scope_.read(state::appSettingProvider).filters;
  return memberCategories(in, AppLocalizations());
}

void MemberPicker::handleSearch(const QString& text) {
  query_ = SearchQuery(text);
  rebuild();
}

// The selection keeps the order of the taps, and the stored value is computed from the origin each
// time. With origin proxies [A], picking B, then C, then B again stores [A, C]. A filter part the
// origin already had likewise survives the unpicking of a preset that contains it.
void MemberPicker::handleToggle(const GroupMember& member) {
  if (selected_.contains(member)) selected_.removeOne(member);
  else selected_.push_back(member);
  if (group_) { const ProxyGroup v = pickedGroup(originGroup_, selected_); scope_.notifier(state::proxyGroupProvider).update([&](const ProxyGroup&) { return v; }); }
  else { const ProxyProviderOptions v = pickedOptions(originOptions_, selected_); scope_.notifier(state::proxyProviderOptionsProvider).update([&](const ProxyProviderOptions&) { return v; }); }
  // The candidates stay as they were: only the rows of this member change their look, so the
  // list keeps its place.
  const bool on = selected_.contains(member);
  // The loop does not stop at the first match: a local proxy and a group of the same name are one
  // member shown in two categories.
  for (const auto& [row, m] : rows_) {
    if (!row || !(m == member)) continue;
    orvia::DecorationListItemConfig c = row->config();
    c.selected = on;
    row->setConfig(c);
    row->row()->setTrailing(on ? new orvia::SelectionCheck : nullptr);
  }
}

// The set holds the bare title without the count, so a category stays open across rebuilds that
// change its number of entries.
void MemberPicker::toggleCategory(const QString& title) {
  if (open_.contains(title)) open_.remove(title);
  else open_.insert(title);
  rebuild();
}

bool MemberPicker::isOpen(const QString& title) const { return query_.isNotEmpty() || open_.contains(title); }

void MemberPicker::rebuild() {
  const AppLocalizations t;
  QPointer<MemberPicker> self = this;
  const auto categories = shownCategories();
  // The sum covers what the search left. A query therefore keeps the field by itself: 12
  // candidates narrowed to 3 would otherwise take it away with text still in it. Without a query,
  // 9 candidates show no field and 10 do.
  int total = 0;
  for (const auto& c : categories) total += int(c.entries.size());
  // The page's frame (bar and search field) is built again only when the search comes or goes;
  // a keystroke replaces the body's content alone.
  const bool searchable = total >= 10 || query_.isNotEmpty();
  if (!bodyHost_ || searchable != searchable_) {
    searchable_ = searchable;
    ScaffoldConfig config = scaffold_->config();
    config.title = group_ ? t.addNodes() : t.addFilters();
    if (searchable) {
      config.searchState = AppBarSearchState{.onChanged = [self](const QString& text) {
        if (self) self->handleSearch(text);
      }};
    } else {
      // The config is a copy of the current one, so an earlier search state has to be removed
      // explicitly.
      config.searchState.reset();
    }
    if (!bodyHost_) {
      bodyHost_ = new QWidget;
      auto* layout = new QVBoxLayout(bodyHost_);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(0);
    }
    config.body = bodyHost_;
    scaffold_->setConfig(std::move(config));
  }
  // The rows noted so far belong to the body about to be replaced. rowsOf fills the list again,
  // also later, when a lazy run is built.
  rows_.clear();
  QWidget* body = nullptr;
  if (categories.empty()) {
    auto* empty = new orvia::NullStatus(orvia::Illustration::search());
    empty->setTitle(t.noData());
    empty->setObjectName(QStringLiteral("memberPickerEmpty"));
    body = empty;
  } else {
    auto* col = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
    // Rows of one category, [from, to), placed as part of the whole category's card.
    const MemberList selected = selected_;
    auto rowsOf = [self, selected](const QList<MemberPickerEntry>& entries, qsizetype from, qsizetype to) {
      std::vector<QWidget*> rows;
      for (qsizetype i = from; i < to; ++i) {
        const MemberPickerEntry& e = entries[i];
        const GroupMember m{e.kind, e.name};
        const bool on = selected.contains(m);
        QWidget* check = on ? new orvia::SelectionCheck : nullptr;
        // A filter's regex is drawn in the monospace filter style.
        const bool regex = isFilterKind(e.kind) && e.subtitle;
        ListItem* row = ListItem::plain(
            ListItemParts{.title = e.title,
                          .subtitle = regex ? std::nullopt : e.subtitle,
                          .titleLines = 1,
                          .subtitleLines = 1,
                          .trailing = check,
                          .selected = on},
            [self, m] {
              if (self) self->handleToggle(m);
            });
        if (regex) row->row()->setSubtitle(filterRegexText(*e.subtitle));
        row->setObjectName(QStringLiteral("memberEntry"));
        rows.push_back(row);
        if (self) self->rows_.push_back({row, m});
      }
      return rows;
    };
    // Takes each row's position from its index in the whole category, so that separate runs form
    // one card: the first row of the second run in a category of 40 is 16 of 40, not 0 of 16.
    auto place = [](const std::vector<QWidget*>& rows, qsizetype from, qsizetype count) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* row = static_cast<ListItem*>(rows[i]);
        auto c = row->config();
        c.position = orvia::itemPositionIn(int(from + qsizetype(i)), int(count));
        row->setConfig(c);
      }
    };
    // A long category is built in runs of rows as they come near the view: a search over
    // thousands of candidates builds only what is seen. The runs grow to a size one frame can
    // build, so that a long list holds few placeholders.
    constexpr qsizetype kRun = 16;
    constexpr qsizetype kLongestRun = 64;
    constexpr int kRowEstimate = 64;
    for (const MemberCategory& c : categories) {
      const qsizetype count = c.entries.size();
      const QString heading = QStringLiteral("%1 (%2)").arg(c.title).arg(count);
      if (!query_.isNotEmpty()) {
        // Without a search the categories fold (and start folded); a folded one builds no rows.
        const bool open = open_.contains(c.title);
        col->add(new FoldHeader(heading, open, [self, title = c.title] {
          if (self) self->toggleCategory(title);
        }));
        if (!open) continue;
      }
      const qsizetype first = std::min(count, kRun);
      std::vector<QWidget*> head = rowsOf(c.entries, 0, first);
      QWidget* section = query_.isNotEmpty() ? orvia::generateSection(head, heading) : orvia::generateGroup(head);
      // Comes after the grouping call, so the positions counted over the whole category are the
      // last ones set.
      place(head, 0, count);
      section->setObjectName(QStringLiteral("memberCategory"));
      col->add(section);
      // A copy for the lazy closures, which can run after the local categories are gone; QList
      // shares the data, so it costs little.
      const QList<MemberPickerEntry> entries = c.entries;
      qsizetype run = kRun;
      // The run length doubles up to 64. With 200 entries the first 16 rows are built at once, and
      // the lazy runs are 16-32, 32-64, 64-128, 128-192 and 192-200. With 16 entries or fewer the
      // loop does not run.
      for (qsizetype from = first, to = 0; from < count; from = to, run = std::min(kLongestRun, run * 2)) {
        to = std::min(count, from + run);
        col->add(new orvia::LazyEntry(
            [rowsOf, place, entries, from, to, count] {
              std::vector<QWidget*> rows = rowsOf(entries, from, to);
              QWidget* group = orvia::generateGroup(rows);
              place(rows, from, count);
              return group;
            },
            int(to - from) * kRowEstimate));
      }
    }
    body = col;
  }
  // A category folding or opening leaves the list where it was.
  if (auto* area = qobject_cast<QScrollArea*>(shown_.data()); area && qobject_cast<QScrollArea*>(body)) {
    // Read while the old list still stands. The new list has no scroll range until it is laid out,
    // so setting the value waits for the event loop. A list destroyed before then cancels the
    // timer, and a shorter list clamps the value to its end.
    const int scrolled = area->verticalScrollBar()->value();
    QPointer<QScrollArea> next = static_cast<QScrollArea*>(body);
    if (scrolled > 0)
      QTimer::singleShot(0, next, [next, scrolled] {
        if (next) next->verticalScrollBar()->setValue(scrolled);
      });
  }
  // A rebuild can be running from the handler of a header inside the old body. That body is
  // therefore hidden now and destroyed later by the event loop; deleting it at once would destroy
  // the header during its own call.
  if (shown_) {
    bodyHost_->layout()->removeWidget(shown_);
    shown_->hide();
    shown_->deleteLater();
  }
  shown_ = body;
  bodyHost_->layout()->addWidget(body);
}

}  // namespace veldra
