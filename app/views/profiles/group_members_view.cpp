/*
 * Shows a group's members, or a provider's filters, as a draggable list whose rows fold in and
 * out. A drag or a removal does not touch the rows: it writes a new list to the store, whose
 * listener calls rebuild. That compares the list with the one shown, lets the transitions merge
 * leaving rows into entries_, and passes the rows on through showRows. While rows leave, entries_
 * holds more than shown_, so row indexes refer to entries_. Animation ticks only resize the folds;
 * a finished row is dropped or made plain again.
 */
#include "views/profiles/group_members_view.h"

#include <memory>

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "components/app_glyphs.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/motion.h"
#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/entry_transitions.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/theme/spacing.h"
#include "state/collections/resources.h"
#include "state/providers/custom_profile_providers.h"
#include "state/providers/settings.h"
#include "orvia_ui/lists/inline_widget_list.h"

namespace veldra {

namespace {

QHash<QString, QString> nodeTypesOf(const QList<CustomProxy>& proxies) {
  QHash<QString, QString> out;
  for (const CustomProxy& p : proxies) out.insert(p.name(), p.type());
  return out;
}

}  // namespace

// The last number counts earlier members of the same kind and name, which keeps the keys unique:
// proxies [A, A] give "0:A#0" and "0:A#1". Removing the first of them leaves "0:A#0", so it is the
// second row that folds away.
QStringList memberKeys(const MemberList& members) {
  QStringList out;
  out.reserve(members.size());
  QHash<QString, int> seen;
  for (const GroupMember& m : members) {
    const QString base = QString::number(int(m.kind)) + QLatin1Char(':') + m.name;
    out.push_back(base + QLatin1Char('#') + QString::number(seen[base]++));
  }
  return out;
}

// ---- The section ----

MembersSection::MembersSection(state::Container& scope, qint64 profileId, bool group, QWidget* parent)
    : QWidget(parent), scope_(scope), profileId_(profileId), group_(group) {
  setObjectName(group ? QStringLiteral("groupMembersSection") : QStringLiteral("providerFiltersSection"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Rows are always draggable, from anywhere on the row or by the handle.
  orvia::SortModeScope::provide(this, true);
  QPointer<MembersSection> self = this;
  transitions_ = std::make_unique<orvia::EntryTransitions<QString>>(orvia::FrameClock::of(this), [self](const QString& key) {
    if (self) self->handleLeft(key);
  });
  auto react = [self](const auto&, const auto&) {
    if (self) self->rebuild();
  };
  if (group_) lifetime_ += scope_.listen(state::proxyGroupProvider, react, false);
  else lifetime_ += scope_.listen(state::proxyProviderOptionsProvider, react, false);
  lifetime_ += scope_.listen(state::customProfileDataProvider(profileId_), react, false);
  lifetime_ += scope_.listen(state::customProxiesProvider, react, false);
  rebuild();
}

MembersSection::~MembersSection() {
  // The store's listeners end first, so no notification starts a rebuild midway. The tick
  // listeners sit on controllers obtained from the transitions and are released before those are
  // disposed of.
  lifetime_.end();
  foldTicks_.clear();
  transitions_->dispose();
}

MemberList MembersSection::shownEntries() const {
  MemberList out;
  for (const Entry& e : entries_) out.push_back(e.member);
  return out;
}

bool MembersSection::isLeaving(std::size_t index) const {
  return index < entries_.size() && transitions_->isLeaving(entries_[index].key);
}

MemberList MembersSection::members() const {
  return group_ ? GroupMembers::membersOf(scope_.read(state::proxyGroupProvider))
                : ProviderFilters::membersOf(scope_.read(state::proxyProviderOptionsProvider));
}

// The change is applied to the list read from the store's value at that moment, not to the shown
// one, and the other fields of the value are carried along.
void MembersSection::update(const std::function<MemberList(MemberList)>& change) {
  if (group_) {
    scope_.notifier(state::proxyGroupProvider).update([&](const ProxyGroup& g) {
      return GroupMembers::withMembers(g, change(GroupMembers::membersOf(g)));
    });
  } else {
    scope_.notifier(state::proxyProviderOptionsProvider).update([&](const ProxyProviderOptions& o) {
      return ProviderFilters::withMembers(o, change(ProviderFilters::membersOf(o)));
    });
  }
}

// `from` and `to` are places among the rows shown; rows that are leaving take no part.
void MembersSection::handleReorder(std::size_t from, std::size_t to) {
  if (from >= entries_.size() || to >= entries_.size() || isLeaving(from)) return;
  std::vector<Entry> copy = entries_;
  const Entry moved = copy[from];
  copy.erase(copy.begin() + std::ptrdiff_t(from));
  MemberList order;
  // The destination counts places after the moved row is taken out, leaving rows included, so only
  // staying rows before it are counted here. With [A, x, B, C] shown and x leaving, moving C to 1
  // gives target 1 and the order [A, C, B].
  qsizetype target = 0;
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (transitions_->isLeaving(copy[i].key)) continue;
    if (i < to) ++target;
    order.push_back(copy[i].member);
  }
  order.insert(target, moved.member);
  update([order](const MemberList&) { return order; });
}

void MembersSection::handleRemove(const GroupMember& member) {
  // Asked before the update, because the focused row may be gone after it.
  QWidget* focus = window()->focusWidget();
  const bool keyboard = focus && list_->isAncestorOf(focus);
  update([member](MemberList list) {
    list.removeOne(member);
    return list;
  });
  // The list hands the keyboard to a row that stays; with none left the add row takes it.
  if (keyboard && shown_.isEmpty()) add_->setFocus(Qt::OtherFocusReason);
}

void MembersSection::handleToPicker() {
  // The sheet's builder captures copies of the scope pointer, the id and the flag instead of this
  // section, so it does not depend on the section still being there. The scope itself must outlive
  // the sheet.
  state::Container* scope = &scope_;
  const qint64 id = profileId_;
  const bool group = group_;
  (void)orvia::showInSheet([scope, id, group](QWidget* parent) -> QWidget* { return new MemberPicker(*scope, id, group, parent); }, this);
}

namespace {

// What the rows of one member list are built from, shared by the rows built as they come near.
struct MemberRows {
  // The list and the keys run in parallel, and the same index is the key into the map of moving
  // rows.
  MemberList list;
  QStringList keys;
  // The rows that leave or arrive: their animation and, for a leaving row, its place in the
  // card while it was shown.
  struct Moving {
    // Not owned: the controller comes from the section's transitions.
    const orvia::AnimationController* animation;
    bool leaving;
    orvia::ItemPosition position;
  };
  std::map<std::size_t, Moving> moving;
  std::optional<CustomProfileData> data;
  std::optional<CustomProfileData> typeData;
  QHash<QString, QString> nodeTypes;
  std::vector<Filter> presets;
};

}  // namespace

void MembersSection::rebuild() {
  const MemberList list = members();
  const auto data = scope_.read(state::customProfileDataProvider(profileId_));
  // A listener can fire for a change that alters neither the list nor the profile data. Returning
  // here leaves the rows and running animations undisturbed.
  if (built_ && list == shown_ && data == shownData_) return;
  const AppLocalizations t;
  QPointer<MembersSection> self = this;
  if (!built_) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(new orvia::ListHeader(group_ ? t.nodes() : t.filters()));
    list_ = new orvia::InlineWidgetList([self](std::size_t from, std::size_t to) {
      if (self) self->handleReorder(from, to);
    });
    list_->setObjectName(QStringLiteral("membersList"));
    list_->setRowsBelow(1);  // the add row closes the card
    layout->addWidget(list_);
    add_ = new FormRow(FormRowConfig{.title = group_ ? t.addNodes() : t.addFilters(),
                                     .leading = new EntryButton([self] { if (self) self->handleToPicker(); }, true),
                                     .onTap = [self] {
                                       if (self) self->handleToPicker();
                                     },
                                     .titleInk = [](const orvia::ColorScheme& s) { return s.primary; }});
    add_->setObjectName(QStringLiteral("addMembersRow"));
    layout->addWidget(add_);
  }
  // The same facts keep the built rows (a drop moves them); changed facts build them anew.
  const bool rebuildRows = !built_ || data != shownData_;
  if (!built_ || list != shown_) {
    keys_ = memberKeys(list);
    std::vector<Entry> next;
    next.reserve(std::size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) next.push_back(Entry{keys_[i], list[i]});
    const auto duration = orvia::AnimationSwitch::apply(orvia::motion::kListAnimation);
    // Removed rows fold away and new ones unfold; without animations both happen at once.
    if (built_ && duration != orvia::Duration::zero()) {
      // The keys must be the old ones, so the places are noted before sync replaces entries_. sync
      // returns the new rows together with those still leaving, and the keys that are animating
      // are then remembered in moving_.
      std::vector<QString> keys;
      for (const Entry& e : entries_) keys.push_back(e.key);
      transitions_->place(keys, 1);  // the card's corners a leaving row keeps
      entries_ = transitions_->sync(entries_, next, [](const Entry& e) { return e.key; }, duration);
      for (const Entry& e : entries_)
        if (const orvia::AnimationController* a = transitions_->animationOf(e.key); a && a->isAnimating()) moving_.insert(e.key);
    } else {
      // Nothing is animated on this path, so what earlier folds left behind is cleared along with
      // their tick listeners.
      entries_ = std::move(next);
      moving_.clear();
      foldTicks_.clear();
    }
  }
  built_ = true;
  shown_ = list;
  shownData_ = data;
  showRows(rebuildRows);
}

// Null for a row that is leaving, at rest or fully unfolded, so a caller can take any other result
// as still growing.
const orvia::AnimationController* MembersSection::unfoldOf(const QString& key) const {
  if (!moving_.count(key) || transitions_->isLeaving(key)) return nullptr;
  const orvia::AnimationController* a = transitions_->animationOf(key);
  return a && a->value() < 1.0 ? a : nullptr;
}

// The first map holds leaving rows and the second arriving ones. Both are keyed by the index in
// entries_, which is also the row index given to the list.
std::pair<orvia::InlineWidgetList::Folds, orvia::InlineWidgetList::Folds> MembersSection::folds() const {
  std::pair<orvia::InlineWidgetList::Folds, orvia::InlineWidgetList::Folds> out;
  if (moving_.empty()) return out;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const QString& key = entries_[i].key;
    if (!moving_.count(key)) continue;
    if (transitions_->isLeaving(key)) {
      if (const orvia::AnimationController* a = transitions_->animationOf(key)) out.first[i] = orvia::entryTransitionSize(a->value());
    } else if (const orvia::AnimationController* a = unfoldOf(key)) {
      out.second[i] = orvia::entryTransitionSize(a->value());
    }
  }
  return out;
}

// Called by the transitions for a row that has left. Only now does it go from entries_, which
// shifts the indexes after it, so the rows are shown again.
void MembersSection::handleLeft(const QString& key) {
  foldTicks_.erase(key);
  moving_.erase(key);
  const auto kept = std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  if (kept == entries_.end()) return;
  entries_.erase(kept, entries_.end());
  if (built_) showRows(false);
}

// Every frame of a fold or an unfold places the rows again; an unfold that is complete gives
// its row back as a plain one (after the frame, not inside the animation's notification).
void MembersSection::handleTick(const QString& key) {
  const auto [folded, unfolded] = folds();
  list_->setFolds(folded, unfolded);
  const orvia::AnimationController* a = transitions_->animationOf(key);
  // A leaving row is finished by handleLeft instead. The one flag covers all rows, so several
  // unfolds that end in the same frame are settled in one pass. The frame requested below makes
  // sure the callback is reached even when no animation asks for another.
  if (settling_ || transitions_->isLeaving(key) || (a && a->value() < 1.0)) return;
  settling_ = true;
  QPointer<MembersSection> self = this;
  orvia::FrameClock& clock = orvia::FrameClock::of(this);
  clock.addPostFrameCallback([self] {
    if (self) self->settleUnfolds();
  });
  clock.scheduleFrame();
}

void MembersSection::settleUnfolds() {
  settling_ = false;
  bool settled = false;
  for (auto it = moving_.begin(); it != moving_.end();) {
    const orvia::AnimationController* a = transitions_->animationOf(*it);
    if (!transitions_->isLeaving(*it) && (!a || a->value() >= 1.0)) {
      // The key is a reference into moving_, so it is used here before its element is erased.
      foldTicks_.erase(*it);
      it = moving_.erase(it);
      settled = true;
    } else {
      ++it;
    }
  }
  if (settled) showRows(false);
}

void MembersSection::showRows(bool rebuildRows) {
  const auto data = shownData_;
  QPointer<MembersSection> self = this;
  auto rows = std::make_shared<MemberRows>();
  if (moving_.empty()) {
    rows->list = shown_;
    rows->keys = keys_;
  } else {
    for (const Entry& e : entries_) {
      rows->list.push_back(e.member);
      const std::size_t index = std::size_t(rows->list.size() - 1);
      const bool leaving = transitions_->isLeaving(e.key);
      // The suffix added below changes the key, for example "0:A#0" to "0:A#0/arriving", so the
      // list sees a different row and builds it within a fold. Once the suffix is gone, the key
      // asks for a plain row again.
      const orvia::AnimationController* a = leaving ? transitions_->animationOf(e.key) : unfoldOf(e.key);
      // A row that leaves or arrives is built again inside its fold.
      rows->keys.push_back(!a ? e.key : e.key + (leaving ? QStringLiteral("/leaving") : QStringLiteral("/arriving")));
      if (!a) continue;
      rows->moving.emplace(index, MemberRows::Moving{a, leaving, transitions_->positionOf(e.key)});
      // One listener per key, however often the rows are shown while the animation runs.
      if (!foldTicks_.count(e.key))
        foldTicks_.emplace(e.key, const_cast<orvia::AnimationController*>(a)->listen([self, key = e.key] {
          if (self) self->handleTick(key);
        }));
    }
  }
  rows->data = data;
  if (group_) {
    const auto proxies = scope_.read(state::customProxiesProvider).valueOrNull().value_or(QList<CustomProxy>{});
    rows->nodeTypes = nodeTypesOf(proxies);
    rows->typeData = data;
  }
  rows->presets = scope_.read(state::appSettingProvider).filters;
  // The list may call this after showRows has returned, so it reads the shared snapshot and not
  // the section's members, which can have changed by then. The weak pointer guards the buttons'
  // callbacks.
  auto build = [self, rows](std::size_t i) -> QWidget* {
    const AppLocalizations t;
    const GroupMember m = rows->list[qsizetype(i)];
    const bool valid = memberIsValid(m, rows->data);
    // The rows are always in sort mode, where a row's trailing content gives way to the
    // sort handle: the tip of an invalid member sits beside its remove button.
    QWidget* leading = new EntryButton([self, m] { if (self) self->handleRemove(m); }, false);
    if (!valid) {
      auto* box = new QWidget;
      auto* bl = new QHBoxLayout(box);
      bl->setContentsMargins(0, 0, 0, 0);
      bl->setSpacing(orvia::space::xs);
      bl->addWidget(leading);
      auto* tip = new InfoMessageButton(memberInvalidMessage(m, t));
      tip->setObjectName(QStringLiteral("memberInvalidTip"));
      bl->addWidget(tip);
      leading = box;
    }
    ListItem* row = ListItem::plain(ListItemParts{.title = memberTitle(m, rows->presets, t),
                                                  .subtitle = memberChipText(m, rows->typeData, rows->nodeTypes, t),
                                                  .titleLines = 1,
                                                  .leading = leading});
    row->setObjectName(QStringLiteral("memberRow"));
    auto config = row->config();
    config.error = !valid;
    const auto moving = rows->moving.find(i);
    const bool leaving = moving != rows->moving.end() && moving->second.leaving;
    if (leaving) config.position = moving->second.position;
    row->setConfig(config);
    if (moving == rows->moving.end()) return row;
    auto* fold = new orvia::EntryTransition(row);
    fold->setAnimation(const_cast<orvia::AnimationController*>(moving->second.animation), leaving);
    if (leaving) {
      // A row on its way out must not take the keyboard focus, neither itself nor through a button
      // inside it.
      fold->setFocusPolicy(Qt::NoFocus);
      for (QWidget* w : row->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
    }
    return fold;
  };
  const auto [folded, unfolded] = folds();
  list_->setRows(rows->list.size(), build, [rows](std::size_t i) { return rows->keys[qsizetype(i)]; }, rebuildRows, folded,
                 unfolded);
  // Leaving rows do not count towards the card's shape: with 3 entries and 1 of them leaving, the
  // add row is at 2 of 3. In an empty list it is at 0 of 1, the sole row.
  const int staying = int(entries_.size() - folded.size());
  auto c = add_->config();
  c.position = orvia::itemPositionIn(staying, staying + 1);
  if (!(c.position == add_->config().position)) add_->setConfig(c);
}

}  // namespace veldra
